/*
 * Implements the vector eraser in two passes. While the left button is down, EraseAt repaints
 * vector-coloured pixels of the back-buffer canvas with background or raster ink and marks them in
 * a client-sized mask. On release, cutAndRedraw hands the mask to CutLinesUnderMask to cut the
 * store's lines under it. The right button drags an XOR rectangle that is erased and cut in one
 * go, or, as a short click, deletes or restores a line. The mask is resized to the client area
 * before erasing, and it is activated only once a vector pixel is found.
 */
#include "view/vector_eraser_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "base/canvas.h"
#include "vector/vector_store.h"
#include "view/digitizing_tools.h"
#include "view/edit_tools.h"

namespace kestrik {

namespace {

// The colours the view paints that are not vectors: the background outside ink
// (black, or white without the black background) and a binary raster's ink (blue on
// black, black on white).
constexpr uint32_t kBlueInk = 0xFE0000;

}  // namespace

bool VectorEraserTool::isVectorColour(uint32_t c) const {
    // Only the RGB bits count; any high byte is dropped before the comparisons.
    c &= 0xFFFFFFu;
    // With no display options the background is taken as black.
    const bool black = !m_ctx.display || m_ctx.display->backgroundBlack;
    // Black and the blue raster ink are never vector colours; white is excluded only on a white
    // background, so on black a white pixel still counts as vector.
    if (c == 0x000000 || c == kBlueInk) return false;
    if (!black && c == 0xFFFFFF) return false;
    return true;
}

void VectorEraserTool::EraseAt(int cx, int cy, int hx, int hy) {
    if (!m_ctx.canvas || !m_ctx.view) return;
    // Half sizes below 1 become 1, so even a zero-width drag rectangle covers a 3 x 3 square.
    hx = std::max(1, hx);
    hy = std::max(1, hy);
    const int w = m_mask.width(), h = m_mask.height();
    const bool black = !m_ctx.display || m_ctx.display->backgroundBlack;
    const uint32_t background = black ? 0x000000 : 0xFFFFFF;
    const uint32_t ink = black ? kBlueInk : 0x000000;
    const std::function<bool(double, double)>* rasterInk = m_shared ? &m_shared->hooks.rasterInkAt : nullptr;
    // The square is clipped to the mask size, so a centre near or past the client edge erases only
    // the part inside.
    const int x0 = std::max(0, cx - hx), x1 = std::min(w - 1, cx + hx);
    const int y0 = std::max(0, cy - hy), y1 = std::min(h - 1, cy + hy);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (!isVectorColour(m_ctx.canvas->pixel(x, y))) continue;
            // The mask is activated on the first vector pixel; a square over no vector pixels
            // leaves it inactive and skips the marking below.
            if (!m_mask.active()) m_mask.activate();
            // Where the raster is shown and the hook reports raster ink at the pixel's sheet
            // position, the pixel is repainted with ink instead of background, so the raster stays
            // visible where vectors were rubbed out.
            const bool onInk = rasterInk && *rasterInk && (!m_ctx.display || m_ctx.display->showRaster) &&
                               (*rasterInk)(m_ctx.view->sheetX(x), m_ctx.view->sheetY(y));
            // A line from a point to itself plots that single pixel.
            m_ctx.canvas->line({double(x), double(y)}, {double(x), double(y)},
                               Pen{onInk ? ink : background, 1, PenStyle::Solid});
        }
    if (!m_mask.active()) return;
    // The smallest square marks a 5 x 5 block instead of its 3 x 3 erase area, e.g. centre (10,
    // 10) marks 8 to 12 on both axes.
    if (hx == 1 && hy == 1) {
        for (int y = cy - 2; y <= cy + 2; ++y)
            for (int x = cx - 2; x <= cx + 2; ++x) m_mask.set(x, y);
        return;
    }
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) m_mask.set(x, y);
}

void VectorEraserTool::OnLButtonDown(int x, int y) {
    if (!m_ctx.store || !m_ctx.view) return;
    // The mask must match the client size, since EraseAt clips against the mask and reads canvas
    // pixels at the same coordinates.
    if (m_mask.width() != m_ctx.view->clientWidth() || m_mask.height() != m_ctx.view->clientHeight())
        m_mask.resize(m_ctx.view->clientWidth(), m_ctx.view->clientHeight());
    m_erasing = true;
    // Size 1 cuts a line at the pointer without a gap (the smallest square erases
    // and the cut joins the two new ends again).
    const int r = std::max(1, (eraserSize - 1) / 2);
    // Half size from eraser size: 9 gives 4 (a 9 x 9 square), 5 gives 2, and 1 gives 0, raised to
    // 1.
    EraseAt(x, y, r, r);
}

