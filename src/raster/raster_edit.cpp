/*
 * Performs the pixel writes of the raster eraser and pen. Each entry point picks a pixel value, a
 * fixed bit for binary rasters or nearestPaletteIndex for palette rasters, and hands clipped
 * rectangles to the shared fill routine, which returns the exclusive rectangle it wrote. The pen
 * merges its many squares with PixelRect::unite into one changed rectangle.
 */
#include "raster/raster_edit.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kestrik {

// An empty rectangle never widens the union, and an empty receiver simply takes the other, so a
// default PixelRect works as the starting value.
void PixelRect::unite(const PixelRect& o) {
    if (o.empty()) return;
    if (empty()) {
        *this = o;
        return;
    }
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
}

// Uses squared distance in RGB. On a tie the lower index wins, since only a strictly smaller
// distance replaces the best. Rasters above 8 bits scan no entries and give 0.
uint32_t nearestPaletteIndex(const RasterImage& raster, Rgb c) {
    const uint32_t n = raster.bitsPerPixel() <= 8 ? raster.colourCount() : 0;
    uint32_t best = 0;
    int bestD = std::numeric_limits<int>::max();
    for (uint32_t i = 0; i < n; ++i) {
        const Rgb p = raster.colour(i);
        const int d = (p.r - c.r) * (p.r - c.r) + (p.g - c.g) * (p.g - c.g) + (p.b - c.b) * (p.b - c.b);
        if (d < bestD) bestD = d, best = i;
    }
    return best;
}

namespace {

// Sets the pixels of the clipped, inclusive rectangle to `value` (1-bit: 1 background,
// 0 ink; 4- and 8-bit: the index).
PixelRect fill(RasterImage& raster, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value) {
    const uint32_t bits = raster.bitsPerPixel();
    if (raster.empty() || (bits != 1 && bits != 4 && bits != 8)) return {};
    // Corners may come in either order. If clipping leaves nothing, the empty rectangle is
    // returned and no pixel is written.
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, raster.width() - 1);
    y1 = std::min(y1, raster.height() - 1);
    if (x1 < x0 || y1 < y0) return {};
    for (int32_t y = y0; y <= y1; ++y) {
        // imageRow takes y counted from the top of the image.
        uint8_t* row = raster.imageRow(y);
        for (int32_t x = x0; x <= x1; ++x) {
            if (bits == 8) {
                row[x] = static_cast<uint8_t>(value);
            } else if (bits == 4) {
                uint8_t& b = row[x >> 1];
                b = x & 1 ? static_cast<uint8_t>((b & 0xF0) | (value & 15)) : static_cast<uint8_t>((b & 0x0F) | (value << 4));
            } else {
                uint8_t& b = row[x >> 3];
                const uint8_t m = static_cast<uint8_t>(0x80u >> (x & 7));
                b = value ? static_cast<uint8_t>(b | m) : static_cast<uint8_t>(b & ~m);
            }
        }
    }
    // Inclusive corners become an exclusive rectangle: x 3..5 gives left 3 and right 6.
    return {x0, y0, x1 + 1, y1 + 1};
}

uint32_t eraseValue(const RasterImage& raster) {
    return raster.bitsPerPixel() == 1 ? 1u : nearestPaletteIndex(raster, {255, 255, 255});
}

}  // namespace

PixelRect eraseRect(RasterImage& raster, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (raster.empty()) return {};
    return fill(raster, x0, y0, x1, y1, eraseValue(raster));
}

// Right and bottom are clipped before the inner rectangle is taken, so a drag past the right edge
// stops one column short of it. Example: corners (10, 5) and (20, 15) erase columns 11..19 and
// rows 6..15.
PixelRect eraseDraggedRect(RasterImage& raster, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (raster.empty()) return {};
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    right = std::min(right, raster.width() - 1);
    bottom = std::min(bottom, raster.height() - 1);
    // Columns left + 1 .. right - 1, rows top + 1 .. bottom, never the top row of the
    // raster.
    return fill(raster, left + 1, std::max(top + 1, 1), right - 1, bottom, eraseValue(raster));
}

PixelRect drawPenLine(RasterImage& raster, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int width, Rgb colour) {
    const uint32_t bits = raster.bitsPerPixel();
    if (raster.empty() || (bits != 1 && bits != 8)) return {};
    const uint32_t value = bits == 1 ? 0u : nearestPaletteIndex(raster, colour);
    // A width of 1 or less gives half 0, a single pixel; widths 3 and 4 both give 1, a 3 x 3
    // square.
    const int32_t half = std::max(0, (width - 1) / 2);
    const int32_t dx = x1 - x0, dy = y1 - y0;
    const int32_t steps = std::max(std::abs(dx), std::abs(dy));
    PixelRect changed;
    for (int32_t i = 0; i <= steps; ++i) {
        // The longer axis advances by one, the shorter by the rounded accumulated share.
        const int32_t x = steps ? x0 + static_cast<int32_t>((static_cast<int64_t>(dx) * i * 2 + (dx >= 0 ? steps : -steps)) / (2 * steps)) : x0;
        const int32_t y = steps ? y0 + static_cast<int32_t>((static_cast<int64_t>(dy) * i * 2 + (dy >= 0 ? steps : -steps)) / (2 * steps)) : y0;
        changed.unite(fill(raster, x - half, y - half, x + half, y + half, value));
    }
    return changed;
}

}  // namespace kestrik
