/*
 * Draws deterministic synthetic sheets. drawSheet generates all line work from a seeded mt19937
 * and hands every pixel to a plot callback, together with the index of the line it belongs to (−1
 * for specks). makeBinarySheet and makeColourSheet therefore share the same strokes for the same
 * size and seed, and differ only in how they plot them. The colour sheet first fills a shaded
 * paper from a second generator, so the stroke geometry does not depend on the background.
 */
#include "gen/raster_gen.h"

#include <cmath>
#include <cstring>
#include <random>

namespace kestrik::bench {

namespace {

// Calls plot(x, y) for a square brush of `radius` along the segment.
template <class Plot>
void segment(double x0, double y0, double x1, double y1, int radius, Plot&& plot) {
    // `steps` is the length truncated to at least 1, so there is about one sample per pixel. A
    // 12-pixel segment gives 13 samples, and a zero-length one still plots its point.
    const double len = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(1, static_cast<int>(len));
    for (int i = 0; i <= steps; ++i) {
        // The cast truncates toward zero and the brush reaches past the segment, so `plot` can
        // receive coordinates outside the sheet; each callback clips them.
        const int x = static_cast<int>(x0 + (x1 - x0) * i / steps);
        const int y = static_cast<int>(y0 + (y1 - y0) * i / steps);
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) plot(x + dx, y + dy);
    }
}

template <class Plot>
void drawSheet(int32_t w, int32_t h, uint32_t seed, Plot&& plot) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ux(0, w), uy(0, h), turn(-0.35, 0.35);
    // Contour-like lines: long smooth random walks.
    const int lines = static_cast<int>(static_cast<int64_t>(w) * h / 400000) + 4;
    for (int l = 0; l < lines; ++l) {
        double x = ux(rng), y = uy(rng), dir = turn(rng) * 18;
        // Every fifth line uses a 5-pixel brush and the others a 3-pixel one.
        const int radius = l % 5 == 0 ? 2 : 1;
        // Each walk takes 300 steps of 12 pixels. Its heading drifts by up to ±0.35 rad per step,
        // which keeps the lines smooth.
        for (int s = 0; s < 300; ++s) {
            dir += turn(rng);
            const double nx = x + 12 * std::cos(dir), ny = y + 12 * std::sin(dir);
            segment(x, y, nx, ny, radius, [&](int px, int py) { plot(px, py, l); });
            x = nx;
            y = ny;
        }
    }
    // Parcel boundaries: straight lines.
    for (int l = 0; l < lines / 2; ++l)
        segment(ux(rng), uy(rng), ux(rng), uy(rng), 1, [&](int px, int py) { plot(px, py, l); });
    // Specks.
    for (int k = 0; k < lines * 20; ++k) {
        // Specks are single pixels tagged with line −1, which the colour sheet inks in its second
        // colour.
        const int x = static_cast<int>(ux(rng)), y = static_cast<int>(uy(rng));
        plot(x, y, -1);
    }
}

}  // namespace

RasterImage makeBinarySheet(int32_t width, int32_t height, uint32_t seed) {
    RasterImage img;
    img.create(width, height, 1);
    img.setDpi(400, 400);
    BitPlane p = img.bitPlane();
    drawSheet(width, height, seed, [&](int x, int y, int) {
        if (p.contains(x, y)) p.setInk(x, y, true);
    });
    return img;
}

RasterImage makeColourSheet(int32_t width, int32_t height, uint32_t seed) {
    RasterImage img;
    img.create(width, height, 24);
    img.setDpi(300, 300);
    // This generator is derived from the seed but kept apart from drawSheet's own, so grain values
    // do not shift the strokes.
    std::mt19937 rng(seed ^ 0x9E3779B9u);
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* row = img.storedRow(r);
        for (int32_t x = 0; x < width; ++x) {
            // The channel values cannot overflow: blue peaks at 215 + 7 + 15 = 237, since x × 16 /
            // width stays below 16. Green peaks at 247 and red at 239.
            const uint32_t n = rng() & 7;  // paper grain
            row[3 * x] = static_cast<uint8_t>(215 + n + (x * 16 / width));
            row[3 * x + 1] = static_cast<uint8_t>(225 + n + (r * 16 / height));
            row[3 * x + 2] = static_cast<uint8_t>(232 + n);
        }
    }
    static const uint8_t kInks[4][3] = {{30, 60, 160}, {40, 40, 40}, {40, 140, 50}, {200, 90, 20}};  // B, G, R
    drawSheet(width, height, seed, [&](int x, int y, int line) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        // Lines cycle through the four inks by index, and specks (−1) take the dark gray entry.
        const uint8_t* c = kInks[line < 0 ? 1 : line % 4];
        std::memcpy(img.imageRow(y) + 3 * static_cast<size_t>(x), c, 3);
    });
    return img;
}

}  // namespace kestrik::bench
