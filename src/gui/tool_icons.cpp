/*
 * Builds 24 x 24 tool-bar icons in code. IconFor paints into a transparent, antialiased pixmap
 * that starts with a dark 2-pixel pen. It draws the glyphs for the ids it handles itself and hands
 * every other id to DrawToolGlyph. When that draws nothing, it falls back to the first character
 * of the given name in a rounded grey box. The painter is ended before the pixmap becomes the
 * icon.
 */
#include "gui/tool_icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "gui/tool_glyphs.h"

namespace kestrik {

namespace {

// Draws a lens of radius 6 with a handle to the lower right and a horizontal bar across the lens;
// `plus` adds the vertical bar that turns the bar into a cross.
void Magnifier(QPainter& p, bool plus) {
    p.setPen(QPen(QColor(20, 20, 120), 2));
    p.drawEllipse(QPointF(10, 10), 6, 6);
    p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
    p.drawLine(QPointF(7, 10), QPointF(13, 10));
    if (plus) p.drawLine(QPointF(10, 7), QPointF(10, 13));
}

}  // namespace

QIcon IconFor(int id, const QString& name) {
    QPixmap pm(24, 24);
    // The pixmap is filled transparent so the tool bar shows around the glyph, since a freshly
    // made QPixmap holds undefined pixels.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen ink(QColor(30, 30, 30), 2);
    // Cases below change the pen without restoring it, which only matters within the one case that
    // runs.
    p.setPen(ink);
    switch (id) {
        case 33002:  // open: a folder
            p.setBrush(QColor(240, 200, 80));
            p.drawRect(3, 8, 18, 12);
            p.drawRect(3, 5, 8, 4);
            break;
        case 32803:  // save: a disk
            p.setBrush(QColor(70, 110, 190));
            p.drawRect(4, 4, 16, 16);
            p.setBrush(Qt::white);
            p.drawRect(8, 5, 8, 6);
            break;
        case 32797:
            Magnifier(p, true);
            break;
        case 32798:
            Magnifier(p, false);
            break;
        // Draws the same glyph as 32797.
        case 32968:
            Magnifier(p, true);
            break;
        case 32795:
            // An 8-point bold font of the current family, centred in the whole icon.
            p.setFont(QFont(p.font().family(), 8, QFont::Bold));
            p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("1:1"));
            break;
        case 32796:  // whole sheet: a frame with corners
            p.drawRect(4, 6, 16, 12);
            p.drawLine(2, 2, 6, 6);
            p.drawLine(22, 22, 18, 18);
            break;
        case 32922:  // redraw: a circular arrow
            p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 300 * 16);
            p.drawLine(QPointF(18, 5), QPointF(18, 10));
            break;
        case 32812:
        case 32813:  // raster: a checker
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    if ((x + y) % 2 == 0) p.fillRect(4 + 4 * x, 4 + 4 * y, 4, 4, QColor(60, 60, 60));
            // The comma operator keeps both the pen change and the stroke under the one if, so
            // only 32813 gets the red diagonal over the checker.
            if (id == 32813) p.setPen(QPen(Qt::red, 2)), p.drawLine(3, 21, 21, 3);
            break;
        case 32814:
        case 32815:  // vectors: a polyline
            p.setPen(QPen(QColor(0, 140, 0), 2));
            p.drawPolyline(QPolygonF({QPointF(3, 19), QPointF(9, 8), QPointF(15, 15), QPointF(21, 4)}));
            // The same red diagonal, over the polyline, for 32815 only.
            if (id == 32815) p.setPen(QPen(Qt::red, 2)), p.drawLine(3, 21, 21, 3);
            break;
        case 32845:  // symbolized: a thick and a dashed line
            p.setPen(QPen(QColor(150, 60, 0), 4));
            p.drawLine(3, 8, 21, 8);
            p.setPen(QPen(QColor(150, 60, 0), 2, Qt::DashLine));
            p.drawLine(3, 17, 21, 17);
            break;
        case 32965:  // move sheet: four arrows
            p.drawLine(12, 3, 12, 21);
            p.drawLine(3, 12, 21, 12);
            p.drawLine(12, 3, 9, 6), p.drawLine(12, 3, 15, 6);
            p.drawLine(12, 21, 9, 18), p.drawLine(12, 21, 15, 18);
            p.drawLine(3, 12, 6, 9), p.drawLine(3, 12, 6, 15);
            p.drawLine(21, 12, 18, 9), p.drawLine(21, 12, 18, 15);
            break;
        case 32823:  // range: a dashed rectangle
            p.setPen(QPen(QColor(30, 30, 30), 1.5, Qt::DashLine));
            p.drawRect(4, 6, 16, 12);
            break;
        case 32782:  // locate: a cross hair
            p.setPen(QPen(QColor(200, 0, 0), 2));
            p.drawLine(12, 2, 12, 22);
            p.drawLine(2, 12, 22, 12);
            p.drawEllipse(QPointF(12, 12), 5, 5);
            break;
        case 32792:  // delete: a line and a cross
            p.setPen(QPen(QColor(0, 120, 0), 2));
            p.drawLine(3, 20, 21, 4);
            p.setPen(QPen(QColor(210, 0, 0), 3));
            p.drawLine(7, 7, 17, 17);
            p.drawLine(17, 7, 7, 17);
            break;
        case 32793:  // point attribute: a dot with a tag
            p.setBrush(QColor(200, 0, 0));
            p.drawEllipse(QPointF(8, 16), 3.5, 3.5);
            p.setBrush(Qt::NoBrush);
            p.drawRect(12, 4, 9, 7);
            break;
        case 32794:  // line attribute: a line with a tag
            p.setPen(QPen(QColor(0, 90, 200), 2));
            p.drawLine(3, 20, 14, 9);
            // Goes back to the dark pen so the tag is outlined like the other icons, not in the
            // line's blue.
            p.setPen(ink);
            p.drawRect(12, 3, 9, 7);
            break;
        case 32907:  // layers: stacked sheets
            p.setBrush(QColor(180, 210, 250));
            p.drawRect(6, 3, 14, 9);
            p.drawRect(4, 8, 14, 9);
            p.drawRect(2, 13, 14, 9);
            break;
        default: {
            // DrawToolGlyph returns false without drawing for ids it has no glyph for, so only
            // then is the fallback box painted onto the still empty pixmap.
            if (DrawToolGlyph(p, id)) break;
            // The tool's first character in a rounded box.
            p.setPen(QPen(QColor(90, 90, 90), 1));
            p.setBrush(QColor(235, 235, 235));
            p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
            p.setPen(QColor(20, 20, 20));
            QFont f = p.font();
            f.setPixelSize(14);
            p.setFont(f);
            // Draws the name's first character; an empty name leaves just the box.
            p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, name.left(1));
            break;
        }
    }
    // Finishes painting before the pixmap is wrapped, so the icon holds the completed glyph.
    p.end();
    return QIcon(pm);
}

}  // namespace kestrik
