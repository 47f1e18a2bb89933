/*
 * Implements the zoom, pan and range tools over the shared ToolContext. Zoom and pan change the
 * Viewport through m_ctx.view, then call syncView and, if it is set, the viewChanged hook, so that
 * the store's display state and the rest of the view follow the new scale and origin. The range
 * tool draws its band with XOR on the context canvas, so drawing the same rectangle twice erases
 * it. On button up it turns the band's client corners into a sheet rectangle in
 * m_ctx.selectionRect, and later repaints redraw the band from that rectangle.
 */
#include "view/view_tools.h"

#include <algorithm>
#include <cmath>

#include "base/canvas.h"

namespace kestrik {

void ZoomTool::OnLButtonDown(int x, int y) {
    // zoomIn returns false at the minimum scale, and then nothing is synced or reported.
    if (m_ctx.view->zoomIn(x, y)) {
        m_ctx.syncView();
        if (m_ctx.viewChanged) m_ctx.viewChanged();
    }
}

void ZoomTool::OnRButtonDown(int x, int y) {
    if (m_ctx.view->zoomOut(x, y)) {
        m_ctx.syncView();
        if (m_ctx.viewChanged) m_ctx.viewChanged();
    }
}

void PanTool::OnLButtonDown(int x, int y) {
    // The press point and the origin at press time are kept, so each move is measured from the
    // press and rounding errors do not build up over many moves.
    m_startX = x;
    m_startY = y;
    m_originX = m_ctx.view->originX();
    m_originY = m_ctx.view->originY();
}

void PanTool::OnMouseMove(int x, int y) {
    if (!leftButtonDown) return;
    // The origin moves against the drag by the screen displacement times the scale. At scale 2,
    // dragging 10 pixels right moves the origin 20 sheet pixels left, and setOrigin then clamps it
    // to the sheet.
    const double s = m_ctx.view->scale();
    m_ctx.view->setOrigin(m_originX - static_cast<int>(std::lround((x - m_startX) * s)),
                          m_originY - static_cast<int>(std::lround((y - m_startY) * s)));
    m_ctx.syncView();
    if (m_ctx.viewChanged) m_ctx.viewChanged();
}

// The button flag is still set when the up slot runs (it is cleared afterwards), so this applies
// the final drag position.
void PanTool::OnLButtonUp(int x, int y) { OnMouseMove(x, y); }

void RangeTool::start() {
    m_ctx.selectionRect = SheetRect{};
    m_band = false;
}

void RangeTool::xorBand() {
    if (m_ctx.canvas) m_ctx.canvas->xorRect({double(m_ax), double(m_ay)}, {double(m_bx), double(m_by)});
}

void RangeTool::OnLButtonDown(int x, int y) {
    // The repaint clears the previous band and draws the new one (one pixel so far).
    m_ax = m_bx = x;
    m_ay = m_by = y;
    m_band = true;
    m_ctx.selectionRect = SheetRect{};
    if (m_ctx.invalidate) m_ctx.invalidate();
}

void RangeTool::OnMouseMove(int x, int y) {
    if (!leftButtonDown || !m_band) return;
    // The old band is XORed out before the corner moves and the new one is drawn after, so only
    // one band is on screen.
    xorBand();
    m_bx = x;
    m_by = y;
    xorBand();
}

void RangeTool::OnLButtonUp(int x, int y) {
    if (!m_band) return;
    OnMouseMove(x, y);
    // min and max let the drag go in any direction. Floor on the low edge and ceil on the high
    // edge keep partly covered pixels, and the clamp to 0..W and 0..H fits the exclusive right and
    // bottom.
    const double sx0 = m_ctx.sheetX(std::min(m_ax, m_bx)), sx1 = m_ctx.sheetX(std::max(m_ax, m_bx));
    const double sy0 = m_ctx.sheetY(std::min(m_ay, m_by)), sy1 = m_ctx.sheetY(std::max(m_ay, m_by));
    const int w = m_ctx.view->sheetWidth(), h = m_ctx.view->sheetHeight();
    SheetRect r;
    r.left = std::clamp(static_cast<int>(std::floor(sx0)), 0, w);
    r.top = std::clamp(static_cast<int>(std::floor(sy0)), 0, h);
    r.right = std::clamp(static_cast<int>(std::ceil(sx1)), 0, w);
    r.bottom = std::clamp(static_cast<int>(std::ceil(sy1)), 0, h);
    m_ctx.selectionRect = r;
}

void RangeTool::drawRubberBand(Canvas&) {
    // The band is redrawn from the range so that it follows scrolling and zooming.
    if (!m_band || m_ctx.selectionRect.empty() || leftButtonDown) {
        if (m_band && leftButtonDown) xorBand();
        return;
    }
    const SheetRect& r = m_ctx.selectionRect;
    if (m_ctx.canvas)
        m_ctx.canvas->xorRect({m_ctx.view->clientX(r.left), m_ctx.view->clientY(r.top)},
                              {m_ctx.view->clientX(r.right), m_ctx.view->clientY(r.bottom)});
}

}  // namespace kestrik
