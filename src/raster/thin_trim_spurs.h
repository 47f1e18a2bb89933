// Step 5 of the thinning chain: trim spurs and open knots.
#pragma once

#include "raster/bit_plane.h"
#include "raster/thin_settings.h"

namespace kestrik {

// The longest spur that can be trimmed; a larger `spurLength` is capped to it.
inline constexpr int16_t kMaxSpurLength = 39;

// Does nothing when settings.mapType is 2 (simulated curves). Otherwise caps
// settings.spurLength at 39 (in the settings themselves) and makes two in-place
// scans of the raster:
//
// Spurs (stored rows 8 .. height - 9, byte columns 1 .. rowBytes - 2, x <= width - 7):
// from every ink pixel whose ink neighbours form one run (T = 2) a walk erases up to
// `spurLength` pixels along the line; when it reaches a junction (N >= 2, T != 2) the
// erased piece was a spur and stays erased, otherwise everything is drawn back.
//
// Knots (stored rows 5 .. height - 7, byte columns 1 .. rowBytes - 2, x <= width - 6):
// L-step corners are erased; a crossing pixel (N >= 3 and T >= 6, or N >= 5 and
// T = 4) loses its eight neighbours, and so does every ink pixel of the distance-2
// ring around it that still has more than one neighbour, so that the lines meeting
// there end near it (the vectorizer reconnects them); a solid 3 x 3 blob (N >= 7,
// T <= 2) is erased whole.
void TrimSpursAndOpenKnots(const BitPlane& raster, ThinSettings& settings);

}  // namespace kestrik
