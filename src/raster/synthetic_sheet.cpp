/*
 * Draws synthetic binary map sheets that are fixed by a seed. One splitmix64 generator feeds every
 * random choice. A Painter clips all drawing to the plane and writes ink as 0 bits in top-down
 * image coordinates. generateSyntheticSheet fills the plane with background, then draws the frame,
 * the layers of the chosen kind (contours, parcels, labels) and optional noise, all from that one
 * generator. Each step consumes numbers in a fixed order, so reordering calls or adding a draw
 * changes every later feature for the same seed.
 */
#include "raster/synthetic_sheet.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "raster/thin_file.h"

namespace kestrik {

namespace {

// splitmix64: small, fast and the same on every platform (the standard
// distributions are not).
class Rng {
public:
    // The seed is used directly as the state, so any value, zero included, starts a valid
    // sequence.
    explicit Rng(uint64_t seed) : m_state(seed) {}
    // Each call advances the state by a fixed odd constant and mixes it. The output depends only
    // on the seed and the number of calls so far.
    uint64_t next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits are scaled by 2^-53, giving a double in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Modulo reduction; it returns 0 for n <= 0, so callers may pass an empty range.
    int32_t below(int32_t n) { return n <= 0 ? 0 : static_cast<int32_t>(next() % static_cast<uint64_t>(n)); }
    bool chance(double p) { return uniform() < p; }

private:
    uint64_t m_state;
};

// Drawing in image coordinates (y from the top) into the bottom-up rows.
class Painter {
public:
    // Holds a copy of the BitPlane view; drawing still lands in the sheet's own bytes.
    explicit Painter(BitPlane p) : m_p(p) {}

    // Points off the plane read as background, and writes to them are dropped.
    bool ink(int32_t x, int32_t y) const { return m_p.contains(x, y) && m_p.isInk(x, y); }
    void set(int32_t x, int32_t y, bool ink) const {
        if (m_p.contains(x, y)) m_p.setInk(x, y, ink);
    }
    // Clears the bits x0..x1 inclusive on one top-down row, clipped to the plane; imageRow maps y
    // to its stored row.
    void span(int32_t x0, int32_t x1, int32_t y) const {
        if (y < 0 || y >= m_p.height) return;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, m_p.width - 1);
        uint8_t* row = m_p.imageRow(y);
        for (int32_t x = x0; x <= x1; ++x) row[x >> 3] = static_cast<uint8_t>(row[x >> 3] & ~(0x80u >> (x & 7)));
    }
    // A round dot `width` pixels across whose top-left cell is near (cx, cy).
    void dot(double cx, double cy, int width, bool ink = true) const {
        // c centres the width by width box, and r2 is the squared radius with some slack. Width 3
        // gives c = 1 and r2 = 2.75, so all nine cells are filled, corners (distance squared 2)
        // included. Width 1 gives a single cell.
        const double c = (width - 1) / 2.0;
        const double r2 = width * width / 4.0 + 0.5;
        // Rounds the box origin to the nearest pixel.
        const int32_t ox = static_cast<int32_t>(std::floor(cx - c + 0.5));
        const int32_t oy = static_cast<int32_t>(std::floor(cy - c + 0.5));
        for (int j = 0; j < width; ++j) {
            int lo = width, hi = -1;
            for (int i = 0; i < width; ++i)
                if ((i - c) * (i - c) + (j - c) * (j - c) <= r2) lo = std::min(lo, i), hi = std::max(hi, i);
            if (hi < lo) continue;
            if (ink)
                span(ox + lo, ox + hi, oy + j);
            else
                for (int i = lo; i <= hi; ++i) set(ox + i, oy + j, false);
        }
    }
    // A straight stroke; pattern 0 solid, 1 dashed, 2 dotted.
    void line(double x0, double y0, double x1, double y1, int width, int pattern = 0) const {
        const double len = std::hypot(x1 - x0, y1 - y0);
        // One dot per pixel of length, at steps + 1 points, both ends included.
        const int steps = std::max(1, static_cast<int>(std::ceil(len)));
        for (int s = 0; s <= steps; ++s) {
            // Dashed draws 12 steps and skips 6 out of every 18. Dotted draws one dot every 9
            // steps, at least 3 pixels wide.
            if (pattern == 1 && s % 18 >= 12) continue;
            if (pattern == 2 && s % 9 != 0) continue;
            const double t = static_cast<double>(s) / steps;
            dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, pattern == 2 ? std::max(width, 3) : width);
        }
    }
    void rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int width) const {
        // Each of the width rings lies one pixel further out, so the inner edge stays at (x0,
        // y0)-(x1, y1).
        for (int w = 0; w < width; ++w) {
            span(x0 - w, x1 + w, y0 - w);
            span(x0 - w, x1 + w, y1 + w);
            for (int32_t y = y0 - w; y <= y1 + w; ++y) {
                set(x0 - w, y, true);
                set(x1 + w, y, true);
            }
        }
    }

