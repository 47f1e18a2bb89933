/*
 * Writes a map export as DXF text. writeDxfHeader opens the file and the ENTITIES section. A
 * DxfWriter then emits one entity group for each point, line, text, circle or arc the export walk
 * hands it. writeDxfTrailer closes the section and the file, so the three must run in that order
 * on the same TextOutput. Each write method maps sheet coordinates through the shared
 * CoordinateMapping and returns 1 once the output has recorded an error, 0 otherwise.
 */
#include "formats/dxf_writer.h"

#include <cmath>
#include <cstdio>

#include "formats/dxf_symbol_canvas.h"
#include "formats/object_geometry.h"

namespace kestrik {

int dxfColourIndex(uint32_t colour) {
    // Only the low 24 bits are compared, so the top byte is ignored: 0xFF0000FF gives 1, just as
    // 0x000000FF does.
    switch (colour & 0xFFFFFFu) {
        case 0x0000FF:
            return 1;
        case 0x00FFFF:
            return 2;
        case 0x00FF00:
            return 3;
        case 0xFF0000:
            return 5;
        case 0x7F007F:
            return 236;
        default:
            return 7;
    }
}

void writeDxfHeader(TextOutput& out, uint32_t width, uint32_t height) {
    // The group code before $EXTMAX has one leading blank and the template ends in a
    // blank, so the line after the 30 group of $EXTMAX reads "   9".
    out.printf(
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  9\n$INSBASE\n 10\n0.0\n 20\n0.0\n  9\n$EXTMIN\n "
        "10\n0.0\n"
        " 20\n0.0\n 30\n0.0\n 9\n$EXTMAX\n 10\n%ld\n 20\n%ld\n 30\n99999\n ",
        static_cast<long>(width), static_cast<long>(height));
    out.printf("  9\n$ANGDIR\n 70\n%d\n", 0);
    out.printf("  9\n$AUNITS\n 70\n%d\n", 0);
    out.printf("  9\n$AUPREC\n 70\n%d\n", 4);
    out.write("  9\n$ELEVATION\n 40\n888\n");
    out.write("  9\n$PELEVATION\n 40\n0.0\n");
    out.write("  9\n$THICKNESS\n 40\n888.0\n");
    out.printf("  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n  0\nSECTION\n  2\n%s\n", "ENTITIES");
}

void writeDxfTrailer(TextOutput& out) { out.printf("  0\nENDSEC\n  0\n%s\n", "EOF"); }

void DxfWriter::layerName(const AttributeBlock& a, char (&buf)[16]) const {
    // A negative code turns into a large unsigned value, so code -1 gives layer "4294967295". Ten
    // digits plus the terminator always fit the 16-byte buffer.
    const uint32_t v = m_options.dxfLayerFromCode ? static_cast<uint32_t>(a.code) : uint32_t{a.layer};
    std::snprintf(buf, sizeof buf, "%u", v);
}

int DxfWriter::writePoint(const ConstPointRecord& point) {
    const AttributeBlock a = point.attributes();
    const MapPoint p = m_map.map(point.x(), point.y());
    // When symbolized output is on and the symbol writer reports success, the symbol geometry
    // replaces the plain entity. Otherwise the point falls through to a POINT.
    if (m_options.symbolizedDisplay &&
        writePointSymbolDxf(m_out, m_options.symbols, point.symbolNumber(), point.angle(), p))
        return status();
    char layer[16];
    layerName(a, layer);
    m_out.printf("0\nPOINT\n8\n%s\n10\n%0.3lf\n20\n%0.3lf\n30\n%0.3lf\n", layer, p.x, p.y,
                 m_map.outputElevation(a.elevation));
    return status();
}

int DxfWriter::writeLine(const JoinedLine& line) {
    if (m_options.symbolizedDisplay && writeLineSymbolDxf(m_out, m_options.symbols, line, m_map)) return status();
    char layer[16];
    layerName(line.attributes, layer);
    // The elevation fills both the 30 and 39 groups. The width is taken as an absolute value, so a
    // negative stored width still gives a positive start and end width.
    const double z = m_map.outputElevation(line.attributes.elevation);
    const double w = std::fabs(static_cast<double>(line.lineWidth));
    m_out.printf("0\nPOLYLINE\n8\n%s\n62\n%d\n66\n1\n10\n0.0\n20\n0.0\n30\n%lf\n39\n%lf\n40\n%f\n41\n%f\n", layer,
                 dxfColourIndex(line.attributes.colour), z, z, w, w);
    // There is one VERTEX for each stored point, all at the polyline's elevation. A line with
    // count 0 still gets a POLYLINE and a SEQEND.
    for (int i = 0; i < line.count; ++i) {
        const MapPoint p = m_map.map(line.points[i].x, line.points[i].y);
        m_out.printf("0\nVERTEX\n8\n%s\n10\n%0.3lf\n20\n%0.3lf\n30\n%lf\n", layer, p.x, p.y, z);
    }
    m_out.printf("%s\n%s\n%s\n%s\n", "  0", "SEQEND", "  8", layer);
    return status();
}

int DxfWriter::writeText(const ConstObjectRecord& text) {
    const TextGeometry g = textGeometry(text, m_map);
    m_out.printf("%s\n%s\n%s\n%s\n%s\n%d\n", "  0", "TEXT", "  8", "0", "  62", dxfColourIndex(text.colour()));
    // The insertion point sits 0.9 text heights below the mapped y, and the DXF height is 0.65 of
    // it. A height of 10 at y 100 gives y 91 and height 6.5.
    m_out.printf(" 10\n%f\n 20\n%f\n 40\n%f\n", static_cast<double>(g.x), g.y - 0.9 * g.height, 0.65 * g.height);
    m_out.printf("  1\n%s\n 50\n%f\n", text.text().c_str(), g.angleDeg);
    return status();
}

int DxfWriter::writeCircleOrArc(const ConstObjectRecord& record) {
    const CircleGeometry g = circleGeometry(record, m_map);
    // Arcs carry their start and end angles converted from radians to degrees. Anything else is
    // written as a full circle with the same centre and radius.
    if (record.kind() == RecordKind::Arc) {
        m_out.printf("%s\n%s\n%s\n%s\n 10\n%f\n 20\n%f\n 40\n%f\n 50\n%f\n 51\n%f\n", "  0", "ARC", "  8", "0",
                     static_cast<double>(g.x), static_cast<double>(g.y), g.radius, radiansToDegrees(g.startRad),
                     radiansToDegrees(g.endRad));
    } else {
        m_out.printf("%s\n%s\n%s\n%s\n 10\n%f\n 20\n%f\n 40\n%f\n", "  0", "CIRCLE", "  8", "0",
                     static_cast<double>(g.x), static_cast<double>(g.y), g.radius);
    }
    return status();
}

}  // namespace kestrik
