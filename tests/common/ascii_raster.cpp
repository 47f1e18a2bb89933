/*
 * Builds a 1-bit test raster, either blank or from ASCII rows, and turns any BitPlane back into
 * rows of '#' and '.'. The byte buffer holds the rows at the stride BitPlane::strideFor gives.
 * plane() wraps that buffer, so the row constructor sets ink through BitPlane::setInk.
 */
#include "common/ascii_raster.h"

#include <algorithm>
#include <cstring>

namespace kestrik::testing {

// Every byte starts at 0xFF, which the header's bit-0-is-ink storage reads as background.
AsciiRaster::AsciiRaster(int32_t width, int32_t height)
    : m_width(width), m_height(height),
      m_bits(static_cast<size_t>(BitPlane::strideFor(width)) * static_cast<size_t>(height), 0xFF) {}

AsciiRaster::AsciiRaster(const std::vector<std::string>& rows) {
    m_height = static_cast<int32_t>(rows.size());
    // The width is the longest row, so shorter rows end in background; rows {"#", "..#"} give a
    // raster 3 wide and 2 high.
    for (const auto& r : rows) m_width = std::max<int32_t>(m_width, static_cast<int32_t>(r.size()));
    m_bits.assign(static_cast<size_t>(BitPlane::strideFor(m_width)) * static_cast<size_t>(m_height), 0xFF);
    BitPlane p = plane();
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < static_cast<int32_t>(rows[y].size()); ++x)
            if (std::strchr("#X*@1", rows[y][x]) && rows[y][x] != '\0') p.setInk(x, y, true);
}

std::vector<std::string> AsciiRaster::toAscii() { return toAscii(plane()); }

std::vector<std::string> AsciiRaster::toAscii(const BitPlane& p) {
    std::vector<std::string> out;
    // y runs in the same order the row constructor used, so a raster built from rows comes back as
    // those rows, with any ink character shown as '#'.
    for (int32_t y = 0; y < p.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < p.width; ++x) row += p.isInk(x, y) ? '#' : '.';
        out.push_back(row);
    }
    return out;
}

}  // namespace kestrik::testing