private:
    BitPlane m_p;
};

struct Frame {
    int32_t x0, y0, x1, y1;  // inner edge of the frame line
};

Frame drawFrame(const Painter& painter, int32_t width, int32_t height) {
    // For 1000 x 800 the margin is max(12, 20) = 20, so the inner edge runs 20..979 by 20..779 and
    // the 4-pixel line occupies 17..20 outward.
    const int32_t margin = std::max(12, std::min(width, height) / 40);
    Frame f{margin, margin, width - 1 - margin, height - 1 - margin};
    painter.rect(f.x0, f.y0, f.x1, f.y1, 4);
    return f;
}

// Contour lines of a smooth terrain: bumps of random size with the same steepness,
// on a regional slope, sampled on a coarse grid and interpolated; a pixel is ink when
// it lies within half the line width of a contour level (|f - level| / |grad f|).
void drawContours(const Painter& painter, Rng& rng, const Frame& frame) {
    // The interior lies strictly inside the frame line; in the 1000 x 800 example it is 958 x 758.
    const int32_t w = frame.x1 - frame.x0 - 1;
    const int32_t h = frame.y1 - frame.y0 - 1;
    if (w < 8 || h < 8) return;
    constexpr int32_t kCell = 16;
    constexpr double kInterval = 20.0;
    // Grid points fall every 16 pixels. The +2 puts the last points at or past the interior edge:
    // 958 / 16 + 2 = 61 points, reaching x = 960.
    const int32_t gw = w / kCell + 2;
    const int32_t gh = h / kCell + 2;

    struct Bump {
        double x, y, inv2s2, a, reach2;
    };
    const double area = static_cast<double>(w) * h;
    // About 2.5 bumps per 900 x 900 area, with at least 3. For 958 x 758 this is 2.24, so 3.
    const int bumps = std::max(3, static_cast<int>(area / (900.0 * 900.0) * 2.5));
    const double smax = std::clamp(std::min(w, h) / 3.0, 30.0, 500.0);
    std::vector<Bump> b(static_cast<size_t>(bumps));
    for (auto& k : b) {
        const double s = rng.uniform(smax * 0.25, smax);
        k.x = rng.uniform(0, w);
        k.y = rng.uniform(0, h);
        k.inv2s2 = 1.0 / (2 * s * s);
        // Three in four bumps are hills and the rest hollows. The height scales with the spread s,
        // so wide and narrow bumps have similar slopes.
        k.a = (rng.chance(0.75) ? 1.0 : -1.0) * s * rng.uniform(0.8, 1.4);
        // A bump is ignored beyond 4 s, where d² >= 16 s².
        k.reach2 = 16 * s * s;
    }
    const double slopeX = rng.uniform(-0.08, 0.08);
    const double slopeY = rng.uniform(-0.08, 0.08);

    std::vector<float> f(static_cast<size_t>(gw) * gh);
    for (int32_t gy = 0; gy < gh; ++gy)
        for (int32_t gx = 0; gx < gw; ++gx) {
            const double x = gx * kCell, y = gy * kCell;
            double v = slopeX * x + slopeY * y;
            for (const auto& k : b) {
                const double d2 = (x - k.x) * (x - k.x) + (y - k.y) * (y - k.y);
                if (d2 < k.reach2) v += k.a * std::exp(-d2 * k.inv2s2);
            }
            f[static_cast<size_t>(gy) * gw + gx] = static_cast<float>(v);
        }
    // Gradient magnitude per grid point (pixels), by differences.
    std::vector<float> g(f.size());
    auto at = [&](int32_t gx, int32_t gy) {
        // Clamped indices make the edge differences one-sided and halved, since the divisor stays
        // two cells.
        gx = std::clamp(gx, 0, gw - 1);
        gy = std::clamp(gy, 0, gh - 1);
        return static_cast<double>(f[static_cast<size_t>(gy) * gw + gx]);
    };
    for (int32_t gy = 0; gy < gh; ++gy)
        for (int32_t gx = 0; gx < gw; ++gx) {
            const double dx = (at(gx + 1, gy) - at(gx - 1, gy)) / (2.0 * kCell);
            const double dy = (at(gx, gy + 1) - at(gx, gy - 1)) / (2.0 * kCell);
            // Floored at 1e-6 so the distance division below never divides by zero on flat ground.
            g[static_cast<size_t>(gy) * gw + gx] = static_cast<float>(std::max(std::hypot(dx, dy), 1e-6));
        }
    // Index levels get half width 2.5. Any other level takes 1.5 or 1.0 from the top two bits of a
    // hash of its number, so it keeps one width along its whole length.
    auto halfWidth = [](int64_t level) {
        // Every fifth level is an index contour.
        if (level % 5 == 0) return 2.5;
        const uint64_t hsh = static_cast<uint64_t>(level) * 0x9E3779B97F4A7C15ull;
        return (hsh >> 62) >= 2 ? 1.5 : 1.0;
    };

    for (int32_t gy = 0; gy + 1 < gh; ++gy)
        for (int32_t gx = 0; gx + 1 < gw; ++gx) {
            const size_t i00 = static_cast<size_t>(gy) * gw + gx;
            const double f00 = f[i00], f10 = f[i00 + 1], f01 = f[i00 + gw], f11 = f[i00 + gw + 1];
            const double g00 = g[i00], g10 = g[i00 + 1], g01 = g[i00 + gw], g11 = g[i00 + gw + 1];
            const double gmax = std::max({g00, g10, g01, g11});
            // Widening by 2.6 times gmax covers the widest half width, 2.5, at the steepest corner
            // gradient. When no multiple of 20 falls in [lo, hi], no pixel of the cell can be on a
            // line, and the cell is skipped.
            const double lo = std::min({f00, f10, f01, f11}) - 2.6 * gmax;
            const double hi = std::max({f00, f10, f01, f11}) + 2.6 * gmax;
            if (std::floor(hi / kInterval) < std::ceil(lo / kInterval)) continue;
            for (int32_t py = 0; py < kCell; ++py) {
                const int32_t y = gy * kCell + py;
                if (y >= h) break;
                const double ty = py / static_cast<double>(kCell);
                // Bilinear interpolation: first down the cell's left and right sides, then across.
                const double fa = f00 + (f01 - f00) * ty, fb = f10 + (f11 - f10) * ty;
                const double ga = g00 + (g01 - g00) * ty, gb = g10 + (g11 - g10) * ty;
                for (int32_t px = 0; px < kCell; ++px) {
                    const int32_t x = gx * kCell + px;
                    if (x >= w) break;
                    const double tx = px / static_cast<double>(kCell);
                    const double v = fa + (fb - fa) * tx;
                    const double grad = ga + (gb - ga) * tx;
                    const double level = std::round(v / kInterval);
                    // The value offset over the gradient approximates distance in pixels: v = 43
                    // is 3 from level 40, and a gradient of 2 gives 1.5 pixels.
                    const double dist = std::fabs(v - level * kInterval) / grad;
                    if (dist < halfWidth(static_cast<int64_t>(level)))
                        painter.set(frame.x0 + 1 + x, frame.y0 + 1 + y, true);
                }
            }
        }
}

