// A Canvas over a plain buffer of 0x00BBGGRR pixels, rows top-down. Used to render a
// sheet without a window (tests, benchmarks, the command line). Lines are drawn with
// Bresenham's algorithm, wider pens as squares along the line, raster blits by
// nearest-pixel sampling. It has no fonts: text() draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "base/canvas.h"

namespace kestrik {

class PixelCanvas : public Canvas {
public:
    PixelCanvas(int width, int height, uint32_t fill = 0xFFFFFF);

    int width() const { return m_w; }
    int height() const { return m_h; }
    void fill(uint32_t colour);
    const std::vector<uint32_t>& pixels() const { return m_px; }
    void setPixel(int x, int y, uint32_t colour);

    void line(CanvasPoint a, CanvasPoint b, const Pen& pen) override;
    void polyline(const std::vector<CanvasPoint>& pts, const Pen& pen) override;
    void marker(CanvasPoint at, MarkerShape shape, int size, const Pen& pen) override;
    void polygon(const std::vector<CanvasPoint>& pts, const Pen& outline, uint32_t fillColour, FillStyle fill) override;
    void ellipse(CanvasPoint centre, double rx, double ry, const Pen& pen) override;
    void text(CanvasPoint at, std::string_view utf8, uint32_t colour, int heightPx, double angleDeg) override;
    void blit(const CanvasBitmap& src, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) override;
    void xorLine(CanvasPoint a, CanvasPoint b) override;
    void xorRect(CanvasPoint a, CanvasPoint b) override;
    uint32_t pixel(int x, int y) const override;

private:
    template <typename Plot>
    void walk(CanvasPoint a, CanvasPoint b, Plot plot);
    void dot(int x, int y, const Pen& pen, long& step);

    int m_w;
    int m_h;
    std::vector<uint32_t> m_px;
};

// Pixel of a bitmap as 0x00BBGGRR (x column, y image row from the top).
uint32_t BitmapPixel(const CanvasBitmap& b, int x, int y);

}  // namespace kestrik
