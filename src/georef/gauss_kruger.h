// Gauss-Krüger (transverse Mercator) forward projection in its series form, and the
// D.MMSS angle notation used wherever the operator types geographic coordinates.
#pragma once

#include "georef/ellipsoid.h"

namespace kestrik {

struct GaussKrugerPoint {
    double northing = 0;  // metres
    double easting = 0;   // metres
};

// Projects latitude B and longitude L (radians) about the central meridian L0
// (radians), scale factor 1 on the central meridian. No zone number is prefixed to
// the easting. The series keeps terms up to l^6 in northing and l^5 in easting, which
// stays well under a millimetre within 3 degrees of the central meridian.
GaussKrugerPoint gaussKrugerForward(const Ellipsoid& ellipsoid, double B, double L, double L0,
                                    double falseNorthing = 0.0, double falseEasting = 500000.0);

// D.MMSS decimal form (degrees, two digits of minutes, then seconds as further
// decimals: 30.3 is 30 degrees 30 minutes) to radians and back.
double dmsToRadians(double dms);
double radiansToDms(double radians);

}  // namespace kestrik