void drawParcels(const Painter& painter, Rng& rng, const Frame& frame, double spacing) {
    // Spans run inner edge to inner edge, so the border nodes sit on the frame line.
    const int32_t w = frame.x1 - frame.x0;
    const int32_t h = frame.y1 - frame.y0;
    // Spacing 200 on a width of 959 gives nx = 5 and sx = 239.75.
    const int32_t nx = std::max(2, static_cast<int32_t>(w / spacing) + 1);
    const int32_t ny = std::max(2, static_cast<int32_t>(h / spacing) + 1);
    const double sx = static_cast<double>(w) / (nx - 1);
    const double sy = static_cast<double>(h) / (ny - 1);
    std::vector<double> px(static_cast<size_t>(nx) * ny), py(px.size());
    for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i) {
            // Border nodes are not jittered, so the outer grid stays on the frame.
            const bool edge = i == 0 || j == 0 || i == nx - 1 || j == ny - 1;
            const double jx = edge ? 0 : rng.uniform(-0.25, 0.25) * sx;
            const double jy = edge ? 0 : rng.uniform(-0.25, 0.25) * sy;
            px[static_cast<size_t>(j) * nx + i] = frame.x0 + i * sx + jx;
            py[static_cast<size_t>(j) * nx + i] = frame.y0 + j * sy + jy;
        }
    auto edge = [&](size_t a, size_t b) {
        // 10% of edges are dashed and 6% of the rest dotted; widths are 2 or 3.
        const int pattern = rng.chance(0.1) ? 1 : rng.chance(0.06) ? 2 : 0;
        painter.line(px[a], py[a], px[b], py[b], 2 + rng.below(2), pattern);
    };
    for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i) {
            const size_t a = static_cast<size_t>(j) * nx + i;
            // Dropping some grid edges turns X crossings into T crossings; a
            // diagonal from a node makes a Y.
            if (i + 1 < nx && j > 0 && j + 1 < ny && rng.chance(0.85)) edge(a, a + 1);
            if (j + 1 < ny && i > 0 && i + 1 < nx && rng.chance(0.85)) edge(a, a + static_cast<size_t>(nx));
            if (i + 1 < nx && j + 1 < ny && rng.chance(0.15)) edge(a, a + static_cast<size_t>(nx) + 1);
        }
}

