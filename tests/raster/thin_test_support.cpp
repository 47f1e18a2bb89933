/*
 * Builds packed one-bit test rasters from a seeded xorshift generator, so a given seed yields the
 * same image on every run, and reports ink counts and first differences for failure messages.
 * randomRaster draws independent pixels and can smooth them by majority vote, while randomStrokes
 * walks short eight-connected strokes. Both return only the byte buffer, which the caller wraps
 * again, for example with planeOf.
 */
#include "thin_test_support.h"

#include <algorithm>
#include <cstdlib>

namespace kestrik::testing {

std::vector<uint8_t> randomRaster(int32_t width, int32_t height, double density, uint64_t seed, bool blobby) {
    const int32_t stride = BitPlane::strideFor(width);
    // Every bit starts set; setInk then changes single pixels, and the padding loop below clears
    // bits past the width.
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * height, 0xFF);
    BitPlane p{bits.data(), width, height, stride};
    // For seed 0 the state starts at 1 rather than 0, a state that an xorshift step would never
    // leave.
    uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
    auto next = [&] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    // Keeps the top 53 bits of a draw and scales them into [0, 1), so density 0 gives no ink and
    // density 1 gives ink everywhere.
    auto uniform = [&] { return static_cast<double>(next() >> 11) / 9007199254740992.0; };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (uniform() < density) p.setInk(x, y, true);
    if (blobby) {
        // Two rounds of a majority vote in the 3 x 3 neighbourhood.
        for (int round = 0; round < 2; ++round) {
            // The votes read a frozen copy, so pixels already updated this round do not sway their
            // neighbours.
            std::vector<uint8_t> copy = bits;
            BitPlane c{copy.data(), width, height, stride};
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    int n = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            n += c.contains(x + dx, y + dy) && c.isInk(x + dx, y + dy);
                    // Five of the nine cells, the pixel itself included, make ink; fewer clear it.
                    p.setInk(x, y, n >= 5);
                }
        }
    }
    // Also garbage in the row padding, which must never be read as ink.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = width; x < stride * 8; ++x)
            if (next() & 1) {
                // Bits run most significant first, so pixel x sits under mask 0x80 >> (x & 7) in
                // byte x >> 3; only x from the width up to the last bit of the stride is touched.
                uint8_t& b = p.imageRow(y)[x >> 3];
                b = static_cast<uint8_t>(b & ~(0x80u >> (x & 7)));
            }
    return bits;
}

std::vector<uint8_t> randomStrokes(int32_t width, int32_t height, int strokes, uint64_t seed) {
    const int32_t stride = BitPlane::strideFor(width);
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * height, 0xFF);
    BitPlane p{bits.data(), width, height, stride};
    uint64_t s = seed * 0x2545F4914F6CDD1Dull + 7;
    auto next = [&] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    // n must be positive, so width and height must be at least 1.
    auto below = [&](int32_t n) { return static_cast<int32_t>(next() % static_cast<uint64_t>(n)); };
    for (int i = 0; i < strokes; ++i) {
        int32_t x = below(width), y = below(height);
        const int32_t len = 3 + below(10);
        const int32_t dx = below(7) - 3, dy = below(7) - 3;
        const int32_t n = std::max(std::abs(dx), std::abs(dy));
        // With both components zero there is no direction; the stroke is skipped, but its draws
        // are already spent, so later strokes still depend on it.
        if (n == 0) continue;
        // Bresenham-like steps along (dx, dy), one pixel per step.
        int32_t ex = 0, ey = 0;
        for (int32_t k = 0; k < len; ++k) {
            // Pixels that leave the plane are skipped while the walk goes on.
            if (p.contains(x, y)) p.setInk(x, y, true);
            ex += std::abs(dx);
            ey += std::abs(dy);
            // The longer axis moves on every step because 2*|d| >= n there; for dx=3, dy=1, n=3,
            // ey runs 1, 2 (step, back to -1), 0, 1, 2 (step), so y moves every third step, at
            // most one pixel per axis, which keeps strokes eight-connected.
            if (2 * ex >= n) x += dx > 0 ? 1 : -1, ex -= n;
            if (2 * ey >= n) y += dy > 0 ? 1 : -1, ey -= n;
        }
    }
    return bits;
}

int64_t inkCount(const BitPlane& p) {
    int64_t n = 0;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) n += p.isInk(x, y);
    return n;
}

std::string firstDifference(const BitPlane& a, const BitPlane& b) {
    // Walks a's stored bytes, padding included, so a padding difference is reported too, with x at
    // or past the width; b must have at least a's height and stride.
    for (int32_t r = 0; r < a.height; ++r)
        for (int32_t j = 0; j < a.stride; ++j)
            if (a.storedRow(r)[j] != b.storedRow(r)[j]) {
                const uint8_t d = a.storedRow(r)[j] ^ b.storedRow(r)[j];
                int bit = 7;
                while (!((d >> bit) & 1)) --bit;
                return "x=" + std::to_string(j * 8 + 7 - bit) + " r=" + std::to_string(r);
            }
    return "";
}

}  // namespace kestrik::testing
