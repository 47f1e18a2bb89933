// Sheet pixels to output coordinates for the exports.
//
// Unlocated sheet: pixel size s = 25.4 / dpi (1.0 without a resolution) times the
// export scale, so output units are millimetres on the sheet divided by the scale
// denominator; X = x s + offsetX, Y = ((height - 1) - y) s + offsetY (y flipped so
// that it grows upwards). Located sheet: the locating transformation; offsets and
// scale do not apply.
//
// Points and lines are mapped in 64-bit; texts, circles and arcs through the 32-bit
// variant, so their output carries single precision.
#pragma once

#include <cstdint>

#include "formats/export_frame.h"
#include "formats/sheet_georef.h"

namespace kestrik {

class CoordinateMapping {
public:
    CoordinateMapping(const uint8_t* header, const ExportFrame& frame, const LocatingGrid* grid = nullptr);

    bool located() const { return m_georef.located(); }
    double pixelSize() const { return m_s; }
    MapPoint map(double x, double y) const;
    // Mapped and held as 32-bit floats.
    void mapF(float x, float y, float& X, float& Y) const;
    // Output elevation: 9999 when none is assigned, else elevation + offset.
    double outputElevation(double elevation) const;

    const SheetGeoref& georef() const { return m_georef; }
    uint32_t imageWidth() const { return m_width; }
    uint32_t imageHeight() const { return m_height; }
    const ExportFrame& frame() const { return m_frame; }

private:
    SheetGeoref m_georef;
    ExportFrame m_frame;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    double m_s = 1.0;
};

}  // namespace kestrik