// Labels: words of small glyphs, each a few strokes between the points of a 3 x 5
// grid, about 8 x 12 pixels.
void drawLabels(const Painter& painter, Rng& rng, const Frame& frame, int words) {
    // Word starts run from 10 pixels inside x0 and y0 to 51 pixels short of x1 and 21 short of y1.
    const int32_t w = frame.x1 - frame.x0 - 60;
    const int32_t h = frame.y1 - frame.y0 - 30;
    if (w <= 0 || h <= 0) return;
    for (int n = 0; n < words; ++n) {
        double x = frame.x0 + 10 + rng.below(w);
        const double y = frame.y0 + 10 + rng.below(h);
        // 2 to 6 glyphs per word, all strokes 1 or 2 pixels wide.
        const int glyphs = 2 + rng.below(5);
        const int width = 1 + rng.below(2);
        for (int c = 0; c < glyphs; ++c) {
            const int strokes = 2 + rng.below(3);
            for (int s = 0; s < strokes; ++s) {
                // Stroke ends lie on x + 0, 4 or 8 and y + 0, 3, ..., 12. The 12-pixel advance
                // leaves a 4-pixel gap between glyphs.
                const double ax = x + 4.0 * rng.below(3), ay = y + 3.0 * rng.below(5);
                const double bx = x + 4.0 * rng.below(3), by = y + 3.0 * rng.below(5);
                painter.line(ax, ay, bx, by, width);
            }
            x += 12;
        }
    }
}

