// Everything the core draws goes through Canvas: the Qt view implements it over a
// QPainter on its back buffer, tests with a recording canvas or a pixel buffer.
// Coordinates are device (screen) pixels, x to the right and y downwards.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrik {

struct CanvasPoint {
    double x = 0;
    double y = 0;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot };

struct Pen {
    uint32_t colour = 0;  // 0x00BBGGRR
    int width = 1;        // device pixels
    PenStyle style = PenStyle::Solid;
};

enum class MarkerShape { Cross, Square, Circle, Diamond, Plus };

enum class FillStyle { Solid, Horizontal, Vertical, Cross, DiagonalDown, DiagonalUp, DiagonalCross };

// A raster block handed to blit: a packed device-independent bitmap (rows bottom-up,
// each padded to 4 bytes) with its palette for 1-, 4- and 8-bit images.
struct CanvasBitmap {
    const uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 1;
    int stride = 0;                  // bytes per stored row
    const uint32_t* palette = nullptr;  // 0x00BBGGRR entries, 2^bitsPerPixel of them (<= 8 bit)
};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void line(CanvasPoint a, CanvasPoint b, const Pen& pen) = 0;
    virtual void polyline(const std::vector<CanvasPoint>& pts, const Pen& pen) = 0;
    virtual void marker(CanvasPoint at, MarkerShape shape, int size, const Pen& pen) = 0;
    virtual void polygon(const std::vector<CanvasPoint>& pts, const Pen& outline, uint32_t fillColour,
                         FillStyle fill) = 0;
    virtual void ellipse(CanvasPoint centre, double rx, double ry, const Pen& pen) = 0;
    virtual void text(CanvasPoint at, std::string_view utf8, uint32_t colour, int heightPx, double angleDeg) = 0;
    // Draws the source rectangle (sx, sy, sw, sh; rows counted from the top of the image)
    // stretched into the destination rectangle.
    virtual void blit(const CanvasBitmap& src, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) = 0;
    // Exclusive-or rubber band: drawing the same segment twice leaves the screen as it was.
    virtual void xorLine(CanvasPoint a, CanvasPoint b) = 0;
    virtual void xorRect(CanvasPoint a, CanvasPoint b) = 0;
    // Colour of the screen pixel at (x, y), 0x00BBGGRR.
    virtual uint32_t pixel(int x, int y) const = 0;
};

}  // namespace kestrik
