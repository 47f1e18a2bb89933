/*
 * Carries the sheet view's drawing primitives onto a QImage through one QPainter that painter()
 * opens lazily and end() closes, so all calls between two end() calls share that painter and its
 * state. Colours travel as 32-bit values with red in the low byte, green next and blue in the
 * third byte; toQColor and pixel() convert in each direction. Each primitive fetches the painter,
 * then sets its own pen, brush or composition mode before drawing. blit() first turns a bottom-up
 * bitmap strip of 1, 4, 8, 24 or 32 bits per pixel into a QImage, then scales it onto the target.
 */
#include "gui/qt_canvas.h"

#include <QPolygonF>
#include <QString>
#include <algorithm>
#include <cstring>

namespace kestrik {

// The top byte is ignored and the colour is opaque: 0x0000FF gives pure red and 0xFF0000 pure
// blue.
QColor QPainterCanvas::toQColor(uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void QPainterCanvas::setImage(QImage* image) {
    // The open painter is bound to the old image, so it has to be closed before the pointer
    // changes.
    end();
    m_image = image;
}

void QPainterCanvas::end() {
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

QPainter& QPainterCanvas::painter() {
    // Opens on whatever m_image holds at this moment, and stays bound to it until end() or
    // setImage() closes it.
    if (!m_painter) m_painter = std::make_unique<QPainter>(m_image);
    // Reset on every fetch so that no XOR mode left behind can leak into ordinary drawing.
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return *m_painter;
}

QPen QPainterCanvas::qpen(const Pen& pen) const {
    QPen p(toQColor(pen.colour));
    // A width of zero or less is drawn one pixel wide.
    p.setWidth(std::max(1, pen.width));
    switch (pen.style) {
        case PenStyle::Solid:
            p.setStyle(Qt::SolidLine);
            break;
        case PenStyle::Dash:
            p.setStyle(Qt::DashLine);
            break;
        case PenStyle::Dot:
            p.setStyle(Qt::DotLine);
            break;
        case PenStyle::DashDot:
            p.setStyle(Qt::DashDotLine);
            break;
        case PenStyle::DashDotDot:
            p.setStyle(Qt::DashDotDotLine);
            break;
    }
    // Flat caps keep line ends at the given points instead of extending them by half the pen
    // width.
    p.setCapStyle(Qt::FlatCap);
    return p;
}

void QPainterCanvas::line(CanvasPoint a, CanvasPoint b, const Pen& pen) {
    QPainter& p = painter();
    p.setPen(qpen(pen));
    p.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
}

void QPainterCanvas::polyline(const std::vector<CanvasPoint>& pts, const Pen& pen) {
    if (pts.size() < 2) return;
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(pts.size()));
    for (const auto& q : pts) poly << QPointF(q.x, q.y);
    QPainter& p = painter();
    p.setPen(qpen(pen));
    p.drawPolyline(poly);
}

void QPainterCanvas::marker(CanvasPoint c, MarkerShape shape, int size, const Pen& pen) {
    QPainter& p = painter();
    p.setPen(qpen(pen));
    p.setBrush(Qt::NoBrush);
    // h is half the marker size, so each shape spans size pixels centred on c; size 7 gives h 3.5
    // and a square from c.x-3.5 to c.x+3.5.
    const double h = size / 2.0;
    switch (shape) {
        case MarkerShape::Square:
            p.drawRect(QRectF(c.x - h, c.y - h, size, size));
            break;
        case MarkerShape::Circle:
            p.drawEllipse(QPointF(c.x, c.y), h, h);
            break;
        case MarkerShape::Cross:
            p.drawLine(QPointF(c.x - h, c.y - h), QPointF(c.x + h, c.y + h));
            p.drawLine(QPointF(c.x - h, c.y + h), QPointF(c.x + h, c.y - h));
            break;
        case MarkerShape::Plus:
            p.drawLine(QPointF(c.x - h, c.y), QPointF(c.x + h, c.y));
            p.drawLine(QPointF(c.x, c.y - h), QPointF(c.x, c.y + h));
            break;
        case MarkerShape::Diamond: {
            const QPointF d[4] = {{c.x, c.y - h}, {c.x + h, c.y}, {c.x, c.y + h}, {c.x - h, c.y}};
            p.drawPolygon(d, 4);
            break;
        }
    }
}

void QPainterCanvas::polygon(const std::vector<CanvasPoint>& pts, const Pen& outline, uint32_t fillColour,
                             FillStyle fill) {
    QPolygonF poly;
    for (const auto& q : pts) poly << QPointF(q.x, q.y);
    Qt::BrushStyle bs = Qt::SolidPattern;
    switch (fill) {
        case FillStyle::Solid:
            bs = Qt::SolidPattern;
            break;
        case FillStyle::Horizontal:
            bs = Qt::HorPattern;
            break;
        case FillStyle::Vertical:
            bs = Qt::VerPattern;
            break;
        case FillStyle::Cross:
            bs = Qt::CrossPattern;
            break;
        case FillStyle::DiagonalDown:
            bs = Qt::FDiagPattern;
            break;
        case FillStyle::DiagonalUp:
            bs = Qt::BDiagPattern;
            break;
        case FillStyle::DiagonalCross:
            bs = Qt::DiagCrossPattern;
            break;
    }
    QPainter& p = painter();
    p.setPen(qpen(outline));
    // The pattern lines take the fill colour; the areas between them stay unpainted.
    p.setBrush(QBrush(toQColor(fillColour), bs));
    p.drawPolygon(poly);
    // The brush is cleared so later drawing through the shared painter starts without fill.
    p.setBrush(Qt::NoBrush);
}

void QPainterCanvas::ellipse(CanvasPoint c, double rx, double ry, const Pen& pen) {
    QPainter& p = painter();
    p.setPen(qpen(pen));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(c.x, c.y), rx, ry);
}

void QPainterCanvas::text(CanvasPoint at, std::string_view utf8, uint32_t colour, int heightPx, double angleDeg) {
    QPainter& p = painter();
    // save() and restore() bracket the font, pen and transform changes so they do not carry into
    // later calls.
    p.save();
    QFont f = p.font();
    f.setPixelSize(std::clamp(heightPx, 1, 2000));
    p.setFont(f);
    p.setPen(toQColor(colour));
    p.translate(at.x, at.y);
    // Qt's y axis points down, so the angle is negated to make positive angles turn text
    // counter-clockwise on screen.
    p.rotate(-angleDeg);
    p.drawText(QPointF(0, 0), QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    p.restore();
}

void QPainterCanvas::blit(const CanvasBitmap& b, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    // A missing bitmap or an empty request draws nothing; the source rectangle is then clipped to
    // the bitmap, and a rectangle that clipping leaves empty also draws nothing.
    if (!b.bits || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    sx = std::clamp(sx, 0, b.width);
    sy = std::clamp(sy, 0, b.height);
    sw = std::min(sw, b.width - sx);
    sh = std::min(sh, b.height - sy);
    if (sw <= 0 || sh <= 0) return;
    QImage img;
    int offset = 0;
    // Rows are stored bottom-up: strip row y is bitmap row height-1-(sy+y), each row stride bytes
    // long.
    auto srcRow = [&](int y) { return b.bits + static_cast<std::ptrdiff_t>(b.height - 1 - (sy + y)) * b.stride; };
    QList<QRgb> table;
    // Only depths up to 8 get a colour table, of 2, 16 or 256 entries. Without a palette, 1-bit
    // maps 0 to black and 1 to white, and other depths use grey levels i*0x010101, so entry 3 is
    // 0x030303.
    const int entries = b.bitsPerPixel <= 8 ? (1 << b.bitsPerPixel) : 0;
    for (int i = 0; i < entries; ++i) {
        const uint32_t c =
            b.palette ? b.palette[i] : (b.bitsPerPixel == 1 ? (i ? 0xFFFFFFu : 0u) : uint32_t(i * 0x010101));
        table.push_back(qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
    if (b.bitsPerPixel == 1) {
        // Mono rows can only be copied from a byte boundary, so copying starts at the byte holding
        // sx and the strip sits offset inside the image; sx 13, sw 10 gives x0 8, offset 5, bytes
        // (13+10-8+7)/8 = 2 and an image width of 15.
        const int x0 = sx & ~7;
        offset = sx - x0;
        const int bytes = (sx + sw - x0 + 7) / 8;
        img = QImage(offset + sw, sh, QImage::Format_Mono);
        img.setColorTable(table);
        for (int y = 0; y < sh; ++y) std::memcpy(img.scanLine(y), srcRow(y) + x0 / 8, static_cast<size_t>(bytes));
    } else if (b.bitsPerPixel == 8) {
        img = QImage(sw, sh, QImage::Format_Indexed8);
        img.setColorTable(table);
        for (int y = 0; y < sh; ++y) std::memcpy(img.scanLine(y), srcRow(y) + sx, static_cast<size_t>(sw));
    } else if (b.bitsPerPixel == 4) {
        img = QImage(sw, sh, QImage::Format_Indexed8);
        img.setColorTable(table);
        for (int y = 0; y < sh; ++y) {
            const uint8_t* r = srcRow(y);
            uchar* out = img.scanLine(y);
            for (int x = 0; x < sw; ++x) {
                const int c = sx + x;
                // Two pixels share a byte, the even column in the high nibble; column 5 is the low
                // nibble of byte 2.
                out[x] = static_cast<uchar>((r[c >> 1] >> ((c & 1) ? 0 : 4)) & 0x0F);
            }
        }
    } else if (b.bitsPerPixel == 24) {
        // 24-bit rows are copied as stored, blue byte first, which Format_BGR888 reads directly.
        img = QImage(sw, sh, QImage::Format_BGR888);
        for (int y = 0; y < sh; ++y) std::memcpy(img.scanLine(y), srcRow(y) + 3 * sx, static_cast<size_t>(3 * sw));
    } else if (b.bitsPerPixel == 32) {
        img = QImage(sw, sh, QImage::Format_RGB32);
        for (int y = 0; y < sh; ++y) std::memcpy(img.scanLine(y), srcRow(y) + 4 * sx, static_cast<size_t>(4 * sw));
    } else {
        return;
    }
    // The source rectangle skips the offset columns added for 1-bit strips; for every other depth
    // the offset is zero.
    painter().drawImage(QRect(dx, dy, dw, dh), img, QRect(offset, 0, sw, sh));
}

void QPainterCanvas::xorLine(CanvasPoint a, CanvasPoint b) {
    QPainter& p = painter();
    // XOR with white inverts the pixels under the line, so drawing the same line twice restores
    // them; afterwards the mode goes back to source-over.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QPainterCanvas::xorRect(CanvasPoint a, CanvasPoint b) {
    QPainter& p = painter();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(
        QRectF(QPointF(std::min(a.x, b.x), std::min(a.y, b.y)), QPointF(std::max(a.x, b.x), std::max(a.y, b.y))));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

uint32_t QPainterCanvas::pixel(int x, int y) const {
    // With no image, or a point outside it, the result is 0, the same value as black.
    if (!m_image || !m_image->valid(x, y)) return 0;
    const QRgb c = m_image->pixel(x, y);
    return uint32_t(qRed(c)) | (uint32_t(qGreen(c)) << 8) | (uint32_t(qBlue(c)) << 16);
}

}  // namespace kestrik
