/*
 * Shows the document's sheet in a scroll area and passes mouse and key input to the shared
 * ViewInput, turning Qt keys into scan codes first. Drawing goes to an off-screen image through a
 * QPainterCanvas that is also placed in the tool context, so tools can draw on it while they
 * handle input; paintEvent copies that image onto the viewport. Scroll-bar values and the Viewport
 * origin mirror each other through the scale, and a flag stops the bars' own signals from echoing
 * back. Document changes reach the view through sheetChanged(), symbolsChanged() and revision
 * counters that redraw() compares.
 */
#include "gui/sheet_view.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <cmath>

#include "app/binarize_commands.h"
#include "app/document.h"
#include "app/output_commands.h"
#include "vector/vector_store.h"

namespace kestrik {

// Returns 0 for any key without a mapping, which keyPressEvent treats as unhandled; paired keys
// such as minus and underscore share one code.
int ScanCodeForKey(int key, quint32 native) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return scan::kEnter;
        case Qt::Key_D:
            return scan::kD;
        case Qt::Key_H:
            return scan::kH;
        case Qt::Key_C:
            return scan::kC;
        case Qt::Key_B:
            return scan::kB;
        case Qt::Key_E:
            return scan::kE;
        case Qt::Key_U:
            return scan::kU;
        case Qt::Key_I:
            return scan::kI;
        case Qt::Key_Delete:
            return scan::kDelete;
        case Qt::Key_R:
            return scan::kR;
        case Qt::Key_V:
            return scan::kV;
        case Qt::Key_Tab:
            return scan::kTab;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return scan::kGrave;
        case Qt::Key_Shift:
            // X11 key codes are evdev codes + 8: 50 left Shift, 62 right Shift.
            return native == 62 ? scan::kRightShift : scan::kLeftShift;
        case Qt::Key_F1:
            return scan::kF1;
        case Qt::Key_F2:
            return scan::kF2;
        case Qt::Key_F3:
            return scan::kF3;
        case Qt::Key_F7:
            return scan::kF7;
        case Qt::Key_F8:
            return scan::kF8;
        case Qt::Key_F9:
            return scan::kF9;
        case Qt::Key_F11:
            return scan::kF11;
        case Qt::Key_F12:
            return scan::kF12;
        case Qt::Key_Home:
            return scan::kHome;
        case Qt::Key_End:
            return scan::kEnd;
        case Qt::Key_PageUp:
            return scan::kPageUp;
        case Qt::Key_PageDown:
            return scan::kPageDown;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return scan::kMinus;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            return scan::kEquals;
        case Qt::Key_Up:
            return scan::kUp;
        case Qt::Key_Left:
            return scan::kLeft;
        case Qt::Key_Right:
            return scan::kRight;
        case Qt::Key_Down:
            return scan::kDown;
        case Qt::Key_T:
            return scan::kT;
        case Qt::Key_O:
            return scan::kO;
        case Qt::Key_L:
            return scan::kL;
        case Qt::Key_X:
            return scan::kX;
        case Qt::Key_Apostrophe:
            return scan::kApostrophe;
        case Qt::Key_Insert:
            return scan::kInsert;
        case Qt::Key_Space:
            return scan::kSpace;
        default:
            return 0;
    }
}

SheetView::SheetView(Document& doc, ToolContext& ctx, ToolSet& tools, ViewInput& input, QWidget* parent)
    : QAbstractScrollArea(parent), m_doc(doc), m_ctx(ctx), m_tools(tools), m_input(input) {
    setFocusPolicy(Qt::StrongFocus);
    // Tracking lets moves with no button held reach the tools.
    viewport()->setMouseTracking(true);
    // The paint event covers the whole viewport with the buffer, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // From here on the context points at this widget's viewport, canvas and callbacks, which tools
    // use to draw, invalidate and move the view.
    m_ctx.view = &m_view;
    m_ctx.canvas = &m_canvas;
    m_ctx.invalidate = [this] { redraw(); };
    m_ctx.viewChanged = [this] { viewChanged(); };
    m_view.setClientSize(viewport()->width(), viewport()->height());
}

void SheetView::refreshRaster() {
    // The revision is stored so that redraw() can tell when the raster's pixels changed in place.
    m_rasterRevision = m_doc.rasterRevision();
    m_raster.setRaster(m_doc.raster());
    m_painter.rasterPalette.clear();
    // Only depths from 2 to 8 bits pass a palette to the painter, packed red-low like the canvas
    // colours; other depths leave it empty.
    if (const RasterImage* r = m_doc.raster(); r && r->bitsPerPixel() > 1 && r->bitsPerPixel() <= 8)
        for (const Rgb& c : r->palette())
            m_painter.rasterPalette.push_back(uint32_t{c.r} | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16));
}

