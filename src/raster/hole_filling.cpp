/*
 * Fills small enclosed background regions of a 1-bit plane and closes one-pixel slits, writing ink
 * straight into the plane's bits. fillHoles looks for a background pixel just right of ink with
 * ink above it. It grows that pixel's 4-connected region breadth-first up to `limit` pixels, keeps
 * the region as ink or restores it, and finally runs fillSlits three times. Both scans read and
 * write pixels through Bits, where a 0 bit is ink, and report progress once per row.
 */
#include "raster/hole_filling.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrik {

namespace {

// Pixel access on a bit plane: the leftmost pixel of a byte is its top bit, and a cleared bit is
// ink.
struct Bits {
    uint8_t* bits;
    int32_t stride;
    bool ink(int32_t x, int32_t r) const {
        return ((bits[static_cast<size_t>(r) * static_cast<size_t>(stride) + static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1) == 0;
    }
    void set(int32_t x, int32_t r, bool ink) const {
        uint8_t& b = bits[static_cast<size_t>(r) * static_cast<size_t>(stride) + static_cast<size_t>(x >> 3)];
        const uint8_t m = static_cast<uint8_t>(0x80u >> (x & 7));
        b = ink ? static_cast<uint8_t>(b & ~m) : static_cast<uint8_t>(b | m);
    }
};

// Offsets in column and row, taken as pairs (1,0), (0,-1), (-1,0), (0,1): the four 4-connected
// neighbours.
constexpr int kDx[4] = {1, 0, -1, 0};  // E, Prev, W, Next
constexpr int kDr[4] = {0, -1, 0, 1};

// Calls `progress` only when the whole percent changes; e.g. h = 202 gives r * 100 / 200, so rows
// 2 and 3 both yield 1 and only one call is made.
void report(const std::function<void(int)>& progress, int32_t r, int32_t h, int& last) {
    if (!progress || h <= 2) return;
    const int percent = static_cast<int>(static_cast<int64_t>(r) * 100 / (h - 2));
    if (percent != last) progress(last = percent);
}

}  // namespace

int64_t fillHoles(BitPlane plane, int limit, const std::function<void(int)>& progress) {
    const int32_t w = plane.width, h = plane.height;
    if (limit <= 0 || w < 4 || h < 3) return 0;
    const Bits raster{plane.bits, plane.stride};
    // A copy of the plane taken before any filling; besides the original ink, it gains ink marks
    // on the background pixels of regions found too large, so no later seed starts them again.
    std::vector<uint8_t> examinedBytes(plane.bits, plane.bits + plane.byteSize());
    const Bits examined{examinedBytes.data(), plane.stride};
    std::vector<std::pair<int32_t, int32_t>> list;
    int64_t filled = 0;
    int last = -1;
    for (int32_t r = 1; r < h - 2; ++r) {
        const uint8_t* row = plane.storedRow(r);
        for (int32_t j = 0; j * 8 < w; ++j) {
            // A byte of 0xFF holds eight background pixels and so no ink to start from.
            if (row[j] == 0xFF) continue;
            // Stopping at w - 2 keeps x + 1 inside the last interior column.
            const int32_t xEnd = std::min(8 * j + 8, w - 2);
            for (int32_t x = 8 * j; x < xEnd; ++x) {
                // A seed is a background pixel just right of ink, with ink above it, that is not
                // already part of a too-large region.
                if (!raster.ink(x, r) || raster.ink(x + 1, r) || examined.ink(x + 1, r) || !raster.ink(x + 1, r - 1))
                    continue;
                list.clear();
                list.emplace_back(x + 1, r);
                // Setting each queued pixel to ink at once doubles as its visited mark, so no
                // pixel is queued twice.
                raster.set(x + 1, r, true);
                // Breadth-first growth that stops as soon as the list holds more than `limit`
                // pixels; e.g. with limit 4, a 2 x 2 hole ends with 4 entries and is kept, while a
                // 5-pixel hole stops at 5 and is restored.
                for (size_t i = 0; i < list.size() && list.size() <= static_cast<size_t>(limit); ++i) {
                    const auto [px, pr] = list[i];
                    // Pixels on the outer frame stay in the list but are not grown from, so
                    // neighbour reads never leave the plane.
                    if (px <= 0 || px >= w - 1 || pr <= 0 || pr >= h - 1) continue;
                    for (int d = 0; d < 4; ++d) {
                        const int32_t nx = px + kDx[d], nr = pr + kDr[d];
                        if (raster.ink(nx, nr)) continue;
                        raster.set(nx, nr, true);
                        list.emplace_back(nx, nr);
                    }
                }
                // Only the pixels reached before the stop are listed, so only these are restored
                // and marked as examined.
                if (list.size() > static_cast<size_t>(limit)) {
                    for (const auto& [px, pr] : list) {
                        raster.set(px, pr, false);
                        examined.set(px, pr, true);
                    }
                } else {
                    filled += static_cast<int64_t>(list.size());
                }
            }
        }
        report(progress, r, h, last);
    }
    // The slit passes run after all holes are filled; because each pass draws into the plane,
    // pixels drawn in one pass are ink for the next.
    for (int pass = 0; pass < 3; ++pass) filled += fillSlits(plane, progress);
    return filled;
}

// One pass over rows 1 to h - 3; because draw writes straight into the plane, pixels drawn earlier
// count as ink for every later test in the same pass.
int64_t fillSlits(BitPlane plane, const std::function<void(int)>& progress) {
    const int32_t w = plane.width, h = plane.height;
    if (w < 4 || h < 4) return 0;
    const Bits p{plane.bits, plane.stride};
    int64_t drawn = 0;
    // Counts a pixel only when it turns from background to ink, so a walk that meets existing ink
    // adds nothing.
    auto draw = [&](int32_t x, int32_t r) {
        if (!p.ink(x, r)) {
            p.set(x, r, true);
            ++drawn;
        }
    };
    int last = -1;
    for (int32_t r = 1; r < h - 2; ++r) {
        const uint8_t* row = plane.storedRow(r);
        for (int32_t j = 0; j * 8 < w; ++j) {
            if (row[j] == 0xFF) continue;
            const int32_t xEnd = std::min(8 * j + 8, w - 2);
            for (int32_t x = 8 * j; x < xEnd; ++x) {
                if (!p.ink(x, r)) continue;
                // A slit to the left: ink above and below W.
                if (x > 1 && !p.ink(x - 1, r) && p.ink(x - 1, r - 1) && p.ink(x - 1, r + 1)) {
                    draw(x - 1, r);
                    // Walks left while the next pixel to the left has ink above and below it, at
                    // most down to column 0.
                    for (int32_t k = x - 1; k >= 1; --k) {
                        if (!p.ink(k - 1, r + 1) || !p.ink(k - 1, r - 1)) break;
                        draw(k - 1, r);
                    }
                }
                if (p.ink(x + 1, r)) continue;
                // `a` is ink two pixels to the right; prevE and nextE are ink above and below E.
                // When `a` holds, a vertical slit is taken before a horizontal one is considered.
                const bool a = p.ink(x + 2, r), prevE = p.ink(x + 1, r - 1), nextE = p.ink(x + 1, r + 1);
                if (a && prevE) {
                    // A vertical slit between columns x and x + 2, followed upwards in the
                    // stored rows.
                    draw(x + 1, r);
                    for (int32_t q = r + 1; q < h - 2; ++q) {
                        if (!p.ink(x + 2, q) || !p.ink(x, q)) break;
                        draw(x + 1, q);
                    }
                } else if (a && nextE) {
                    draw(x + 1, r);
                    // The same walk in the other row direction, stopping above row 1.
                    for (int32_t q = r - 1; q > 1; --q) {
                        if (!p.ink(x + 2, q) || !p.ink(x, q)) break;
                        draw(x + 1, q);
                    }
                } else if (prevE && nextE) {
                    // A horizontal slit, followed to the end of P's byte.
                    draw(x + 1, r);
                    // Besides the byte end, the w - 3 bound keeps k + 1 at most w - 2.
                    const int32_t kEnd = std::min(8 * j + 7, w - 3);
                    for (int32_t k = x + 1; k <= kEnd; ++k) {
                        if (!p.ink(k + 1, r + 1) || !p.ink(k + 1, r - 1)) break;
                        draw(k + 1, r);
                    }
                }
            }
        }
        report(progress, r, h, last);
    }
    return drawn;
}

}  // namespace kestrik
