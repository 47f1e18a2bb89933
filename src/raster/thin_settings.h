// The document settings the thinning steps read.
//
// All four are fields of the document's settings block; the vectorization dialog and
// the configuration file fill them. The thinning steps only read them, except that
// trimming caps `spurLength` at 39 in place.
#pragma once

#include <cstdint>

namespace kestrik {

// A rectangle in raster pixels, y counted from the top of the sheet (image rows).
struct SelectionRect {
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t x1 = 0;
    uint32_t y1 = 0;
};

struct ThinSettings {
    // Below 2: the whole raster. 2: local mode, the passes and the line-end joining
    // are limited to `selectionRect`.
    int16_t regionMode = 0;
    // 0 curves, 1 dense curves, 2 simulated curves, 3 straight lines. With 2 the
    // spur trimming and knot opening step does nothing.
    int16_t mapType = 0;
    // Longest spur removed after thinning, in pixels; above 39 it is capped at 39.
    int16_t spurLength = 15;
    SelectionRect selectionRect;

    bool localMode() const { return regionMode == 2; }
};

// The number of thinning passes of the standard chain.
inline constexpr int kStandardPassLimit = 11;

}  // namespace kestrik
