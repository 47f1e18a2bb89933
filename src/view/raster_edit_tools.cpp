/*
 * Implements the raster eraser and the raster pen. Each mouse event maps client coordinates to
 * sheet pixels through the tool context and fetches the raster through the hooks. Accepted points
 * go to the raster edit routines, and any non-empty changed rectangle is passed to pixelsEdited.
 * The eraser has two modes that never mix: a left-button square erase that repeats while dragging,
 * and a right-button XOR band kept in client coordinates until release. The pen keeps the open
 * segment's start in sheet pixels, plus the last rubber-line end, so each move can XOR the old
 * line away before drawing the new one.
 */
#include "view/raster_edit_tools.h"

#include <algorithm>
#include <cmath>

#include "base/canvas.h"

namespace kestrik {

namespace {

// Clamps to ±1e9 before converting so a huge sheet coordinate cannot overflow int, and floors
// rather than truncates so -0.5 becomes pixel -1, which is off the raster, not pixel 0.
int sheetPixel(double v) { return static_cast<int>(std::floor(std::clamp(v, -1e9, 1e9))); }

// A null raster counts as outside, so callers need no separate null check.
bool inside(const RasterImage* r, int sx, int sy) { return r && sx >= 0 && sy >= 0 && sx < r->width() && sy < r->height(); }

}  // namespace

// Clears both modes so a tool switch during a drag leaves no erase or band running.
void RasterEraserTool::start() {
    m_erasing = false;
    m_band = false;
}

// Returns null when no hook is installed, no raster is open, the raster is empty or it is 24-bit;
// every edit path checks this first.
RasterImage* RasterEraserTool::editable() const {
    RasterImage* r = hooks.raster ? hooks.raster() : nullptr;
    return r && !r->empty() && r->bitsPerPixel() != 24 ? r : nullptr;
}

bool RasterEraserTool::onRaster(int x, int y) const {
    return inside(editable(), sheetPixel(m_ctx.sheetX(x)), sheetPixel(m_ctx.sheetY(y)));
}

void RasterEraserTool::eraseAt(int x, int y) {
    RasterImage* r = editable();
    if (!r) return;
    // Integer division of size - 1: size 9 gives half 4, so the square spans client x-4 to x+4;
    // sizes below 1 act as 1.
    const int half = (std::max(size, 1) - 1) / 2;
    // The square's corners in sheet pixels; at scales other than 1 the square covers
    // what the client square covers.
    const int x0 = sheetPixel(m_ctx.sheetX(x - half)), y0 = sheetPixel(m_ctx.sheetY(y - half));
    // The far corner is the right edge of the last client pixel minus a hair, so it lands on that
    // pixel's sheet pixel and not the next one; with half 0 only the pixel under the cursor is
    // erased.
    const int x1 = half == 0 ? x0 : sheetPixel(m_ctx.sheetX(x + half + 1) - 1e-9);
    const int y1 = half == 0 ? y0 : sheetPixel(m_ctx.sheetY(y + half + 1) - 1e-9);
    // std::max keeps the rectangle ordered whatever the mapping returns.
    const PixelRect changed = eraseRect(*r, x0, y0, std::max(x0, x1), std::max(y0, y1));
    if (!changed.empty() && hooks.pixelsEdited) hooks.pixelsEdited(changed);
}

void RasterEraserTool::OnLButtonDown(int x, int y) {
    // A press off the raster does not start erasing, so a drag that begins off the sheet erases
    // nothing.
    if (!onRaster(x, y)) return;
    m_erasing = true;
    eraseAt(x, y);
}

void RasterEraserTool::OnMouseMove(int x, int y) {
    // While a band is being dragged, a move only redraws the band: the first XOR removes the old
    // box and the second draws the new one.
    if (m_band && rightButtonDown) {
        if (m_ctx.canvas) m_ctx.canvas->xorRect({double(m_ax), double(m_ay)}, {double(m_bx), double(m_by)});
        m_bx = x;
        m_by = y;
        if (m_ctx.canvas) m_ctx.canvas->xorRect({double(m_ax), double(m_ay)}, {double(m_bx), double(m_by)});
        return;
    }
    // Points at client x or y below 1 are skipped, matching the band's start test.
    if (m_erasing && leftButtonDown && x >= 1 && y >= 1 && onRaster(x, y)) eraseAt(x, y);
}

void RasterEraserTool::OnLButtonUp(int, int) { m_erasing = false; }

void RasterEraserTool::OnRButtonDown(int x, int y) {
    if (x < 1 || y < 1) return;
    m_band = true;
    m_ax = m_bx = x;
    m_ay = m_by = y;
}

void RasterEraserTool::OnRButtonUp(int x, int y) {
    if (!m_band) return;
    m_band = false;
    // A release outside that range drops the band without erasing; the repaint wipes the XOR box.
    if (x < 1 || y < 1) {
        if (m_ctx.invalidate) m_ctx.invalidate();
        return;
    }
    RasterImage* r = editable();
    // Client corners are ordered before mapping, so a drag in any direction gives left <= right
    // and top <= bottom.
    const int left = sheetPixel(m_ctx.sheetX(std::min(m_ax, x))), right = sheetPixel(m_ctx.sheetX(std::max(m_ax, x)));
    const int top = sheetPixel(m_ctx.sheetY(std::min(m_ay, y))), bottom = sheetPixel(m_ctx.sheetY(std::max(m_ay, y)));
    // The selection rectangle is set even when no editable raster is open.
    m_ctx.selectionRect = SheetRect{left, top, right, bottom};
    if (r) {
        const PixelRect changed = eraseDraggedRect(*r, left, top, right, bottom);
        if (!changed.empty() && hooks.pixelsEdited) hooks.pixelsEdited(changed);
    }
    if (m_ctx.invalidate) m_ctx.invalidate();
}

void RasterEraserTool::drawRubberBand(Canvas& canvas) {
    // Redraws the band after a repaint wiped it.
    if (m_band && rightButtonDown) canvas.xorRect({double(m_ax), double(m_ay)}, {double(m_bx), double(m_by)});
}

void RasterPenTool::start() {
    m_open = false;
    m_rubber = false;
}

void RasterPenTool::OnLButtonDown(int x, int y) {
    RasterImage* r = hooks.raster ? hooks.raster() : nullptr;
    // The pen accepts only 1- and 8-bit rasters.
    if (!r || r->empty() || (r->bitsPerPixel() != 1 && r->bitsPerPixel() != 8)) return;
    const int sx = sheetPixel(m_ctx.sheetX(x)), sy = sheetPixel(m_ctx.sheetY(y));
    if (!inside(r, sx, sy)) return;
    // The rubber line is XORed away before the segment state changes, since a click either opens
    // or closes it.
    if (m_rubber && m_ctx.canvas) {
        m_ctx.canvas->xorLine({m_ctx.view->clientX(m_fromX + 0.5), m_ctx.view->clientY(m_fromY + 0.5)},
                              {double(m_mouseX), double(m_mouseY)});
        m_rubber = false;
    }
    if (!m_open) {
        m_fromX = sx;
        m_fromY = sy;
        m_open = true;
        return;
    }
    // A 1-bit raster takes ink; an 8-bit one the entry nearest to the drawing colour.
    const uint32_t c = m_ctx.attributes.line.colour;
    // The colour is packed with red in the low byte: 0x0000FF gives red 255, green 0, blue 0.
    const Rgb colour{uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF)};
    const PixelRect changed = drawPenLine(*r, m_fromX, m_fromY, sx, sy, width, colour);
    m_fromX = sx;
    m_fromY = sy;
    // The segment closes; the next click opens a new one from its own point.
    m_open = false;
    if (!changed.empty() && hooks.pixelsEdited) hooks.pixelsEdited(changed);
}

void RasterPenTool::OnMouseMove(int x, int y) {
    if (!m_open || !m_ctx.canvas || !m_ctx.view) return;
    // Aims at the centre of the start's sheet pixel.
    const CanvasPoint from{m_ctx.view->clientX(m_fromX + 0.5), m_ctx.view->clientY(m_fromY + 0.5)};
    // Removes the previous rubber line before drawing the new one.
    if (m_rubber) m_ctx.canvas->xorLine(from, {double(m_mouseX), double(m_mouseY)});
    m_mouseX = x;
    m_mouseY = y;
    m_ctx.canvas->xorLine(from, {double(m_mouseX), double(m_mouseY)});
    m_rubber = true;
}

void RasterPenTool::drawRubberBand(Canvas& canvas) {
    // A repaint wiped the band: draw it again where the mouse was.
    if (!m_open || !m_rubber || !m_ctx.view) return;
    canvas.xorLine({m_ctx.view->clientX(m_fromX + 0.5), m_ctx.view->clientY(m_fromY + 0.5)},
                   {double(m_mouseX), double(m_mouseY)});
}

}  // namespace kestrik
