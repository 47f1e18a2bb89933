// Reference ellipsoids of the two national coordinate systems.
#pragma once

namespace kestrik {

// An ellipsoid by its semi-major axis (metres) and inverse flattening.
// Default construction gives the 1980 (IAG 1975) ellipsoid.
struct Ellipsoid {
    double a = 6378140.0;
    double inverseFlattening = 298.257;

    // 1954 system: Krassovsky.
    static constexpr Ellipsoid krassovsky() { return Ellipsoid{6378245.0, 298.3}; }
    // 1980 system: IAG 1975.
    static constexpr Ellipsoid iag1975() { return Ellipsoid{6378140.0, 298.257}; }
};

// The coordinate systems in the order the map parameter dialog lists them.
enum CoordinateSystem : int { kSystem1954 = 0, kSystem1980 = 1 };

inline constexpr const char* kCoordinateSystemNames[2] = {"1954北京坐标系", "1980西安坐标系"};

inline constexpr Ellipsoid ellipsoidFor(int coordinateSystem) {
    return coordinateSystem == kSystem1954 ? Ellipsoid::krassovsky() : Ellipsoid::iag1975();
}

}  // namespace kestrik