void VectorEraserTool::OnMouseMove(int x, int y) {
    if (m_erasing && leftButtonDown) {
        const int r = std::max(1, (eraserSize - 1) / 2);
        EraseAt(x, y, r, r);
    }
    if (m_dragging && rightButtonDown) {
        // The old rectangle is XORed again to remove it before the new corner is drawn; two XOR
        // draws restore the pixels.
        xorRect();
        m_x1 = x;
        m_y1 = y;
        xorRect();
    }
}

void VectorEraserTool::cutAndRedraw(bool countEdit) {
    if (!m_ctx.store || !m_ctx.view) return;
    const SheetRect r = m_ctx.view->visibleRect();
    VisibleSheetRect visible{r.left, r.top, r.right, r.bottom};
    // The matched overlay is used only when it is on and bound to this store's vector file; then
    // points must be mapped between raster and store coordinates.
    const MatchedOverlay* matched = m_ctx.display && m_ctx.display->matched.on &&
                                            m_ctx.display->matched.vectorPath == m_ctx.store->vectorPath()
                                        ? &m_ctx.display->matched
                                        : nullptr;
    CutOverlay overlay;
    if (matched) {
        overlay.toRaster = [matched](VecPoint p) {
            double x = p.x, y = p.y;
            matched->toRaster(x, y);
            return VecPoint{static_cast<float>(x), static_cast<float>(y)};
        };
        overlay.toStore = [matched](VecPoint p) {
            double x = p.x, y = p.y;
            matched->toMatched(x, y);
            return VecPoint{static_cast<float>(x), static_cast<float>(y)};
        };
        // The visible rectangle in the matched file: the box of its corners.
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        // The four corners of the visible rectangle are mapped into store space and boxed, e.g.
        // corners mapping to x 10.2 and 40.7 give left 10 and right ceil(40.7) + 1 = 42.
        for (const int cx : {r.left, r.right})
            for (const int cy : {r.top, r.bottom}) {
                const VecPoint q = overlay.toStore({float(cx), float(cy)});
                x0 = std::min(x0, double(q.x)), x1 = std::max(x1, double(q.x));
                y0 = std::min(y0, double(q.y)), y1 = std::max(y1, double(q.y));
            }
        // Clamping to a billion keeps the int conversion in range when the mapping yields huge or
        // infinite values.
        const double lim = 1.0e9;
        visible = {int(std::clamp(std::floor(x0), -lim, lim)), int(std::clamp(std::floor(y0), -lim, lim)),
                   int(std::clamp(std::ceil(x1) + 1, -lim, lim)), int(std::clamp(std::ceil(y1) + 1, -lim, lim))};
    }
    const CutResult cut = CutLinesUnderMask(*m_ctx.store, m_mask, visible, eraserSize, matched ? &overlay : nullptr);
    // Only a left-button release counts toward autosave, and only when some line changed; the
    // right-button drag passes false.
    if (cut.linesChanged > 0 && countEdit) m_ctx.store->AutosaveTick();
    if (m_ctx.invalidate) m_ctx.invalidate();
}

void VectorEraserTool::OnLButtonUp(int, int) {
    // A release with no erase started here (for example a press ignored for lack of a store) does
    // nothing.
    if (!m_erasing) return;
    m_erasing = false;
    cutAndRedraw(true);
}

void VectorEraserTool::xorRect() {
    if (m_ctx.canvas) m_ctx.canvas->xorRect({double(m_x0), double(m_y0)}, {double(m_x1), double(m_y1)});
}

void VectorEraserTool::OnRButtonDown(int x, int y) {
    m_x0 = m_x1 = x;
    m_y0 = m_y1 = y;
    m_dragging = true;
}

void VectorEraserTool::OnRButtonUp(int x, int y) {
    if (!m_dragging || !m_ctx.store || !m_ctx.view) return;
    m_dragging = false;
    // The last XOR rectangle is removed before acting.
    xorRect();
    // A release within 2 pixels of the press on both axes counts as a click.
    if (std::abs(x - m_x0) < 3 && std::abs(y - m_y0) < 3) {
        // A click: delete the line there, or restore a deleted one.
        DeleteOrRestoreLineAt(m_ctx, m_ctx.sheetX(x), m_ctx.sheetY(y));
        return;
    }
    // A right drag can come without any left press, so the mask is sized here too.
    if (m_mask.width() != m_ctx.view->clientWidth() || m_mask.height() != m_ctx.view->clientHeight())
        m_mask.resize(m_ctx.view->clientWidth(), m_ctx.view->clientHeight());
    // The drag becomes centre and half sizes: from (10, 20) to (30, 26) gives centre (20, 23) and
    // half sizes 10 and 3.
    EraseAt((m_x0 + x) / 2, (m_y0 + y) / 2, std::abs(m_x0 - x) / 2, std::abs(m_y0 - y) / 2);
    cutAndRedraw(false);
}

}  // namespace kestrik
