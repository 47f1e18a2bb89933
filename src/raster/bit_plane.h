// A view of a 1-bit raster exactly as the raster block stores it: rows bottom-up,
// `stride` bytes per stored row (a multiple of 4), the most significant bit of a
// byte is its leftmost pixel, and bit value 0 is ink, 1 is background.
//
// Image rows (y) count from the top of the sheet, stored rows (r) from the bottom:
// r = height - 1 - y.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrik {

struct BitPlane {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;

    static int32_t strideFor(int32_t width) { return ((width + 31) / 32) * 4; }

    uint8_t* storedRow(int32_t r) const { return bits + static_cast<std::ptrdiff_t>(r) * stride; }
    uint8_t* imageRow(int32_t y) const { return storedRow(height - 1 - y); }

    // x column, y image row from the top; no bounds check.
    bool isInk(int32_t x, int32_t y) const { return ((imageRow(y)[x >> 3] >> (7 - (x & 7))) & 1) == 0; }
    void setInk(int32_t x, int32_t y, bool ink) const {
        uint8_t& b = imageRow(y)[x >> 3];
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
        if (ink)
            b = static_cast<uint8_t>(b & ~mask);
        else
            b = static_cast<uint8_t>(b | mask);
    }
    bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    size_t byteSize() const { return static_cast<size_t>(stride) * static_cast<size_t>(height); }
};

}  // namespace kestrik
