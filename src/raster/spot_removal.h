// "Delete spot in binary map": the operator drags a rectangle around an example speck;
// the largest 8-connected ink component that lies wholly inside it (fewer than 290
// pixels) gives the size S, and every ink component of the sheet with at most S + 2
// pixels is erased.
//
// Measuring only looks: line work that crosses the rectangle is left as it is (the
// example speck itself goes with the erasing pass, being no larger than the limit).
#pragma once

#include <cstdint>
#include <functional>

#include "raster/bit_plane.h"

namespace kestrik {

constexpr int kMaxSpotSize = 290;

// The size of the largest component inside the rectangle x0 < x < x1, y0 < y < y1
// (image rows from the top; the border lines themselves are outside), 0 when none is
// counted: a component counts when it has fewer than 290 pixels and does not reach the
// border lines. The plane is not changed.
int measureSpot(const BitPlane& plane, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Erases every component of at most `limit` pixels (8-connected), scanning the whole
// sheet once; larger components are restored exactly. Components touching the first or
// last row or column are not grown past their border pixels. `progress` gets 0..100.
// Returns the number of pixels erased.
int64_t eraseSpots(BitPlane plane, int limit, const std::function<void(int percent)>& progress = {});

}  // namespace kestrik
