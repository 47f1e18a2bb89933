// Output geometry of texts, circles and arcs shared by the export writers.
#pragma once

#include <cstdint>
#include <string>

#include "formats/coordinate_mapping.h"
#include "vector/object_record.h"

namespace kestrik {

// The fields of the stored font description (a 60-byte LOGFONT) the exports read:
// height in pixels at 0, escapement in tenths of a degree at 8, face name at 28.
struct FontFields {
    int32_t height = 0;
    int32_t escapement = 0;
    std::string faceName;  // GB 2312, up to the terminator
    static FontFields read(const ConstObjectRecord& record);
};

struct TextGeometry {
    float x = 0;  // mapped first reference point
    float y = 0;
    double height = 0;    // h: lfHeight in output units
    double angleDeg = 0;  // a = escapement / 10
    double sinR = 0;      // of r = (360 - a) in radians; 0 and 1 when a is 0
    double cosR = 1;
    FontFields font;
};

// Position, height and angle of a text. Unlocated sheet: h = lfHeight x s. Located:
// the distance from P to the mapped point lfHeight pixels up the text's direction
// (0.1 when that distance is 0).
TextGeometry textGeometry(const ConstObjectRecord& text, const CoordinateMapping& mapping);

struct CircleGeometry {
    float x = 0;  // mapped centre
    float y = 0;
    double radius = 0;
    double startRad = 0;  // arcs: directions of the start and end points in [0, 2 pi)
    double endRad = 0;
};

// Circle: radius = distance from the mapped centre to the mapped corner (cx + r,
// cy + r), divided by 1.414. Arc: radius = distance from the mapped centre to the
// mapped point (cx + r, cy) (the stored radius; the corner rule does not hold for an
// arc's start point); angles from the mapped start and end points.
CircleGeometry circleGeometry(const ConstObjectRecord& record, const CoordinateMapping& mapping);

inline double radiansToDegrees(double r) { return r * 180.0 / 3.1415926535; }

// Colour as MapInfo takes it: red and blue exchanged (0xRRGGBB), white as 0.
int32_t mapInfoColour(uint32_t colour);

}  // namespace kestrik
