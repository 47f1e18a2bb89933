/*
 * Paints a sheet in layers: a background fill, the raster, then the vector records of each tile
 * that meets the visible rectangle, then the text, circle and arc objects, then the line under
 * construction on top. paint sets m_paper, which onPaper reads to turn white records black when
 * printing over a 1-bit sheet. paintVectors sets m_overlay for one pass, so every toClient call
 * maps store coordinates through the matched overlay, and clears it at the end. m_filled and
 * m_symbolized are reset at the start of each pass, so a line crossing several tiles is filled or
 * drawn as a symbol once. m_pts is reused for each polyline.
 */
#include "view/sheet_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/text_encoding.h"
#include "vector/vector_store.h"
#include "view/raster_display.h"
#include "symbols/symbol_line_library.h"
#include "symbols/symbol_names.h"
#include "symbols/symbol_point_library.h"

namespace kestrik {

// Indexed by the nearest raster palette entry found in lineColour; only indices 0 to 9 have an
// entry here.
const uint32_t kPaletteLineColours[10] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000,
                                          0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6};

namespace {

// Colours are 0x00BBGGRR, as in rasterPalette, so red is the low byte and kRed is 0x0000FF.
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kRed = 0x0000FF;

// Plain viewport mapping with no matched overlay; the static helpers at the end of the file use
// it.
CanvasPoint ToClient(const Viewport& v, float x, float y) { return {v.clientX(x), v.clientY(y)}; }

// Negative symbol numbers select a dashed pen; zero and positive numbers draw solid, and positive
// ones may instead be drawn as line symbols in paintTile.
PenStyle StyleForSymbol(int16_t symbol) {
    switch (symbol) {
        case -1:
            return PenStyle::Dash;
        case -2:
            return PenStyle::Dot;
        case -3:
            return PenStyle::DashDot;
        case -4:
            return PenStyle::DashDotDot;
        default:
            return PenStyle::Solid;
    }
}

// Squared RGB distance, for example 0x000000 against 0x000080 gives 128² = 16384; the largest
// value, 3·255², fits an int.
int ColourDistance(uint32_t a, uint32_t b) {
    const int dr = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int db = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    return dr * dr + dg * dg + db * db;
}

}  // namespace

// The kind is taken modulo 6, so 7 hatches like 1 (DiagonalDown), and 0 and 6 both give
// DiagonalCross.
FillStyle FillForClosedKind(uint8_t kind) {
    switch (kind % 6) {
        case 1:
            return FillStyle::DiagonalDown;
        case 2:
            return FillStyle::Horizontal;
        case 3:
            return FillStyle::Vertical;
        case 4:
            return FillStyle::Cross;
        case 5:
            return FillStyle::DiagonalUp;
        default:
            return FillStyle::DiagonalCross;
    }
}

// Affine map with coefficients (x, y, constant); u and v are copied because x is overwritten
// before y is computed.
void MatchedOverlay::toMatched(double& x, double& y) const {
    const double u = x, v = y;
    x = toUserX[0] * u + toUserX[1] * v + toUserX[2];
    y = toUserY[0] * u + toUserY[1] * v + toUserY[2];
}

void MatchedOverlay::toRaster(double& x, double& y) const {
    const double u = x, v = y;
    x = toPixelX[0] * u + toPixelX[1] * v + toPixelX[2];
    y = toPixelY[0] * u + toPixelY[1] * v + toPixelY[2];
}

// For a uniform scale of 2 the determinant is 4 and the result is 2; a non-finite determinant
// gives 1.
double MatchedOverlay::rasterScale() const {
    const double det = toPixelX[0] * toPixelY[1] - toPixelX[1] * toPixelY[0];
    return std::isfinite(det) ? std::sqrt(std::fabs(det)) : 1.0;
}

CanvasPoint SheetPainter::toClient(const Viewport& view, float x, float y) const {
    if (!m_overlay) return ToClient(view, x, y);
    double rx = x, ry = y;
    m_overlay->toRaster(rx, ry);
    return {view.clientX(rx), view.clientY(ry)};
}

