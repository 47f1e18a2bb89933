/*
 * The left button chooses a boundary line, and each right click hands one further line and the
 * click point to the apply hook. The boundary stays chosen between right clicks and is drawn
 * highlighted while it is live.
 */
#include "view/boundary_tools.h"

#include <vector>

#include "base/canvas.h"
#include "vector/vector_store.h"
#include "view/picking.h"

namespace kestrik {

void BoundaryLineTool::OnLButtonDown(int x, int y) {
    if (!m_ctx.store) return;
    m_ctx.pick = Pick(*m_ctx.store, m_ctx.layers, m_ctx.sheetX(x), m_ctx.sheetY(y), kPickLiveLine);
    // A left click that hits no live line clears the choice.
    m_boundary = m_ctx.pick.count > 0 ? m_ctx.pick.hits[0].record : kNoRecord;
    if (m_ctx.invalidate) m_ctx.invalidate();
}

void BoundaryLineTool::OnRButtonDown(int x, int y) {
    if (!m_ctx.store || m_boundary == kNoRecord || !apply) return;
    const double sx = m_ctx.sheetX(x), sy = m_ctx.sheetY(y);
    m_ctx.pick = Pick(*m_ctx.store, m_ctx.layers, sx, sy, kPickLiveLine);
    // The boundary stays chosen: several lines can be brought to it in turn.
    for (int i = 0; i < m_ctx.pick.count; ++i) {
        const RecordOffset line = m_ctx.pick.hits[i].record;
        // The first hit other than the boundary is the only one handed over. The view is
        // invalidated only when apply returns true.
        if (line == m_boundary) continue;
        if (apply(m_boundary, line, VecPoint{static_cast<float>(sx), static_cast<float>(sy)}) && m_ctx.invalidate)
            m_ctx.invalidate();
        break;
    }
}

void BoundaryLineTool::drawRubberBand(Canvas& canvas) {
    if (!m_ctx.store || !m_ctx.view || m_boundary == kNoRecord) return;
    auto line = m_ctx.store->lineAt(m_boundary);
    if (!line || !line->live()) return;
    std::vector<CanvasPoint> c;
    for (size_t i = 0; i < line->usablePointCount(); ++i)
        c.push_back({m_ctx.view->clientX(line->x(i)), m_ctx.view->clientY(line->y(i))});
    if (c.size() >= 2) canvas.polyline(c, Pen{0xFF00FF, 2, PenStyle::Solid});
}

}  // namespace kestrik
