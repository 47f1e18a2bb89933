/*
 * Computes, in double precision from float sheet points, where two lines through point pairs cross
 * and on which side of a line a point lies.
 */
#include "vectorize/line_intersection.h"

#include <cmath>

#include "vector/vector_geometry.h"

namespace kestrik {

bool IntersectLines(VecPoint a1, VecPoint a2, VecPoint b1, VecPoint b2, VecPoint& out) {
    const double ax = double(a2.x) - a1.x, ay = double(a2.y) - a1.y;
    const double bx = double(b2.x) - b1.x, by = double(b2.y) - b1.y;
    const double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
    if (la <= 0.0 || lb <= 0.0) return false;
    // The absolute dot product over the lengths is the cosine of the angle between the directions,
    // in 0..pi/2; fmin keeps acos's argument from exceeding 1 when rounding pushes it there.
    double angle = std::acos(std::fmin(1.0, std::fabs(ax * bx + ay * by) / (la * lb)));
    if (angle > kPi / 2) angle = kPi - angle;
    if (angle < 0.0174533) return false;
    const double det = ax * by - ay * bx;
    if (std::fabs(det) < 0.0001) return false;
    // Cramer's rule gives t, the position along a1-a2 where the crossing lies (0 at a1, 1 at a2);
    // t may fall outside 0..1, since both lines are unbounded.
    const double t = ((double(b1.x) - a1.x) * by - (double(b1.y) - a1.y) * bx) / det;
    const double x = a1.x + t * ax, y = a1.y + t * ay;
    if (x < 0.0 || y < 0.0) return false;
    out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

int SideOf(VecPoint a, VecPoint b, VecPoint p) {
    const double c = (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
    // Sign of the cross product (b-a)x(p-a); for a=(0,0), b=(1,0), p=(0,1) it is 1*1-0*0=1, so the
    // result is 1.
    return (c > 0) - (c < 0);
}

}  // namespace kestrik
