// Small plane geometry on sheet pixel coordinates shared by every walker of the
// store. Angles in radians, with pi taken as 3.1415926535.
#pragma once

namespace kestrik {

inline constexpr double kPi = 3.1415926535;

float Distance(float x1, float y1, float x2, float y2);
double Distance(double x1, double y1, double x2, double y2);

// Cosine of the angle between the vectors a1->a2 and b1->b2; 1.0 when either has
// zero length.
double CosAngle(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y, double b2x, double b2y);

// That angle in radians (0..pi): 0 when either vector has zero length; when
// |dot| >= the product of the lengths, pi for a negative dot product and 0 otherwise.
double Angle(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y, double b2x, double b2y);

}  // namespace kestrik