void addNoise(const Painter& painter, Rng& rng, int32_t width, int32_t height) {
    const double area = static_cast<double>(width) * height;
    // For 1000 x 800 this gives 41 specks, 2001 pinhole tries and 534 gap tries, of which at most
    // 67 are made.
    const int specks = static_cast<int>(area / 20000) + 1;
    // Specks may land anywhere on the sheet, margins included.
    for (int i = 0; i < specks; ++i) painter.dot(rng.below(width), rng.below(height), 1 + rng.below(3));
    // Pinholes: single background pixels inside ink.
    const int holes = static_cast<int>(area / 400) + 1;
    for (int i = 0; i < holes; ++i) {
        const int32_t x = rng.below(width), y = rng.below(height);
        // A hole is cut only where the full 3 x 3 block is ink, so it stays enclosed.
        bool solid = true;
        for (int dy = -1; dy <= 1 && solid; ++dy)
            for (int dx = -1; dx <= 1 && solid; ++dx) solid = painter.ink(x + dx, y + dy);
        if (solid) painter.set(x, y, false);
    }
    // Small gaps in lines.
    const int gaps = static_cast<int>(area / 1500) + 1;
    int made = 0;
    // Stops after gaps / 8 + 1 erased dots or when the tries run out.
    for (int i = 0; i < gaps && made < gaps / 8 + 1; ++i) {
        const int32_t x = rng.below(width), y = rng.below(height);
        if (!painter.ink(x, y)) continue;
        painter.dot(x, y, 2 + rng.below(2), false);
        ++made;
    }
}

}  // namespace

// Only these exact lowercase names are recognised.
std::optional<SheetKind> parseSheetKind(std::string_view name) {
    if (name == "contour") return SheetKind::Contour;
    if (name == "parcel") return SheetKind::Parcel;
    if (name == "mixed") return SheetKind::Mixed;
    return std::nullopt;
}

SyntheticSheet generateSyntheticSheet(const SyntheticSheetOptions& options) {
    if (options.width <= 0 || options.height <= 0 || options.width > 65536 || options.height > 65536)
        throw std::invalid_argument("sheet size must be 1 .. 65536 pixels a side");
    SyntheticSheet sheet;
    sheet.width = options.width;
    sheet.height = options.height;
    // Every byte starts as 0xFF, so both pixels and padding bits are background.
    sheet.bits.assign(static_cast<size_t>(BitPlane::strideFor(options.width)) * static_cast<size_t>(options.height),
                      0xFF);
    const Painter painter(sheet.plane());
    Rng rng(options.seed);
    const Frame frame = drawFrame(painter, options.width, options.height);
    const double area = static_cast<double>(options.width) * options.height;
    // 1000 x 800 gives 800 / 4 = 200.
    const double parcelSpacing = std::clamp(std::min(options.width, options.height) / 4.0, 60.0, 320.0);
    switch (options.kind) {
        case SheetKind::Contour:
            drawContours(painter, rng, frame);
            break;
        case SheetKind::Parcel:
            drawParcels(painter, rng, frame, parcelSpacing);
            // 1000 x 800 gives 800000 / 150000 + 1 = 6 words.
            drawLabels(painter, rng, frame, static_cast<int>(area / 150000) + 1);
            break;
        case SheetKind::Mixed:
            drawContours(painter, rng, frame);
            // The mixed kind uses a sparser grid of 1.6 times the spacing (320 here), layered over
            // the contours.
            drawParcels(painter, rng, frame, parcelSpacing * 1.6);
            drawLabels(painter, rng, frame, static_cast<int>(area / 150000) + 1);
            break;
    }
    // Noise comes last, so it affects every layer drawn before it.
    if (options.noise) addNoise(painter, rng, options.width, options.height);
    return sheet;
}

bool writeSheetBitmap(const std::string& path, const BitPlane& sheet, std::string& error, int32_t dpi) {
    const ThinFileResult r = writeThinFile(path, sheet, oneBitBitmapHeader(sheet.width, sheet.height, dpi));
    // error is written only on failure.
    if (!r.ok()) error = r.detail;
    return r.ok();
}

}  // namespace kestrik
