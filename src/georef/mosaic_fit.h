// The georeferencing side of a raster mosaic: the affine maps between two sheets from
// the numbered control points both carry, the second sheet's map face in its own
// pixels, and moving a sheet's locating when its raster grows at the left or top.
#pragma once

#include <cstddef>

#include "georef/registration.h"
#include "georef/sheet_location.h"
#include "raster/raster_mosaic.h"

namespace kestrik {

enum class MosaicFitStatus {
    Done,
    TooFewPoints,  // fewer than four numbers on both sheets
    PointError,    // a number occurs twice on one sheet
    Singular,      // the shared points admit no affine fit (collinear)
};

struct MosaicFit {
    MosaicFitStatus status = MosaicFitStatus::Done;
    AffineMap forward;  // second-sheet pixel -> current-sheet pixel
    AffineMap inverse;  // current-sheet pixel -> second-sheet pixel
    size_t pairs = 0;   // control points used (numbers found on both sheets)
};

inline constexpr size_t kMosaicMinimumPairs = 4;

// Pairs the two sheets' control points by number (points whose number is on one sheet
// only are left out) and fits the four least-squares planes.
MosaicFit fitMosaic(const ControlPointList& current, const ControlPointList& second);

// The second sheet's map face: its four located frame corners when the sheet is
// located (corners P1..P4: top-left, top-right, bottom-right, bottom-left), else the
// whole width x height raster.
MosaicFrame mosaicFrameOf(const SheetLocation& location, int32_t width, int32_t height);

// The locating of a sheet whose pixels moved by (dx, dy): the frame corners move and
// the coefficient sets are composed with the shift, so every map position stays on
// the same feature.
void shiftSheetLocation(SheetLocation& location, double dx, double dy);

}  // namespace kestrik