void SheetView::sheetChanged() {
    refreshRaster();
    m_ctx.store = m_doc.store();
    // Picks refer to the previous store, so they are dropped along with it.
    m_ctx.pick.clear();
    m_painter.symbols = m_doc.symbols();
    m_view.setSheetSize(m_doc.sheetWidth(), m_doc.sheetHeight(), m_doc.binaryRaster());
    // The view is reset only after the new sheet size is set; then the context copies the view
    // state, and the scroll bars and image follow.
    m_view.reset();
    m_ctx.syncView();
    viewChanged();
}

void SheetView::symbolsChanged() {
    m_painter.symbols = m_doc.symbols();
    redraw();
}

void SheetView::updateScrollBars() {
    // setRange and setValue can make the bars scroll, and the flag makes scrollContentsBy ignore
    // that.
    m_settingBars = true;
    const int cw = viewport()->width(), ch = viewport()->height();
    horizontalScrollBar()->setRange(0, std::max(0, m_view.extentWidth() - cw));
    verticalScrollBar()->setRange(0, std::max(0, m_view.extentHeight() - ch));
    horizontalScrollBar()->setPageStep(cw);
    verticalScrollBar()->setPageStep(ch);
    horizontalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setSingleStep(16);
    // Bar values are origin divided by scale: an origin of 800 at scale 2 gives a value of 400.
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(m_view.originX() / m_view.scale())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(m_view.originY() / m_view.scale())));
    m_settingBars = false;
}

void SheetView::viewChanged() {
    updateScrollBars();
    redraw();
}

void SheetView::scrollContentsBy(int, int) {
    if (m_settingBars) return;
    // The reverse of updateScrollBars: a value of 400 at scale 2 puts the origin at 800. The pixel
    // deltas go unused because the whole buffer is drawn again.
    m_view.setOrigin(static_cast<int>(std::lround(horizontalScrollBar()->value() * m_view.scale())),
                     static_cast<int>(std::lround(verticalScrollBar()->value() * m_view.scale())));
    m_ctx.syncView();
    redraw();
}

QImage SheetView::renderWholeSheet(int maxSide) {
    const int sw = m_doc.sheetWidth(), sh = m_doc.sheetHeight();
    if (sw <= 0 || sh <= 0 || maxSide <= 0) return {};
    // s is sheet units per image pixel, floored at 1/16 so a small sheet is enlarged at most
    // sixteen times. An 8000 by 4000 sheet with maxSide 2000 gives s 4 and a 2000 by 1000 image;
    // 100 by 50 gives 0.05, raised to 0.0625, and a 1600 by 800 image.
    const double s = std::max(1.0 / 16.0, static_cast<double>(std::max(sw, sh)) / maxSide);
    const int iw = std::max(1, static_cast<int>(std::ceil(sw / s)));
    const int ih = std::max(1, static_cast<int>(std::ceil(sh / s)));
    QImage image(iw, ih, QImage::Format_RGB32);
    image.fill(Qt::white);
    Viewport v;
    v.setSheetSize(sw, sh, m_doc.binaryRaster());
    v.setClientSize(iw, ih);
    v.setScale(static_cast<float>(s));
    DisplayOptions o = m_doc.display();
    o.backgroundBlack = false;  // paper is white
    o.printing = true;
    {
        // The canvas lives in its own block, so its destructor closes the painter before the image
        // is returned.
        QPainterCanvas canvas(&image);
        m_painter.paint(canvas, v, m_doc.store(), &m_raster, o);
    }
    return image;
}

