#include "gui/tool_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace kestrik {

namespace {

const QColor kInk(30, 30, 30);
const QColor kLine(0, 110, 200);   // vectors
const QColor kRaster(90, 90, 90);  // raster ink
const QColor kMark(210, 0, 0);     // what the tool acts on
const QColor kDone(0, 140, 0);     // what the tool makes

QPen Pen(const QColor& c, double w = 2, Qt::PenStyle s = Qt::SolidLine) {
    QPen p(c, w, s);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

void Dot(QPainter& p, QPointF at, const QColor& c, double r = 2.5) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(at, r, r);
    p.restore();
}

// A curve across the icon, the line most tools act on.
void Curve(QPainter& p, const QPen& pen) {
    QPainterPath path(QPointF(2, 18));
    path.cubicTo(QPointF(8, 4), QPointF(14, 22), QPointF(22, 6));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c) {
    p.setPen(Pen(c, 2));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::max(1e-6, std::hypot(d.x(), d.y()));
    const QPointF u(d.x() / len, d.y() / len), n(-u.y(), u.x());
    p.drawLine(to, to - 5 * u + 3.5 * n);
    p.drawLine(to, to - 5 * u - 3.5 * n);
}

// A pen nib at the lower right.
void Nib(QPainter& p, const QColor& body) {
    p.setPen(Pen(kInk, 1));
    p.setBrush(body);
    p.drawPolygon(QPolygonF({QPointF(13, 21), QPointF(15, 15), QPointF(22, 8), QPointF(24, 10), QPointF(17, 17)}));
}

// An eraser block.
void Eraser(QPainter& p, const QColor& body) {
    p.setPen(Pen(kInk, 1));
    p.setBrush(body);
    p.drawPolygon(QPolygonF({QPointF(9, 20), QPointF(4, 15), QPointF(14, 5), QPointF(19, 10)}));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(9, 20), QPointF(4, 15), QPointF(7, 12), QPointF(12, 17)}));
}

// A text "A" in a colour.
void Letter(QPainter& p, const QString& s, const QColor& c, QRectF r = QRectF(1, 1, 16, 18)) {
    QFont f = p.font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, s);
}

}  // namespace

