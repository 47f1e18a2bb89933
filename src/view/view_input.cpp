/*
 * Routes the view's mouse and key input to the current tool and the display. Button handlers
 * require an open store and a current tool, set the tool's button flag before its press handler
 * and clear it after its release handler. Every release and every key ends with closeEditStep, so
 * each gesture or key is one undo step. Mouse moves also refresh the status fields for pixel,
 * current attributes and map coordinates. keyAction maps scan codes to display toggles, zoom and
 * scrolling, tool switches, tool actions and menu commands, returning whether the key was used.
 */
#include "view/view_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/message_text.h"
#include "base/operator.h"
#include "base/text_encoding.h"
#include "vector/vector_store.h"
#include "view/digitizing_tools.h"
#include "view/locating_mode_tool.h"
#include "view/map_readout.h"
#include "view/object_tools.h"
#include "view/vector_eraser_tool.h"
#include "view/raster_edit_tools.h"

namespace kestrik {

namespace {
// The eraser sizes the minus and equals keys step through, in order.
constexpr int kEraserSizes[] = {1, 5, 9, 13, 17, 25, 31};
}

int EraserSizeDown(int size) {
    for (size_t i = 0; i < std::size(kEraserSizes); ++i)
        if (kEraserSizes[i] == size) return kEraserSizes[i == 0 ? 0 : i - 1];
    // A size not in the list becomes 9, in both directions.
    return 9;
}

int EraserSizeUp(int size) {
    for (size_t i = 0; i < std::size(kEraserSizes); ++i)
        if (kEraserSizes[i] == size) return kEraserSizes[std::min(i + 1, std::size(kEraserSizes) - 1)];
    return 9;
}

ViewInput::ViewInput(ToolContext& ctx, ToolSet& tools) : m_ctx(ctx), m_tools(tools) {}

void ViewInput::leftDown(int x, int y) {
    Tool* t = m_tools.current();
    if (!m_ctx.store || !t) return;
    // The flag is set before the handler, so the tool sees its own press as down; it is cleared
    // only after the release handler.
    t->leftButtonDown = true;
    t->OnLButtonDown(x, y);
}

void ViewInput::leftUp(int x, int y) {
    Tool* t = m_tools.current();
    if (!m_ctx.store || !t) return;
    t->OnLButtonUp(x, y);
    t->leftButtonDown = false;
    closeEditStep();
}

void ViewInput::rightDown(int x, int y) {
    Tool* t = m_tools.current();
    if (!m_ctx.store || !t) return;
    t->rightButtonDown = true;
    t->OnRButtonDown(x, y);
}

void ViewInput::rightUp(int x, int y) {
    Tool* t = m_tools.current();
    if (!m_ctx.store || !t) return;
    t->OnRButtonUp(x, y);
    t->rightButtonDown = false;
    closeEditStep();
}

std::string ViewInput::pixelText(double sx, double sy) const {
    char buf[64];
    // Values are clamped to a billion so the long conversion stays in range; truncation goes
    // toward zero, so -0.7 prints as 0.
    std::snprintf(buf, sizeof buf, "(%ld, %ld)", static_cast<long>(std::trunc(std::clamp(sx, -1e9, 1e9))),
                  static_cast<long>(std::trunc(std::clamp(sy, -1e9, 1e9))));
    return buf;
}

std::string ViewInput::attributeText() const {
    const int id = m_tools.currentId();
    // Only the two point attribute modes show the point attributes; every other mode shows the
    // line attributes.
    const bool pointTool = id == kToolPointAttribute || id == kToolSnapPointAttribute;
    const AttributeBlock& a = pointTool ? m_ctx.attributes.point : m_ctx.attributes.line;
    MessageId fmtId;
    if (pointTool)
        fmtId = a.hasElevation() ? MessageId::LayerNameSHG : MessageId::LayerNameS;
    else
        fmtId = a.hasElevation() ? MessageId::LayerNameS10HG : MessageId::LayerNameS10;
    const std::string fmt(MessageText(fmtId));
    // The width of the name field counts stored (GB 2312) bytes; the text is converted
    // after formatting.
    const std::string name = a.descriptorText();
    char buf[256];
    std::string gbFmt = utf8ToGb2312(fmt);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    // The elevation formats take one more argument, so the call must follow the same hasElevation
    // test used to choose the format.
    if (a.hasElevation())
        std::snprintf(buf, sizeof buf, gbFmt.c_str(), int{a.layer}, name.c_str(), a.elevation);
    else
        std::snprintf(buf, sizeof buf, gbFmt.c_str(), int{a.layer}, name.c_str());
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return gb2312ToUtf8(buf);
}

void ViewInput::mouseMove(int x, int y) {
    if (!m_ctx.store) return;
    const double sx = m_ctx.sheetX(x), sy = m_ctx.sheetY(y);
    if (m_ctx.op) {
        m_ctx.op->setStatus(3, pixelText(sx, sy));
        m_ctx.op->setStatus(0, attributeText());
        double mx = sx, my = sy;
        // The locating grid lives with the locating tool mode; while active it maps.
        const LocatingModeTool* locating = LocatingModeOf(m_tools);
        // Map coordinates are written only when the conversion succeeds; otherwise field 2 keeps
        // its earlier text.
        if (SheetPixelToMap(m_ctx.store->header().bytes().data(), mx, my, locating ? &locating->grid() : nullptr)) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.2f, %.2f", mx, my);
            m_ctx.op->setStatus(2, buf);
        }
    }
    // The tool gets the move even without an operator, but never without a store.
    if (Tool* t = m_tools.current()) t->OnMouseMove(x, y);
}

