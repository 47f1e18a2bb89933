/*
 * Rasterises the Canvas drawing calls into a flat row-major pixel vector of width×height entries.
 * Lines go through walk, a Bresenham stepper over rounded and clamped device coordinates, which
 * hands each pixel to dot. dot applies the pen's dash pattern and width and writes through the
 * bounds-checked setPixel. Markers, polygon outlines and ellipses are built from line and
 * polyline; polygon fills scanlines before stroking. blit and xorLine write the buffer directly,
 * inside their own clipping. The dash step counter lives in each line or polyline call, so a
 * pattern continues across the vertices of one polyline but restarts on every call.
 */
#include "view/pixel_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace kestrik {

namespace {

// Device coordinates are clamped far outside any buffer before they become ints.
int ToInt(double v) { return static_cast<int>(std::lround(std::clamp(v, -1.0e6, 1.0e6))); }

// Dash patterns over a pixel step count: Dash is on for 8 of every 12 steps and Dot for 2 of 4.
// DashDot adds a 2-step dot at 11..12 of a 16-step period, and DashDotDot adds two such dots in a
// 20-step period. E.g. step 13 with Dash gives 13 % 12 = 1, which is on.
bool PatternOn(PenStyle style, long step) {
    switch (style) {
        case PenStyle::Solid:
            return true;
        case PenStyle::Dash:
            return step % 12 < 8;
        case PenStyle::Dot:
            return step % 4 < 2;
        case PenStyle::DashDot:
            return step % 16 < 8 || (step % 16 >= 11 && step % 16 < 13);
        case PenStyle::DashDotDot:
            return step % 20 < 8 || (step % 20 >= 11 && step % 20 < 13) || (step % 20 >= 16 && step % 20 < 18);
    }
    // Reached when the style matches none of the cases above; such a style draws solid.
    return true;
}

// Hatch masks on an 8-pixel grid in canvas coordinates, so the hatch lines of separate polygons
// share one grid. DiagonalDown adds 8 before the second modulo because % keeps the sign of a
// negative x - y: x = 1, y = 9 gives -8 % 8 = 0, which is on; x = 2, y = 9 gives (-7 + 8) % 8 = 1,
// which is off.
bool HatchOn(FillStyle f, int x, int y) {
    switch (f) {
        case FillStyle::Solid:
            return true;
        case FillStyle::Horizontal:
            return y % 8 == 0;
        case FillStyle::Vertical:
            return x % 8 == 0;
        case FillStyle::Cross:
            return x % 8 == 0 || y % 8 == 0;
        case FillStyle::DiagonalDown:
            return ((x - y) % 8 + 8) % 8 == 0;
        case FillStyle::DiagonalUp:
            return (x + y) % 8 == 0;
        case FillStyle::DiagonalCross:
            return ((x - y) % 8 + 8) % 8 == 0 || (x + y) % 8 == 0;
    }
    // Reached when the fill matches none of the cases above; such a fill is solid.
    return true;
}

}  // namespace

// Negative sizes become 0, giving an empty buffer in which every setPixel and pixel call falls
// outside the bounds. The size product is taken in size_t so that it does not overflow int.
PixelCanvas::PixelCanvas(int width, int height, uint32_t fillColour)
    : m_w(std::max(0, width)),
      m_h(std::max(0, height)),
      m_px(static_cast<size_t>(m_w) * static_cast<size_t>(m_h), fillColour) {}

void PixelCanvas::fill(uint32_t colour) { std::fill(m_px.begin(), m_px.end(), colour); }

// Writes outside the buffer are dropped silently; the drawing primitives rely on this for
// clipping, so pens and markers may run off the edges.
void PixelCanvas::setPixel(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
    m_px[static_cast<size_t>(y) * static_cast<size_t>(m_w) + static_cast<size_t>(x)] = colour;
}

