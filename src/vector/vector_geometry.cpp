/*
 * Plane distance and angle helpers on point pairs. CosAngle and Angle build the two difference
 * vectors and their lengths the same way. When either length is zero they return a fixed value
 * instead of dividing by it.
 */
#include "vector/vector_geometry.h"

#include <cmath>

namespace kestrik {

float Distance(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

double Distance(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

double CosAngle(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y, double b2x, double b2y) {
    const double ax = a2x - a1x, ay = a2y - a1y, bx = b2x - b1x, by = b2y - b1y;
    const double la = std::sqrt(ax * ax + ay * ay);
    const double lb = std::sqrt(bx * bx + by * by);
    // With a1 equal to a2, la is 0 and the result is 1.0 whatever b is, as if the two vectors ran
    // the same way.
    if (la == 0.0 || lb == 0.0) return 1.0;
    return (ax * bx + ay * by) / (la * lb);
}

double Angle(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y, double b2x, double b2y) {
    const double ax = a2x - a1x, ay = a2y - a1y, bx = b2x - b1x, by = b2y - b1y;
    const double la = std::sqrt(ax * ax + ay * ay);
    const double lb = std::sqrt(bx * bx + by * by);
    if (la == 0.0 || lb == 0.0) return 0.0;
    const double dot = ax * bx + ay * by;
    // Rounding can push |cos| past 1; the arc cosine is then taken as its limit.
    if (std::fabs(dot) >= la * lb) return dot < 0 ? kPi : 0.0;
    return std::acos(dot / (la * lb));
}

}  // namespace kestrik
