// A canvas that records every call, for the symbol drawing tests. Named after them so
// that it cannot clash with another test canvas in the same test program.
#pragma once

#include <string>
#include <vector>

#include "base/canvas.h"

namespace kestrik::testing {

// Records each Canvas call, in order, as a Call instead of drawing, so tests can check points,
// pen, fill colour and radii afterwards.
class SymbolRecordingCanvas : public Canvas {
public:
    // Fields a kind does not use stay zero: fill is set only for polygons, and rx and ry only for
    // ellipses.
    struct Call {
        enum class Kind { Line, Polyline, Marker, Polygon, Ellipse, Text, Blit, XorLine, XorRect };
        Kind kind;
        std::vector<CanvasPoint> pts;  // line: 2 points; ellipse: the centre
        Pen pen;
        uint32_t fill = 0;
        double rx = 0, ry = 0;
    };
    std::vector<Call> calls;

    void line(CanvasPoint a, CanvasPoint b, const Pen& pen) override {
        calls.push_back({Call::Kind::Line, {a, b}, pen});
    }
    void polyline(const std::vector<CanvasPoint>& pts, const Pen& pen) override {
        calls.push_back({Call::Kind::Polyline, pts, pen});
    }
    // Marker shape and size are not recorded, only position and pen.
    void marker(CanvasPoint at, MarkerShape, int, const Pen& pen) override {
        calls.push_back({Call::Kind::Marker, {at}, pen});
    }
    void polygon(const std::vector<CanvasPoint>& pts, const Pen& outline, uint32_t fillColour, FillStyle) override {
        calls.push_back({Call::Kind::Polygon, pts, outline, fillColour});
    }
    void ellipse(CanvasPoint centre, double rx, double ry, const Pen& pen) override {
        calls.push_back({Call::Kind::Ellipse, {centre}, pen, 0, rx, ry});
    }
    void text(CanvasPoint at, std::string_view, uint32_t colour, int, double) override {
        // Text keeps only its position and colour, stored as a solid pen of width 1; the string,
        // size and angle are dropped.
        calls.push_back({Call::Kind::Text, {at}, Pen{colour, 1, PenStyle::Solid}});
    }
    void blit(const CanvasBitmap&, int, int, int, int, int, int, int, int) override {
        calls.push_back({Call::Kind::Blit, {}, {}});
    }
    void xorLine(CanvasPoint a, CanvasPoint b) override { calls.push_back({Call::Kind::XorLine, {a, b}, {}}); }
    void xorRect(CanvasPoint a, CanvasPoint b) override { calls.push_back({Call::Kind::XorRect, {a, b}, {}}); }
    // Nothing is drawn, so every pixel reads back as 0.
    uint32_t pixel(int, int) const override { return 0; }

    // Returns copies of the calls of one kind, in the order they were made.
    std::vector<Call> ofKind(Call::Kind kind) const {
        std::vector<Call> out;
        for (const auto& c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
};

}  // namespace kestrik::testing