void SheetView::redraw() {
    const QSize size = viewport()->size();
    // The buffer follows the viewport size, at least 1 by 1; the canvas is ended first because its
    // painter is open on the old buffer.
    if (m_buffer.size() != size) {
        m_canvas.end();
        m_buffer = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        m_canvas.setImage(&m_buffer);
    }
    // A command changed the raster's pixels in place: the reduced copies are stale.
    if (m_doc.rasterRevision() != m_rasterRevision) refreshRaster();
    // Hand edits (eraser, pen): only the changed part of the reduced copies.
    RasterDocument& rd = m_doc.rasterDocument();
    if (rd.editRevision != m_editRevision) {
        m_editRevision = rd.editRevision;
        const PixelRect e = rd.editedRect;
        // The rectangle is cleared once it is read, so the next hand edits start a fresh one.
        rd.editedRect = {};
        m_raster.pixelsChanged(e.left, e.top, e.right, e.bottom);
    }
    m_painter.paint(m_canvas, m_view, m_doc.store(), &m_raster, m_doc.display());
    {
        const RasterImage* r = m_doc.raster();
        const BinarizationResult& res = rd.binaryResult;
        // The binarization result is used only while its size matches the raster; otherwise the
        // overlay is emptied. The overlay is drawn when rasters are shown and either the result
        // fits or the binarize session has points.
        const bool fits = r && !res.empty() && res.width == r->width() && res.height == r->height();
        if (fits)
            m_overlay.setResult(res.plane(), rd.resultRevision);
        else
            m_overlay.clear();
        if (m_doc.display().showRaster && (fits || !TheBinarizeSession().points.empty()))
            m_overlay.draw(m_canvas, m_view, TheBinarizeSession().points);
    }
    if (const VectorStore* overlay = OverlayVectorStore(); overlay && m_doc.display().showVectors)
        m_painter.paintVectors(m_canvas, m_view, *overlay, m_doc.display());
    // The current tool's rubber band is drawn last, so it lies over everything else.
    if (m_doc.display().showVectors)
        if (Tool* t = m_tools.current()) t->drawRubberBand(m_canvas);
    // Closing the painter before the update lets paintEvent copy a finished image.
    m_canvas.end();
    viewport()->update();
}

void SheetView::paintEvent(QPaintEvent*) {
    // Tools may have drawn into the buffer since the last redraw, so its painter is closed before
    // the copy.
    m_canvas.end();
    QPainter p(viewport());
    p.drawImage(0, 0, m_buffer);
}

void SheetView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    m_view.setClientSize(viewport()->width(), viewport()->height());
    updateScrollBars();
    redraw();
}

void SheetView::setToolCursor(ToolCursor c) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (c) {
        case ToolCursor::Arrow:
            shape = Qt::ArrowCursor;
            break;
        case ToolCursor::Cross:
            shape = Qt::CrossCursor;
            break;
        case ToolCursor::Zoom:
            shape = Qt::SizeAllCursor;
            break;
        case ToolCursor::Hand:
            shape = Qt::OpenHandCursor;
            break;
        case ToolCursor::Delete:
            shape = Qt::ForbiddenCursor;
            break;
        case ToolCursor::PointAttribute:
            shape = Qt::PointingHandCursor;
            break;
        case ToolCursor::LineAttribute:
            shape = Qt::UpArrowCursor;
            break;
    }
    viewport()->setCursor(shape);
}

void SheetView::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) m_input.leftDown(p.x(), p.y());
    if (e->button() == Qt::RightButton) m_input.rightDown(p.x(), p.y());
    // Tools may draw on the canvas while handling the press, so the painter is closed and the
    // viewport repainted.
    m_canvas.end();
    viewport()->update();
}

void SheetView::mouseReleaseEvent(QMouseEvent* e) {
    // Qt releases the implicit grab itself once no button is held.
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) m_input.leftUp(p.x(), p.y());
    if (e->button() == Qt::RightButton) m_input.rightUp(p.x(), p.y());
    m_canvas.end();
    viewport()->update();
}

void SheetView::mouseMoveEvent(QMouseEvent* e) {
    // The cursor is set from the current tool on every move.
    if (Tool* t = m_tools.current()) setToolCursor(t->cursor());
    const QPoint p = e->position().toPoint();
    m_input.mouseMove(p.x(), p.y());
    m_canvas.end();
    viewport()->update();
}

QPoint SheetView::mouseInView() const {
    const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    // Key handlers need a position; when the mouse is outside the viewport, its centre is used.
    if (viewport()->rect().contains(p)) return p;
    return viewport()->rect().center();
}

void SheetView::keyPressEvent(QKeyEvent* e) {
    const int code = ScanCodeForKey(e->key(), e->nativeScanCode());
    const QPoint m = mouseInView();
    // Handled keys are accepted and stop here; unmapped or unhandled keys go to the scroll area's
    // own key handling.
    if (code != 0 && m_input.key(code, m.x(), m.y())) {
        m_canvas.end();
        viewport()->update();
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

}  // namespace kestrik
