// Step 4 of the thinning chain: clean the skeleton.
#pragma once

#include "raster/bit_plane.h"

namespace kestrik {

// In place, in scan order over stored rows 5 <= r < height - 5, byte columns
// 1 .. rowBytes - 1 and x <= width - 3: erases isolated ink pixels (no ink neighbour)
// and the corner pixel of every L-step (exactly two ink neighbours, one of them E or
// W and the other Prev or Next), whose neighbours stay 8-connected without it.
void CleanSkeleton(const BitPlane& raster);

// True for a neighbourhood code (see thin_pixels.h) of exactly two ink neighbours,
// one horizontal (E or W) and one vertical (Prev or Next).
bool isLStepCorner(unsigned neighbourCode);

}  // namespace kestrik
