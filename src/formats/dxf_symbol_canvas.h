// Symbolized DXF output: point and line symbols written as DXF geometry.
//
// The symbol libraries draw through a Canvas; this canvas turns what they draw into
// DXF entities on layer "0" instead of pixels. Canvas coordinates are output
// coordinates times kSymbolCanvasScale with y pointing down (as on a screen), so
// that the library's device-pixel pen widths and its smallest dash cycle (one
// canvas unit) come out at 1/100 of an output unit.
//
// Sizes: one stroke unit of a symbol (0.1 mm on the paper map) is the line-symbol
// library's size factor / 10 output units.
#pragma once

#include <cstdint>

#include "formats/coordinate_mapping.h"
#include "formats/export_frame.h"
#include "formats/export_writer.h"
#include "formats/text_output.h"
#include "base/canvas.h"

namespace kestrik {

inline constexpr double kSymbolCanvasScale = 100.0;

class DxfSymbolCanvas : public Canvas {
public:
    enum class Kind {
        PointSymbol,  // strokes as LINE entities, colour index 255
        LineSymbol,   // strokes as POLYLINEs with the element's width, colour of the pen
    };
    DxfSymbolCanvas(TextOutput& out, Kind kind) : m_out(out), m_kind(kind) {}

    void line(CanvasPoint a, CanvasPoint b, const Pen& pen) override;
    void polyline(const std::vector<CanvasPoint>& pts, const Pen& pen) override;
    void marker(CanvasPoint at, MarkerShape shape, int size, const Pen& pen) override;
    void polygon(const std::vector<CanvasPoint>& pts, const Pen& outline, uint32_t fillColour, FillStyle fill) override;
    void ellipse(CanvasPoint centre, double rx, double ry, const Pen& pen) override;
    void text(CanvasPoint, std::string_view, uint32_t, int, double) override {}
    void blit(const CanvasBitmap&, int, int, int, int, int, int, int, int) override {}
    void xorLine(CanvasPoint, CanvasPoint) override {}
    void xorRect(CanvasPoint, CanvasPoint) override {}
    uint32_t pixel(int, int) const override { return 0; }

    static CanvasPoint toCanvas(double x, double y) { return {x * kSymbolCanvasScale, -y * kSymbolCanvasScale}; }

private:
    int colourOf(const Pen& pen) const;
    void writePolyline(const std::vector<CanvasPoint>& pts, bool closed, const Pen& pen);
    void writeDisc(CanvasPoint centre, double radius, const Pen& pen);

    TextOutput& m_out;
    Kind m_kind;
};

// The point's symbol as DXF strokes: symbol number k of the point-symbol library
// (1..206), rotated by the point's angle and centred on `at` (output coordinates).
// False when the symbol is not in the library (the caller writes a POINT).
bool writePointSymbolDxf(TextOutput& out, const ExportSymbols& symbols, uint16_t symbolNumber, uint16_t angleTenths,
                         MapPoint at);
// The line's symbol laid along it: offset strokes cut into the element's dash cycle,
// and marks (ticks, circles, discs, point symbols) at the cycle's drawn positions.
// False when the line has no symbol in the library (the caller writes a POLYLINE).
bool writeLineSymbolDxf(TextOutput& out, const ExportSymbols& symbols, const JoinedLine& line,
                        const CoordinateMapping& mapping);

}  // namespace kestrik
