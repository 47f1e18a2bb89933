// The locating data of a sheet as kept in the vector file header: four coefficient
// sets. Each set maps an input (u, v) to c1·u·v + c2·u + c3·v + c4. ToUserX and
// ToUserY take a pixel position (x, y: column, row from the top) to map X (east) and
// Y (north); ToPixelX and ToPixelY go back. The four-point fit fills all four
// coefficients, the least-squares fit leaves c1 = 0.
#pragma once

#include <array>

namespace kestrik {

struct SheetTransform {
    using Coefficients = std::array<double, 4>;
    Coefficients toUserX{};
    Coefficients toUserY{};
    Coefficients toPixelX{};
    Coefficients toPixelY{};

    static double apply(const Coefficients& c, double u, double v) { return c[0] * u * v + c[1] * u + c[2] * v + c[3]; }
};

}  // namespace kestrik
