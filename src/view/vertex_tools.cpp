/*
 * Implements the vertex tools on a shared pick step: pickLine resets the remembered line, segment
 * and vertex, picks only line segments at the client point and can highlight the picked line. The
 * delete tools pick again on the right click and act only if the same line and segment, or the
 * same nearer vertex, come back. Insert puts the right-click point into the remembered segment.
 * Move drags the vertex nearest the right click with an XOR band to its neighbours. Each
 * successful edit ticks autosave; delete and insert then clear the pick through done, while move
 * keeps the line picked.
 */
#include "view/vertex_tools.h"

#include <cmath>
#include <cstdlib>

#include "base/canvas.h"
#include "vector/vector_store.h"
#include "vector/vertex_edit.h"
#include "view/edit_action.h"
#include "view/picking.h"

namespace kestrik {

namespace {
// Every vertex tool picks lines only and highlights the picked line alone.
constexpr int kPickSegment = 212;
}  // namespace

bool PickedLineTool::pickLine(int x, int y, bool highlight) {
    if (!m_ctx.store) return false;
    m_ctx.pick.clear();
    m_line = kNoRecord;
    m_segment = m_vertex = -1;
    const PickResult r = Pick(*m_ctx.store, m_ctx.layers, m_ctx.sheetX(x), m_ctx.sheetY(y), kPickSegment);
    // A hit whose code does not end in 1 counts as no line; the tens give the segment, e.g. code
    // 71 is segment 7. The state was cleared above, so a miss also drops any earlier pick.
    if (r.count == 0 || r.hits[0].code % 10 != 1) return false;
    m_ctx.pick = r;
    m_line = r.hits[0].record;
    m_segment = r.hits[0].code / 10;
    if (highlight) {
        AttributeBlock unused;
        EditContext e = m_ctx.editContext();
        ApplyAction(e, 202, unused, 0, 0);  // this line only
    }
    return true;
}

int PickedLineTool::nearerVertex(int x, int y) const {
    const auto l = m_ctx.store->lineAt(m_line);
    // When the line is gone, no segment is picked or the segment's end lies past the usable
    // points, the segment's start index is returned as it is.
    if (!l || m_segment < 0 || m_segment + 1 >= l->usablePointCount()) return m_segment;
    const double px = m_ctx.sheetX(x), py = m_ctx.sheetY(y);
    const VecPoint a = l->point(static_cast<size_t>(m_segment)), b = l->point(static_cast<size_t>(m_segment) + 1);
    const double da = std::hypot(a.x - px, a.y - py), db = std::hypot(b.x - px, b.y - py);
    // Ties go to the segment's first vertex; e.g. for segment 3, a point 2 px from vertex 3 and 5
    // px from vertex 4 gives 3.
    return db < da ? m_segment + 1 : m_segment;
}

void PickedLineTool::done() {
    m_ctx.pick.clear();
    m_line = kNoRecord;
    m_segment = m_vertex = -1;
    if (m_ctx.invalidate) m_ctx.invalidate();
}

// ---------------------------------------------------------------- delete segment

void DeleteSegmentTool::OnLButtonDown(int x, int y) { pickLine(x, y, true); }

void DeleteSegmentTool::OnRButtonDown(int x, int y) {
    if (m_line == kNoRecord) return;
    const RecordOffset line = m_line;
    const int segment = m_segment;
    // The right click must land on the same segment of the same line; a miss leaves nothing
    // picked, so the left button must pick again.
    if (!pickLine(x, y, false) || m_line != line || m_segment != segment) return;
    if (DeleteSegment(*m_ctx.store, line, segment)) {
        m_ctx.store->AutosaveTick();
        done();
    }
}

// ---------------------------------------------------------------- delete vertex

void DeleteVertexTool::OnLButtonDown(int x, int y) {
    if (pickLine(x, y, true)) m_vertex = nearerVertex(x, y);
}

void DeleteVertexTool::OnRButtonDown(int x, int y) {
    if (m_line == kNoRecord) return;
    const RecordOffset line = m_line;
    const int vertex = m_vertex;
    // pickLine resets m_vertex and it is not set again here, so after a failed delete the next
    // confirm cannot match until the left button picks anew.
    if (!pickLine(x, y, false) || m_line != line || nearerVertex(x, y) != vertex) return;
    if (DeleteVertex(*m_ctx.store, line, vertex)) {
        m_ctx.store->AutosaveTick();
        done();
    }
}

// ---------------------------------------------------------------- insert vertex

void InsertVertexTool::OnLButtonDown(int x, int y) { pickLine(x, y, true); }

void InsertVertexTool::OnRButtonDown(int x, int y) {
    if (m_line == kNoRecord) return;
    const VecPoint p{static_cast<float>(m_ctx.sheetX(x)), static_cast<float>(m_ctx.sheetY(y))};
    // No new pick here: the vertex goes into the segment chosen by the left button, wherever the
    // right click lands.
    if (InsertVertex(*m_ctx.store, p, m_line, m_segment)) {
        m_ctx.store->AutosaveTick();
        done();
    }
}

// ---------------------------------------------------------------- move vertex

void MoveVertexTool::OnLButtonDown(int x, int y) {
    if (!m_ctx.store) return;
    const double sx = m_ctx.sheetX(x), sy = m_ctx.sheetY(y);
    // A press outside the sheet neither picks nor clears, so the earlier pick stays.
    if (sx < 0 || sy < 0 || sx >= m_ctx.store->sheetWidth() || sy >= m_ctx.store->sheetHeight()) return;
    pickLine(x, y, true);
}

void MoveVertexTool::xorBand() {
    if (!m_ctx.canvas || !m_ctx.view) return;
    const CanvasPoint at{double(m_x), double(m_y)};
    // A neighbour whose x is -1 is skipped; each other neighbour is converted to client
    // coordinates and joined to the pointer.
    if (m_prev.x != -1.0f) m_ctx.canvas->xorLine({m_ctx.view->clientX(m_prev.x), m_ctx.view->clientY(m_prev.y)}, at);
    if (m_next.x != -1.0f) m_ctx.canvas->xorLine(at, {m_ctx.view->clientX(m_next.x), m_ctx.view->clientY(m_next.y)});
}

void MoveVertexTool::OnRButtonDown(int x, int y) {
    if (m_line == kNoRecord) return;
    const VecPoint p{static_cast<float>(m_ctx.sheetX(x)), static_cast<float>(m_ctx.sheetY(y))};
    // The vertex is found from the right-click point on the picked line, independent of m_segment.
    const auto v = FindNearestVertex(*m_ctx.store, m_line, p);
    if (!v) return;
    m_vertex = v->index;
    m_prev = v->previous;
    m_next = v->next;
    m_dragging = true;
    m_downX = m_x = x;
    m_downY = m_y = y;
    // The band is drawn once here; each move XORs it off and on again and the release XORs it off,
    // so the canvas ends as it began.
    xorBand();
}

void MoveVertexTool::OnMouseMove(int x, int y) {
    if (!m_dragging) return;
    xorBand();
    m_x = x;
    m_y = y;
    xorBand();
}

void MoveVertexTool::OnRButtonUp(int x, int y) {
    if (!m_dragging) return;
    m_dragging = false;
    xorBand();
    // A release within 1 pixel of the press on both axes is a click and moves nothing.
    if (std::abs(x - m_downX) < 2 && std::abs(y - m_downY) < 2) return;
    const VecPoint p{static_cast<float>(m_ctx.sheetX(x)), static_cast<float>(m_ctx.sheetY(y))};
    if (MoveVertex(*m_ctx.store, m_line, m_vertex, p)) {
        m_ctx.store->AutosaveTick();
        if (m_ctx.invalidate) m_ctx.invalidate();
    }
}

}  // namespace kestrik
