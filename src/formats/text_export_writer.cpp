/*
 * Formats points, joined lines, texts and circles as lines of the four text exports, choosing the
 * layout by the mode given at construction. Coordinates go through the CoordinateMapping and
 * elevations through outputElevation before printf writes them to the shared TextOutput. Each
 * write method returns 0 when the object is skipped or written cleanly. It returns 1 once the
 * stream has recorded any error, because status reads the stream's lasting error flag.
 */
#include "formats/text_export_writer.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/text_encoding.h"
#include "formats/dxf_writer.h"
#include "formats/object_geometry.h"

namespace kestrik {

// The GB 2312 forms of the face names are converted once, on the first call, and the face name is
// then compared byte by byte against them.
const char* sztFontCode(const std::string& faceName) {
    static const std::string hei = utf8ToGb2312("黑体");
    static const std::string song = utf8ToGb2312("宋体");
    static const std::string fangsong = utf8ToGb2312("仿宋_GB_2312");
    if (faceName == hei) return "hzdh";
    if (faceName == song || faceName == fangsong) return "hzfs";
    return "hz5";
}

// strtol stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0; out-of-range input
// saturates to LONG_MIN or LONG_MAX.
long descriptorNumber(const std::string& descriptor) {
    const std::string s = descriptor.empty() ? std::string("0") : descriptor;
    errno = 0;
    const long v = std::strtol(s.c_str(), nullptr, 10);
    if (errno == ERANGE) return v < 0 ? LONG_MIN : LONG_MAX;
    return v;
}

int TextExportWriter::writePoint(const ConstPointRecord& point) {
    const AttributeBlock a = point.attributes();
    const ExportFrame& frame = m_map.frame();
    switch (m_mode) {
        case ExportMode::Dat: {
            // The negated test makes a NaN elevation fail too, so only elevations below
            // kNoElevation are written.
            if (!(a.elevation < kNoElevation)) return 0;
            const MapPoint p = m_map.map(point.x(), point.y());
            m_out.printf("%0.3lf %0.3lf %0.3lf\n", p.x, p.y, m_map.outputElevation(a.elevation));
            break;
        }
        case ExportMode::BoundaryPoints: {
            if (a.code != frame.selectedSymbolCode) return 0;
            const MapPoint p = m_map.map(point.x(), point.y());
            const double z = m_map.outputElevation(a.elevation);
            // Without an elevation the fourth column is left out entirely.
            if (z >= kNoElevation)
                m_out.printf("%0.3lf, %0.3lf,%s\n", p.x, p.y, a.descriptorText().c_str());
            else
                m_out.printf("%0.3lf, %0.3lf,%s, %0.3lf\n", p.x, p.y, a.descriptorText().c_str(), z);
            break;
        }
        case ExportMode::CheckPoints: {
            if (descriptorNumber(a.descriptorText()) != frame.selectedSymbolCode) return 0;
            const MapPoint p = m_map.map(point.x(), point.y());
            const double z = m_map.outputElevation(a.elevation);
            // The number column is the elevation's integer part kept to 16 bits.
            const double t = std::trunc(z);
            const long wide = std::isfinite(t) && std::fabs(t) < 2e9 ? static_cast<long>(t) : 0;
            // Worked: z = 70000.4 truncates to 70000 and masks to 4464; z = 40000 becomes -25536;
            // z = -3.7 truncates to -3, wraps through unsigned long and comes back as -3. Values
            // beyond 2e9 or not finite give 0.
            const auto id = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(wide) & 0xFFFFu));
            m_out.printf("%d,%0.2lf,%0.2lf,%0.2lf\n", static_cast<int>(id), p.x, p.y, z);
            break;
        }
        case ExportMode::Szt: {
            const MapPoint p = m_map.map(point.x(), point.y());
            m_out.printf("POINT %0.3lf,%0.3lf,%0.3lf\n", p.x, p.y, m_map.outputElevation(a.elevation));
            m_out.printf("%ld,%d,1\n", static_cast<long>(a.code), 255);
            m_out.printf("code=%ld\n", static_cast<long>(a.code));
            break;
        }
        default:
            break;
    }
    return status();
}

int TextExportWriter::writeLine(const JoinedLine& line) {
    const AttributeBlock& a = line.attributes;
    const double z = m_map.outputElevation(a.elevation);
    if (m_mode == ExportMode::Dat) {
        // Here the test is on the output elevation, while writePoint tests the stored one.
        if (!(z < kNoElevation)) return 0;
        for (int i = 0; i < line.count; ++i) {
            const MapPoint p = m_map.map(line.points[i].x, line.points[i].y);
            m_out.printf("%0.3lf %0.3lf %0.3lf\n", p.x, p.y, z);
        }
    } else if (m_mode == ExportMode::Szt) {
        // A line is marked closed when its first and last vertices compare equal.
        const int closed = line.points[0] == line.points[line.count - 1] ? 1 : 0;
        m_out.printf("PLINE %ld,0,%d,0,%0.3lf\n", static_cast<long>(line.count), closed, z);
        m_out.printf("%ld,%d,*\n", static_cast<long>(a.code), 255);
        m_out.printf("code=%ld\n", static_cast<long>(a.code));
        for (int i = line.count - 1; i >= 0; --i) {
            const MapPoint p = m_map.map(line.points[i].x, line.points[i].y);
            m_out.printf("%0.3lf,%0.3lf,0\n", p.x, p.y);
        }
    }
    return status();
}

int TextExportWriter::writeText(const ConstObjectRecord& text) {
    if (m_mode != ExportMode::Szt) return 0;
    const TextGeometry g = textGeometry(text, m_map);
    const AttributeBlock a = text.attributes();
    // The baseline is moved 0.9 of the text height below g.y, and the height field is 0.65 of it;
    // a height of 10 gives y - 9 and 6.5.
    m_out.printf("TEXT %0.3lf,%0.3lf,9999,%0.3lf,0,1,%0.3lf,%s\n", static_cast<double>(g.x), g.y - 0.9 * g.height,
                 g.angleDeg, 0.65 * g.height, text.text().c_str());
    m_out.printf("%ld,%d,%s\n", static_cast<long>(a.code), dxfColourIndex(text.colour()), sztFontCode(g.font.faceName));
    m_out.printf("code=%ld\n", static_cast<long>(a.code));
    return status();
}

int TextExportWriter::writeCircleOrArc(const ConstObjectRecord& record) {
    if (m_mode != ExportMode::Szt) return 0;
    const CircleGeometry g = circleGeometry(record, m_map);
    const AttributeBlock a = record.attributes();
    if (record.kind() == RecordKind::Arc)
        m_out.printf("ARC %0.3lf,%0.3lf,9999,%0.3lf,%0.3lf,%0.3lf\n", static_cast<double>(g.x),
                     static_cast<double>(g.y), g.radius, g.startRad, g.endRad);
    else
        m_out.printf("CIRCLE %0.3lf,%0.3lf,9999,%0.3lf\n", static_cast<double>(g.x), static_cast<double>(g.y),
                     g.radius);
    // Circles and arcs always get colour 1, whatever the record's colour.
    m_out.printf("%ld,%d,*\n", static_cast<long>(a.code), 1);
    m_out.printf("code=%ld\n", static_cast<long>(a.code));
    return status();
}

}  // namespace kestrik
