// The Canvas over a QImage: the sheet view's back buffer. A QPainter is opened on the
// image on first use and closed by end(), so tools can draw between paints.
#pragma once

#include <QImage>
#include <QPainter>
#include <memory>

#include "base/canvas.h"

namespace kestrik {

class QPainterCanvas : public Canvas {
public:
    explicit QPainterCanvas(QImage* image = nullptr) : m_image(image) {}
    ~QPainterCanvas() override { end(); }
    void setImage(QImage* image);
    void end();

    void line(CanvasPoint a, CanvasPoint b, const Pen& pen) override;
    void polyline(const std::vector<CanvasPoint>& pts, const Pen& pen) override;
    void marker(CanvasPoint at, MarkerShape shape, int size, const Pen& pen) override;
    void polygon(const std::vector<CanvasPoint>& pts, const Pen& outline, uint32_t fillColour, FillStyle fill) override;
    void ellipse(CanvasPoint centre, double rx, double ry, const Pen& pen) override;
    void text(CanvasPoint at, std::string_view utf8, uint32_t colour, int heightPx, double angleDeg) override;
    void blit(const CanvasBitmap& src, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) override;
    void xorLine(CanvasPoint a, CanvasPoint b) override;
    void xorRect(CanvasPoint a, CanvasPoint b) override;
    uint32_t pixel(int x, int y) const override;

    static QColor toQColor(uint32_t bgr);

private:
    QPainter& painter();
    QPen qpen(const Pen& pen) const;
    QImage* m_image;
    std::unique_ptr<QPainter> m_painter;
};

}  // namespace kestrik
