// Joining a second sheet's raster into the current one. The two sheets are related by
// an affine map fitted elsewhere (from numbered control points both carry); the
// combined raster covers both, the current raster is copied in unchanged (moved by an
// offset when the second sheet reaches left of or above it), and the second raster is
// resampled into it, clipped to its sheet's map face.
//
// Pixel positions are columns x and rows y counted from the top of each raster.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "raster/raster_image.h"

namespace kestrik {

// x' = ax·x + bx·y + cx, y' = ay·x + by·y + cy.
struct AffineMap {
    double ax = 1, bx = 0, cx = 0;
    double ay = 0, by = 1, cy = 0;
    void apply(double x, double y, double& outX, double& outY) const {
        outX = ax * x + bx * y + cx;
        outY = ay * x + by * y + cy;
    }
};

// A straight edge of a sheet's map face: y = k·x + b for the top and bottom edges,
// x = k·y + b for the left and right edges.
struct EdgeLine {
    double k = 0, b = 0;
};

// The second sheet's map face in its own pixels: the bounding rectangle, and when
// `hasEdges` the four edge lines of a face that is not an upright rectangle.
struct MosaicFrame {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool hasEdges = false;
    EdgeLine topEdge, bottomEdge, leftEdge, rightEdge;

    // A frame that takes in every pixel of a width x height raster.
    static MosaicFrame wholeRaster(int32_t width, int32_t height);
};

// The join types of the mosaic form, 0..9, in the form's order. Types 0..7 clip the
// second sheet to its frame's edge lines as well as its rectangle; type 9 lets the
// current sheet's ink show through the second sheet's background (binary rasters).
inline constexpr int kMosaicJoinTypeCount = 10;
inline constexpr std::array<const char*, kMosaicJoinTypeCount> kMosaicJoinTypeLabels = {
    "左图拼到右图:", "右图拼到左图:", "上图拼到下图:", "下图拼到上图:", "右上图拼到:",
    "右下图拼到:",   "左上图拼到:",   "左下图拼到:",   "中图拼到:",     "中图透明拼到:"};

enum class MosaicStatus {
    Done,
    Colour16,     // the current raster has 16 colours
    NotSameType,  // the two rasters differ in depth
    NoMemory,     // the combined raster could not be made (too large)
    Unsupported,  // a depth the mosaic does not handle, or an empty raster
};

struct MosaicResult {
    MosaicStatus status = MosaicStatus::Done;
    // Where the current raster's pixel (0, 0) lies in the combined raster.
    int32_t offsetX = 0, offsetY = 0;
};

// Builds the combined raster of `current` and `second` into `combined` (left alone
// unless the result is Done). `forward` takes second-sheet pixels to current-sheet
// pixels, `inverse` the other way. Binary pixels are taken from the nearest source
// pixel; gray rasters whose colour tables are the same gray ramp are interpolated
// bilinearly, other 8-bit rasters take the nearest source pixel's colour mapped to the
// nearest entry of the current colour table; true colour is interpolated per channel
// and white results are not written.
MosaicResult buildMosaic(const RasterImage& current, const RasterImage& second, const AffineMap& forward,
                         const AffineMap& inverse, const MosaicFrame& frame, int joinType, RasterImage& combined);

}  // namespace kestrik
