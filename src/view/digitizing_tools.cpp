/*
 * Builds a line in the store's PointBuffer and stores it. Every tool shares one DigitizingShared
 * holding the hooks, dash state and marked point. Each append sets tracker().pieceStart to where
 * its piece begins, and undo and vertex deletion keep that index consistent. The rubber band is
 * drawn by exclusive-or, so m_band records whether it is on the canvas now; every repaint or
 * scroll sets it false so the next move does not erase a band that is gone.
 */
#include "view/digitizing_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/canvas.h"
#include "base/layer_table.h"
#include "base/operator.h"
#include "vector/line_digitizing.h"
#include "vector/vector_store.h"
#include "view/tool_set.h"
#include "view/vector_eraser_tool.h"
#include "view/vertex_tools.h"

namespace kestrik {

namespace {

constexpr const char* kLineFull =
    "The line is full: store it with Enter (or take points back) before adding more.";
constexpr const char* kJoinCheckRefused =
    "This sheet asks for attribute-checked joins, which are not available yet: the line was not stored.";
// The sheet flag at or below which lines are stored through the attribute-checked join.
constexpr float kJoinCheckFlag = 1.0e-6f;

// With no layer table the filter is empty. Otherwise layers beyond the table pass, and others must
// be visible and editable. The lambda holds the table pointer, so the table must outlive the
// filter.
LayerFilter EditableLayers(const ToolContext& ctx) {
    const LayerTable* layers = ctx.layers;
    if (!layers) return {};
    return [layers](uint8_t layer) {
        return layer >= LayerTable::kLayerCount || (layers->isVisible(layer) && layers->isEditable(layer));
    };
}

}  // namespace

bool StoreDigitizedLine(ToolContext& ctx, bool close) {
    VectorStore* s = ctx.store;
    if (!s) return false;
    // The one place that decides how a finished line is stored: sheets that ask for
    // attribute-checked joins are refused until that join exists.
    if (!(s->header().sheetFlag() > kJoinCheckFlag)) {
        // Also reached for a flag that is not a number, because the test negates > rather than
        // using <=.
        if (ctx.op) ctx.op->message(kJoinCheckRefused, MessageIcon::Warning);
        return false;
    }
    const VecErrorCode code = s->AddDigitizedLine(close, 0, ctx.attributes.line);
    // The join context and piece start are reset whether or not the add succeeded.
    s->joinContext().clear();
    s->tracker().pieceStart = 0;
    if (code != VecErrorCode::NoError) {
        if (ctx.op) ctx.op->message(std::string(vecErrorText(code)), MessageIcon::Error);
        return false;
    }
    // Only a successful add counts toward the automatic save. True only when a record was actually
    // added.
    s->AutosaveTick();
    return s->lastAdded() != kNoRecord;
}

// ---------------------------------------------------------------- DigitizingTool

bool DigitizingTool::toSheet(int x, int y, VecPoint& p) const {
    if (!m_ctx.store) return false;
    const double sx = m_ctx.sheetX(x), sy = m_ctx.sheetY(y);
    // Right and bottom edges are exclusive: on a 1000-pixel-wide sheet, x = 1000 is outside.
    if (sx < 0 || sy < 0 || sx >= m_ctx.store->sheetWidth() || sy >= m_ctx.store->sheetHeight()) return false;
    p = {static_cast<float>(sx), static_cast<float>(sy)};
    return true;
}

bool DigitizingTool::building() const { return m_ctx.store && m_ctx.store->pointBuffer().count() > 0; }

void DigitizingTool::redraw() {
    m_band = false;  // the repaint draws the band again
    if (m_ctx.invalidate) m_ctx.invalidate();
}

void DigitizingTool::appended(VecPoint end) {
    Viewport* v = m_ctx.view;
    if (v) {
        const SheetRect r = v->visibleRect();
        if (end.x < r.left || end.x >= r.right || end.y < r.top || end.y >= r.bottom) {
            // The line ran out of sight: centre the view on its end.
            const double halfW = v->clientWidth() * v->scale() / 2, halfH = v->clientHeight() * v->scale() / 2;
            // Example: an 800 x 600 client at scale 2 with its end at (5000, 3000) gives origin
            // (4200, 2400).
            v->setOrigin(static_cast<int>(end.x - halfW), static_cast<int>(end.y - halfH));
            m_ctx.syncView();
            // The view moved, so the band drawn before no longer counts as on the canvas.
            m_band = false;
            if (m_ctx.viewChanged) m_ctx.viewChanged();
            return;
        }
    }
    redraw();
}

void DigitizingTool::noRoom() {
    if (m_ctx.op) m_ctx.op->message(kLineFull, MessageIcon::Warning);
}

void DigitizingTool::OnMouseMove(int x, int y) {
    // The band is erased at the old mouse position before that position is updated; otherwise the
    // exclusive-or would leave a stray line.
    if (m_band && m_ctx.canvas) bandLine(*m_ctx.canvas);  // exclusive-or: erases it
    m_band = false;
    m_mouseX = x;
    m_mouseY = y;
    if (m_ctx.canvas) drawRubberBand(*m_ctx.canvas);
}

bool DigitizingTool::bandLine(Canvas& canvas) const {
    if (!building() || !m_ctx.view) return false;
    const PointBuffer& b = m_ctx.store->pointBuffer();
    const VecPoint last = b[b.count() - 1u];
    canvas.xorLine({m_ctx.view->clientX(last.x), m_ctx.view->clientY(last.y)},
                   {double(m_mouseX), double(m_mouseY)});
    return true;
}

void DigitizingTool::drawRubberBand(Canvas& canvas) { m_band = bandLine(canvas); }

void DigitizingTool::straightSegment(int x, int y) {
    VecPoint p;
    if (!toSheet(x, y, p)) return;
    VectorStore& s = *m_ctx.store;
    // No snapping and no layer filter: the point goes exactly where clicked.
    const DigitizeResult r = building() ? AppendPoint(s, p, SnapMode::None, {}) : StartLine(s, p, SnapMode::None, {});
    if (r == DigitizeResult::Refused) {
        noRoom();
        return;
    }
    // The new point is its own piece, so U removes just it: with 5 points, pieceStart becomes 4.
    s.tracker().pieceStart = static_cast<uint16_t>(s.pointBuffer().count() - 1u);
    appended(p);
}

bool DigitizingTool::finishLine(bool close) {
    if (!m_ctx.store) return false;
    // A storeLine hook replaces the plain store entirely. The mark is cleared only when the line
    // was stored, but the view is redrawn either way.
    const bool stored = m_shared->hooks.storeLine ? m_shared->hooks.storeLine(close) : StoreDigitizedLine(m_ctx, close);
    if (stored) m_shared->markedVertex = -1;
    redraw();
    return stored;
}

bool DigitizingTool::deleteMarkedVertex() {
    if (!m_ctx.store) return false;
    PointBuffer& b = m_ctx.store->pointBuffer();
    const int i = m_shared->markedVertex;
    if (i < 0 || i >= b.count()) return false;
    // Later points shift down one. Example: with 6 points, mark 2 and pieceStart 4, this leaves 5
    // points and pieceStart 3 (still the same point), then marks point 4.
    std::copy(b.data() + i + 1, b.data() + b.count(), b.data() + i);
    b.setCount(static_cast<uint16_t>(b.count() - 1));
    uint16_t& pieceStart = m_ctx.store->tracker().pieceStart;
    if (pieceStart > i) --pieceStart;
    m_shared->markedVertex = b.count() > 0 ? b.count() - 1 : -1;
    redraw();
    if (m_shared->markedVertex >= 0 && m_ctx.canvas && m_ctx.view) {
        const VecPoint p = b[static_cast<size_t>(m_shared->markedVertex)];
        m_ctx.canvas->marker({m_ctx.view->clientX(p.x), m_ctx.view->clientY(p.y)}, MarkerShape::Square, 5,
                             Pen{0x00FF00, 1, PenStyle::Solid});
    }
    return true;
}

bool DigitizingTool::undoPiece() {
    if (!building()) return false;
    PointBuffer& b = m_ctx.store->pointBuffer();
    uint16_t& pieceStart = m_ctx.store->tracker().pieceStart;
    // The last piece starts at pieceStart; a piece of the whole line leaves it empty.
    const uint16_t keep = pieceStart < b.count() ? pieceStart : static_cast<uint16_t>(b.count() - 1u);
    b.setCount(keep);
    pieceStart = 0;
    if (m_shared->markedVertex >= keep) m_shared->markedVertex = -1;
    // An emptied line also drops its join context, as storing does.
    if (keep == 0) m_ctx.store->joinContext().clear();
    redraw();
    return true;
}

// ---------------------------------------------------------------- TraceTool

void TraceTool::start() {
    // The curve and inertial ids share one object, so the mode comes from whichever id is current
    // when the tool starts.
    if (m_kind == Kind::Curve && m_tools) stopAtCrossings = m_tools->currentId() != kToolInertialTrace;
}

void TraceTool::OnLButtonDown(int x, int y) {
    const DigitizingHooks& h = m_shared->hooks;
    // Tracing needs a store, a raster and a skeleton hook, and the skeleton is fetched again on
    // each click.
    if (!m_ctx.store || !h.hasRaster || !h.hasRaster() || !h.skeleton) return;
    VecPoint p;
    if (!toSheet(x, y, p)) return;
    const std::optional<BitPlane> skeleton = h.skeleton();
    if (!skeleton) return;
    InteractiveTracer tracer(*m_ctx.store, *skeleton, h.settings ? h.settings() : TraceSettings{});
    TraceOutcome outcome = TraceOutcome::NothingThere;
    switch (m_kind) {
        case Kind::Curve:
            outcome = tracer.InteractiveTrace(p, stopAtCrossings ? TraceMode::StopAtCrossings : TraceMode::Inertial);
            break;
        case Kind::Straight:
            outcome = tracer.InteractiveTrace(p, TraceMode::Straight);
            break;
        case Kind::Dashed:
            outcome = tracer.DashedTrace(p, m_shared->dashes);
            break;
        case Kind::Dotted:
            outcome = tracer.DottedTrace(p, m_shared->dashes);
            break;
    }
    if (outcome == TraceOutcome::NoRoom) noRoom();
    // Outcomes other than NoRoom and Traced change nothing here.
    if (outcome == TraceOutcome::Traced) appended(p);
}

// ---------------------------------------------------------------- VectorPenTool

void VectorPenTool::OnLButtonDown(int x, int y) {
    VecPoint p;
    if (!toSheet(x, y, p)) return;
    VectorStore& s = *m_ctx.store;
    const DigitizingHooks& h = m_shared->hooks;
    const SnapMode snap = h.penSnapsToEnds && h.penSnapsToEnds() ? SnapMode::Pen : SnapMode::None;
    const LayerFilter editable = EditableLayers(m_ctx);
    const bool first = !building();
    VecPoint placed = p;
    DigitizeResult r = first ? StartLine(s, p, snap, editable, &placed) : AppendPoint(s, p, snap, editable, &placed);
    // With no end to snap to, the point is placed where clicked instead.
    if (r == DigitizeResult::NothingToSnap)
        r = first ? StartLine(s, p, SnapMode::None, editable, &placed)
                  : AppendPoint(s, p, SnapMode::None, editable, &placed);
    if (r == DigitizeResult::Refused) {
        noRoom();
        return;
    }
    s.tracker().pieceStart = static_cast<uint16_t>(s.pointBuffer().count() - 1u);
    appended(placed);
    // The green marker appears only when snapping moved the point.
    if (snap == SnapMode::Pen && !(placed == p)) snapMarker(placed, 0x00FF00);
}

void VectorPenTool::OnRButtonDown(int x, int y) {
    m_downX = x;
    m_downY = y;
}

// Example: press at (100, 100) and release at (104, 100) counts as a drag and adds nothing.
void VectorPenTool::OnRButtonUp(int x, int y) {
    // A click, not a drag: a point snapped to what lies there.
    if (std::abs(x - m_downX) > 3 || std::abs(y - m_downY) > 3) return;
    VecPoint p;
    if (!toSheet(x, y, p)) return;
    VectorStore& s = *m_ctx.store;
    const LayerFilter editable = EditableLayers(m_ctx);
    const bool first = !building();
    VecPoint placed;
    const DigitizeResult r = first ? StartLine(s, p, SnapMode::Connect, editable, &placed)
                                   : AppendPoint(s, p, SnapMode::Connect, editable, &placed);
    // Unlike the left button, the right button places nothing when nothing lies near.
    if (r == DigitizeResult::NothingToSnap) return;
    if (r == DigitizeResult::Refused) {
        // The full-line message appears only past kDigitizingRoom; other refusals stay silent.
        if (s.pointBuffer().count() > kDigitizingRoom) noRoom();
        return;
    }
    s.tracker().pieceStart = static_cast<uint16_t>(s.pointBuffer().count() - 1u);
    // A first point snapped to a line just starts the new line. A later point, with at least two
    // in the buffer, ends the line here.
    if (!first && r == DigitizeResult::SnappedToLine && s.pointBuffer().count() >= 2) {
        // It ends on another line: stored at once, joined, and a new line begins.
        finishLine(false);
        snapMarker(placed, 0x0000FF);
        return;
    }
    appended(placed);
    snapMarker(placed, 0x0000FF);
}

void VectorPenTool::snapMarker(VecPoint at, uint32_t colour) {
    // Red for a point snapped by the right button, green for the left button's snap.
    if (m_ctx.canvas && m_ctx.view)
        m_ctx.canvas->marker({m_ctx.view->clientX(at.x), m_ctx.view->clientY(at.y)}, MarkerShape::Square, 5,
                             Pen{colour, 1, PenStyle::Solid});
}

// ---------------------------------------------------------------- the tool set

void AddDigitizingTools(ToolSet& tools, ToolContext& ctx) {
    // One shared state ties the traces, the pen and the eraser together; the vertex tools get only
    // the context.
    auto shared = std::make_shared<DigitizingShared>();
    tools.add(kToolTrace, std::make_unique<TraceTool>(ctx, shared, TraceTool::Kind::Curve, &tools));
    // The inertial id reuses the curve trace object, which is why only that trace gets &tools for
    // start().
    tools.share(kToolInertialTrace, kToolTrace);
    tools.add(kToolDashedTrace, std::make_unique<TraceTool>(ctx, shared, TraceTool::Kind::Dashed));
    tools.add(kToolDottedTrace, std::make_unique<TraceTool>(ctx, shared, TraceTool::Kind::Dotted));
    tools.add(kToolStraightTrace, std::make_unique<TraceTool>(ctx, shared, TraceTool::Kind::Straight));
    tools.add(kToolVectorPen, std::make_unique<VectorPenTool>(ctx, shared));
    tools.add(kToolVectorEraser, std::make_unique<VectorEraserTool>(ctx, shared));
    tools.add(kToolDeleteSegment, std::make_unique<DeleteSegmentTool>(ctx));
    tools.add(kToolDeleteVertex, std::make_unique<DeleteVertexTool>(ctx));
    tools.add(kToolInsertVertex, std::make_unique<InsertVertexTool>(ctx));
    tools.add(kToolMoveVertex, std::make_unique<MoveVertexTool>(ctx));
}

DigitizingShared* DigitizingStateOf(const ToolSet& tools) {
    // The state is reached through the vector pen. The result is null when the pen is absent or is
    // not a DigitizingTool.
    auto* pen = dynamic_cast<DigitizingTool*>(tools.tool(kToolVectorPen));
    return pen ? &pen->shared() : nullptr;
}

}  // namespace kestrik
