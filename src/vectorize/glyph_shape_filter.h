// Glyph removal by shape, for worn sheets and real scans: lettering that the line
// chain cannot delete once it is thinned (a letter with a loop or a crossing, an "8"
// or an "A", comes back as several lines joined at knots) is removed from the
// binary raster before thinning. A connected ink component (8-connected) goes when
//   - its ink extent is at most the character size (+ 2 pixels for the stroke width)
//     in both directions,
//   - its stroke length (half the pixel sides that face background) is at least 1.5 and at
//     most four character sizes (less is a fragment of a line or a simple stroke
//     that the character deletion handles),
//   - it is not a straight bar: a bar's pixels spread across its main axis no more
//     than a five-pixel stroke and less than 0.35 times along it (bars are dashes
//     or single strokes; the dash assembly and the character deletion of the line
//     chain decide about them), and
//   - it is at least a third of the character size across (smaller specks and dots
//     are left to the line chain, which drops them as too short; on a scan they are
//     often the pieces of a broken thin line).
#pragma once

#include <cstdint>

#include "raster/bit_plane.h"

namespace kestrik {

struct GlyphFilterResult {
    int64_t components = 0;  // ink components examined
    int64_t removed = 0;     // of them removed
    int64_t pixels = 0;      // ink pixels removed
};

// Works in place on the pixel rows (bit 0 ink); charSize <= 0 removes nothing.
GlyphFilterResult RemoveGlyphShapes(const BitPlane& raster, int charSize);

}  // namespace kestrik
