/*
 * Derives the output position, size and angles of texts, circles and arcs by running record
 * coordinates through a CoordinateMapping. It also converts stored colours into the form MapInfo
 * takes. FontFields::read decodes the font bytes that textGeometry needs.
 */
#include "formats/object_geometry.h"

#include <cmath>

#include "vector/byte_access.h"

namespace kestrik {

namespace {
constexpr double kPiExport = 3.1415926535;
}

FontFields FontFields::read(const ConstObjectRecord& record) {
    const auto f = record.font();
    FontFields out;
    // Fields are read little-endian from fixed offsets. The face name stops at the first zero byte
    // or at the end of the font bytes.
    out.height = loadLE<int32_t>(f.data() + 0);
    out.escapement = loadLE<int32_t>(f.data() + 8);
    for (size_t i = 28; i < f.size() && f[i] != 0; ++i) out.faceName.push_back(static_cast<char>(f[i]));
    return out;
}

TextGeometry textGeometry(const ConstObjectRecord& text, const CoordinateMapping& mapping) {
    TextGeometry g;
    g.font = FontFields::read(text);
    g.angleDeg = g.font.escapement / 10.0;
    if (g.angleDeg != 0) {
        // Example: escapement 900 gives a = 90 and r = 270 degrees, so sinR = -1 and cosR is about
        // 0. The height probe point below is then (x + h, y) in pixels.
        const double r = (360.0 - g.angleDeg) * (kPiExport / 180.0);
        g.sinR = std::sin(r);
        g.cosR = std::cos(r);
    }
    const float x = text.x1();
    const float y = text.y1();
    mapping.mapF(x, y, g.x, g.y);
    if (!mapping.located()) {
        // Without georeference, the pixel height is scaled by the mapping's pixel size.
        g.height = g.font.height * mapping.pixelSize();
    } else {
        float ux = 0, uy = 0;
        mapping.mapF(static_cast<float>(x - g.font.height * g.sinR), static_cast<float>(y + g.font.height * g.cosR), ux,
                     uy);
        g.height = std::hypot(static_cast<double>(ux) - g.x, static_cast<double>(uy) - g.y);
        if (g.height == 0) g.height = 0.1;
    }
    return g;
}

CircleGeometry circleGeometry(const ConstObjectRecord& record, const CoordinateMapping& mapping) {
    CircleGeometry g;
    const float cx = record.x1();
    const float cy = record.y1();
    mapping.mapF(cx, cy, g.x, g.y);
    float ex = 0, ey = 0;
    if (record.kind() == RecordKind::Arc) {
        mapping.mapF(cx + record.radius(), cy, ex, ey);
        g.radius = std::hypot(static_cast<double>(ex) - g.x, static_cast<double>(ey) - g.y);
        float sx = 0, sy = 0, tx = 0, ty = 0;
        mapping.mapF(record.extra(0), record.extra(1), sx, sy);
        mapping.mapF(record.extra(2), record.extra(3), tx, ty);
        g.startRad = std::atan2(static_cast<double>(sy) - g.y, static_cast<double>(sx) - g.x);
        g.endRad = std::atan2(static_cast<double>(ty) - g.y, static_cast<double>(tx) - g.x);
        // atan2 gives values in (-pi, pi], so negative angles are moved up one turn. For example,
        // -pi/2 becomes about 4.712.
        if (g.startRad < 0) g.startRad += 2 * kPiExport;
        if (g.endRad < 0) g.endRad += 2 * kPiExport;
    } else {
        mapping.mapF(record.extra(0), record.extra(1), ex, ey);
        g.radius = std::hypot(static_cast<double>(ex) - g.x, static_cast<double>(ey) - g.y) / 1.414;
    }
    return g;
}

int32_t mapInfoColour(uint32_t colour) {
    // The top byte is dropped first. Example: 0x00112233 becomes 0x332211, and any value whose low
    // 24 bits are all set becomes 0.
    const uint32_t c = colour & 0xFFFFFFu;
    if (c == 0xFFFFFFu) return 0;
    return static_cast<int32_t>(((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu));
}

}  // namespace kestrik
