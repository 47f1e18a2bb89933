#include "vectorize/glyph_shape_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kestrik {

namespace {

// A straight bar: the spread (standard deviation, pixels) across its main axis is at
// most that of a five-pixel-wide stroke and small beside the spread along it.
constexpr double kBarSpread = 1.5;
constexpr double kBarRatio = 0.35;

struct Pixel {
    int32_t x, r;
};

inline bool inkAt(const uint8_t* bits, int32_t stride, int32_t x, int32_t r) {
    return ((bits[static_cast<size_t>(r) * static_cast<size_t>(stride) + static_cast<size_t>(x >> 3)] >>
             (7 - (x & 7))) &
            1) == 0;
}
inline void erase(uint8_t* bits, int32_t stride, int32_t x, int32_t r) {
    bits[static_cast<size_t>(r) * static_cast<size_t>(stride) + static_cast<size_t>(x >> 3)] |=
        static_cast<uint8_t>(0x80u >> (x & 7));
}

// True when the pixels form a straight bar (principal deviations of their spread).
bool isBar(const std::vector<Pixel>& px) {
    double sx = 0, sy = 0;
    for (const Pixel& p : px) {
        sx += p.x;
        sy += p.r;
    }
    const double n = static_cast<double>(px.size());
    const double mx = sx / n, my = sy / n;
    double cxx = 0, cyy = 0, cxy = 0;
    for (const Pixel& p : px) {
        const double dx = p.x - mx, dy = p.r - my;
        cxx += dx * dx;
        cyy += dy * dy;
        cxy += dx * dy;
    }
    cxx /= n;
    cyy /= n;
    cxy /= n;
    const double mean = (cxx + cyy) / 2, diff = (cxx - cyy) / 2;
    const double root = std::sqrt(diff * diff + cxy * cxy);
    const double minor = std::sqrt(std::max(0.0, mean - root)), major = std::sqrt(std::max(0.0, mean + root));
    return minor <= kBarSpread && minor <= kBarRatio * major;
}

}  // namespace

GlyphFilterResult RemoveGlyphShapes(const BitPlane& raster, int charSize) {
    GlyphFilterResult result;
    if (!raster.bits || charSize <= 0 || raster.width <= 0 || raster.height <= 0) return result;
    const int32_t w = raster.width, h = raster.height, stride = raster.stride;
    const int32_t extentLimit = charSize + 2;
    const size_t pixelLimit = static_cast<size_t>(extentLimit + 1) * static_cast<size_t>(extentLimit + 1);
    const double strokeLimit = 4.0 * charSize;
    // Pixels are erased from a scratch copy as they are reached.
    std::vector<uint8_t> scratch(raster.bits, raster.bits + raster.byteSize());
    uint8_t* s = scratch.data();
    // Padding bits past the width are not ink.
    for (int32_t x = w; x < stride * 8; ++x)
        for (int32_t r = 0; r < h; ++r) erase(s, stride, x, r);
    std::vector<Pixel> stack, pixels;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* row = s + static_cast<size_t>(r) * static_cast<size_t>(stride);
        for (int32_t j = 0; j < stride; ++j) {
            while (row[j] != 0xFF) {
                // The leftmost ink pixel of the byte starts a component.
                const int bit = __builtin_clz(static_cast<unsigned>(static_cast<uint8_t>(~row[j]))) - 24;
                const int32_t x0 = j * 8 + bit;
                ++result.components;
                int32_t minX = x0, maxX = x0, minR = r, maxR = r;
                bool small = true;
                size_t count = 0, boundary = 0;
                pixels.clear();
                stack.clear();
                stack.push_back({x0, r});
                erase(s, stride, x0, r);
                while (!stack.empty()) {
                    const Pixel p = stack.back();
                    stack.pop_back();
                    ++count;
                    if (small) {
                        minX = std::min(minX, p.x);
                        maxX = std::max(maxX, p.x);
                        minR = std::min(minR, p.r);
                        maxR = std::max(maxR, p.r);
                        if (maxX - minX > extentLimit || maxR - minR > extentLimit || count > pixelLimit) {
                            small = false;
                            pixels.clear();
                        } else {
                            pixels.push_back(p);
                            // A boundary pixel has a 4-neighbour of background in
                            // the original raster.
                            const bool edge = p.x == 0 || p.r == 0 || p.x + 1 >= w || p.r + 1 >= h ||
                                              !inkAt(raster.bits, stride, p.x - 1, p.r) ||
                                              !inkAt(raster.bits, stride, p.x + 1, p.r) ||
                                              !inkAt(raster.bits, stride, p.x, p.r - 1) ||
                                              !inkAt(raster.bits, stride, p.x, p.r + 1);
                            if (edge) ++boundary;
                        }
                    }
                    for (int32_t dr = -1; dr <= 1; ++dr) {
                        const int32_t rr = p.r + dr;
                        if (rr < 0 || rr >= h) continue;
                        for (int32_t dx = -1; dx <= 1; ++dx) {
                            const int32_t xx = p.x + dx;
                            if (xx < 0 || xx >= w || (dx == 0 && dr == 0)) continue;
                            if (!inkAt(s, stride, xx, rr)) continue;
                            erase(s, stride, xx, rr);
                            stack.push_back({xx, rr});
                        }
                    }
                }
                if (!small || pixels.empty()) continue;
                if (static_cast<double>(boundary) / 2.0 > strokeLimit) continue;
                if (isBar(pixels)) continue;
                for (const Pixel& p : pixels) erase(raster.bits, stride, p.x, p.r);
                ++result.removed;
                result.pixels += static_cast<int64_t>(pixels.size());
            }
        }
    }
    return result;
}

}  // namespace kestrik
