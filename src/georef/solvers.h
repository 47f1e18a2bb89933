// The two fits behind locating and registration: an exact bilinear fit through four
// points and a two-variable least-squares (affine) fit.
#pragma once

#include <array>
#include <cstddef>

namespace kestrik {

// Coefficients (c1, c2, c3, c4) of t = c1*u*v + c2*u + c3*v + c4.
using BilinearCoefficients = std::array<double, 4>;

struct BilinearSolution {
    BilinearCoefficients c{};
    bool ok = false;  // false: a pivot p satisfied p + 1.0 == 1.0 (the points are degenerate)
};

// Fits t_i = c1*u_i*v_i + c2*u_i + c3*v_i + c4 exactly through four points by
// Gaussian elimination with complete pivoting. The targets' mean is taken out
// first and added back to c4, which keeps the elimination well scaled for
// map coordinates in the millions of metres. On a singular system the
// coefficients are zero and ok is false.
BilinearSolution solveBilinear4(const std::array<double, 4>& u, const std::array<double, 4>& v,
                                const std::array<double, 4>& t);

struct AffineFit {
    double au = 0, av = 0, a0 = 0;   // t ~ au*u + av*v + a0
    bool ok = false;                 // false: the normal equations are not positive definite
    double residualSumOfSquares = 0; // q
    double standardDeviation = 0;    // sqrt(q / n)
    double multipleCorrelation = 0;  // sqrt(1 - q / sum (t - mean)^2)
    double regressionSum = 0;        // sum (t_hat - mean)^2
    // sqrt(1 - q / q_j), q_j the residual sum with variable j left out of the
    // prediction (j = 0 for u, 1 for v).
    std::array<double, 2> partialCorrelation{};
};

// Multiple linear regression of t on (u, v) through the normal equations, solved by
// Cholesky decomposition. Fails when a diagonal element d before its square root is
// negative, d + 1.0 == 1.0, or d is below 1e-12 of the matrix's diagonal element
// (the variables are linearly dependent up to rounding).
AffineFit fitAffineLeastSquares(const double* u, const double* v, const double* t, size_t n);

}  // namespace kestrik
