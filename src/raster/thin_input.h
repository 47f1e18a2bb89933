// Loading a binary sheet for the thinning command line, until the raster codecs take
// over: only the plain 1-bit bitmap that the synthetic sheet writer produces (a
// 62-byte header, palette black then white, uncompressed bottom-up rows) is read;
// anything else is refused with "raster loading is not available yet".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "raster/bit_plane.h"
#include "raster/thin_file.h"

namespace kestrik {

struct BinarySheet {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // stride x height bytes, rows bottom-up, bit 0 ink
    BitmapHeaderBytes header;

    BitPlane plane() { return {pixels.data(), width, height, BitPlane::strideFor(width)}; }
};

// The sheet in `path`, or nullopt with `error` set.
std::optional<BinarySheet> loadBinarySheet(const std::string& path, std::string& error);

}  // namespace kestrik
