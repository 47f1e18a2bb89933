/*
 * Turns what the symbol libraries draw into DXF entities on layer 0. writePointSymbolDxf and
 * writeLineSymbolDxf check that the symbol exists, convert output coordinates to canvas
 * coordinates and run the library's drawing routine on a DxfSymbolCanvas. The canvas callbacks
 * convert back with outX and outY and print LINE, CIRCLE or POLYLINE entities, and filled discs
 * become polylines with a width. The canvas kind chooses the colour: point symbols always take
 * index 255, line symbols the pen's colour index.
 */
#include "formats/dxf_symbol_canvas.h"

#include <cmath>

#include "formats/dxf_writer.h"
#include "symbols/symbol_line_library.h"
#include "symbols/symbol_point_library.h"

namespace kestrik {

namespace {

constexpr int kPointSymbolColour = 255;
constexpr double kDegreeRad = 3.1415926535 / 180.0;

// The inverse of toCanvas: divides by the scale and flips y back, so that map y points up again.
double outX(CanvasPoint p) { return p.x / kSymbolCanvasScale; }
double outY(CanvasPoint p) { return -p.y / kSymbolCanvasScale; }

// Output units per stroke unit (0.1 mm on the paper map).
double strokeUnit(const ExportSymbols& s) { return (s.lines ? s.lines->sizeFactor : 1.0) / 10.0; }

// A ring of points around one centre at one distance (how the libraries draw filled
// discs) gives its centre and radius.
bool isDisc(const std::vector<CanvasPoint>& pts, CanvasPoint& centre, double& radius) {
    // At least 12 points are needed; the centre is their mean, and every point must lie at the
    // first point's distance within a relative 1e-6.
    if (pts.size() < 12) return false;
    CanvasPoint c{0, 0};
    for (const auto& p : pts) {
        c.x += p.x;
        c.y += p.y;
    }
    c.x /= static_cast<double>(pts.size());
    c.y /= static_cast<double>(pts.size());
    const double r = std::hypot(pts[0].x - c.x, pts[0].y - c.y);
    if (!(r > 0)) return false;
    for (const auto& p : pts)
        if (std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r) > 1e-6 * r + 1e-9) return false;
    centre = c;
    radius = r;
    return true;
}

}  // namespace

int DxfSymbolCanvas::colourOf(const Pen& pen) const {
    return m_kind == Kind::PointSymbol ? kPointSymbolColour : dxfColourIndex(pen.colour);
}

void DxfSymbolCanvas::writePolyline(const std::vector<CanvasPoint>& pts, bool closed, const Pen& pen) {
    if (pts.size() < 2) return;
    // Only line symbols carry the pen width, as both start and end width; point-symbol strokes get
    // width 0.
    const double width = m_kind == Kind::LineSymbol ? pen.width / kSymbolCanvasScale : 0.0;
    m_out.printf("0\nPOLYLINE\n8\n0\n62\n%d\n66\n1\n10\n0.0\n20\n0.0\n30\n0.0\n", colourOf(pen));
    if (closed) m_out.write("70\n1\n");
    m_out.printf("40\n%f\n41\n%f\n", width, width);
    for (const auto& p : pts) m_out.printf("0\nVERTEX\n8\n0\n10\n%0.3lf\n20\n%0.3lf\n30\n0.0\n", outX(p), outY(p));
    m_out.write("  0\nSEQEND\n  8\n0\n");
}

void DxfSymbolCanvas::writeDisc(CanvasPoint centre, double radius, const Pen& pen) {
    // A closed polyline of two half circles (bulge 1) whose width equals the radius
    // fills the disc.
    const double r = radius / kSymbolCanvasScale;
    // Example: a canvas radius of 200 gives r = 2 and vertices at cx - 1 and cx + 1; arcs of
    // radius 1 drawn 2 wide cover the disc from its centre out to 2.
    const double cx = outX(centre), cy = outY(centre);
    m_out.printf("0\nPOLYLINE\n8\n0\n62\n%d\n66\n1\n10\n0.0\n20\n0.0\n30\n0.0\n70\n1\n40\n%f\n41\n%f\n", colourOf(pen),
                 r, r);
    m_out.printf("0\nVERTEX\n8\n0\n10\n%0.3lf\n20\n%0.3lf\n30\n0.0\n42\n1.0\n", cx - r / 2, cy);
    m_out.printf("0\nVERTEX\n8\n0\n10\n%0.3lf\n20\n%0.3lf\n30\n0.0\n42\n1.0\n", cx + r / 2, cy);
    m_out.write("  0\nSEQEND\n  8\n0\n");
}

