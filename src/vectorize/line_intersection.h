// Intersection of two straight lines given by two points each (sheet pixels), as the
// tracker's straight-line fitting and the crossing treatment use it.
#pragma once

#include "vector/line_record.h"

namespace kestrik {

// The intersection of line a1-a2 with line b1-b2. Fails (false) when either line is
// degenerate, when the lines meet at less than one degree (the angle folded to at
// most pi/2), when the determinant is below 0.0001, or when the intersection has a
// negative coordinate (off the sheet).
bool IntersectLines(VecPoint a1, VecPoint a2, VecPoint b1, VecPoint b2, VecPoint& out);

// Which side of the line a-b the point p lies on: 1, -1, or 0 on the line.
int SideOf(VecPoint a, VecPoint b, VecPoint p);

}  // namespace kestrik