// Nearest palette entry by ColourDistance; the strict < keeps the lower index on ties, and a
// nearest index of 10 or more keeps the colour unchanged.
uint32_t SheetPainter::lineColour(uint32_t colour) const {
    if (rasterPalette.empty()) return colour;
    size_t best = 0;
    int bestD = ColourDistance(colour, rasterPalette[0]);
    for (size_t i = 1; i < rasterPalette.size(); ++i) {
        const int d = ColourDistance(colour, rasterPalette[i]);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best < 10 ? kPaletteLineColours[best] : colour;
}

void SheetPainter::paint(Canvas& canvas, const Viewport& view, const VectorStore* store, RasterDisplay* raster,
                         const DisplayOptions& o) {
    const bool rasterShown = raster && raster->raster() && o.showRaster;
    m_paper = o.printing && raster && raster->raster() && raster->binary();
    // The whole client area is filled when there is no raster to show, or when the view reaches
    // past the sheet and the raster would leave uncovered space.
    if (view.clientBeyondSheet() || !rasterShown) {
        const uint32_t bg = o.backgroundBlack ? 0x000000 : 0xFFFFFF;
        const int w = view.clientWidth(), h = view.clientHeight();
        canvas.polygon({{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}}, Pen{bg, 1, PenStyle::Solid},
                       bg, FillStyle::Solid);
    }
    if (rasterShown) {
        // A binary sheet shows blue ink on black under the black-background setting, so
        // that the white vectors stand out; on paper it is black on white.
        static constexpr uint32_t kBlueOnBlack[2] = {0xFE0000, 0x000000};
        static constexpr uint32_t kBlackOnWhite[2] = {0x000000, 0xFFFFFF};
        // Outside printing and the black background, nullptr leaves the choice of colours to
        // RasterDisplay::draw.
        const uint32_t* colours = o.printing ? kBlackOnWhite : o.backgroundBlack ? kBlueOnBlack : nullptr;
        raster->draw(canvas, view, colours);
    }
    // The raster is still painted when vectors are off or there is no store.
    if (!o.showVectors || !store) return;
    paintVectors(canvas, view, *store, o);
}

void SheetPainter::paintVectors(Canvas& canvas, const Viewport& view, const VectorStore& sheetStore,
                                const DisplayOptions& o) {
    const VectorStore* store = &sheetStore;
    // The overlay applies only while it is on and the store still holds the matched file, compared
    // by path.
    m_overlay = o.matched.on && o.matched.vectorPath == store->vectorPath() ? &o.matched : nullptr;
    SheetRect r = view.visibleRect();
    if (m_overlay && !r.empty()) {
        // The visible rectangle in matched-file coordinates: the bounding box of its
        // four corners, clipped to the matched sheet.
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        const double cx[2] = {double(r.left), double(r.right)}, cy[2] = {double(r.top), double(r.bottom)};
        for (double px : cx)
            for (double py : cy) {
                double x = px, y = py;
                m_overlay->toMatched(x, y);
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        const double w = store->sheetWidth(), h = store->sheetHeight();
        const bool finite = std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1);
        // Non-finite corners give an empty rectangle, so no tiles are walked, but objects and the
        // buffer are still painted. The +1 makes the exclusive edge cover the ceiling pixel: x1 =
        // 12.3 gives right = 14, clamped to the sheet width.
        r = !finite ? SheetRect{}
                    : SheetRect{static_cast<int>(std::clamp(std::floor(x0), 0.0, w)),
                                static_cast<int>(std::clamp(std::floor(y0), 0.0, h)),
                                static_cast<int>(std::clamp(std::ceil(x1) + 1, 0.0, w)),
                                static_cast<int>(std::clamp(std::ceil(y1) + 1, 0.0, h))};
    }
    // Reset per pass so that a closed line or symbol line met in several tiles is drawn once in
    // this pass.
    m_filled.clear();
    m_symbolized.clear();
    if (!r.empty()) {
        // Right and bottom are exclusive, hence the -1: with 640-pixel tiles, left 0 and right 640
        // give columns 0 to 0.
        const int c0 = r.left / kTileWidth, c1 = (r.right - 1) / kTileWidth;
        const int r0 = r.top / kTileHeight, r1 = (r.bottom - 1) / kTileHeight;
        for (int row = r0; row <= r1; ++row)
            for (int col = c0; col <= c1; ++col) paintTile(canvas, view, *store, o, col, row);
    }
    // Objects and the buffer come after the tiles so they lie on top; objects are not limited to
    // the visible tiles.
    paintObjects(canvas, view, *store, o);
    paintBuffer(canvas, view, *store);
    // Cleared so that later toClient calls, outside a pass, map without the overlay.
    m_overlay = nullptr;
}

void SheetPainter::paintTile(Canvas& canvas, const Viewport& view, const VectorStore& store, const DisplayOptions& o,
                             int col, int row) {
    const TileIndex& index = store.tileIndex();
    const int64_t slot = index.slotOf(col, row);
    // Slot 0 holds the objects read by paintObjects, so a tile with records has a positive slot.
    if (slot <= 0) return;
    const TileSlot ts = index.slot(static_cast<size_t>(slot));
    const double s = view.scale();
    // Tile bounds in store coordinates, used below to stop a line at its first point outside this
    // tile.
    const float tx0 = static_cast<float>(col * kTileWidth), ty0 = static_cast<float>(row * kTileHeight);
    const float tx1 = tx0 + kTileWidth, ty1 = ty0 + kTileHeight;
    for (uint16_t i = 0; i < ts.count; ++i) {
        const TileEntry e = index.entry(static_cast<size_t>(slot), i);
        const RecordOffset off = static_cast<RecordOffset>(e.record);
        const auto kind = store.kindAt(off);
        if (!kind) continue;
        if (*kind == RecordKind::Point) {
            const auto p = store.pointAt(off);
            if (!p || !p->live() || store.IsHidden(p->layer(), p->colour())) continue;
            const CanvasPoint c = toClient(view, p->x(), p->y());
            // The highlight colour bypasses onPaper, so highlighted points stay yellow when
            // printing.
            const bool highlighted = o.highlightCode && p->attributes().code == *o.highlightCode;
            const uint32_t colour = highlighted ? 0x00FFFF : onPaper(p->colour());
            // The square marker is the fallback when the display is not symbolized, the point has
            // no symbol, a library is missing, or DrawPointSymbol returns false.
            const bool drewSymbol = o.symbolized && p->symbolNumber() != 0 && symbols.names && symbols.points &&
                                    DrawPointSymbol(canvas, *symbols.names, *symbols.points, p->symbolNumber(), c,
                                                    p->angle(), colour, PointSymbolSize(o.resolution, s));
            if (!drewSymbol) canvas.marker(c, MarkerShape::Square, 4, Pen{colour, 1, PenStyle::Solid});
            if (o.elevationMode == 1) {
                const AttributeBlock a = p->attributes();
                // Only elevations below kNoElevation are printed, 2 pixels right of and 3 below
                // the point.
                if (a.elevation < kNoElevation) {
                    char buf[48];
                    std::snprintf(buf, sizeof buf, "%g", a.elevation);
                    canvas.text({c.x + 2, c.y + 3}, buf, colour, 12, 0);
                }
            }
            continue;
        }
        if (*kind != RecordKind::Line) continue;
        const auto l = store.lineAt(off);
        // Records whose point count exceeds their capacity, or that have fewer than two points,
        // are skipped.
        if (!l || !l->live() || l->pointCount() > l->capacity() || l->pointCount() < 2) continue;
        if (store.IsHidden(l->layer(), l->colour())) continue;
        const int n = l->usablePointCount();
        const int16_t sym = l->symbolNumber();
        Pen pen{onPaper(o.paletteColour ? lineColour(l->colour()) : l->colour()), 1, StyleForSymbol(sym)};
        if (o.symbolized) {
            // A width of 0 or more is scaled by resolution/254 and then to the screen; a negative
            // width is taken as sheet pixels, so -3 at scale 0.5 gives 6. The result is kept
            // between 1 and 1000 pixels.
            const double w = l->lineWidth() >= 0 ? l->lineWidth() * o.resolution / 254.0 / s : -l->lineWidth() / s;
            pen.width = std::max(1, static_cast<int>(std::clamp(w, 0.0, 1000.0)));
        }
        // Symbolized display: the whole line once as its symbol; plain when it has none.
        if (o.symbolized && sym > 0 && symbols.lines) {
            // Already drawn whole from an earlier tile in this pass.
            if (std::find(m_symbolized.begin(), m_symbolized.end(), off) != m_symbolized.end()) continue;
            std::vector<CanvasPoint> whole;
            whole.reserve(static_cast<size_t>(n));
            for (int j = 0; j < n; ++j) whole.push_back(toClient(view, l->x(j), l->y(j)));
            // When DrawLineSymbol returns false, the line falls through to the plain per-tile
            // drawing with this pen.
            if (DrawLineSymbol(canvas, *symbols.lines, sym, whole, pen.colour, PointSymbolSize(o.resolution, s),
                               symbols.points)) {
                m_symbolized.push_back(off);
                continue;
            }
        }
        // From the tile's segment: move to its first point, draw on, skipping points
        // within one screen pixel of the last drawn, and stop after the first point
        // outside the tile.
        m_pts.clear();
        // e.second is the index of the line's first point in this tile; an index past the usable
        // points starts from 0.
        size_t k = e.second < static_cast<uint32_t>(n) ? e.second : 0;
        CanvasPoint last = toClient(view, l->x(k), l->y(k));
        m_pts.push_back(last);
        for (size_t j = k + 1; j < static_cast<size_t>(n); ++j) {
            const float x = l->x(j), y = l->y(j);
            const CanvasPoint c = toClient(view, x, y);
            const bool outside = x < tx0 || x >= tx1 || y < ty0 || y >= ty1;
            // The last point and the first point outside the tile are always kept. The segment
            // therefore reaches the tile edge, and the next tile draws on from its own entry.
            if (std::fabs(c.x - last.x) > 1 || std::fabs(c.y - last.y) > 1 || outside || j + 1 == size_t(n)) {
                m_pts.push_back(c);
                last = c;
            }
            if (outside) break;
        }
        // When the start is the line's last point nothing else is added, so it is doubled to give
        // the polyline two points.
        if (m_pts.size() == 1) m_pts.push_back(m_pts.front());
        canvas.polyline(m_pts, pen);

        const bool closedShape = l->isClosedShape();
        // Free ends are those with node 0. Mode 1 marks them yellow; mode 2 marks them green and
        // also skips ends shared with another line. Closed shapes get no marks.
        if (o.elevationMode != 0 && !closedShape) {
            const Pen mark{o.elevationMode == 1 ? kYellow : kGreen, 1, PenStyle::Solid};
            const VecPoint ends[2] = {l->first(), l->last()};
            const uint16_t nodes[2] = {l->startNode(), l->endNode()};
            for (int en = 0; en < 2; ++en) {
                if (nodes[en] != 0) continue;
                if (o.elevationMode == 2 && store.EndIsShared(ends[en].x, ends[en].y, off)) continue;
                const CanvasPoint c = toClient(view, ends[en].x, ends[en].y);
                canvas.marker(c, MarkerShape::Square, 3, mark);
            }
        }
        // A closed shape with a positive label position is filled once per pass, and its label
        // gets a red diamond.
        if (closedShape && l->labelX() > 0 && l->labelY() > 0 &&
            std::find(m_filled.begin(), m_filled.end(), off) == m_filled.end()) {
            m_filled.push_back(off);
            std::vector<CanvasPoint> ring;
            ring.reserve(static_cast<size_t>(n));
            for (int j = 0; j < n; ++j) ring.push_back(toClient(view, l->x(j), l->y(j)));
            canvas.polygon(ring, pen, pen.colour, FillForClosedKind(l->closedFlag()));
            canvas.marker(toClient(view, l->labelX(), l->labelY()), MarkerShape::Diamond, 10,
                          Pen{kRed, 1, PenStyle::Solid});
        }
    }
}

void SheetPainter::paintObjects(Canvas& canvas, const Viewport& view, const VectorStore& store, const DisplayOptions&) {
    const TileIndex& index = store.tileIndex();
    if (index.slotCount() == 0) return;
    const TileSlot ts = index.slot(0);
    // Radii and text heights are in store units; under the overlay, in matched-file units.
    const double k = m_overlay ? m_overlay->rasterScale() : 1.0;
    // Radii and heights are divided by s. With a view scale of 4 and a raster scale of 2, a radius
    // of 10 becomes 10·2/4 = 5 pixels.
    const double s = view.scale() / (k > 0 ? k : 1.0);
    for (uint16_t i = 0; i < ts.count; ++i) {
        const TileEntry e = index.entry(0, i);
        const auto o = store.objectAt(static_cast<RecordOffset>(e.record));
        if (!o || !o->live() || store.IsHidden(o->layer(), o->colour())) continue;
        const Pen pen{onPaper(o->colour()), 1, PenStyle::Solid};
        const CanvasPoint c = toClient(view, o->x1(), o->y1());
        switch (o->kind()) {
            case RecordKind::Text: {
                const auto font = o->font();
                int32_t lfHeight = 0;
                // The first four bytes of the font block are read as a signed height; its
                // magnitude is clamped to 4 to 4000 before scaling.
                std::memcpy(&lfHeight, font.data(), 4);
                const double hgt = std::clamp(std::abs(static_cast<double>(lfHeight)), 4.0, 4000.0) / s;
                // y is negated because screen y grows downward: a second point 10 right and 10 up
                // (dy = -10) gives 45 degrees counter-clockwise.
                const double ang = std::atan2(-(o->y2() - o->y1()), o->x2() - o->x1()) * 180.0 / 3.1415926535;
                // A text whose second point equals its first is drawn horizontal.
                const bool hasSecond = o->x2() != o->x1() || o->y2() != o->y1();
                canvas.text(c, gb2312ToUtf8(o->text()), onPaper(o->colour()), std::max(1, static_cast<int>(hgt)),
                            hasSecond ? ang : 0.0);
                break;
            }
            case RecordKind::Circle:
                canvas.ellipse(c, o->radius() / s, o->radius() / s, pen);
                break;
            case RecordKind::Arc: {
                // Counter-clockwise on the screen from the start point to the end point.
                const double a0 = std::atan2(-(o->extra(1) - o->y1()), o->extra(0) - o->x1());
                double a1 = std::atan2(-(o->extra(3) - o->y1()), o->extra(2) - o->x1());
                if (a1 <= a0) a1 += 2 * 3.1415926535;
                const double r = o->radius() / s;
                // About one step per pixel of arc length, clamped to 4 to 2048: a radius of 50
                // pixels over π/2 gives 78 steps.
                const int steps = std::clamp(static_cast<int>(r * (a1 - a0)), 4, 2048);
                m_pts.clear();
                for (int k = 0; k <= steps; ++k) {
                    const double t = a0 + (a1 - a0) * k / steps;
                    // Subtracting the sine turns the counter-clockwise screen angle into
                    // downward-growing client y.
                    m_pts.push_back({c.x + r * std::cos(t), c.y - r * std::sin(t)});
                }
                canvas.polyline(m_pts, pen);
                break;
            }
            default:
                break;
        }
    }
}

void SheetPainter::paintBuffer(Canvas& canvas, const Viewport& view, const VectorStore& store) {
    const PointBuffer& b = store.pointBuffer();
    if (b.count() < 2) return;
    const StoreEnvironment& env = store.environment();
    const uint8_t layer = env.currentLayer;
    // The colour comes from the current layer's table entry when that layer takes its colour,
    // otherwise from the current colour.
    const bool takes = layer < kTableLayers && env.layers[layer].takesLayerColour;
    Pen pen{takes ? env.layers[layer].colour : env.currentColour, 1, PenStyle::Solid};
    // Only a negative current width, in sheet pixels, is scaled to the screen (capped at 100);
    // otherwise the buffer is drawn 1 pixel wide.
    const double w = env.currentLineWidth < 0 ? -env.currentLineWidth / view.scale() : 1.0;
    pen.width = std::max(1, static_cast<int>(std::min(w, 100.0)));
    // A buffer of more than two points whose first and last points match is closed, and is shown
    // dash-dot.
    if (b.count() > 2 && b[0] == b[b.count() - 1u]) pen.style = PenStyle::DashDot;
    m_pts.clear();
    for (size_t i = 0; i < b.count(); ++i) m_pts.push_back(toClient(view, b[i].x, b[i].y));
    canvas.polyline(m_pts, pen);
}

// Maps through the plain ToClient, so the matched overlay is not applied, and draws all usable
// points regardless of tiles or hidden layers.
void SheetPainter::drawWholeLine(Canvas& canvas, const Viewport& view, const VectorStore& store, int32_t record,
                                 uint32_t colour, int width) {
    const auto l = store.lineAt(record);
    if (!l) return;
    std::vector<CanvasPoint> pts;
    for (size_t j = 0; j < l->usablePointCount(); ++j) pts.push_back(ToClient(view, l->x(j), l->y(j)));
    canvas.polyline(pts, Pen{colour, width, PenStyle::Solid});
}

// A square of `size` pixels at the store point, also without the overlay.
void SheetPainter::drawPointMark(Canvas& canvas, const Viewport& view, float x, float y, uint32_t colour, int size) {
    canvas.marker(ToClient(view, x, y), MarkerShape::Square, size, Pen{colour, 1, PenStyle::Solid});
}

}  // namespace kestrik