void ViewInput::zoomed(bool changed) {
    if (!changed) return;
    // The view's new scale and origin are copied into the store first, since sheetX and sheetY
    // read the store's copy.
    m_ctx.syncView();
    if (m_ctx.viewChanged) m_ctx.viewChanged();
}

void ViewInput::scroll(int dx, int dy) {
    // scroll has no store check of its own; keyAction reaches it only after its check.
    m_ctx.view->setOrigin(m_ctx.view->originX() + dx, m_ctx.view->originY() + dy);
    zoomed(true);
}

void ViewInput::closeEditStep() {
    // A mouse gesture or a key is one step of the undo history.
    if (m_ctx.store) m_ctx.store->history().commitStep(*m_ctx.store);
}

bool ViewInput::key(int code, int mx, int my) {
    const bool done = keyAction(code, mx, my);
    closeEditStep();
    return done;
}

bool ViewInput::keyAction(int code, int mx, int my) {
    if (!m_ctx.store) return false;
    // The previous key is kept so a repeated arrow can grow the step; any other key in between
    // resets it.
    const int previous = lastScanCode;
    lastScanCode = code;
    DisplayOptions* d = m_ctx.display;
    auto redraw = [&] {
        if (m_ctx.invalidate) m_ctx.invalidate();
    };
    switch (code) {
        case scan::kR:
            if (d) d->showRaster = !d->showRaster;
            redraw();
            return true;
        case scan::kV:
            if (d) d->showVectors = !d->showVectors;
            redraw();
            return true;
        case scan::kF7:
            if (d) d->symbolized = !d->symbolized;
            redraw();
            return true;
        case scan::kHome:
            m_ctx.view->toggleWholeSheet();
            zoomed(true);
            return true;
        case scan::kEnd:
            zoomed(m_ctx.view->oneToOne(mx, my));
            return true;
        case scan::kPageUp:
            zoomed(m_ctx.view->zoomOut(mx, my));
            return true;
        case scan::kPageDown:
            zoomed(m_ctx.view->zoomIn(mx, my));
            return true;
        case scan::kUp:
        case scan::kDown:
        case scan::kLeft:
        case scan::kRight: {
            // The step grows while the same arrow key repeats: 16 screen pixels, then
            // 8 more per repeat up to half a screen.
            arrowStep = previous == code ? std::min(arrowStep + 8, 400) : 16;
            // At least 1, so a very small scale still scrolls.
            const int step = std::max(1, static_cast<int>(std::lround(arrowStep * m_ctx.view->scale())));
            scroll(code == scan::kLeft    ? -step
                   : code == scan::kRight ? step
                                          : 0,
                   code == scan::kUp     ? -step
                   : code == scan::kDown ? step
                                         : 0);
            return true;
        }
        case scan::kDelete: {
            // With a selection in the select tool, Delete removes it; otherwise action 3 goes to
            // ApplyAction and the key counts as used when that returns non-zero.
            if (auto* sel = dynamic_cast<SelectTool*>(m_tools.current()); sel && !sel->selection().empty())
                return sel->deleteSelected();
            AttributeBlock unused;
            EditContext e = m_ctx.editContext();
            return ApplyAction(e, 3, unused, 0, 0) != 0;
        }
        case scan::kI:
            if (auto* sel = dynamic_cast<SelectTool*>(m_tools.current())) return sel->copySelected();
            return false;
        case scan::kB: {
            const PointBuffer& b = m_ctx.store->pointBuffer();
            // An empty point buffer still counts as handled; otherwise the last buffered point
            // becomes the marked vertex and a square marker of size 5 is drawn at it on the
            // canvas.
            if (b.count() == 0) return true;
            if (DigitizingShared* d = DigitizingStateOf(m_tools)) d->markedVertex = b.count() - 1;
            if (!m_ctx.canvas) return true;
            const VecPoint p = b[b.count() - 1u];
            m_ctx.canvas->marker({m_ctx.view->clientX(p.x), m_ctx.view->clientY(p.y)}, MarkerShape::Square, 5,
                                 Pen{0x0000FF, 1, PenStyle::Solid});
            return true;
        }
        case scan::kF1:
            m_tools.choose(kToolLineAttribute);
            return true;
        case scan::kF3:
            // F3 depends on the mode: polygon trace gets a right press, point attribute a left
            // press, and any other mode opens the line attribute definition if that callback is
            // set.
            if (m_tools.currentId() == kToolPolygonTrace) {
                // The polygon trace's right button: the polygon under the mouse takes
                // the current attributes.
                if (Tool* t = m_tools.current()) t->OnRButtonDown(mx, my);
            } else if (m_tools.currentId() == kToolPointAttribute) {
                if (Tool* t = m_tools.current()) t->OnLButtonDown(mx, my);
            } else if (defineLineAttributes) {
                defineLineAttributes();
            }
            return true;
        case scan::kEnter:
        case scan::kD:
        case scan::kH:
        case scan::kC:
        case scan::kE:
        case scan::kU: {
            // Other tools get only Enter, D, H and C, through finish; E and U act only for a
            // digitizing tool.
            auto* d = dynamic_cast<DigitizingTool*>(m_tools.current());
            if (!d) {
                // Other tools that build something (merge vectors) finish it on Enter,
                // or closed on D, H and C.
                if (code != scan::kE && code != scan::kU && m_tools.current() &&
                    m_tools.current()->finish(code != scan::kEnter)) {
                    redraw();
                    return true;
                }
                return false;
            }
            if (code == scan::kE) return d->deleteMarkedVertex();
            if (code == scan::kU) return d->undoPiece();
            // Enter finishes an open line; D, H and C finish a closed one.
            d->finishLine(code != scan::kEnter);
            return true;
        }
        case scan::kTab:
        case scan::kRightShift:
            // Tab or right Shift leaves the pen for the vector eraser only when no points are
            // buffered; in every other case the pen is chosen.
            if (m_tools.currentId() == kToolVectorPen && m_ctx.store->pointBuffer().count() == 0)
                m_tools.choose(kToolVectorEraser);
            else
                m_tools.choose(kToolVectorPen);
            return true;
        case scan::kLeftShift:
            // Left Shift toggles between polygon trace and tidy crossings; from any other mode it
            // chooses polygon trace.
            m_tools.choose(m_tools.currentId() == kToolPolygonTrace ? kToolTidyCrossings : kToolPolygonTrace);
            return true;
        case scan::kMinus:
        case scan::kEquals: {
            const int id = m_tools.currentId();
            // Both erasers share one size. The pen width moves by 2 within 1 to 9, e.g. 9 stays 9
            // on equals and 1 stays 1 on minus.
            if (id == kToolVectorEraser || id == kToolRasterEraser) {
                eraserSize = code == scan::kMinus ? EraserSizeDown(eraserSize) : EraserSizeUp(eraserSize);
                if (auto* e = dynamic_cast<VectorEraserTool*>(m_tools.tool(kToolVectorEraser))) e->eraserSize = eraserSize;
            } else if (id == kToolRasterPen) {
                rasterPenWidth = std::clamp(rasterPenWidth + (code == scan::kMinus ? -2 : 2), 1, 9);
            } else {
                return false;
            }
            // The size and width are pushed into the tools whichever mode changed, and the mode is
            // chosen again so its start sees the new values.
            if (auto* eraser = dynamic_cast<RasterEraserTool*>(m_tools.tool(kToolRasterEraser))) eraser->size = eraserSize;
            if (auto* pen = dynamic_cast<RasterPenTool*>(m_tools.tool(kToolRasterPen))) pen->width = rasterPenWidth;
            m_tools.choose(id);
            return true;
        }
        case scan::kGrave:
            // Switches between the raster eraser and the raster pen.
            if (m_tools.currentId() == kToolRasterEraser && m_ctx.store->pointBuffer().count() == 0)
                m_tools.choose(kToolRasterPen);
            else
                m_tools.choose(kToolRasterEraser);
            return true;
        default:
            break;
    }
    // Menu commands with keys of their own: continue the line and the point-line
    // elevation checks, the text command, choose raster and map check points.
    static constexpr std::pair<int, int> kCommandKeys[] = {
        {scan::kF2, 32808}, {scan::kF8, 32951}, {scan::kF9, 32831}, {scan::kF11, 32859}, {scan::kF12, 32860}};
    // A listed key is used up even when no runCommand callback is set.
    for (const auto& [key, command] : kCommandKeys) {
        if (key != code) continue;
        if (runCommand) runCommand(command);
        return true;
    }
    // Unlisted keys return false; they are still remembered in lastScanCode.
    return false;
}

}  // namespace kestrik
