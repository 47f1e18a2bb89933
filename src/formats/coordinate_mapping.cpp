/*
 * Maps sheet pixel coordinates to output coordinates, reading the image size and resolution from
 * the header and using the georeference when the sheet is located.
 */
#include "formats/coordinate_mapping.h"

#include "vector/attribute_block.h"
#include "vector/byte_access.h"

namespace kestrik {

CoordinateMapping::CoordinateMapping(const uint8_t* header, const ExportFrame& frame, const LocatingGrid* grid)
    : m_georef(header), m_frame(frame) {
    m_georef.setGrid(grid);
    m_width = loadLE<uint32_t>(header + 0);
    m_height = loadLE<uint32_t>(header + 4);
    const uint16_t dpi = loadLE<uint16_t>(header + 8);
    // Example: 300 dpi gives 25.4 / 300 ≈ 0.0847 mm per pixel before the export scale; a zero
    // resolution gives 1.
    m_s = dpi != 0 ? 25.4 / dpi : 1.0;
    m_s *= frame.exportScale;
}

MapPoint CoordinateMapping::map(double x, double y) const {
    if (m_georef.located()) {
        m_georef.pixelToMap(x, y);
        return {x, y};
    }
    // With height 1000, row 0 maps to 999 s + offsetY, so the top row ends up highest.
    return {x * m_s + m_frame.offsetX, ((static_cast<double>(m_height) - 1.0) - y) * m_s + m_frame.offsetY};
}

void CoordinateMapping::mapF(float x, float y, float& X, float& Y) const {
    if (m_georef.located()) {
        m_georef.pixelToMap(x, y);
        X = x;
        Y = y;
        return;
    }
    const MapPoint p = map(x, y);
    X = static_cast<float>(p.x);
    Y = static_cast<float>(p.y);
}

double CoordinateMapping::outputElevation(double elevation) const {
    // Values at or above the no-elevation marker come back as the marker itself, without the
    // offset.
    if (elevation >= kNoElevation) return kNoElevation;
    return elevation + m_frame.elevationOffset;
}

}  // namespace kestrik
