/*
 * Four mouse tools that act on vector records picked near the cursor, all sharing the
 * ToolContext's store, pick result and attribute state. Most edits go through ApplyAction with a
 * numeric action code. The target is first put in ctx.pick, either by PickAt or by copying the
 * held selection into it. Moves of texts, circles and arcs go through MoveObject instead. Edits
 * are followed by the store's AutosaveTick, a redraw and a status-line message. AddObjectTools
 * registers the four tools in a ToolSet under their tool ids.
 */
#include "view/object_tools.h"

#include <cmath>
#include <cstdio>

#include "base/canvas.h"
#include "base/operator.h"
#include "vector/object_edit.h"
#include "vector/object_record.h"
#include "vector/vector_store.h"
#include "view/edit_action.h"
#include "view/sheet_painter.h"
#include "view/tool_set.h"

namespace kestrik {

namespace {

// Used only to turn atan2 radians into degrees.
constexpr double kPi = 3.14159265358979323846;
// Passed to FindObject by the select tool. The positions it compares are sheet pixels.
constexpr double kFindTolerance = 20.0;

// ctx.pick is overwritten even when nothing is hit, so later code always reads the latest pick.
// Returns false when there is no store or no hit.
bool PickAt(ToolContext& ctx, double px, double py, int request) {
    if (!ctx.store) return false;
    ctx.pick = Pick(*ctx.store, ctx.layers, px, py, request);
    return ctx.pick.count > 0;
}

}  // namespace

// ---------------------------------------------------------------- choose direction

void ChooseDirectionTool::OnLButtonDown(int x, int y) {
    const double px = m_ctx.sheetX(x), py = m_ctx.sheetY(y);
    if (!PickAt(m_ctx, px, py, kPickLiveLine)) return;
    AttributeBlock unused;
    EditContext e = m_ctx.editContext();
    // ApplyAction reads its target from the ctx.pick just set. The attribute block is passed only
    // because the parameter is required.
    ApplyAction(e, 221, unused, px, py);
    status("Line direction shown");
}

void ChooseDirectionTool::OnRButtonDown(int x, int y) {
    if (!PickAt(m_ctx, m_ctx.sheetX(x), m_ctx.sheetY(y), kPickLiveLine)) return;
    // The line is reversed and the store marked modified before the left button's action runs. The
    // redraw and the direction display therefore show the new direction.
    m_ctx.store->ReverseLine(m_ctx.pick.target);
    m_ctx.store->setModified(true);
    m_ctx.store->AutosaveTick();
    redraw();
    AttributeBlock unused;
    EditContext e = m_ctx.editContext();
    ApplyAction(e, 221, unused, m_ctx.sheetX(x), m_ctx.sheetY(y));
    status("Line reversed");
}

// ---------------------------------------------------------------- select

void SelectTool::start() {
    // Starting the tool drops any selection and any leftover rubber band.
    m_sel = {};
    clearBand();
}

void SelectTool::highlight() {
    if (m_sel.empty() || !m_ctx.store || !m_ctx.canvas || !m_ctx.view) return;
    // Points and lines are marked through ApplyAction, which relies on ctx.pick still naming the
    // selection. Any other record gets a square marker at its x1, y1.
    if (m_sel.kind == static_cast<int>(RecordKind::Point) || m_sel.kind == static_cast<int>(RecordKind::Line)) {
        AttributeBlock unused;
        EditContext e = m_ctx.editContext();
        ApplyAction(e, 2, unused, 0, 0);
        return;
    }
    const auto o = m_ctx.store->objectAt(m_sel.record);
    if (o)
        m_ctx.canvas->marker({m_ctx.view->clientX(o->x1()), m_ctx.view->clientY(o->y1())}, MarkerShape::Square, 7,
                             Pen{kHighlightColour, 1, PenStyle::Solid});
}

void SelectTool::OnLButtonDown(int x, int y) {
    m_sel = {};
    if (!m_ctx.store) return;
    const double px = m_ctx.sheetX(x), py = m_ctx.sheetY(y);
    // The press position is kept as the origin of the drag offset used by OnMouseMove and
    // OnLButtonUp.
    m_from = {static_cast<float>(px), static_cast<float>(py)};
    // FindObject is tried first, so a text, circle or arc within the tolerance wins over a point
    // or line at the same place. Pick is only the fallback.
    if (const auto hit = FindObject(*m_ctx.store, px, py, kFindTolerance, kFindAnyObject)) {
        m_sel = {hit->record, static_cast<int>(hit->kind)};
    } else if (PickAt(m_ctx, px, py, kPickAny)) {
        m_sel = {m_ctx.pick.target, m_ctx.pick.targetKind};
    }
    if (m_sel.empty()) {
        status("Nothing selected");
        return;
    }
    redraw();
    highlight();
    status("Selected: drag to move, Delete deletes, I copies");
}

void SelectTool::OnMouseMove(int x, int y) {
    // Works only while the button is held with something selected. The status shows the offset
    // rounded to whole pixels: a press at (100, 50) and a cursor at (112.6, 47) give "Move by 13,
    // -3".
    if (!leftButtonDown || m_sel.empty()) return;
    const VecPoint p = sheet(x, y);
    setBand({{client(m_from.x, m_from.y), client(p.x, p.y)}});
    char buf[64];
    std::snprintf(buf, sizeof buf, "Move by %.0f, %.0f", double(p.x - m_from.x), double(p.y - m_from.y));
    status(buf);
}

void SelectTool::OnLButtonUp(int x, int y) {
    clearBand();
    if (m_sel.empty() || !m_ctx.store) return;
    const VecPoint p = sheet(x, y);
    const float dx = p.x - m_from.x, dy = p.y - m_from.y;
    // A release less than one pixel from the press on both axes counts as a plain click and moves
    // nothing.
    if (std::abs(dx) < 1 && std::abs(dy) < 1) return;
    bool moved = false;
    if (m_sel.kind == static_cast<int>(RecordKind::Point) || m_sel.kind == static_cast<int>(RecordKind::Line)) {
        // The selection is copied back into ctx.pick because ApplyAction acts on the pick, which
        // may have changed since the press.
        m_ctx.pick.target = m_sel.record;
        m_ctx.pick.targetKind = m_sel.kind;
        AttributeBlock unused;
        EditContext e = m_ctx.editContext();
        // Action 5 receives the offset as its two numbers. A nonzero result means the record
        // moved.
        moved = ApplyAction(e, 5, unused, dx, dy) != 0;
    } else {
        moved = MoveObject(*m_ctx.store, m_sel.record, dx, dy);
    }
    if (!moved) {
        status("Not moved: it would leave the sheet");
        return;
    }
    m_ctx.store->AutosaveTick();
    redraw();
    highlight();
    status("Moved");
}

bool SelectTool::deleteSelected() {
    if (m_sel.empty() || !m_ctx.store) return false;
    bool done = false;
    if (m_sel.kind == static_cast<int>(RecordKind::Point) || m_sel.kind == static_cast<int>(RecordKind::Line)) {
        m_ctx.pick.target = m_sel.record;
        m_ctx.pick.targetKind = m_sel.kind;
        // The pick count is raised to at least 1, so the action sees a target even if the latest
        // pick found nothing.
        m_ctx.pick.count = std::max(m_ctx.pick.count, 1);
        AttributeBlock unused;
        EditContext e = m_ctx.editContext();
        done = ApplyAction(e, 3, unused, 0, 0) != 0;
    } else if (const auto o = m_ctx.store->objectAt(m_sel.record); o && o->live()) {
        o->setDeleted(1);
        m_ctx.store->setModified(true);
        done = true;
    }
    // The selection is dropped whether or not the delete succeeded.
    m_sel = {};
    if (!done) return false;
    m_ctx.store->AutosaveTick();
    redraw();
    status("Deleted");
    return true;
}

bool SelectTool::copySelected() {
    if (m_sel.empty() || !m_ctx.store) return false;
    // The copy is shifted by kCopyOffset on both axes and becomes the selection. Repeated copies
    // therefore step a further 10 pixels each time.
    const auto copy = CopyRecord(*m_ctx.store, m_sel.record, kCopyOffset, kCopyOffset);
    if (!copy) {
        status("Not copied");
        return false;
    }
    m_sel.record = *copy;
    m_ctx.store->AutosaveTick();
    redraw();
    highlight();
    status("Copied");
    return true;
}

// ---------------------------------------------------------------- snapping point attribute

void SnapPointAttributeTool::OnLButtonDown(int x, int y) {
    const double px = m_ctx.sheetX(x), py = m_ctx.sheetY(y);
    if (!PickAt(m_ctx, px, py, kPickLiveLine)) {
        status("No line to snap to");
        return;
    }
    VectorStore& s = *m_ctx.store;
    const auto l = s.lineAt(m_ctx.pick.target);
    if (!l || l->usablePointCount() == 0) return;
    // Takes the vertex nearest the click; on a tie the earlier vertex stays, because the
    // comparison is strict. A click at (10, 10) with vertices (0, 0), (12, 10) and (20, 20) gives
    // distances 14.1, 2 and 14.1, so (12, 10) is chosen.
    VecPoint best = l->point(0);
    for (size_t i = 1; i < l->usablePointCount(); ++i) {
        const VecPoint q = l->point(i);
        if (std::hypot(q.x - px, q.y - py) < std::hypot(best.x - px, best.y - py)) best = q;
    }
    AttributeState& a = m_ctx.attributes;
    s.AddPoint(best.x, best.y, a.point, 0);
    // kNoRecord means nothing was stored, so the elevation is not stepped and nothing is redrawn.
    if (s.lastAdded() == kNoRecord) return;
    // Each stored point advances the current elevation by the increment, so the next point gets
    // the next value.
    if (a.point.hasElevation()) a.point.elevation += a.increment;
    s.AutosaveTick();
    redraw();
    if (m_ctx.canvas && m_ctx.view)
        m_ctx.canvas->marker({m_ctx.view->clientX(best.x), m_ctx.view->clientY(best.y)}, MarkerShape::Square, 5,
                             Pen{0x0000FF, 1, PenStyle::Solid});
    status("Point stored on the vertex");
}

void SnapPointAttributeTool::OnRButtonDown(int x, int y) {
    if (!PickAt(m_ctx, m_ctx.sheetX(x), m_ctx.sheetY(y), kPickPoint)) return;
    AttributeState& a = m_ctx.attributes;
    // ApplyAction gets a copy of the current attributes, and the elevation is stepped only when
    // the action succeeds.
    AttributeBlock block = a.point;
    EditContext e = m_ctx.editContext();
    if (!ApplyAction(e, 100, block, 0, 0)) return;
    if (a.point.hasElevation()) a.point.elevation += a.increment;
    m_ctx.store->AutosaveTick();
    redraw();
    status("Point attributes set");
}

// ---------------------------------------------------------------- point symbol direction

void PointSymbolDirectionTool::OnLButtonDown(int x, int y) {
    // Cleared first, so a press that misses leaves later moves and the release inert.
    m_point = kNoRecord;
    if (!PickAt(m_ctx, m_ctx.sheetX(x), m_ctx.sheetY(y), kPickPoint)) {
        status("No point symbol here");
        return;
    }
    m_point = m_ctx.pick.target;
    const auto p = m_ctx.store->pointAt(m_point);
    m_at = {p->x(), p->y()};
    status("Symbol direction: drag to where it should point");
}

void PointSymbolDirectionTool::OnMouseMove(int x, int y) {
    if (!leftButtonDown || m_point == kNoRecord) return;
    const VecPoint p = sheet(x, y);
    setBand({{client(m_at.x, m_at.y), client(p.x, p.y)}});
    char buf[48];
    std::snprintf(buf, sizeof buf, "Symbol angle %.1f",
                  std::fmod(std::atan2(-(p.y - m_at.y), p.x - m_at.x) * 180.0 / kPi + 360.0, 360.0));
    status(buf);
}

void PointSymbolDirectionTool::OnLButtonUp(int x, int y) {
    clearBand();
    if (m_point == kNoRecord || !m_ctx.store) return;
    const VecPoint p = sheet(x, y);
    // A release closer than 3 to the symbol leaves the angle unchanged.
    if (std::hypot(p.x - m_at.x, p.y - m_at.y) < 3.0) return;
    // Tenths of a degree, counter-clockwise from east as seen on the screen.
    const double deg = std::fmod(std::atan2(-(p.y - m_at.y), p.x - m_at.x) * 180.0 / kPi + 360.0, 360.0);
    m_ctx.pick.target = m_point;
    // Kind 0 is the code Pick gives points.
    m_ctx.pick.targetKind = 0;
    AttributeBlock unused;
    EditContext e = m_ctx.editContext();
    // Sent in tenths of a degree, wrapped below 3600. For example, 359.96 degrees rounds to 3600
    // and wraps to 0.
    if (ApplyAction(e, 104, unused, std::fmod(std::round(deg * 10.0), 3600.0), 0)) {
        m_ctx.store->AutosaveTick();
        status("Symbol turned");
    }
    // Reached after any release past the distance test, whether or not the turn was applied.
    m_point = kNoRecord;
}

void PointSymbolDirectionTool::OnRButtonDown(int x, int y) {
    if (!PickAt(m_ctx, m_ctx.sheetX(x), m_ctx.sheetY(y), kPickPoint)) return;
    AttributeBlock unused;
    EditContext e = m_ctx.editContext();
    if (ApplyAction(e, 104, unused, 0, 0)) m_ctx.store->AutosaveTick();
    status("Symbol upright");
}

// Each tool shares the same ToolContext.
void AddObjectTools(ToolSet& tools, ToolContext& ctx) {
    tools.add(kToolChooseDirection, std::make_unique<ChooseDirectionTool>(ctx));
    tools.add(kToolSelect, std::make_unique<SelectTool>(ctx));
    tools.add(kToolSnapPointAttribute, std::make_unique<SnapPointAttributeTool>(ctx));
    tools.add(kToolPointSymbolDirection, std::make_unique<PointSymbolDirectionTool>(ctx));
}

}  // namespace kestrik
