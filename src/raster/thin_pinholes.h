// Step 1 of the thinning chain: fill pinholes.
#pragma once

#include "raster/bit_plane.h"

namespace kestrik {

// Fills, in place and in scan order, every single background pixel that has ink on
// its left, right, above and below: for each ink pixel at (x, r) with stored rows
// 8 <= r < height - 8, byte columns 1 .. rowBytes - 2 and x <= width - 6, when
// (x + 1, r) is background and (x + 2, r), (x + 1, r - 1), (x + 1, r + 1) are ink,
// (x + 1, r) becomes ink. Pinholes left in thick strokes by the scan would otherwise
// thin into small rings.
void FillPinholes(const BitPlane& raster);

}  // namespace kestrik
