// Step 3 of the thinning chain: join line ends across small gaps.
//
// Positions here are (x, r): pixel column and STORED row (0 = bottom row).
#pragma once

#include <cstdint>

#include "raster/bit_plane.h"
#include "raster/thin_settings.h"

namespace kestrik {

struct ThinPoint {
    int32_t x = 0;
    int32_t r = 0;
    bool operator==(const ThinPoint&) const = default;
};

// Bridges end points two pixels apart. In scan order over stored rows
// 8 <= r < height - 8, byte columns 1 .. rowBytes - 2 and x <= width - 6, for every
// end point A the distance-2 ring is searched in its fixed order for an end point B
// that hangs from a different pixel than A (a small fork is left alone); the first
// such B is joined by drawing the pixel halfway between them.
void BridgeGaps(const BitPlane& raster);

// BridgeGaps, then for the radii R = 2, 3, 4, 5 one scan each over stored rows
// 12 <= r < height - 12 (in local mode: margins of 16 and only the selected rows) and
// byte columns 2 <= j < rowBytes - 2: every end point P looks for a partner Q on the
// half ring of radius R towards higher stored rows (the lower half is covered from the
// other end) and is joined to the first acceptable one by a straight path. From R = 3
// on, when both ends have a direction (two pixels back along their lines), the two
// directions must not agree (cosine below 0.707) and, for a partner roughly in front,
// P must not be in a crowd of end points (which would be hatching or text).
void JoinLineEnds(const BitPlane& raster, const ThinSettings& settings);

namespace thin {

// The pixel two steps back along the line from `start`, taking at each step the
// first ink neighbour in the order E, Prev, W, Next, PrevE, PrevW, NextW, NextE; the
// visited pixels are erased during the walk and drawn again afterwards. `steps` gets
// the number of steps made (0, 1 or 2).
ThinPoint walkBack(const BitPlane& raster, ThinPoint start, int& steps);

// The cosine of the angle between (ax, ay) and (bx, by); 1.0 when either vector is
// zero or the product of the lengths is not positive.
double vectorCosine(double ax, double ay, double bx, double by);

// True when at least two end points other than p lie in the 21 x 21 square around
// it (clipped at the raster).
bool crowdedByEndPoints(const BitPlane& raster, ThinPoint p);

// Whether the straight path from a to b may be drawn: no path pixel is ink, inner
// pixels have no ink neighbour, and the two pixels next to the ends connect cleanly.
bool pathIsClear(const BitPlane& raster, ThinPoint a, ThinPoint b);

// Draws the straight path from a to b (excluding a and b), removing one redundant
// corner pixel next to each end where the new pixel made a 3-neighbour knot.
void drawPath(const BitPlane& raster, ThinPoint a, ThinPoint b);

}  // namespace thin

}  // namespace kestrik
