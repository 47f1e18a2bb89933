// The scrolling sheet view. Paints the sheet with the core painter into a back buffer
// and turns mouse and key events into calls of the view input (tools and view keys).
#pragma once

#include <QAbstractScrollArea>
#include <QImage>

#include "gui/qt_canvas.h"
#include "view/binarize_overlay.h"
#include "view/raster_display.h"
#include "view/sheet_painter.h"
#include "view/view_input.h"

namespace kestrik {

class Document;

// Scan code of a key as the view's key table knows it (0 for keys it does not use).
// Left and right Shift are told apart by the native scan code where the platform gives one.
int ScanCodeForKey(int qtKey, quint32 nativeScanCode);

class SheetView : public QAbstractScrollArea {
    Q_OBJECT
public:
    SheetView(Document& doc, ToolContext& ctx, ToolSet& tools, ViewInput& input, QWidget* parent = nullptr);

    // A new sheet (or none): resets scale and origin, rebuilds the raster display.
    void sheetChanged();
    // The document's symbol libraries changed.
    void symbolsChanged();
    // Repaints the back buffer now (after records or switches changed).
    void redraw();
    // Scale or origin changed: scroll bars, then redraw.
    void viewChanged();
    void setToolCursor(ToolCursor c);
    // Renders the whole sheet (raster and vectors as shown, on white) into an image of
    // at most `maxSide` pixels on its longer side, keeping the sheet's proportions.
    QImage renderWholeSheet(int maxSide);

    Viewport& viewport_() { return m_view; }
    const QImage& backBuffer() const { return m_buffer; }
    QPainterCanvas& canvas() { return m_canvas; }
    RasterDisplay& rasterDisplay() { return m_raster; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab is a view key

private:
    void updateScrollBars();
    QPoint mouseInView() const;
    // Takes the document's raster again: drops the reduced copies and reloads the
    // palette (after the raster was replaced or its pixels changed).
    void refreshRaster();

    Document& m_doc;
    ToolContext& m_ctx;
    ToolSet& m_tools;
    ViewInput& m_input;
    Viewport m_view;
    RasterDisplay m_raster;
    SheetPainter m_painter;
    QImage m_buffer;
    QPainterCanvas m_canvas;
    bool m_settingBars = false;
    uint64_t m_rasterRevision = 0;  // the document's raster revision last shown
    uint64_t m_editRevision = 0;    // the raster's hand-edit count last shown
    BinarizationOverlay m_overlay;  // the binarization result in red, sample points
};

}  // namespace kestrik
