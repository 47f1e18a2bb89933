// Small rasters of every depth for the raster tests, built in code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/raster_image.h"

namespace kestrik::testing {

// A raster of the given depth whose pixels follow a fixed pattern using every
// palette entry (or a colour gradient for 24 bits). Odd sizes exercise row padding.
inline RasterImage patternRaster(uint32_t bits, int32_t w = 37, int32_t h = 11) {
    RasterImage img;
    EXPECT_TRUE(img.create(w, h, bits));
    if (bits == 8)  // a palette that is not the gray ramp, to catch table mix-ups
        for (uint32_t i = 0; i < 256; ++i) img.setColour(i, {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t v;
            switch (bits) {
                case 1:
                    v = ((x * 3 + y * 5) % 7) < 3 ? 0u : 1u;
                    break;
                case 4:
                    v = static_cast<uint32_t>(x + 2 * y) & 15u;
                    break;
                case 8:
                    v = static_cast<uint32_t>(x * 7 + y * 13) & 255u;
                    break;
                default:
                    v = static_cast<uint32_t>((x * 6) & 255) | (static_cast<uint32_t>((y * 20) & 255) << 8) |
                        (static_cast<uint32_t>((x * y) & 255) << 16);
            }
            img.setPixel(x, y, v);
        }
    return img;
}

// The picture as text, one colour per pixel, rows from the top: equal pictures give
// equal strings whatever the storage.
inline std::string pictureOf(const RasterImage& img) {
    std::string s;
    for (int32_t y = 0; y < img.height(); ++y) {
        for (int32_t x = 0; x < img.width(); ++x) {
            const Rgb c = img.pixelColour(x, y);
            s += std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + " ";
        }
        s += "\n";
    }
    return s;
}

// Pixel values (palette indexes or packed colours) row by row.
inline std::vector<uint32_t> valuesOf(const RasterImage& img) {
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < img.height(); ++y)
        for (int32_t x = 0; x < img.width(); ++x) v.push_back(img.pixel(x, y));
    return v;
}

}  // namespace kestrik::testing
