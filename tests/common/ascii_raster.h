// 1-bit rasters drawn as ASCII art for tests: '#' (or any of "#X*@1") is ink, every
// other character background. Rows are given top to bottom as they appear on the
// sheet; the storage is the raster block's own (bottom-up rows, bit 0 ink).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/bit_plane.h"

namespace kestrik::testing {

class AsciiRaster {
public:
    explicit AsciiRaster(const std::vector<std::string>& rows);
    AsciiRaster(int32_t width, int32_t height);  // all background

    BitPlane plane() { return {m_bits.data(), m_width, m_height, BitPlane::strideFor(m_width)}; }
    std::vector<uint8_t>& bytes() { return m_bits; }
    // Back to ASCII art ('#' ink, '.' background), rows top to bottom.
    std::vector<std::string> toAscii();
    static std::vector<std::string> toAscii(const BitPlane& p);

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint8_t> m_bits;
};

}  // namespace kestrik::testing
