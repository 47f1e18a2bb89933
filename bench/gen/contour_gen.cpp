/*
 * Builds, draws and stores synthetic contour slopes. makeContourSlope lays out, per column, a
 * stack of wavy lines `spacing` apart from the bottom up. It samples each line every `vertexStep`
 * pixels into rounded vertices and records its column, step and elevation in vectors that share
 * one index with `lines`. drawContourSlope inks the same waves into a 1-bit raster by evaluating
 * yAt pixel by pixel rather than following the rounded vertices. addSlopeLines copies the vertices
 * into a VectorStore, with elevations or without.
 */
#include "gen/contour_gen.h"

#include <algorithm>
#include <cmath>

#include "vector/vector_store.h"

namespace kestrik::bench {

// Rows count from the top, so a higher step means a smaller y. With the defaults (height 900,
// margin 40, amplitude 12, spacing 60), step 0 centres on y 848 and step 1 on y 788. The sine's
// phase shifts with column and step.
double ContourSlope::yAt(size_t i, double x) const {
    const ContourSlopeOptions& o = options;
    const double base = height - o.margin - o.amplitude - o.spacing * step[i];
    return base + o.amplitude * std::sin(x / 70.0 + 0.7 * column[i] + 0.15 * step[i]);
}

ContourSlope makeContourSlope(const ContourSlopeOptions& o) {
    ContourSlope s;
    s.width = o.width;
    s.height = o.height;
    s.options = o;
    // The max keeps the division defined when `columns` is 0; the column loop then runs no times.
    const double columnWidth = static_cast<double>(o.width) / std::max(1, o.columns);
    // With the defaults: (900 − 80 − 24) / 60 = 13.27, truncated to 13, plus 1 gives 14 lines per
    // column.
    const int perColumn =
        std::max(0, static_cast<int>((o.height - 2 * o.margin - 2 * o.amplitude) / o.spacing) + 1);
    for (int c = 0; c < o.columns; ++c) {
        const double x0 = c * columnWidth + o.margin, x1 = (c + 1) * columnWidth - o.margin;
        for (int k = 0; k < perColumn; ++k) {
            s.column.push_back(c);
            s.step.push_back(k);
            s.elevations.push_back(o.baseElevation + o.interval * k);
            const size_t i = s.column.size() - 1;
            std::vector<VecPoint> pts;
            // Samples x0, x0 + step, …, and clamps the last sample to exactly x1 before breaking.
            // With x0 40, x1 1160 and step 10 this gives 113 vertices. If x1 ≤ x0, one vertex at
            // x1 results.
            for (double x = x0;; x += o.vertexStep) {
                const double xc = std::min(x, x1);
                pts.push_back({static_cast<float>(std::round(xc)), static_cast<float>(std::round(s.yAt(i, xc)))});
                if (xc >= x1) break;
            }
            s.lines.push_back(std::move(pts));
        }
    }
    return s;
}

std::vector<uint8_t> drawContourSlope(const ContourSlope& s) {
    const int32_t stride = BitPlane::strideFor(s.width);
    // 0xFF sets every bit to background (bit 0 is ink), so only the brush marks ink.
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * static_cast<size_t>(s.height), 0xFF);
    BitPlane p{bits.data(), s.width, s.height, stride};
    // A thickness of 3 gives r 1, a 3 × 3 brush. An even thickness such as 4 gives r 2, a 5-pixel
    // brush.
    const int r = s.options.thickness / 2;
    for (size_t i = 0; i < s.lines.size(); ++i) {
        const auto& pts = s.lines[i];
        // Along x pixel by pixel through the true wave, a square brush of the thickness.
        const int xa = static_cast<int>(pts.front().x), xb = static_cast<int>(pts.back().x);
        int prevY = static_cast<int>(std::lround(s.yAt(i, xa)));
        for (int x = xa; x <= xb; ++x) {
            const int y = static_cast<int>(std::lround(s.yAt(i, x)));
            // Fills the whole vertical span between the previous and the current y, so steep parts
            // of the wave stay connected from column to column.
            for (int yy = std::min(y, prevY) - r; yy <= std::max(y, prevY) + r; ++yy)
                for (int dx = -r; dx <= r; ++dx)
                    if (p.contains(x + dx, yy)) p.setInk(x + dx, yy, true);
            prevY = y;
        }
    }
    return bits;
}

void addSlopeLines(VectorStore& store, const ContourSlope& s, bool withElevations) {
    for (size_t i = 0; i < s.lines.size(); ++i) {
        AttributeBlock a = AttributeBlock::defaults(1, 0);
        // Without elevations, the attributes stay as AttributeBlock::defaults gives them.
        if (withElevations) a.elevation = s.elevations[i];
        store.AddLineFromArray(s.lines[i].data(), 0, static_cast<int>(s.lines[i].size()), 0, a, LineStyle{});
    }
}

}  // namespace kestrik::bench
