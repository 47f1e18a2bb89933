/*
 * Handles the mouse for the post-processing tools. Each click handler turns client coordinates
 * into sheet coordinates through the tool's context, picks or collects what the click names, and
 * calls the tool's hook, repainting after a change. Handlers return early when the context has no
 * store or the hook they need is empty. The merge tool builds its line in the store's shared point
 * buffer, where right clicks add points, and finish stores it. The join tool holds the first
 * picked line until a right click picks the second. Tools with an option ask for it from start, on
 * their second and later starts.
 */
#include "view/postproc_tools.h"

#include "base/canvas.h"
#include "base/operator.h"
#include "vector/vector_store.h"
#include "view/picking.h"

namespace kestrik {

namespace {

// Without an invalidate callback the repaint is skipped.
void repaint(ToolContext& ctx) {
    if (ctx.invalidate) ctx.invalidate();
}

// Client pixel to sheet coordinates, narrowed to float as vector points hold them.
VecPoint sheetPoint(const ToolContext& ctx, int x, int y) {
    return {static_cast<float>(ctx.sheetX(x)), static_cast<float>(ctx.sheetY(y))};
}

// Draws sheet points as a 2-pixel solid client polyline; draws nothing without a view or with
// fewer than two points.
void drawSheetPolyline(ToolContext& ctx, Canvas& canvas, const std::vector<VecPoint>& pts, uint32_t colour) {
    if (!ctx.view || pts.size() < 2) return;
    std::vector<CanvasPoint> c;
    c.reserve(pts.size());
    for (VecPoint p : pts) c.push_back({ctx.view->clientX(p.x), ctx.view->clientY(p.y)});
    canvas.polyline(c, Pen{colour, 2, PenStyle::Solid});
}

// Picks live lines only and stores the full result in ctx.pick, replacing the previous one;
// returns the nearest hit or kNoRecord.
RecordOffset pickLine(ToolContext& ctx, int x, int y) {
    if (!ctx.store) return kNoRecord;
    ctx.pick = Pick(*ctx.store, ctx.layers, ctx.sheetX(x), ctx.sheetY(y), kPickLiveLine);
    return ctx.pick.count > 0 ? ctx.pick.hits[0].record : kNoRecord;
}

// A tool's one option as a one-field form; false when cancelled.
bool askOption(ToolContext& ctx, const char* title, const char* key, const char* label, bool& value) {
    // The form carries the current value as "1" or "0"; value changes only when the form is
    // accepted.
    if (!ctx.op) return false;
    Form form;
    form.title = title;
    form.fields = {MakeFormField(FormField::Kind::Check, key, label, value ? "1" : "0")};
    if (!ctx.op->fillForm(form)) return false;
    value = form.find(key)->checked();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- polygon trace

void PolygonTraceTool::start() {
    // The first start after construction only records that the tool was chosen; later starts ask
    // for the option.
    if (m_chosenBefore) askOption(m_ctx, "多边形跟踪", "storeTraced", "跟踪后保存多边形", storeTraced);
    m_chosenBefore = true;
}

void PolygonTraceTool::OnLButtonDown(int x, int y) {
    if (!m_ctx.store || !trace) return;
    // The outline is kept for drawRubberBand even when it is not stored; its closed flag picks the
    // colour.
    m_last = trace(sheetPoint(m_ctx, x, y), storeTraced);
    repaint(m_ctx);
}

void PolygonTraceTool::OnRButtonDown(int x, int y) {
    if (!m_ctx.store || !assign) return;
    // Repaints only when the hook reports that a polygon took the attributes.
    if (assign(sheetPoint(m_ctx, x, y), m_ctx.attributes.line)) repaint(m_ctx);
}

void PolygonTraceTool::drawRubberBand(Canvas& canvas) {
    drawSheetPolyline(m_ctx, canvas, m_last.points, m_last.closed ? 0x0000FF : 0x00FF00);
}

// ---------------------------------------------------------------- tidy crossings

void TidyCrossingsTool::run(int x, int y, bool deleteFirst) {
    if (!m_ctx.store || !tidy) return;
    // The left click passes deleteFirst true and the right click false; a repaint follows only a
    // reported change.
    if (tidy(sheetPoint(m_ctx, x, y), deleteFirst)) repaint(m_ctx);
}
void TidyCrossingsTool::OnLButtonDown(int x, int y) { run(x, y, true); }
void TidyCrossingsTool::OnRButtonDown(int x, int y) { run(x, y, false); }

void TidyStraightCrossingsTool::run(int x, int y, bool clickIsCrossing) {
    if (!m_ctx.store || !tidy) return;
    if (tidy(sheetPoint(m_ctx, x, y), clickIsCrossing)) repaint(m_ctx);
}
void TidyStraightCrossingsTool::OnLButtonDown(int x, int y) { run(x, y, true); }
void TidyStraightCrossingsTool::OnRButtonDown(int x, int y) { run(x, y, false); }

// ---------------------------------------------------------------- merge vectors

void MergeVectorsTool::start() {
    if (m_chosenBefore) askOption(m_ctx, "合并矢量", "deleteMerged", "合并后删除原线", deleteMerged);
    m_chosenBefore = true;
}

// A picked line is remembered in m_merged only when append accepts it; the repaint happens either
// way.
void MergeVectorsTool::OnLButtonDown(int x, int y) {
    if (!append) return;
    const RecordOffset line = pickLine(m_ctx, x, y);
    if (line == kNoRecord) return;
    if (append(line)) m_merged.push_back(line);
    repaint(m_ctx);
}

void MergeVectorsTool::OnRButtonDown(int x, int y) {
    if (!m_ctx.store) return;
    // Right clicks write straight into the store's point buffer, which holds the line being built
    // and is what drawRubberBand shows.
    m_ctx.store->pointBuffer().push(sheetPoint(m_ctx, x, y));
    repaint(m_ctx);
}

bool MergeVectorsTool::finish(bool closed) {
    if (!m_ctx.store || !store || m_ctx.store->pointBuffer().count() < 2) return false;
    PointBuffer& b = m_ctx.store->pointBuffer();
    // For a closed line, the first point is repeated at the end unless it is already there or the
    // buffer is full.
    if (closed && !(b[0] == b[b.count() - 1u]) && b.count() < b.capacity()) b.push(b[0]);
    store(m_merged, deleteMerged);
    // The merged list is emptied after the hook runs, so the next line starts with none.
    m_merged.clear();
    repaint(m_ctx);
    return true;
}

void MergeVectorsTool::drawRubberBand(Canvas& canvas) {
    if (!m_ctx.store) return;
    const PointBuffer& b = m_ctx.store->pointBuffer();
    drawSheetPolyline(m_ctx, canvas, std::vector<VecPoint>(b.data(), b.data() + b.count()), 0x00FF00);
}

// ---------------------------------------------------------------- join two segments

void JoinTwoSegmentsTool::OnLButtonDown(int x, int y) {
    // A left click replaces the first line; a miss clears it to kNoRecord.
    m_first = pickLine(m_ctx, x, y);
    repaint(m_ctx);
}

void JoinTwoSegmentsTool::OnRButtonDown(int x, int y) {
    if (m_first == kNoRecord || !join) return;
    const RecordOffset second = pickLine(m_ctx, x, y);
    // A miss or the same line again keeps the first line, so another right click can try again.
    if (second == kNoRecord || second == m_first) return;
    join(m_first, second);
    // The first line is cleared after the join whatever the hook returns.
    m_first = kNoRecord;
    repaint(m_ctx);
}

void JoinTwoSegmentsTool::drawRubberBand(Canvas& canvas) {
    if (!m_ctx.store || m_first == kNoRecord) return;
    auto line = m_ctx.store->lineAt(m_first);
    // The first line is drawn only while it exists and is live, so a line deleted in the meantime
    // stops showing.
    if (!line || !line->live()) return;
    std::vector<VecPoint> pts;
    for (int i = 0; i < line->usablePointCount(); ++i) pts.push_back(line->point(static_cast<size_t>(i)));
    drawSheetPolyline(m_ctx, canvas, pts, 0x0000FF);
}

}  // namespace kestrik
