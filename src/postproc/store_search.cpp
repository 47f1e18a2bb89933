/*
 * Finds the point of a line nearest to a given point by projecting the point onto each segment in
 * turn and keeping the closest.
 */
#include "postproc/store_search.h"

#include "vector/vector_geometry.h"

namespace kestrik {

std::optional<NearestPoint> NearestOnLine(const ConstLineRecord& line, VecPoint p) {
    std::optional<NearestPoint> best;
    const int n = line.usablePointCount();
    for (int i = 1; i < n; ++i) {
        const VecPoint a = line.point(static_cast<size_t>(i - 1)), b = line.point(static_cast<size_t>(i));
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((p.x - double(a.x)) * dx + (p.y - double(a.y)) * dy) / l2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        VecPoint q{static_cast<float>(a.x + t * dx), static_cast<float>(a.y + t * dy)};
        // A clamped end takes the stored vertex itself, so results compare equal to vertices; a
        // zero-length segment gives its first point.
        if (t == 0.0) q = a;
        if (t == 1.0) q = b;
        const float d = Distance(q.x, q.y, p.x, p.y);
        if (!best || d < best->d) best = NearestPoint{q, i - 1, d};
    }
    return best;
}

}  // namespace kestrik
