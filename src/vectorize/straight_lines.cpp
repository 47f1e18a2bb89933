// Straight-line maps: the tracked polyline's vertices are refitted to least-squares
// lines through the chain pixels, segments that continue each other are merged, and
// corners become the intersections of neighbouring fitted lines. Optionally nearly
// horizontal and vertical segments are made exact and nearly square corners square.
#include <algorithm>
#include <cmath>

#include "vector/vector_geometry.h"
#include "vector/vector_store.h"
#include "vectorize/line_intersection.h"
#include "vectorize/skeleton_tracker.h"

namespace kestrik {

namespace {

constexpr double kDeg = 0.0174533;
constexpr double kHalfPi = kPi / 2;

// Sum of the axis distances: for (0,0) and (3,4) it is 7, where length gives 5.
double cityBlock(VecPoint a, VecPoint b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y); }
// True only when both axis differences are strictly below d, so the test area is a square around
// a, not a circle.
bool within(VecPoint a, VecPoint b, double d) { return std::fabs(a.x - b.x) < d && std::fabs(a.y - b.y) < d; }
double length(VecPoint a, VecPoint b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

}  // namespace

// Keeps the independent coordinate and recomputes the other from the line, so the point moves
// parallel to an axis, not perpendicular to the line. With yOnX, a=1 and b=2, the point (3,9) goes
// to (3,7).
VecPoint SkeletonTracker::FitLine::project(VecPoint p) const {
    if (yOnX) return {p.x, static_cast<float>(a + b * p.x)};
    return {static_cast<float>(a + b * p.y), p.y};
}

// Least-squares fit over the work-array pixels from..to-1: y on x when yOnX, x on y otherwise. It
// fails with fewer than 3 pixels or when the independent coordinate never varies; line and
// residual are written only on success. Example, yOnX over (0,0),(1,1),(2,2): n=3, su=sv=3,
// suu=suv=5, var=6, b=1, a=0.
bool SkeletonTracker::fitRange(int from, int to, bool yOnX, FitLine& line, double& residual) const {
    const VecPoint* c = m_store.workArray().data();
    const int n = to - from;
    if (n < 3) return false;
    double su = 0, sv = 0, suu = 0, suv = 0;
    for (int i = from; i < to; ++i) {
        const double u = yOnX ? c[i].x : c[i].y, v = yOnX ? c[i].y : c[i].x;
        su += u;
        sv += v;
        suu += u * u;
        suv += u * v;
    }
    const double var = n * suu - su * su;
    if (std::fabs(var) < 1e-12) return false;
    line.yOnX = yOnX;
    line.b = (n * suv - su * sv) / var;
    line.a = (sv - line.b * su) / n;
    residual = residualSum(from, to, line);
    return true;
}

// Sums absolute offsets along the dependent axis, not perpendicular distances. Callers compare the
// sum with a per-pixel tolerance times the pixel count.
double SkeletonTracker::residualSum(int from, int to, const FitLine& line) const {
    const VecPoint* c = m_store.workArray().data();
    double r = 0;
    for (int i = from; i < to; ++i) {
        if (line.yOnX)
            r += std::fabs(c[i].y - (line.a + line.b * c[i].x));
        else
            r += std::fabs(c[i].x - (line.a + line.b * c[i].y));
    }
    return r;
}

// Fits the chain pixels between the chain positions of vertices vi and vk (the pixel at vk
// excluded). On success it moves p and q onto the fitted line. The regression axis follows the
// slope of p->q: a slope of at most 1 regresses y on x, and a vertical segment counts as 99, so x
// on y.
bool SkeletonTracker::FitSegment(int vi, int vk, VecPoint& p, VecPoint& q, FitLine& line) const {
    const VecPoint* c = m_store.workArray().data();
    const int from = m_vertexIndex[static_cast<size_t>(vi)], to = m_vertexIndex[static_cast<size_t>(vk)];
    const int n = to - from;
    if (n < 3) return false;
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    double s = dx == 0 ? 99.0 : std::fabs(dy / dx);
    // Near a diagonal the endpoint slope alone decides little, so it is averaged with the slope
    // between the second and the next-to-last pixel; 1.05 and 0.85 give 0.95, so y on x.
    if (std::fabs(s - 1.0) < 0.08 && n >= 4) {
        const VecPoint a = c[from + 1], b = c[to - 2];
        const double ddx = double(b.x) - a.x, ddy = double(b.y) - a.y;
        s = (s + (ddx == 0 ? 99.0 : std::fabs(ddy / ddx))) / 2;
    }
    FitLine fit;
    double residual = 0;
    if (!fitRange(from, to, s <= 1.0, fit, residual)) return false;
    const VecPoint np = fit.project(p), nq = fit.project(q);
    // A projection with a negative coordinate rejects the fit.
    if (np.x < 0 || np.y < 0 || nq.x < 0 || nq.y < 0) return false;
    // The mean residual must stay under 0.9 pixel, so 10 pixels need a sum below 9. Written
    // negated so that a NaN sum also fails.
    if (!(residual < 0.9 * n)) return false;
    p = np;
    q = nq;
    line = fit;
    return true;
}

// Tries to extend the current segment (starting at vertex aIdx, running a->b) through vertex v by
// refitting one line over all pixels from a to v's pixel. On success a and b become the
// projections of a and v, so b is now the far end. On failure nothing is written.
bool SkeletonTracker::MergeSegment(int aIdx, int v, FitLine& line, VecPoint& a, VecPoint& b, bool firstMerge) const {
    const PointBuffer& pb = m_store.pointBuffer();
    const int m = pb.count();
    const VecPoint u = pb[static_cast<size_t>(v - 1)], vv = pb[static_cast<size_t>(v)];
    // Only pairs for which CosAngle of b,a and u,v is negative are merged.
    if (!(CosAngle(b.x, b.y, a.x, a.y, u.x, u.y, vv.x, vv.y) < 0)) return false;
    // The per-pixel tolerance is 0.8 when both the new and the current segment are at least 20
    // long, and 2.8 otherwise.
    const double tol = (length(u, vv) >= 20 && length(a, b) >= 20) ? 0.8 : 2.8;
    // Regresses x on y when the span from a to v is at least as tall as it is wide.
    const bool xOnY = std::fabs(vv.x - a.x) <= std::fabs(vv.y - a.y);
    const int aPos = m_vertexIndex[static_cast<size_t>(aIdx)];
    const int uPos = m_vertexIndex[static_cast<size_t>(v - 1)];
    const int vPos = m_vertexIndex[static_cast<size_t>(v)];
    FitLine fit;
    double residual = 0;
    if (!fitRange(aPos, vPos + 1, !xOnY, fit, residual)) return false;
    const VecPoint na = fit.project(a), nv = fit.project(vv);
    if (na.x < 0 || na.y < 0 || nv.x < 0 || nv.y < 0) return false;
    // On the first merge, a current segment within 4 in both axes is exempt from the check of its
    // own pixels.
    const bool oldExempt = firstMerge && within(a, b, 4.0 + 1e-9) && std::fabs(a.x - b.x) <= 4 && std::fabs(a.y - b.y) <= 4;
    // The old part, pixels a through u inclusive, must average under tol.
    if (!oldExempt && uPos > aPos && !(residualSum(aPos, uPos + 1, fit) < tol * (uPos + 1 - aPos))) return false;
    bool newExempt = false;
    // A new segment within 4 in both axes is exempt unless a and the vertex after v lie on
    // opposite sides of u->v. When v is the last vertex there is no such vertex, so the exemption
    // holds.
    if (std::fabs(u.x - vv.x) <= 4 && std::fabs(u.y - vv.y) <= 4) {
        const bool opposite = v + 1 < m && SideOf(u, vv, a) * SideOf(u, vv, pb[static_cast<size_t>(v + 1)]) < 0;
        newExempt = !opposite;
    }
    // The new part is checked over pixels u through v inclusive.
    if (!newExempt && !(residualSum(uPos, vPos + 1, fit) < tol * (vPos + 1 - uPos))) return false;
    line = fit;
    a = na;
    b = nv;
    return true;
}

// Only pass 2 may rotate a loop's start.
void SkeletonTracker::StraightenLine(int pass) { straightenOnce(pass, pass == 2); }

void SkeletonTracker::straightenOnce(int pass, bool mayRotate) {
    PointBuffer& pb = m_store.pointBuffer();
    const int m = pb.count();
    if (m < 2 || static_cast<int>(m_vertexIndex.size()) != m) return;
    FitLine cur;
    VecPoint a = pb[0], b = pb[1];
    bool curOk = FitSegment(0, 1, a, b, cur);
    // With two vertices, only the one segment is refitted in place.
    if (m == 2) {
        if (curOk) {
            pb[0] = a;
            pb[1] = b;
        }
        return;
    }
    std::vector<VecPoint>& out = m_scratch;
    out.clear();
    out.push_back(curOk ? a : pb[0]);
    if (!curOk) {
        a = pb[0];
        b = pb[1];
    }
    int aIdx = 0;
    for (int v = 2; v < m; ++v) {
        if (MergeSegment(aIdx, v, cur, a, b, v == 2)) {
            curOk = true;
            continue;
        }
        const int u = v - 1;
        VecPoint nu = pb[static_cast<size_t>(u)], nv = pb[static_cast<size_t>(v)];
        FitLine next;
        const bool nextOk = FitSegment(u, v, nu, nv, next);
        // The corner is the intersection of both fitted lines when both fits hold, else the fitted
        // end b, else the raw vertex u. Parallel lines keep the fallback.
        VecPoint corner = curOk ? b : pb[static_cast<size_t>(u)];
        if (curOk && nextOk) {
            VecPoint x;
            if (IntersectLines(a, b, nu, nv, x)) corner = x;
        }
        out.push_back(corner);
        // Segment u->v becomes the current one, starting at vertex u.
        cur = next;
        curOk = nextOk;
        aIdx = u;
        a = nextOk ? nu : pb[static_cast<size_t>(u)];
        b = nextOk ? nv : pb[static_cast<size_t>(v)];
    }
    // The last point is the fitted end when the final segment fitted, else the raw last vertex.
    out.push_back(curOk ? b : pb[static_cast<size_t>(m - 1)]);

    // A loop whose start is no corner is rotated to begin at its last corner, so
    // that the start is fitted like every other corner.
    const int k = static_cast<int>(out.size());
    // This is the Angle at out[0] between out[1] and out[k-2]; near pi the start lies on a
    // straight run.
    if (mayRotate && m >= 5 && k >= 4) {
        const double angle = Angle(out[0].x, out[0].y, out[1].x, out[1].y, out[0].x, out[0].y,
                                   out[static_cast<size_t>(k - 2)].x, out[static_cast<size_t>(k - 2)].y);
        if (angle > kPi - 12 * kDeg) {
            PointBuffer& chain = m_store.workArray();
            const int n = m_chainCount;
            // The chain position of vertex m-2, the last inner vertex. The rotated chain needs
            // room for one more pixel, because the corner pixel is stored at both ends.
            const int corner = m_vertexIndex[static_cast<size_t>(m - 2)];
            if (corner > 0 && n + 1 <= static_cast<int>(chain.capacity())) {
                std::vector<VecPoint> rotated;
                rotated.reserve(static_cast<size_t>(n) + 1);
                // With n=10 pixels and corner 7, the new chain is pixels 7,8,9 then 0..7, 11 in
                // all, and old vertex positions shift by n-corner=3.
                for (int i = corner; i < n; ++i) rotated.push_back(chain[static_cast<size_t>(i)]);
                for (int i = 0; i <= corner; ++i) rotated.push_back(chain[static_cast<size_t>(i)]);
                for (size_t i = 0; i < rotated.size(); ++i) chain[i] = rotated[i];
                chain.setCount(static_cast<uint16_t>(rotated.size()));
                m_chainCount = static_cast<int>(rotated.size());
                // Vertices: the corner, old vertices 1..m-3 shifted, the corner again.
                std::vector<int> vi;
                std::vector<VecPoint> pts;
                vi.push_back(0);
                pts.push_back(chain[0]);
                // Old vertices 0 and m-1 are dropped, so the new list has m-1 vertices.
                for (int i = 1; i <= m - 3; ++i) {
                    vi.push_back(m_vertexIndex[static_cast<size_t>(i)] + (n - corner));
                    pts.push_back(pb[static_cast<size_t>(i)]);
                }
                vi.push_back(m_chainCount - 1);
                pts.push_back(chain[static_cast<size_t>(m_chainCount - 1)]);
                m_vertexIndex = vi;
                for (size_t i = 0; i < pts.size(); ++i) pb[i] = pts[i];
                pb.setCount(static_cast<uint16_t>(pts.size()));
                // Refits the rotated chain with rotation off, so a loop is rotated at most once.
                straightenOnce(pass, false);
                return;
            }
        }
    }
    for (int i = 0; i < k; ++i) pb[static_cast<size_t>(i)] = out[static_cast<size_t>(i)];
    pb.setCount(static_cast<uint16_t>(k));
    m_vertexIndex.clear();
}

// For each segment within limit of horizontal or vertical, replaces it by the exact line through
// its midpoint. An inner end moves to where its other neighbouring segment meets that line, so
// that segment keeps its direction. An end of the polyline is shifted in one coordinate only.
// Segments are handled in order, so a moved point affects the next segment's test.
void SkeletonTracker::SnapHorizontalVertical() {
    PointBuffer& pb = m_store.pointBuffer();
    const int m = pb.count();
    const TrackerWords& w = m_store.tracker();
    // When chainStartNode or chainEndNode is nonzero, the first or last segment is skipped, so the
    // polyline's first or last point stays fixed.
    const int first = w.chainStartNode != 0 ? 2 : 1;
    const int last = w.chainEndNode != 0 ? m - 2 : m - 1;
    const double limit = 0.0349066;
    for (int i = first; i <= last; ++i) {
        VecPoint& p0 = pb[static_cast<size_t>(i - 1)];
        VecPoint& p1 = pb[static_cast<size_t>(i)];
        const VecPoint mid{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
        // Taking absolute differences puts the angle in 0..pi/2. For example, (0,0)->(10,0.2)
        // gives about 0.02, so the segment is horizontal and becomes y=0.1 through the midpoint
        // (5,0.1).
        const double a = std::atan2(std::fabs(double(p1.y) - p0.y), std::fabs(double(p1.x) - p0.x));
        bool horizontal;
        if (a < limit)
            horizontal = true;
        else if (a > kHalfPi - limit)
            horizontal = false;
        else
            continue;
        // The exact line through the midpoint, as two points.
        const VecPoint l0 = mid;
        const VecPoint l1 = horizontal ? VecPoint{mid.x + 1, mid.y} : VecPoint{mid.x, mid.y + 1};
        auto place = [&](int idx, int neighbour) {
            VecPoint& q = pb[static_cast<size_t>(idx)];
            if (idx == 0 || idx == m - 1) {
                if (horizontal)
                    q.y = mid.y;
                else
                    q.x = mid.x;
                return;
            }
            VecPoint x;
            // When the neighbouring segment is parallel to the exact line, only the one coordinate
            // is set.
            if (IntersectLines(pb[static_cast<size_t>(neighbour)], q, l0, l1, x))
                q = x;
            else if (horizontal)
                q.y = mid.y;
            else
                q.x = mid.x;
        };
        place(i - 1, i - 2);
        place(i, i + 1);
    }
}

// For each inner vertex whose angle is within tol of a right angle, it first tries to merge a
// short jog into one corner. Then, with snapHorizontalVertical set, it turns the next segment so
// the corner becomes exactly square, moving pn. The count is re-read on each step, because a merge
// removes a point.
void SkeletonTracker::SquareCorners(bool closing) {
    PointBuffer& pb = m_store.pointBuffer();
    const double tol = 0.0523599;
    for (int i = 1; i + 1 < pb.count(); ++i) {
        const int m = pb.count();
        VecPoint& pi = pb[static_cast<size_t>(i)];
        const VecPoint pm = pb[static_cast<size_t>(i - 1)];
        VecPoint& pn = pb[static_cast<size_t>(i + 1)];
        const double a = Angle(pi.x, pi.y, pm.x, pm.y, pi.x, pi.y, pn.x, pn.y);
        const double e = a - kPi / 2;
        if (!(std::fabs(e) < tol)) continue;
        // A jog needs a point after pn, and pi->pn within 11 in both axes.
        if (i + 1 != m - 1 && std::fabs(pi.x - pn.x) <= 11 && std::fabs(pi.y - pn.y) <= 11) {
            const VecPoint p2 = pb[static_cast<size_t>(i + 2)];
            const double jog = Angle(pi.x, pi.y, pm.x, pm.y, pn.x, pn.y, p2.x, p2.y);
            VecPoint x;
            if (std::fabs(jog - kHalfPi) <= 8 * 0.0174533 && IntersectLines(pm, pi, pn, p2, x)) {
                // A short jog between two parallel runs: one corner replaces two.
                pi = x;
                // Removes point i+1 by shifting the rest left. The loop then goes on with the old
                // i+2, and the new pi is not examined again.
                for (int k = i + 1; k + 1 < m; ++k) pb[static_cast<size_t>(k)] = pb[static_cast<size_t>(k + 1)];
                pb.setCount(static_cast<uint16_t>(m - 1));
                continue;
            }
        }
        if (!m_settings.snapHorizontalVertical) continue;
        const double dx = double(pn.x) - pi.x, dy = double(pn.y) - pi.y;
        // A segment parallel to an axis is left alone.
        if (dx == 0 || dy == 0) continue;
        // Turn segment i -> i+1 by the error, in the sense that makes the corner square.
        double c = std::atan2(dy, dx) + e;
        {
            const double cx = std::cos(c), cy = std::sin(c);
            const double turned = Angle(pi.x, pi.y, pm.x, pm.y, pi.x, pi.y, pi.x + cx, pi.y + cy);
            // Tries +e first; if that turned direction leaves the corner further from square than
            // before, -e is used instead. For example, direction 0.1 with e=0.02 gives 0.12 or
            // 0.08.
            if (std::fabs(turned - kHalfPi) > std::fabs(e)) c = std::atan2(dy, dx) - e;
        }
        // A turned direction near vertical makes the segment exactly vertical by copying x.
        if (std::fabs(c - kHalfPi) < tol || std::fabs(c + kHalfPi) < tol) {
            pn.x = pi.x;
            continue;
        }
        const VecPoint l1{static_cast<float>(pi.x + std::cos(c)), static_cast<float>(pi.y + std::sin(c))};
        // At the last point, pn moves only vertically onto the turned line, and only when the
        // shift is under 8.
        if (i + 1 == m - 1) {
            const double slope = std::tan(c);
            const double y = pi.y + slope * (double(pn.x) - pi.x);
            if (std::fabs(y - pn.y) < 8.0) pn.y = static_cast<float>(y);
        } else {
            VecPoint x;
            // Otherwise pn slides along its next segment to the turned line, so that segment keeps
            // its direction.
            if (IntersectLines(pi, l1, pn, pb[static_cast<size_t>(i + 2)], x)) pn = x;
        }
    }
    if (closing) CloseStraightLoop();
}

// Joins the two ends of a polyline at the intersection of its end segments. It returns true when
// the ends already coincide, were joined, or the end lines do not intersect. It returns false with
// fewer than 4 vertices, ends more than 10 apart in city-block distance, an Angle below 20*kDeg or
// above pi-20*kDeg, or an intersection more than 8 from either end.
bool SkeletonTracker::CloseStraightLoop() {
    PointBuffer& pb = m_store.pointBuffer();
    const int m = pb.count();
    if (m < 4) return false;
    VecPoint& f = pb[0];
    VecPoint& l = pb[static_cast<size_t>(m - 1)];
    if (cityBlock(f, l) > 10.0) return false;
    if (f == l) return true;
    const VecPoint f1 = pb[1], l1 = pb[static_cast<size_t>(m - 2)];
    const double angle = Angle(f.x, f.y, f1.x, f1.y, l.x, l.y, l1.x, l1.y);
    if (angle < 20 * kDeg || angle > kPi - 20 * kDeg) return false;
    VecPoint x;
    if (!IntersectLines(f, f1, l, l1, x)) return true;
    if (cityBlock(x, f) > 8.0 || cityBlock(x, l) > 8.0) return false;
    f = x;
    l = x;
    return true;
}

}  // namespace kestrik