bool DrawToolGlyph(QPainter& p, int id) {
    switch (id) {
        case 32788:  // trace stopping at crossings: a curve followed to a bar
        case 32898:  // inertial trace: followed on through the crossing
            Curve(p, Pen(kRaster, 4));
            Curve(p, Pen(kLine, 1.5));
            if (id == 32788) {
                p.setPen(Pen(kMark, 2));
                p.drawLine(QPointF(16, 2), QPointF(16, 22));
            } else {
                Arrow(p, QPointF(15, 14), QPointF(22, 5), kMark);
            }
            return true;
        case 33013:  // dashed trace
        case 33014:  // dotted trace
        case 33015:  // straight trace
            p.setPen(Pen(kRaster, 3, id == 33013 ? Qt::DashLine : id == 33014 ? Qt::DotLine : Qt::SolidLine));
            p.drawLine(QPointF(3, 19), QPointF(21, 5));
            p.setPen(Pen(kLine, 1.5));
            p.drawLine(QPointF(3, 19), QPointF(21, 5));
            Dot(p, QPointF(3, 19), kMark);
            return true;
        case 32877:  // add segment: a segment between two ends, a plus
            p.setPen(Pen(kDone, 2));
            p.drawLine(QPointF(3, 20), QPointF(16, 7));
            Dot(p, QPointF(3, 20), kDone), Dot(p, QPointF(16, 7), kDone);
            p.setPen(Pen(kInk, 2));
            p.drawLine(QPointF(19, 15), QPointF(19, 23)), p.drawLine(QPointF(15, 19), QPointF(23, 19));
            return true;
        case 32790:  // vector pen
            p.setPen(Pen(kLine, 2));
            p.drawPolyline(QPolygonF({QPointF(2, 12), QPointF(7, 20), QPointF(13, 21)}));
            Nib(p, QColor(120, 170, 230));
            return true;
        case 32789:  // vector eraser
            p.setPen(Pen(kLine, 2));
            p.drawLine(QPointF(2, 22), QPointF(22, 22));
            Eraser(p, QColor(120, 170, 230));
            return true;
        case 32804:  // raster eraser
            for (int i = 0; i < 5; ++i) p.fillRect(QRectF(2 + 4 * i, 20, 3, 3), kRaster);
            Eraser(p, QColor(240, 150, 150));
            return true;
        case 32805:  // raster pen
            for (int i = 0; i < 4; ++i) p.fillRect(QRectF(2 + 3 * i, 19 - 2 * i, 3, 3), kRaster);
            Nib(p, QColor(150, 150, 150));
            return true;
        case 32786:  // choose direction: a line with an arrow
            p.setPen(Pen(kLine, 2));
            p.drawLine(QPointF(3, 18), QPointF(14, 9));
            Arrow(p, QPointF(10, 12), QPointF(21, 4), kMark);
            Arrow(p, QPointF(14, 20), QPointF(4, 22), kInk);
            return true;
        case 32806:  // choose angle: two rays and an arc
            p.setPen(Pen(kInk, 2));
            p.drawLine(QPointF(3, 20), QPointF(21, 20));
            p.drawLine(QPointF(3, 20), QPointF(17, 5));
            p.setPen(Pen(kMark, 1.5));
            p.drawArc(QRectF(-7, 10, 20, 20), 0, 47 * 16);
            return true;
        case 32830:  // text input: an A and a caret
            Letter(p, QStringLiteral("A"), kInk);
            p.setPen(Pen(kMark, 1.5));
            p.drawLine(QPointF(19, 4), QPointF(19, 20));
            p.drawLine(QPointF(17, 4), QPointF(21, 4)), p.drawLine(QPointF(17, 20), QPointF(21, 20));
            return true;
        case 32970:  // edit text: an A with a pen
            Letter(p, QStringLiteral("A"), kInk, QRectF(0, 0, 14, 16));
            Nib(p, QColor(240, 200, 80));
            return true;
        case 32835:  // select object: an arrow cursor on a dashed box
            p.setPen(Pen(kInk, 1, Qt::DashLine));
            p.drawRect(QRectF(2.5, 2.5, 14, 12));
            p.setPen(Pen(kInk, 1));
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF({QPointF(10, 8), QPointF(10, 22), QPointF(13.5, 18.5), QPointF(16, 23),
                                     QPointF(18, 22), QPointF(15.5, 17.5), QPointF(20, 17)}));
            return true;
        case 32897:  // rectangle
            p.setPen(Pen(kDone, 2));
            p.drawRect(QRectF(3, 5, 18, 14));
            Dot(p, QPointF(3, 5), kMark), Dot(p, QPointF(21, 19), kMark);
            return true;
        case 32931:  // circle: centre and radius
            p.setPen(Pen(kDone, 2));
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.setPen(Pen(kMark, 1.5));
            p.drawLine(QPointF(12, 12), QPointF(18.4, 5.6));
            Dot(p, QPointF(12, 12), kMark, 2);
            return true;
        case 32967:  // arc: a quarter circle from its centre
            p.setPen(Pen(kDone, 2));
            p.drawArc(QRectF(-6, 3, 30, 30), 0, 100 * 16);
            p.setPen(Pen(kMark, 1, Qt::DashLine));
            p.drawLine(QPointF(9, 18), QPointF(24, 18)), p.drawLine(QPointF(9, 18), QPointF(6.4, 3.2));
            Dot(p, QPointF(9, 18), kMark, 2);
            return true;
        case 32964:  // point symbol direction: a symbol turned by an arc arrow
            p.setPen(Pen(kInk, 1.5));
            p.setBrush(QColor(240, 200, 80));
            p.drawPolygon(QPolygonF({QPointF(8, 17), QPointF(12, 9), QPointF(16, 17)}));
            p.setBrush(Qt::NoBrush);
            p.setPen(Pen(kMark, 1.5));
            p.drawArc(QRectF(3, 3, 18, 18), 20 * 16, 140 * 16);
            p.drawLine(QPointF(19.5, 8.5), QPointF(20, 4)), p.drawLine(QPointF(19.5, 8.5), QPointF(15.5, 7));
            return true;
        case 32927:  // snapping point attribute: a dot on a vertex of a line, a tag
            p.setPen(Pen(kLine, 2));
            p.drawPolyline(QPolygonF({QPointF(2, 21), QPointF(9, 13), QPointF(15, 20)}));
            Dot(p, QPointF(9, 13), kMark, 3);
            p.setPen(Pen(kInk, 1.5));
            p.drawRect(QRectF(13, 3, 8, 6));
            return true;
        case 32905:  // polygon trace: a filled ring
            p.setPen(Pen(kLine, 2));
            p.setBrush(QColor(180, 220, 180));
            p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(12, 3), QPointF(21, 9), QPointF(18, 21), QPointF(6, 19)}));
            Dot(p, QPointF(12, 12), kMark);
            return true;
        case 32914:  // tidy crossings: two lines and a ringed crossing
        case 33004:  // tidy straight-line crossings
            p.setPen(Pen(kLine, 2));
            if (id == 32914) {
                Curve(p, Pen(kLine, 2));
            } else {
                p.drawLine(QPointF(2, 18), QPointF(22, 6));
            }
            p.setPen(Pen(kLine, 2));
            p.drawLine(QPointF(6, 2), QPointF(16, 22));
            p.setPen(Pen(kMark, 1.5));
            p.drawEllipse(QPointF(11, 12), 4, 4);
            return true;
        case 32924:  // merge vectors: two lines run together into one
            p.setPen(Pen(kLine, 2));
            p.drawLine(QPointF(2, 7), QPointF(11, 12)), p.drawLine(QPointF(2, 17), QPointF(11, 12));
            p.setPen(Pen(kDone, 3));
            p.drawLine(QPointF(11, 12), QPointF(22, 12));
            return true;
        case 33012:  // join two segments: two lines and a bridge
            p.setPen(Pen(kLine, 2));
            p.drawLine(QPointF(2, 16), QPointF(9, 12)), p.drawLine(QPointF(15, 12), QPointF(22, 8));
            p.setPen(Pen(kMark, 2, Qt::DotLine));
            p.drawLine(QPointF(9, 12), QPointF(15, 12));
            return true;
        case 32791:  // extend to boundary: a line growing to a wall
        case 33006:  // cut at boundary: a line cut at a wall
            p.setPen(Pen(kInk, 3));
            p.drawLine(QPointF(18, 2), QPointF(18, 22));
            p.setPen(Pen(kLine, 2));
            if (id == 32791) {
                p.drawLine(QPointF(2, 12), QPointF(10, 12));
                p.setPen(Pen(kDone, 2, Qt::DashLine));
                p.drawLine(QPointF(10, 12), QPointF(17, 12));
            } else {
                p.drawLine(QPointF(2, 12), QPointF(17, 12));
                p.setPen(Pen(kMark, 2, Qt::DotLine));
                p.drawLine(QPointF(19, 12), QPointF(23, 12));
            }
            return true;
        case 33007:  // delete segment: a polyline with a crossed middle segment
            p.setPen(Pen(kLine, 2));
            p.drawLine(QPointF(2, 18), QPointF(8, 8)), p.drawLine(QPointF(16, 16), QPointF(22, 6));
            p.setPen(Pen(kMark, 1.5, Qt::DotLine));
            p.drawLine(QPointF(8, 8), QPointF(16, 16));
            p.setPen(Pen(kMark, 2));
            p.drawLine(QPointF(10, 14), QPointF(14, 10)), p.drawLine(QPointF(10, 10), QPointF(14, 14));
            return true;
        case 33009:  // insert vertex: a new vertex pulled off a segment
        case 33011:  // move vertex: a vertex moved by an arrow
        case 33016:  // delete vertices on a line
            p.setPen(Pen(kLine, 2));
            if (id == 33009) {
                p.drawPolyline(QPolygonF({QPointF(2, 19), QPointF(12, 8), QPointF(22, 19)}));
                Dot(p, QPointF(12, 8), kDone, 3);
            } else if (id == 33011) {
                p.drawPolyline(QPolygonF({QPointF(2, 20), QPointF(10, 14), QPointF(22, 20)}));
                Dot(p, QPointF(10, 14), kMark, 3);
                Arrow(p, QPointF(11, 12), QPointF(17, 4), kMark);
            } else {
                p.drawPolyline(QPolygonF({QPointF(2, 19), QPointF(8, 10), QPointF(15, 15), QPointF(22, 6)}));
                for (QPointF v : {QPointF(8, 10), QPointF(15, 15)}) {
                    p.setPen(Pen(kMark, 1.5));
                    p.drawLine(v + QPointF(-3, -3), v + QPointF(3, 3)),
                        p.drawLine(v + QPointF(-3, 3), v + QPointF(3, -3));
                }
            }
            return true;
        case 32969:  // colour sampling: a dropper over two swatches
            p.fillRect(QRectF(2, 14, 8, 8), QColor(200, 40, 40));
            p.fillRect(QRectF(10, 14, 8, 8), QColor(240, 240, 220));
            p.setPen(Pen(kInk, 1));
            p.setBrush(QColor(200, 200, 200));
            p.drawPolygon(QPolygonF({QPointF(8, 14), QPointF(17, 5), QPointF(19, 7), QPointF(10, 16)}));
            p.setBrush(kInk);
            p.drawEllipse(QPointF(19.5, 4.5), 3, 3);
            return true;
        case 32775:  // automatic vectorization: raster to lines, a gear of arrows
            for (int i = 0; i < 4; ++i) p.fillRect(QRectF(2, 3 + 5 * i, 6, 3), kRaster);
            Arrow(p, QPointF(9, 12), QPointF(15, 12), kMark);
            p.setPen(Pen(kLine, 2));
            p.drawPolyline(QPolygonF({QPointF(16, 4), QPointF(22, 9), QPointF(17, 15), QPointF(22, 21)}));
            return true;
        default:
            return false;
    }
}

}  // namespace kestrik
