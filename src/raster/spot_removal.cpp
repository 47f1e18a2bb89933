/*
 * Measures an example speck and erases small ink components of a 1-bit plane whose rows are stored
 * bottom-up and where a 0 bit is ink. measureSpot flood-fills inside the dragged rectangle with
 * its own visited map and leaves the plane untouched. eraseSpots scans the sheet once. It grows
 * each component by clearing its pixels to background as it queues them, and writes them back as
 * ink when the component grows past the limit. Both functions walk the same eight-direction tables
 * and use the same bit helpers.
 */
#include "raster/spot_removal.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace kestrik {

namespace {

// The eight growing directions in stored-row terms (dx, dr): E, Prev, W, Next, PrevE,
// PrevW, NextW, NextE.
constexpr int kDx[8] = {1, 0, -1, 0, 1, -1, -1, 1};
// A dr of -1 is the previous stored row, which is the image row below, because storage runs
// bottom-up.
constexpr int kDr[8] = {0, -1, 0, 1, -1, -1, 1, 1};

// Bits run most significant first, so pixel x is bit 7 - x % 8 of byte x / 8. There is no bounds
// check: every caller tests coordinates first.
inline bool inkAt(const uint8_t* bits, int32_t stride, int32_t x, int32_t r) {
    return ((bits[static_cast<size_t>(r) * static_cast<size_t>(stride) + static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1) == 0;
}
// background true sets the bit to 1; false clears it to ink.
inline void setBit(uint8_t* bits, int32_t stride, int32_t x, int32_t r, bool background) {
    uint8_t& b = bits[static_cast<size_t>(r) * static_cast<size_t>(stride) + static_cast<size_t>(x >> 3)];
    const uint8_t m = static_cast<uint8_t>(0x80u >> (x & 7));
    b = background ? static_cast<uint8_t>(b | m) : static_cast<uint8_t>(b & ~m);
}

}  // namespace

int measureSpot(const BitPlane& plane, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t w = plane.width, h = plane.height;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    // Image rows become stored rows: with h = 100, y0 = 10 and y1 = 20 this gives b0 = 79 and b1 =
    // 89, so the interior stored rows are 80..88.
    const int32_t b0 = h - 1 - y1, b1 = h - 1 - y0;  // stored-row bounds
    // Only the rectangle is looked at; a visited map of its size.
    const int32_t rw = std::max(0, x1 - x0 + 1), rh = std::max(0, b1 - b0 + 1);
    // The map covers the border lines too, but only interior pixels are looked up, because a
    // neighbour on or beyond the border ends the walk before visited is read.
    std::vector<uint8_t> seen(static_cast<size_t>(rw) * static_cast<size_t>(rh), 0);
    auto visited = [&](int32_t x, int32_t r) -> uint8_t& {
        return seen[static_cast<size_t>(r - b0) * static_cast<size_t>(rw) + static_cast<size_t>(x - x0)];
    };
    int best = 0;
    std::vector<std::pair<int32_t, int32_t>> list;
    // Start points lie strictly inside the border lines and are clipped to the plane.
    for (int32_t r = std::max(b0 + 1, 0); r < std::min(b1, h); ++r)
        for (int32_t x = std::max(x0 + 1, 0); x < std::min(x1, w); ++x) {
            if (!inkAt(plane.bits, plane.stride, x, r) || visited(x, r)) continue;
            list.clear();
            list.emplace_back(x, r);
            visited(x, r) = 1;
            bool counted = true;
            // Breadth-first walk that uses list as its queue; it stops as soon as the component is
            // disqualified.
            for (size_t i = 0; i < list.size() && counted; ++i) {
                const auto [px, pr] = list[i];
                for (int d = 0; d < 8; ++d) {
                    const int32_t nx = px + kDx[d], nr = pr + kDr[d];
                    if (nx < 0 || nr < 0 || nx >= w || nr >= h || !inkAt(plane.bits, plane.stride, nx, nr)) continue;
                    if (nx <= x0 || nx >= x1 || nr <= b0 || nr >= b1) {
                        counted = false;  // reaches the border: line work, not a speck
                        break;
                    }
                    if (visited(nx, nr)) continue;
                    visited(nx, nr) = 1;
                    list.emplace_back(nx, nr);
                }
                // A component that reaches 290 pixels is dropped, so only sizes below kMaxSpotSize
                // can become best.
                if (list.size() >= static_cast<size_t>(kMaxSpotSize)) counted = false;
            }
            if (counted) best = std::max(best, static_cast<int>(list.size()));
        }
    return best;
}

// plane is taken by value, but its bits pointer is the caller's, so erasing changes the caller's
// pixels.
int64_t eraseSpots(BitPlane plane, int limit, const std::function<void(int)>& progress) {
    const int32_t w = plane.width, h = plane.height, stride = plane.stride;
    if (limit <= 0 || w < 3 || h < 3) return 0;
    uint8_t* bits = plane.bits;
    // examined starts as a copy of the pixels. A component found too large is set to background
    // here so it is never grown again. During a walk, bits itself serves as the visited map,
    // because queued pixels are cleared.
    std::vector<uint8_t> examined(bits, bits + plane.byteSize());
    std::vector<std::pair<int32_t, int32_t>> list;
    list.reserve(static_cast<size_t>(limit) + 16);
    int64_t erased = 0;
    int lastPercent = -1;
    for (int32_t r = 1; r < h - 2; ++r) {
        const uint8_t* row = bits + static_cast<size_t>(r) * static_cast<size_t>(stride);
        for (int32_t j = 0; j * 8 < w; ++j) {
            // A byte of 0xFF is eight background pixels and is skipped whole.
            if (row[j] == 0xFF) continue;
            const int32_t xEnd = std::min(8 * j + 8, w - 2);
            for (int32_t x = std::max(1, 8 * j); x < xEnd; ++x) {
                if (!inkAt(bits, stride, x, r) || !inkAt(examined.data(), stride, x, r)) continue;
                // A walk starts only where the W, PrevW and Prev neighbours, all scanned before
                // this pixel, hold no ink.
                if (inkAt(bits, stride, x - 1, r) || inkAt(bits, stride, x - 1, r - 1) || inkAt(bits, stride, x, r - 1))
                    continue;
                list.clear();
                list.emplace_back(x, r);
                setBit(bits, stride, x, r, true);
                // Growth stops once the list passes limit. One expansion can overshoot it by up to
                // eight pixels, hence the reserve of limit + 16.
                for (size_t i = 0; i < list.size() && list.size() <= static_cast<size_t>(limit); ++i) {
                    const auto [px, pr] = list[i];
                    // Pixels on the outer rows or columns are queued but not expanded, which keeps
                    // every neighbour read below inside the plane.
                    if (px <= 0 || px >= w - 1 || pr <= 0 || pr >= h - 1) continue;
                    for (int d = 0; d < 8; ++d) {
                        const int32_t nx = px + kDx[d], nr = pr + kDr[d];
                        if (!inkAt(bits, stride, nx, nr)) continue;
                        setBit(bits, stride, nx, nr, true);
                        list.emplace_back(nx, nr);
                    }
                }
                // Too large: every queued pixel goes back to ink and is marked in examined. Pixels
                // that were never reached were never cleared, so the component ends up exactly as
                // before.
                if (list.size() > static_cast<size_t>(limit)) {
                    for (const auto& [px, pr] : list) {
                        setBit(bits, stride, px, pr, false);
                        setBit(examined.data(), stride, px, pr, true);
                    }
                } else {
                    erased += static_cast<int64_t>(list.size());
                }
            }
        }
        if (progress) {
            // A value is sent only when the whole-number percent changes, so at most once per row.
            const int percent = static_cast<int>(static_cast<int64_t>(r) * 100 / (h - 2));
            if (percent != lastPercent) progress(lastPercent = percent);
        }
    }
    return erased;
}

}  // namespace kestrik
