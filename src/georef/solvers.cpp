/*
 * Fits the locating coefficients. solveBilinear4 solves a 4x4 system for an exact bilinear fit
 * through four points. fitAffineLeastSquares fits a plane to any number of points through
 * Cholesky-factored normal equations, then derives residual and correlation statistics from the
 * fitted values. Both report degeneracy through an ok flag instead of failing loudly, and both
 * rely on negligible as their shared absolute zero test.
 */
#include "georef/solvers.h"

#include <cmath>
#include <utility>

namespace kestrik {

namespace {
// True for p below about 1.1e-16, the size that vanishes when added to 1.0; this is an absolute
// test, independent of how large the system's entries are.
bool negligible(double p) { return p + 1.0 == 1.0; }
}  // namespace

BilinearSolution solveBilinear4(const std::array<double, 4>& u, const std::array<double, 4>& v,
                                const std::array<double, 4>& t) {
    BilinearSolution out;
    // Column 3 is all ones, so subtracting the mean from every target only shifts c4: targets
    // 3,000,000, 3,000,010, 3,000,020 and 3,000,030 give m = 3,000,015 and right-hand sides -15,
    // -5, 5 and 15.
    const double m = (t[0] + t[1] + t[2] + t[3]) / 4.0;
    double a[4][4];
    double b[4];
    for (int i = 0; i < 4; ++i) {
        a[i][0] = u[static_cast<size_t>(i)] * v[static_cast<size_t>(i)];
        a[i][1] = u[static_cast<size_t>(i)];
        a[i][2] = v[static_cast<size_t>(i)];
        a[i][3] = 1.0;
        b[i] = t[static_cast<size_t>(i)] - m;
    }

    // columnSwap[k] records which column was brought into position k, so the solved unknowns can
    // be put back in the order u*v, u, v, 1.
    int columnSwap[4] = {0, 1, 2, 3};
    for (int k = 0; k < 3; ++k) {
        // Complete pivoting: the first element of largest magnitude, rows then columns.
        double p = 0.0;
        int pr = k, pc = k;
        for (int i = k; i < 4; ++i)
            for (int j = k; j < 4; ++j)
                if (std::fabs(a[i][j]) > p) {
                    p = std::fabs(a[i][j]);
                    pr = i;
                    pc = j;
                }
        if (negligible(p)) return out;
        columnSwap[k] = pc;
        // Columns are swapped in every row, including rows already eliminated, because
        // back-substitution reads their entries in these columns.
        if (pc != k)
            for (int i = 0; i < 4; ++i) std::swap(a[i][k], a[i][pc]);
        if (pr != k) {
            for (int j = k; j < 4; ++j) std::swap(a[k][j], a[pr][j]);
            std::swap(b[k], b[pr]);
        }
        const double d = a[k][k];
        // Row k is scaled so its pivot is implicitly 1; a[k][k] itself keeps d, which is why
        // back-substitution does not divide for rows 0..2.
        for (int j = k + 1; j < 4; ++j) a[k][j] /= d;
        b[k] /= d;
        for (int i = k + 1; i < 4; ++i) {
            for (int j = k + 1; j < 4; ++j) a[i][j] -= a[i][k] * a[k][j];
            b[i] -= a[i][k] * b[k];
        }
    }
    // The last pivot is never normalised, so it gets its own test and is divided through when c[3]
    // is computed.
    if (negligible(std::fabs(a[3][3]))) return out;

    double c[4];
    c[3] = b[3] / a[3][3];
    for (int i = 2; i >= 0; --i) {
        double s = b[i];
        for (int j = i + 1; j < 4; ++j) s -= a[i][j] * c[j];
        c[i] = s;
    }
    // Swaps are undone in the reverse of the order they were made; only after this is c[3] the
    // constant term, so m is added after the loop.
    for (int k = 3; k >= 0; --k)
        if (columnSwap[k] != k) std::swap(c[k], c[columnSwap[k]]);
    c[3] += m;
    out.c = {c[0], c[1], c[2], c[3]};
    out.ok = true;
    return out;
}

AffineFit fitAffineLeastSquares(const double* u, const double* v, const double* t, size_t n) {
    AffineFit fit;
    // With no points, ok stays false and every output stays zero.
    if (n == 0) return fit;
    // Normal equations [Suu Suv Su; Suv Svv Sv; Su Sv n] x = [Sut Svt St].
    double suu = 0, suv = 0, su = 0, svv = 0, sv = 0, sut = 0, svt = 0, st = 0;
    for (size_t i = 0; i < n; ++i) {
        suu += u[i] * u[i];
        suv += u[i] * v[i];
        su += u[i];
        svv += v[i] * v[i];
        sv += v[i];
        sut += u[i] * t[i];
        svt += v[i] * t[i];
        st += t[i];
    }
    // The matrix is symmetric; with fewer than three points, or with all points on one line, it is
    // singular, and the diagonal tests below reject it.
    double a[3][3] = {{suu, suv, su}, {suv, svv, sv}, {su, sv, static_cast<double>(n)}};
    double r[3] = {sut, svt, st};

    // Cholesky: a = L L^T, L stored in the lower triangle.
    double l[3][3] = {};
    for (int j = 0; j < 3; ++j) {
        double d = a[j][j];
        for (int k = 0; k < j; ++k) d -= l[j][k] * l[j][k];
        // Besides the absolute test, a diagonal that has lost all but rounding noise of
        // its original size means dependent columns (collinear points): with pixel or
        // map coordinates in the thousands or millions the absolute test alone lets
        // such a system through and yields an arbitrary plane.
        if (d < 0.0 || negligible(d) || d <= 1e-12 * a[j][j]) return fit;
        l[j][j] = std::sqrt(d);
        for (int i = j + 1; i < 3; ++i) {
            double s = a[i][j];
            for (int k = 0; k < j; ++k) s -= l[i][k] * l[j][k];
            l[i][j] = s / l[j][j];
        }
    }
    double y[3];
    // Forward substitution solves L y = r, then back substitution solves L^T x = y, reading L
    // transposed through l[k][i].
    for (int i = 0; i < 3; ++i) {
        double s = r[i];
        for (int k = 0; k < i; ++k) s -= l[i][k] * y[k];
        y[i] = s / l[i][i];
    }
    double x[3];
    for (int i = 2; i >= 0; --i) {
        double s = y[i];
        for (int k = i + 1; k < 3; ++k) s -= l[k][i] * x[k];
        x[i] = s / l[i][i];
    }
    // The unknowns come out in the column order u, v, 1.
    fit.au = x[0];
    fit.av = x[1];
    fit.a0 = x[2];
    fit.ok = true;

    // Statistics of the fit.
    const double mean = st / static_cast<double>(n);
    // qu and qv drop one variable's term from the fitted value without refitting.
    double q = 0, total = 0, regression = 0, qu = 0, qv = 0;
    for (size_t i = 0; i < n; ++i) {
        const double hat = fit.au * u[i] + fit.av * v[i] + fit.a0;
        q += (t[i] - hat) * (t[i] - hat);
        total += (t[i] - mean) * (t[i] - mean);
        regression += (hat - mean) * (hat - mean);
        const double withoutU = hat - fit.au * u[i];
        const double withoutV = hat - fit.av * v[i];
        qu += (t[i] - withoutU) * (t[i] - withoutU);
        qv += (t[i] - withoutV) * (t[i] - withoutV);
    }
    auto ratioRoot = [](double num, double den) {
        // Gives 0 when the denominator is not positive, for example when all targets are equal and
        // total is 0, and when q exceeds the denominator.
        if (den <= 0.0) return 0.0;
        const double x = 1.0 - num / den;
        return x > 0.0 ? std::sqrt(x) : 0.0;
    };
    fit.residualSumOfSquares = q;
    // Divides by n, not by the degrees of freedom.
    fit.standardDeviation = std::sqrt(q / static_cast<double>(n));
    fit.multipleCorrelation = ratioRoot(q, total);
    fit.regressionSum = regression;
    fit.partialCorrelation = {ratioRoot(q, qu), ratioRoot(q, qv)};
    return fit;
}

}  // namespace kestrik
