/*
 * Strips from a skeleton plane, in place, whatever lies on a background plane's ink, and applies
 * this to a thin file on disk. removeBackground scans the skeleton once. Isolated pixels off the
 * background are erased, and from each end point on background ink a walk of up to 7 pixels erases
 * the skeleton, restoring it when too few of its pixels were on ink. Erasures take effect at once,
 * so pixels met later in the scan see their neighbours already changed.
 * removeBackgroundFromThinFile checks the file and its size, runs the removal on the file's plane
 * and writes the file back.
 */
#include "raster/background_removal.h"

#include <utility>
#include <vector>

#include "raster/raster_document.h"

namespace kestrik {

namespace {

// E, Prev, W, Next, PrevE, PrevW, NextW, NextE in stored-row terms (dx, dr).
constexpr int kDx[8] = {1, 0, -1, 0, 1, -1, -1, 1};
constexpr int kDr[8] = {0, -1, 0, 1, -1, -1, 1, 1};
// Offsets added to the current direction index, mod 8. Offset 0 retries the last step's direction
// first, and the eight values reach every neighbour once.
constexpr int kTurns[8] = {0, 1, 7, 2, 6, 3, 5, 4};

// Bit 0 is ink and the most significant bit is leftmost; there is no bounds check, so callers keep
// x and r inside the plane.
inline bool ink(const BitPlane& p, int32_t x, int32_t r) {
    return ((p.storedRow(r)[x >> 3] >> (7 - (x & 7))) & 1) == 0;
}
inline void put(const BitPlane& p, int32_t x, int32_t r, bool isInk) {
    uint8_t& b = p.storedRow(r)[x >> 3];
    const uint8_t m = static_cast<uint8_t>(0x80u >> (x & 7));
    b = isInk ? static_cast<uint8_t>(b & ~m) : static_cast<uint8_t>(b | m);
}

}  // namespace

bool removeBackground(const BitPlane& bg, BitPlane sk, int64_t* removed) {
    // Also false when either plane has no bits; nothing is written then, not even *removed.
    if (bg.width != sk.width || bg.height != sk.height || !bg.bits || !sk.bits) return false;
    const int32_t w = sk.width, h = sk.height;
    int64_t count = 0;
    std::vector<std::pair<int32_t, int32_t>> walk;
    // The scan skips rows outside 3..h - 4, the first byte of each row, the last byte of the
    // stride and columns from w - 3 on, so the eight neighbours read below always lie inside the
    // plane.
    for (int32_t r = 3; r < h - 3; ++r) {
        const uint8_t* row = sk.storedRow(r);
        for (int32_t j = 1; j * 8 < w && j < sk.stride - 1; ++j) {
            // A byte of 0xFF holds no skeleton pixel.
            if (row[j] == 0xFF) continue;
            for (int32_t x = 8 * j; x < std::min(8 * j + 8, w - 3); ++x) {
                if (!ink(sk, x, r)) continue;
                int n = 0;
                // n counts skeleton neighbours: 0 means an isolated pixel, 1 an end point.
                for (int d = 0; d < 8; ++d) n += ink(sk, x + kDx[d], r + kDr[d]);
                const bool onBackgroundInk = ink(bg, x, r);
                if (!onBackgroundInk && n == 0) {
                    put(sk, x, r, false);
                    ++count;
                } else if (onBackgroundInk && n == 1) {
                    walk.clear();
                    int32_t px = x, pr = r;
                    int dir = 0, onInk = 0;
                    while (true) {
                        walk.emplace_back(px, pr);
                        put(sk, px, pr, false);
                        onInk += ink(bg, px, pr);
                        // The count includes the start, so at most 7 pixels are erased; each
                        // visited pixel is erased before the next step, so the walk never turns
                        // back onto itself.
                        if (walk.size() >= 7) break;
                        bool moved = false;
                        for (int t : kTurns) {
                            const int d = (dir + t) % 8;
                            const int32_t nx = px + kDx[d], nr = pr + kDr[d];
                            // The walk stays inside the sheet.
                            if (nx < 0 || nr < 0 || nx >= w || nr >= h || !ink(sk, nx, nr)) continue;
                            px = nx, pr = nr, dir = d, moved = true;
                            break;
                        }
                        if (!moved) break;
                    }
                    // For example, a walk of 7 pixels needs 6 on ink to stay erased, since 5 < 5.6
                    // restores it; a kept walk counts all its pixels, those off ink too.
                    if (onInk < 0.8 * static_cast<double>(walk.size())) {
                        for (const auto& [vx, vr] : walk) put(sk, vx, vr, true);
                    } else {
                        count += static_cast<int64_t>(walk.size());
                    }
                }
            }
        }
    }
    if (removed) *removed = count;
    return true;
}

bool removeBackgroundFromThinFile(const BitPlane& background, const std::string& thinPath, std::string& error,
                                  int64_t* removed) {
    RasterImage thin;
    std::string why;
    // The reader's own reason is dropped in favour of the form's message, and a raster of another
    // depth is refused the same way.
    if (!readBitmapFile(thinPath, thin, why) || thin.bitsPerPixel() != 1) {
        error = "Open thin file error.";
        return false;
    }
    if (thin.width() != background.width || thin.height() != background.height) {
        error = "The thin file is " + std::to_string(thin.width()) + " x " + std::to_string(thin.height()) +
                " pixels, the raster " + std::to_string(background.width) + " x " + std::to_string(background.height) +
                ": they are not of one sheet.";
        return false;
    }
    if (!removeBackground(background, thin.bitPlane(), removed)) {
        error = "Open thin file error.";
        return false;
    }
    // The file is rewritten from the thin image after the removal has run on it.
    return writeBitmapFile(thin, thinPath, error);
}

}  // namespace kestrik
