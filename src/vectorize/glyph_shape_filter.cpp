#include "vectorize/glyph_shape_filter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace kestrik {

namespace {

// A straight bar: the spread (standard deviation, pixels) across its main axis is at
// most that of a five-pixel-wide stroke and small beside the spread along it.
constexpr double kBarSpread = 1.5;
constexpr double kBarRatio = 0.35;

inline bool inkAt(const uint8_t* row, int32_t x) { return ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0; }

// A run of ink pixels [x0, x1) on one stored row.
struct Run {
    int32_t x0, x1, r;
};

// Moments of a component, summed run by run.
struct Component {
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minR = INT32_MAX, maxR = INT32_MIN;
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int64_t boundary = 0;  // pixel sides facing background
};

int32_t findRoot(std::vector<int32_t>& parent, int32_t i) {
    while (parent[static_cast<size_t>(i)] != i) {
        parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        i = parent[static_cast<size_t>(i)];
    }
    return i;
}

// True when the component is a straight bar (principal deviations of its spread).
bool isBar(const Component& c) {
    const double mx = c.sx / c.n, my = c.sy / c.n;
    const double cxx = c.sxx / c.n - mx * mx, cyy = c.syy / c.n - my * my, cxy = c.sxy / c.n - mx * my;
    const double mean = (cxx + cyy) / 2, diff = (cxx - cyy) / 2;
    const double root = std::sqrt(diff * diff + cxy * cxy);
    const double minor = std::sqrt(std::max(0.0, mean - root)), major = std::sqrt(std::max(0.0, mean + root));
    return minor <= kBarSpread && minor <= kBarRatio * major;
}

}  // namespace

GlyphFilterResult RemoveGlyphShapes(const BitPlane& raster, int charSize) {
    GlyphFilterResult result;
    if (!raster.bits || charSize <= 0 || raster.width <= 0 || raster.height <= 0) return result;
    const int32_t w = raster.width, h = raster.height;
    const int32_t extentLimit = charSize + 2;
    const double strokeLimit = 4.0 * charSize;
    const int32_t minExtent = (charSize + 2) / 3;

    // Runs of ink, row by row, and their 8-connected components (union-find).
    std::vector<Run> runs;
    runs.reserve(static_cast<size_t>(h) * 16);
    std::vector<size_t> rowStart(static_cast<size_t>(h) + 1, 0);
    for (int32_t r = 0; r < h; ++r) {
        rowStart[static_cast<size_t>(r)] = runs.size();
        const uint8_t* row = raster.storedRow(r);
        int32_t x = 0;
        while (x < w) {
            if ((x & 63) == 0 && x + 64 <= w) {
                uint64_t word;
                std::memcpy(&word, row + (x >> 3), sizeof word);
                if (word == ~uint64_t{0}) {
                    x += 64;
                    continue;
                }
            }
            if ((x & 7) == 0 && row[x >> 3] == 0xFF) {
                x += 8;
                continue;
            }
            if (!inkAt(row, x)) {
                ++x;
                continue;
            }
            const int32_t x0 = x;
            while (x < w) {
                if ((x & 7) == 0 && row[x >> 3] == 0x00 && x + 8 <= w) {
                    x += 8;
                    continue;
                }
                if (!inkAt(row, x)) break;
                ++x;
            }
            runs.push_back({x0, x, r});
        }
    }
    rowStart[static_cast<size_t>(h)] = runs.size();
    std::vector<int32_t> parent(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) parent[i] = static_cast<int32_t>(i);
    for (int32_t r = 1; r < h; ++r) {
        size_t p = rowStart[static_cast<size_t>(r - 1)];
        const size_t pEnd = rowStart[static_cast<size_t>(r)];
        for (size_t c = pEnd; c < rowStart[static_cast<size_t>(r) + 1]; ++c) {
            const Run& cur = runs[c];
            // Runs of the row below that touch this one, diagonals included.
            while (p < pEnd && runs[p].x1 < cur.x0) ++p;
            for (size_t q = p; q < pEnd && runs[q].x0 <= cur.x1; ++q) {
                const int32_t a = findRoot(parent, static_cast<int32_t>(c)),
                              b = findRoot(parent, static_cast<int32_t>(q));
                if (a != b) parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
            }
        }
    }
    // Extent and moments of every component.
    std::vector<int32_t> compOf(runs.size());
    std::vector<Component> comps;
    std::vector<int32_t> compIndex(runs.size(), -1);
    for (size_t i = 0; i < runs.size(); ++i) {
        const int32_t root = findRoot(parent, static_cast<int32_t>(i));
        int32_t& k = compIndex[static_cast<size_t>(root)];
        if (k < 0) {
            k = static_cast<int32_t>(comps.size());
            comps.emplace_back();
        }
        compOf[i] = k;
        Component& c = comps[static_cast<size_t>(k)];
        const Run& run = runs[i];
        c.minX = std::min(c.minX, run.x0);
        c.maxX = std::max(c.maxX, run.x1 - 1);
        c.minR = std::min(c.minR, run.r);
        c.maxR = std::max(c.maxR, run.r);
        if (c.maxX - c.minX > extentLimit || c.maxR - c.minR > extentLimit) continue;
        const double n = run.x1 - run.x0, a = run.x0, b = run.x1 - 1, y = run.r;
        const double sx = n * (a + b) / 2;
        const double sxx = (b * (b + 1) * (2 * b + 1) - (a - 1) * a * (2 * a - 1)) / 6;
        c.n += n;
        c.sx += sx;
        c.sy += n * y;
        c.sxx += sxx;
        c.syy += n * y * y;
        c.sxy += sx * y;
    }
    result.components = static_cast<int64_t>(comps.size());
    auto small = [&](const Component& c) { return c.maxX - c.minX <= extentLimit && c.maxR - c.minR <= extentLimit; };
    // Boundary edges (pixel sides facing background) of the small components: about
    // twice the stroke length, whatever the stroke width.
    for (size_t i = 0; i < runs.size(); ++i) {
        Component& c = comps[static_cast<size_t>(compOf[i])];
        if (!small(c)) continue;
        const Run& run = runs[i];
        const uint8_t* below = run.r > 0 ? raster.storedRow(run.r - 1) : nullptr;
        const uint8_t* above = run.r + 1 < h ? raster.storedRow(run.r + 1) : nullptr;
        for (int32_t x = run.x0; x < run.x1; ++x) {
            // Sides of the pixel that face background.
            c.boundary +=
                (x == run.x0) + (x == run.x1 - 1) + (!below || !inkAt(below, x)) + (!above || !inkAt(above, x));
        }
    }
    std::vector<char> removeComp(comps.size(), 0);
    for (size_t k = 0; k < comps.size(); ++k) {
        const Component& c = comps[k];
        if (!small(c) || c.n <= 0) continue;
        const double strokeLength = static_cast<double>(c.boundary) / 2.0;
        if (strokeLength > strokeLimit || strokeLength < 1.5 * charSize) continue;
        if (isBar(c)) continue;
        // Specks and dots smaller than a third of a character are left to the line
        // chain (which drops them as too short); on a scan they are often the
        // pieces of a broken thin line.
        if (std::max(c.maxX - c.minX, c.maxR - c.minR) + 1 < minExtent) continue;
        removeComp[k] = 1;
        ++result.removed;
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        if (!removeComp[static_cast<size_t>(compOf[i])]) continue;
        const Run& run = runs[i];
        uint8_t* row = raster.storedRow(run.r);
        for (int32_t x = run.x0; x < run.x1; ++x) row[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
        result.pixels += run.x1 - run.x0;
    }
    return result;
}

}  // namespace kestrik