void DxfSymbolCanvas::line(CanvasPoint a, CanvasPoint b, const Pen& pen) {
    if (m_kind == Kind::LineSymbol) {
        writePolyline({a, b}, false, pen);
        return;
    }
    m_out.printf("0\nLINE\n8\n%s\n62\n%d\n10\n%0.3lf\n20\n%0.3lf\n11\n%0.3lf\n21\n%0.3lf\n", "0", colourOf(pen),
                 outX(a), outY(a), outX(b), outY(b));
}

void DxfSymbolCanvas::polyline(const std::vector<CanvasPoint>& pts, const Pen& pen) {
    // A path of at least four points whose last point repeats the first is written closed without
    // the repeat, so a 5-point square becomes 4 vertices with flag 70.
    const bool closed = pts.size() >= 4 && pts.front().x == pts.back().x && pts.front().y == pts.back().y;
    if (closed)
        writePolyline(std::vector<CanvasPoint>(pts.begin(), pts.end() - 1), true, pen);
    else
        writePolyline(pts, false, pen);
}

// The shape is ignored: every marker becomes a filled disc whose diameter is size.
void DxfSymbolCanvas::marker(CanvasPoint at, MarkerShape, int size, const Pen& pen) { writeDisc(at, size / 2.0, pen); }

void DxfSymbolCanvas::polygon(const std::vector<CanvasPoint>& pts, const Pen& outline, uint32_t, FillStyle) {
    CanvasPoint c;
    double r = 0;
    // The fill colour and style are not written; only discs come out filled, and other polygons
    // are closed outlines.
    if (isDisc(pts, c, r))
        writeDisc(c, r, outline);
    else
        writePolyline(pts, true, outline);
}

// Only rx is used, so an ellipse is written as a circle.
void DxfSymbolCanvas::ellipse(CanvasPoint centre, double rx, double, const Pen& pen) {
    m_out.printf("0\nCIRCLE\n8\n%s\n62\n%d\n10\n%0.3lf\n20\n%0.3lf\n40\n%0.3lf\n", "0", colourOf(pen), outX(centre),
                 outY(centre), rx / kSymbolCanvasScale);
}

bool writePointSymbolDxf(TextOutput& out, const ExportSymbols& symbols, uint16_t symbolNumber, uint16_t angleTenths,
                         MapPoint at) {
    // A number outside 1 to the library's maximum, or one without strokes, returns false before
    // anything is written.
    if (!symbols.points || symbolNumber < 1 || symbolNumber > PointSymbolLibrary::kMaxSymbol ||
        !symbols.points->strokeStart(symbolNumber))
        return false;
    DxfSymbolCanvas canvas(out, DxfSymbolCanvas::Kind::PointSymbol);
    // The rotation the view draws the symbol with: tenths of a degree, counter-clockwise.
    return DrawLibrarySymbol(canvas, *symbols.points, symbolNumber, DxfSymbolCanvas::toCanvas(at.x, at.y),
                             angleTenths / 10.0 * kDegreeRad, 0, strokeUnit(symbols) * kSymbolCanvasScale);
}

bool writeLineSymbolDxf(TextOutput& out, const ExportSymbols& symbols, const JoinedLine& line,
                        const CoordinateMapping& mapping) {
    // Symbol numbers of 0 or below and symbols without elements return false with nothing written.
    if (!symbols.lines || line.symbolNumber <= 0) return false;
    const LineSymbol* sym = symbols.lines->symbol(line.symbolNumber);
    if (!sym || sym->elementCount == 0) return false;
    std::vector<CanvasPoint> pts;
    pts.reserve(static_cast<size_t>(line.count));
    // Each vertex goes through the mapping to output coordinates, then onto the canvas with y
    // flipped.
    for (int i = 0; i < line.count; ++i) {
        const MapPoint p = mapping.map(line.points[i].x, line.points[i].y);
        pts.push_back(DxfSymbolCanvas::toCanvas(p.x, p.y));
    }
    DxfSymbolCanvas canvas(out, DxfSymbolCanvas::Kind::LineSymbol);
    // DrawLineSymbol multiplies the unit by the library's size factor itself.
    return DrawLineSymbol(canvas, *symbols.lines, line.symbolNumber, pts, line.attributes.colour,
                          0.1 * kSymbolCanvasScale, symbols.points);
}

}  // namespace kestrik
