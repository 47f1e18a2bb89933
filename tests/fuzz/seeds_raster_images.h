// Seed images for the raster reader fuzzers: small rasters of every depth, written
// by our own encoders into a directory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "raster/raster_codec.h"

namespace kestrik::fuzz {

inline RasterImage seedRaster(uint32_t bits, int32_t w, int32_t h) {
    RasterImage img;
    img.create(w, h, bits);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = static_cast<uint32_t>(x * 7 + y * 13);
            img.setPixel(x, y, bits == 24 ? (v * 0x010305u) & 0xFFFFFFu : v & ((1u << bits) - 1u));
        }
    img.setDpi(300, 300);
    return img;
}

// Writes every depth the format can hold, at a few sizes; returns the exit status.
inline int writeSeeds(int argc, char** argv, ImageFormatCode code, const char* ext) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    int n = 0;
    for (uint32_t bits : {1u, 4u, 8u, 24u})
        for (auto [w, h] : {std::pair{1, 1}, std::pair{13, 7}, std::pair{40, 33}}) {
            std::vector<uint8_t> bytes;
            std::string error;
            if (!encodeImage(seedRaster(bits, w, h), code, bytes, error)) continue;
            const std::string path = std::string(argv[1]) + "/seed_" + std::to_string(n++) + "." + ext;
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (!f) return 1;
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    return n > 0 ? 0 : 1;
}

}  // namespace kestrik::fuzz
