#include "georef/gauss_kruger.h"

#include <cmath>

namespace kestrik {

namespace {
// The value of pi used by the angle conversions; the stored sheet corners and every
// comparison against them depend on it, so it is written out rather than derived.
constexpr double kPiDms = 3.141592653589793;
}  // namespace

GaussKrugerPoint gaussKrugerForward(const Ellipsoid& ellipsoid, double B, double L, double L0, double falseNorthing,
                                    double falseEasting) {
    const double a = ellipsoid.a;
    const double f = 1.0 / ellipsoid.inverseFlattening;
    const double e2 = (2.0 - f) * f;
    const double c = a / (1.0 - f);  // polar radius of curvature
    const double ep2 = 1.0 / (1.0 - e2) - 1.0;
    const double e4 = e2 * e2, e6 = e4 * e2, e8 = e6 * e2;

    // Meridian arc length from the equator, series in e^2 up to e^8.
    const double k = a * (1.0 - e2);
    const double cA = k * (1.0 + 3.0 / 4.0 * e2 + 45.0 / 64.0 * e4 + 175.0 / 256.0 * e6 + 11025.0 / 16384.0 * e8);
    const double cB = k * (3.0 / 4.0 * e2 + 15.0 / 16.0 * e4 + 525.0 / 512.0 * e6 + 2205.0 / 2048.0 * e8);
    const double cC = k * (15.0 / 64.0 * e4 + 105.0 / 256.0 * e6 + 2205.0 / 4096.0 * e8);
    const double cD = k * (35.0 / 512.0 * e6 + 315.0 / 2048.0 * e8);
    const double X0 = cA * B - cB / 2.0 * std::sin(2.0 * B) + cC / 4.0 * std::sin(4.0 * B) - cD / 6.0 * std::sin(6.0 * B);

    const double t = std::tan(B);
    const double t2 = t * t, t4 = t2 * t2;
    const double cosB = std::cos(B);
    const double cos2 = cosB * cosB;
    const double eta2 = ep2 * cos2;
    const double N = c / std::sqrt(1.0 + eta2);
    const double l = L - L0;
    const double l2 = l * l;

    GaussKrugerPoint p;
    p.northing = X0 + N * t * cos2 * l2 / 2.0 +
                 N * t * (5.0 - t2 + 9.0 * eta2 + 4.0 * eta2 * eta2) * cos2 * cos2 * l2 * l2 / 24.0 +
                 N * t * (61.0 - 58.0 * t2 + t4) * cos2 * cos2 * cos2 * l2 * l2 * l2 / 720.0 + falseNorthing;
    p.easting = N * cosB * l + N * (1.0 - t2 + eta2) * cos2 * cosB * l2 * l / 6.0 +
                N * (5.0 - 18.0 * t2 + t4 + 14.0 * eta2 - 58.0 * eta2 * t2) * cos2 * cos2 * cosB * l2 * l2 * l / 120.0 +
                falseEasting;
    return p;
}

double dmsToRadians(double v) {
    const bool negative = v < 0.0;
    // The tiny bias keeps values such as 30.3 (stored as 30.29999...) from losing a
    // minute to truncation.
    const double w = std::fabs(v) + 1e-12;
    const double d = std::trunc(w);
    const double m = std::trunc((w - d) * 100.0);
    double r = (m / 60.0 + d + ((w - d) - m / 100.0) / 0.36) * kPiDms / 180.0;
    return negative ? -r : r;
}

double radiansToDms(double r) {
    const double g = r * 180.0 / kPiDms;
    const double d = std::trunc(g + 1e-10);
    const double m = std::trunc((g - d) * 60.0 + 1e-10);
    return m / 100.0 + d + ((g - d) - m / 60.0) * 3600.0 / 10000.0;
}

}  // namespace kestrik
