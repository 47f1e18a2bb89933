/*
 * Writes each exported object twice: as MapInfo geometry in the MIF stream and as a matching
 * ten-column attribute row in the MID stream. Positions and elevations go through the
 * CoordinateMapping. writeMifHeader has to come before the first object. Each per-kind method
 * writes both streams and then returns status(), which checks the error state of either stream.
 * Colours pass through mapInfoColour, and text and circle geometry come from object_geometry.
 */
#include "formats/mif_writer.h"

#include <cmath>

#include "formats/object_geometry.h"

namespace kestrik {

void writeMifHeader(TextOutput& mif, MapPoint minimum, MapPoint maximum) {
    mif.write("Version 300\n");
    mif.write("Charset \"WindowsSimpChinese\"\n");
    mif.write("Delimiter \",\"\n");
    // Example: an extent from (100, 200) to (500, 800) gives Bounds (-6900, -6800) (7500, 7800).
    mif.printf("CoordSys NonEarth Units \"m\" Bounds (%f, %f) (%f, %f)\n", minimum.x - 7000, minimum.y - 7000,
               maximum.x + 7000, maximum.y + 7000);
    // The ten column declarations below have to match, in number and order, the fields each MID
    // row prints.
    mif.write("Columns 10\n");
    mif.write("ObjectID char(10)\n");
    mif.write("Idtext char(20)\n");
    mif.write("HeightVal char(15)\n");
    mif.write("ValA char(10)\n");
    mif.write("ValB char(10)\n");
    mif.write("ValC char(10)\n");
    mif.write("ValD char(10)\n");
    mif.write("ValE char(10)\n");
    mif.write("LayerNo char(2)\n");
    mif.write("LineWidth char(4)\n");
    mif.write("Data\n\n");
}

void MifWriter::midRow(const AttributeBlock& a, double z) {
    // The header declares ten columns; objects without a line width carry 0.0 in
    // the last one so that every row has all ten.
    m_mid.printf("\"%ld\", \"%s\", \"%0.3lf\", \"%ld\", \"%ld\", \"%ld\", \"%ld\", \"%ld\", \"%2d\", \"%2.1f\"\n",
                 static_cast<long>(a.code), a.descriptorText().c_str(), z, static_cast<long>(a.attr[0]),
                 static_cast<long>(a.attr[1]), static_cast<long>(a.attr[2]), static_cast<long>(a.attr[3]),
                 static_cast<long>(a.attr[4]), static_cast<int>(a.layer), 0.0);
}

int MifWriter::writePoint(const ConstPointRecord& point) {
    const AttributeBlock a = point.attributes();
    const MapPoint p = m_map.map(point.x(), point.y());
    m_mif.printf("Point %0.3lf %0.3lf\n", p.x, p.y);
    // The symbol shape and size are fixed values. Only the colour varies with the record.
    m_mif.printf("    Symbol (%d,%ld,12)\n", 49, static_cast<long>(mapInfoColour(a.colour)));
    // Points and lines print their elevation after outputElevation.
    midRow(a, m_map.outputElevation(a.elevation));
    return status();
}

int MifWriter::writeLine(const JoinedLine& line) {
    const AttributeBlock& a = line.attributes;
    // The point count comes first, then one mapped coordinate pair per line, exactly as many as
    // the count announces.
    m_mif.printf("Pline %d\n", line.count);
    for (int i = 0; i < line.count; ++i) {
        const MapPoint p = m_map.map(line.points[i].x, line.points[i].y);
        m_mif.printf("%0.3lf %0.3lf\n", p.x, p.y);
    }
    m_mif.printf("    Pen (1,%d,%ld)\n", 2, static_cast<long>(mapInfoColour(a.colour)));
    // The row is written here rather than through midRow, so that the last column carries the
    // chain's line width with its sign dropped. A width of -1.5 prints as "1.5".
    m_mid.printf("\"%ld\", \"%s\", \"%0.3lf\", \"%ld\", \"%ld\", \"%ld\", \"%ld\", \"%ld\", \"%2d\", \"%2.1f\"\n",
                 static_cast<long>(a.code), a.descriptorText().c_str(), m_map.outputElevation(a.elevation),
                 static_cast<long>(a.attr[0]), static_cast<long>(a.attr[1]), static_cast<long>(a.attr[2]),
                 static_cast<long>(a.attr[3]), static_cast<long>(a.attr[4]), static_cast<int>(a.layer),
                 std::fabs(static_cast<double>(line.lineWidth)));
    return status();
}

int MifWriter::writeText(const ConstObjectRecord& text) {
    const TextGeometry g = textGeometry(text, m_map);
    float x2 = 0, y2 = 0;
    // The second corner is the record's second reference point moved by the font height along the
    // direction from sinR and cosR. This is the same offset textGeometry applies to the first
    // point.
    m_map.mapF(static_cast<float>(text.x2() - g.font.height * g.sinR),
               static_cast<float>(text.y2() + g.font.height * g.cosR), x2, y2);
    const long colour = mapInfoColour(text.colour());
    m_mif.write("Text\n");
    m_mif.printf("    \"%s\"\n", text.text().c_str());
    m_mif.printf("    %f %f %f %f\n", static_cast<double>(g.x), static_cast<double>(g.y), static_cast<double>(x2),
                 static_cast<double>(y2));
    m_mif.printf("    Font (\"%s\",0,0,%ld)\n", g.font.faceName.c_str(), colour);
    // An unrotated text gets no Angle clause.
    if (g.angleDeg != 0) m_mif.printf("    Angle %f\n", g.angleDeg);
    const AttributeBlock a = text.attributes();
    midRow(a, a.elevation);
    return status();
}

int MifWriter::writeCircleOrArc(const ConstObjectRecord& record) {
    const CircleGeometry g = circleGeometry(record, m_map);
    const long colour = mapInfoColour(record.colour());
    const double x = g.x, y = g.y, r = g.radius;
    // Both shapes are given by their bounding square, centre plus and minus the radius. An arc
    // adds its start and end angles in degrees, and only the circle gets a brush of the same
    // colour.
    if (record.kind() == RecordKind::Arc) {
        m_mif.printf("%s %g %g %g %g %.1f %.1f\n", "Arc", x - r, y - r, x + r, y + r, radiansToDegrees(g.startRad),
                     radiansToDegrees(g.endRad));
        // The pen width comes from the record's textSetting2 for both kinds.
        m_mif.printf("    Pen (1,%d,%ld)\n", static_cast<int>(record.textSetting2()), colour);
    } else {
        m_mif.printf("%s %g %g %g %g\n", "Ellipse", x - r, y - r, x + r, y + r);
        m_mif.printf("    Pen (1,%d,%ld)\n", static_cast<int>(record.textSetting2()), colour);
        m_mif.printf("    Brush (1,0,%ld)\n", colour);
    }
    const AttributeBlock a = record.attributes();
    midRow(a, a.elevation);
    return status();
}

}  // namespace kestrik
