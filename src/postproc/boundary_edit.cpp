/*
 * Edits one vector line against another line used as a boundary. ExtendToBoundary pushes the
 * line's end nearer the click forward along its end segment to the nearest crossing with the
 * boundary. CutAtBoundary walks from that end and trims the line at its first crossing. Both work
 * on copied points, find crossings with meet, and change the record only between RegisterLine
 * calls (false before, true after), then mark the store modified.
 */
#include "postproc/boundary_edit.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "vector/vector_store.h"

namespace kestrik {

namespace {

// Copies the usable points so the edits can search and reverse them without touching the record.
std::vector<VecPoint> pointsOf(const ConstLineRecord& l) {
    std::vector<VecPoint> v(l.usablePointCount());
    for (size_t i = 0; i < v.size(); ++i) v[i] = l.point(i);
    return v;
}

// Parameter along p->p+r where it meets segment a-b (u in [umin, umax]).
std::optional<double> meet(VecPoint p, double rx, double ry, VecPoint a, VecPoint b, double umin, double umax) {
    const double sx = static_cast<double>(b.x) - a.x, sy = static_cast<double>(b.y) - a.y;
    const double den = rx * sy - ry * sx;
    if (den == 0) return std::nullopt;
    const double qx = static_cast<double>(a.x) - p.x, qy = static_cast<double>(a.y) - p.y;
    // Solves p + u*r = a + v*(b - a) with cross products; for example, p (0,0), r (1,0), a (2,-1),
    // b (2,1) give den 2, u 2 and v 0.5, which is the crossing (2,0). Parallel or collinear
    // segments give den 0 and no result.
    const double u = (qx * sy - qy * sx) / den, v = (qx * ry - qy * rx) / den;
    if (u < umin || u > umax || v < 0 || v > 1) return std::nullopt;
    return u;
}

bool atEndNearer(const std::vector<VecPoint>& pts, VecPoint click) {
    const VecPoint f = pts.front(), l = pts.back();
    // On a tie the first point wins.
    return std::hypot(l.x - click.x, l.y - click.y) < std::hypot(f.x - click.x, f.y - click.y);
}

}  // namespace

bool ExtendToBoundary(VectorStore& store, RecordOffset boundary, RecordOffset line, VecPoint click) {
    auto b = store.lineAt(boundary);
    auto l = store.lineAt(line);
    if (!b || !l || boundary == line || l->usablePointCount() < 2 || b->usablePointCount() < 2) return false;
    const std::vector<VecPoint> bp = pointsOf(*b), lp = pointsOf(*l);
    const bool last = atEndNearer(lp, click);
    const size_t ei = last ? lp.size() - 1 : 0, ni = last ? lp.size() - 2 : 1;
    const VecPoint E = lp[ei], N = lp[ni];
    const double dx = static_cast<double>(E.x) - N.x, dy = static_cast<double>(E.y) - N.y;
    // A repeated end point gives no direction to extend along.
    if (dx == 0 && dy == 0) return false;
    std::optional<double> best;
    for (size_t i = 0; i + 1 < bp.size(); ++i)
        if (auto u = meet(E, dx, dy, bp[i], bp[i + 1], 0, 1e9); u && (!best || *u < *best)) best = u;
    if (!best) return false;
    const VecPoint to{static_cast<float>(E.x + *best * dx), static_cast<float>(E.y + *best * dy)};
    // The new end must stay within the sheet, from 0 to width-1 and from 0 to height-1.
    if (to.x < 0 || to.y < 0 || to.x > static_cast<float>(store.sheetWidth()) - 1 ||
        to.y > static_cast<float>(store.sheetHeight()) - 1)
        return false;
    const int n = static_cast<int>(lp.size());
    store.RegisterLine(line, 0, false, n);
    l->setPoint(ei, to);
    store.RegisterLine(line, 0, true, n);
    store.setModified(true);
    return true;
}

bool CutAtBoundary(VectorStore& store, RecordOffset boundary, RecordOffset line, VecPoint click) {
    auto b = store.lineAt(boundary);
    auto l = store.lineAt(line);
    if (!b || !l || boundary == line || l->usablePointCount() < 2 || b->usablePointCount() < 2) return false;
    const std::vector<VecPoint> bp = pointsOf(*b);
    std::vector<VecPoint> lp = pointsOf(*l);
    const bool last = atEndNearer(lp, click);
    if (last) std::reverse(lp.begin(), lp.end());  // walk from the clicked end
    for (size_t i = 0; i + 1 < lp.size(); ++i) {
        const double rx = static_cast<double>(lp[i + 1].x) - lp[i].x, ry = static_cast<double>(lp[i + 1].y) - lp[i].y;
        std::optional<double> best;
        for (size_t k = 0; k + 1 < bp.size(); ++k)
            if (auto u = meet(lp[i], rx, ry, bp[k], bp[k + 1], 0, 1); u && (!best || *u < *best)) best = u;
        if (!best) continue;
        std::vector<VecPoint> kept;
        // The crossing becomes the new clicked end, so the stretch between the old clicked end and
        // the boundary is dropped.
        kept.push_back({static_cast<float>(lp[i].x + *best * rx), static_cast<float>(lp[i].y + *best * ry)});
        for (size_t k = i + 1; k < lp.size(); ++k) kept.push_back(lp[k]);
        // A crossing exactly on the next vertex would repeat that vertex, so the duplicate is
        // removed; if fewer than two points remain, the line is left untouched.
        if (kept.size() >= 2 && kept[0].x == kept[1].x && kept[0].y == kept[1].y) kept.erase(kept.begin());
        if (kept.size() < 2) return false;
        if (last) std::reverse(kept.begin(), kept.end());
        store.RegisterLine(line, 0, false, static_cast<int>(lp.size()));
        for (size_t k = 0; k < kept.size(); ++k) l->setPoint(k, kept[k]);
        l->setPointCount(static_cast<uint16_t>(kept.size()));
        // The trimmed end now sits on the boundary, so its old node reference is cleared.
        if (last)
            l->setEndNode(0);
        else
            l->setStartNode(0);
        store.RegisterLine(line, 0, true, static_cast<int>(kept.size()));
        store.setModified(true);
        return true;
    }
    // No segment of the line meets the boundary.
    return false;
}

}  // namespace kestrik