// Reads outside the buffer return 0 rather than failing.
uint32_t PixelCanvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_w || y >= m_h) return 0;
    return m_px[static_cast<size_t>(y) * static_cast<size_t>(m_w) + static_cast<size_t>(x)];
}

// Integer Bresenham with dy stored negative: each iteration steps x when 2*err >= dy and y when
// 2*err <= dx, or both for a diagonal step. Both endpoints are plotted, so (0,0) to (3,1) visits
// (0,0), (1,0), (2,1), (3,1).
template <typename Plot>
void PixelCanvas::walk(CanvasPoint a, CanvasPoint b, Plot plot) {
    int x0 = ToInt(a.x), y0 = ToInt(a.y);
    const int x1 = ToInt(b.x), y1 = ToInt(b.y);
    // Segments wholly outside the buffer on one side draw nothing.
    if ((x0 < -64 && x1 < -64) || (y0 < -64 && y1 < -64) || (x0 > m_w + 64 && x1 > m_w + 64) ||
        (y0 > m_h + 64 && y1 > m_h + 64))
        return;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(x0, y0);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// The pattern step advances for every visited pixel, lit or not, so gaps use up length along the
// line. A pen of width w paints a w×w square offset by lo = -(w-1)/2: width 4 gives lo = -1 and
// covers -1..2, one pixel more to the right and below. Widths below 1 draw as 1.
void PixelCanvas::dot(int x, int y, const Pen& pen, long& step) {
    const bool on = PatternOn(pen.style, step++);
    if (!on) return;
    const int w = std::max(1, pen.width);
    const int lo = -(w - 1) / 2;
    for (int j = 0; j < w; ++j)
        for (int i = 0; i < w; ++i) setPixel(x + lo + i, y + lo + j, pen.colour);
}

void PixelCanvas::line(CanvasPoint a, CanvasPoint b, const Pen& pen) {
    // A fresh step counter per call, so each separate line starts its dash pattern at the
    // beginning.
    long step = 0;
    walk(a, b, [&](int x, int y) { dot(x, y, pen, step); });
}

// One counter is shared by all segments, so the dash phase runs on through the vertices. Each
// inner vertex is plotted twice, as the end of one segment and the start of the next, which
// advances the pattern by one extra step there. Fewer than two points draw nothing.
void PixelCanvas::polyline(const std::vector<CanvasPoint>& pts, const Pen& pen) {
    long step = 0;
    for (size_t i = 1; i < pts.size(); ++i) walk(pts[i - 1], pts[i], [&](int x, int y) { dot(x, y, pen, step); });
}

// Shapes fit a size×size box centred on at, with half-size h; size 6 at (10,10) makes a square
// from (7,7) to (13,13). Square and Diamond close by repeating their first corner.
void PixelCanvas::marker(CanvasPoint at, MarkerShape shape, int size, const Pen& pen) {
    const double h = size / 2.0;
    const CanvasPoint c = at;
    switch (shape) {
        case MarkerShape::Square:
            polyline(
                {{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}, {c.x - h, c.y - h}},
                pen);
            break;
        case MarkerShape::Cross:
            line({c.x - h, c.y - h}, {c.x + h, c.y + h}, pen);
            line({c.x - h, c.y + h}, {c.x + h, c.y - h}, pen);
            break;
        case MarkerShape::Plus:
            line({c.x - h, c.y}, {c.x + h, c.y}, pen);
            line({c.x, c.y - h}, {c.x, c.y + h}, pen);
            break;
        case MarkerShape::Diamond:
            polyline({{c.x, c.y - h}, {c.x + h, c.y}, {c.x, c.y + h}, {c.x - h, c.y}, {c.x, c.y - h}}, pen);
            break;
        // Circle goes through ellipse with both radii h, so it is a sampled ring of chords.
        case MarkerShape::Circle:
            ellipse(c, h, h, pen);
            break;
    }
}

void PixelCanvas::polygon(const std::vector<CanvasPoint>& pts, const Pen& outline, uint32_t fillColour,
                          FillStyle fill) {
    if (pts.size() < 3) return;
    // Even-odd scanline fill at pixel centres.
    double minY = pts[0].y, maxY = pts[0].y;
    for (const auto& p : pts) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Rows range over the points' vertical extent clipped to the buffer; row y is filled where its
    // centre y + 0.5 lies inside the shape.
    const int y0 = std::max(0, ToInt(std::floor(minY)));
    const int y1 = std::min(m_h - 1, ToInt(std::ceil(maxY)));
    std::vector<double> xs;
    for (int y = y0; y <= y1; ++y) {
        const double yc = y + 0.5;
        xs.clear();
        for (size_t i = 0; i < pts.size(); ++i) {
            const CanvasPoint& a = pts[i];
            const CanvasPoint& b = pts[(i + 1) % pts.size()];
            // Half-open test: an edge counts when one end is at or above yc and the other is
            // strictly below. A vertex on the scanline is counted once, and horizontal edges never
            // count, which also keeps b.y - a.y away from zero in the division.
            if ((a.y <= yc && b.y > yc) || (b.y <= yc && a.y > yc))
                xs.push_back(a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        // Sorted crossings pair up as inside spans; an odd leftover crossing is ignored.
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            // Fills the columns whose centres lie inside the span: ceil(x - 0.5) is the first such
            // column, so the span 2.3..5.6 fills columns 2 to 5.
            const int xa = std::max(0, ToInt(std::ceil(xs[i] - 0.5)));
            const int xb = std::min(m_w - 1, ToInt(std::floor(xs[i + 1] - 0.5)));
            for (int x = xa; x <= xb; ++x)
                if (HatchOn(fill, x, y)) setPixel(x, y, fillColour);
        }
    }
    // The outline is stroked after the fill so it lies on top; the ring repeats the first point to
    // close.
    std::vector<CanvasPoint> ring = pts;
    ring.push_back(pts.front());
    polyline(ring, outline);
}

void PixelCanvas::ellipse(CanvasPoint c, double rx, double ry, const Pen& pen) {
    // Approximated by n chords, four per pixel of the larger radius, clamped to 8..4096; rx = 10
    // gives 40. The loop runs to i = n, so the last point returns to the start and closes the
    // ring.
    const int n = std::clamp(static_cast<int>(std::max(rx, ry) * 4), 8, 4096);
    std::vector<CanvasPoint> pts;
    pts.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = 2 * 3.1415926535 * i / n;
        pts.push_back({c.x + rx * std::cos(t), c.y + ry * std::sin(t)});
    }
    polyline(pts, pen);
}

void PixelCanvas::text(CanvasPoint, std::string_view, uint32_t, int, double) {}

// Rows are stored bottom-up, so image row y is stored row height-1-y. Indexed depths unpack
// MSB-first (for 1-bit, bit 7 is x = 0; for 4-bit, the high nibble is even x) and go through the
// palette. Without a palette, 1-bit maps to black or white and 4-bit index i maps to gray i*17, so
// 15 becomes 255. 24- and 32-bit pixels are read directly, with the stored blue byte moved to the
// high end; the fourth byte of a 32-bit pixel is ignored. Other depths return 0.
uint32_t BitmapPixel(const CanvasBitmap& b, int x, int y) {
    const uint8_t* row = b.bits + static_cast<std::ptrdiff_t>(b.height - 1 - y) * b.stride;
    uint32_t index = 0;
    switch (b.bitsPerPixel) {
        case 1:
            index = (row[x >> 3] >> (7 - (x & 7))) & 1u;
            break;
        case 4:
            index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0Fu;
            break;
        case 8:
            index = row[x];
            break;
        case 24: {
            const uint8_t* p = row + 3 * x;  // blue, green, red
            return uint32_t{p[2]} | (uint32_t{p[1]} << 8) | (uint32_t{p[0]} << 16);
        }
        case 32: {
            const uint8_t* p = row + 4 * x;
            return uint32_t{p[2]} | (uint32_t{p[1]} << 8) | (uint32_t{p[0]} << 16);
        }
        default:
            return 0;
    }
    if (b.palette) return b.palette[index];
    if (b.bitsPerPixel == 1) return index ? 0xFFFFFF : 0;
    const uint32_t g = b.bitsPerPixel == 4 ? index * 17 : index;
    return g | (g << 8) | (g << 16);
}

// Nearest-pixel scaling: destination column x reads source column sx + (x - dx)*sw/dw, computed in
// 64 bits; with sw = 4 and dw = 8, offsets 0..7 read 0,0,1,1,2,2,3,3. The source rectangle is
// clipped to the bitmap and the destination to the buffer before any pixel is read.
void PixelCanvas::blit(const CanvasBitmap& src, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    if (!src.bits || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    sx = std::clamp(sx, 0, src.width);
    sy = std::clamp(sy, 0, src.height);
    sw = std::min(sw, src.width - sx);
    sh = std::min(sh, src.height - sy);
    if (sw <= 0 || sh <= 0) return;
    const int x0 = std::max(0, dx), x1 = std::min(m_w, dx + dw);
    const int y0 = std::max(0, dy), y1 = std::min(m_h, dy + dh);
    if (x0 >= x1) return;
    // Source columns are computed once and reused for every row.
    std::vector<int> column(static_cast<size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x)
        column[static_cast<size_t>(x - x0)] = sx + static_cast<int>((static_cast<int64_t>(x - dx) * sw) / dw);
    for (int y = y0; y < y1; ++y) {
        const int syy = sy + static_cast<int>((static_cast<int64_t>(y - dy) * sh) / dh);
        uint32_t* out = m_px.data() + static_cast<size_t>(y) * static_cast<size_t>(m_w);
        // 1-bit sources take a direct path with the two colours resolved once per row: palette
        // entries 0 and 1, or black and white.
        if (src.bitsPerPixel == 1) {
            const uint8_t* row = src.bits + static_cast<std::ptrdiff_t>(src.height - 1 - syy) * src.stride;
            const uint32_t c0 = src.palette ? src.palette[0] : 0x000000;
            const uint32_t c1 = src.palette ? src.palette[1] : 0xFFFFFF;
            for (int x = x0; x < x1; ++x) {
                const int c = column[static_cast<size_t>(x - x0)];
                out[x] = ((row[c >> 3] >> (7 - (c & 7))) & 1u) ? c1 : c0;
            }
        } else {
            for (int x = x0; x < x1; ++x) out[x] = BitmapPixel(src, column[static_cast<size_t>(x - x0)], syy);
        }
    }
}

// Inverts the colour bits and keeps the top byte, so drawing the same line twice restores the
// buffer exactly; pixels outside the buffer are skipped.
void PixelCanvas::xorLine(CanvasPoint a, CanvasPoint b) {
    walk(a, b, [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h)
            m_px[static_cast<size_t>(y) * static_cast<size_t>(m_w) + static_cast<size_t>(x)] ^= 0xFFFFFF;
    });
}

// The sides start one pixel past where the previous side ended, and the closing left side is
// shortened at both ends. The closing side is drawn only when the rectangle spans more than one
// pixel in y. The offsets keep shared corners from being inverted a second time, which would
// cancel them.
void PixelCanvas::xorRect(CanvasPoint a, CanvasPoint b) {
    xorLine({a.x, a.y}, {b.x, a.y});
    xorLine({b.x, a.y + (b.y > a.y ? 1 : -1)}, {b.x, b.y});
    xorLine({b.x - (b.x > a.x ? 1 : -1), b.y}, {a.x, b.y});
    if (std::abs(b.y - a.y) > 1) xorLine({a.x, b.y - (b.y > a.y ? 1 : -1)}, {a.x, a.y + (b.y > a.y ? 1 : -1)});
}

}  // namespace kestrik
