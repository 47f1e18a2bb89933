#include "vectorize/interactive_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "raster/thin_pixels.h"
#include "vector/line_digitizing.h"
#include "vector/vector_geometry.h"
#include "vector/vector_store.h"
#include "vectorize/line_intersection.h"

namespace kestrik {

namespace {

// Step directions 0..7 (dr in stored rows), tried in this fixed order.
constexpr int kDirDx[8] = {1, 0, -1, 0, 1, -1, -1, 1};
constexpr int kDirDr[8] = {0, -1, 0, 1, -1, -1, 1, 1};

// Chain bounds of the store's working array (4,500 points).
constexpr int kChainFull = 4'497;
constexpr int kChainStep = 4'496;

// How near the line's last point a traced piece must start (city-block pixels).
constexpr int kCurveLimit = 25;
constexpr int kStraightLimit = 500;
// A candidate dash is taken when its length differs from the dashes so far by less.
constexpr int kDashLengthSlack = 15;
// The straight-line trace removes vertices whose two segments meet at this angle or
// more (nearly straight on).
constexpr double kStraightAngle = kPi - 23 * 0.0174533;

int CityBlock(VecPoint a, VecPoint b) {
    return static_cast<int>(std::fabs(a.x - b.x)) + static_cast<int>(std::fabs(a.y - b.y));
}

int Euclid(VecPoint a, VecPoint b) { return static_cast<int>(Distance(double{a.x}, double{a.y}, double{b.x}, double{b.y})); }

// A dot of the raster is an 8-connected ink blob no wider and no taller than this
// (the dots of a dotted line are 3 to 5 pixels across; blur and wear add a little).
constexpr int kInkDotExtent = 8;

bool InkAt(const BitPlane& p, int32_t x, int32_t r) {
    if (x < 0 || r < 0 || x >= p.width || r >= p.height) return false;
    return ((p.storedRow(r)[x >> 3] >> (7 - (x & 7))) & 1) == 0;
}

// The ink blobs of a raster that start inside a window (x0..x1, r0..r1), each found
// once. A blob is followed only within the window widened by the largest dot, so a
// blob that reaches that margin is too big to be a dot and is not reported.
class InkBlobs {
public:
    InkBlobs(const BitPlane& ink, int32_t x0, int32_t r0, int32_t x1, int32_t r1)
        : m_ink(ink),
          m_x0(x0),
          m_r0(r0),
          m_x1(x1),
          m_r1(r1),
          m_gx(x0 - kInkDotExtent - 1),
          m_gr(r0 - kInkDotExtent - 1),
          m_gw(x1 - x0 + 2 * kInkDotExtent + 3),
          m_gh(r1 - r0 + 2 * kInkDotExtent + 3),
          m_seen(static_cast<size_t>(m_gw) * static_cast<size_t>(m_gh), 0) {}

    // Calls visit(centre) for every blob small enough to be a dot (x, stored row).
    template <typename Visit>
    void forEachDot(Visit&& visit) {
        for (int32_t r = m_r0; r <= m_r1; ++r)
            for (int32_t x = m_x0; x <= m_x1; ++x) {
                if (seen(x, r) || !InkAt(m_ink, x, r)) continue;
                VecPoint centre;
                if (follow(x, r, centre)) visit(centre);
            }
    }

private:
    bool inGrid(int32_t x, int32_t r) const { return x >= m_gx && r >= m_gr && x < m_gx + m_gw && r < m_gr + m_gh; }
    uint8_t& seen(int32_t x, int32_t r) {
        return m_seen[static_cast<size_t>(r - m_gr) * static_cast<size_t>(m_gw) + static_cast<size_t>(x - m_gx)];
    }

    bool follow(int32_t x, int32_t r, VecPoint& centre) {
        m_stack.clear();
        m_stack.emplace_back(x, r);
        seen(x, r) = 1;
        int32_t minX = x, maxX = x, minR = r, maxR = r;
        double sumX = 0, sumR = 0;
        int count = 0;
        bool atMargin = false;
        while (!m_stack.empty()) {
            const auto [px, pr] = m_stack.back();
            m_stack.pop_back();
            ++count;
            sumX += px;
            sumR += pr;
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minR = std::min(minR, pr);
            maxR = std::max(maxR, pr);
            for (int dr = -1; dr <= 1; ++dr)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int32_t qx = px + dx, qr = pr + dr;
                    if (!InkAt(m_ink, qx, qr)) continue;
                    if (!inGrid(qx, qr)) {
                        atMargin = true;
                        continue;
                    }
                    if (seen(qx, qr)) continue;
                    seen(qx, qr) = 1;
                    m_stack.emplace_back(qx, qr);
                }
        }
        if (atMargin || maxX - minX >= kInkDotExtent || maxR - minR >= kInkDotExtent) return false;
        centre = {static_cast<float>(std::lround(sumX / count)), static_cast<float>(std::lround(sumR / count))};
        return true;
    }

    const BitPlane& m_ink;
    int32_t m_x0, m_r0, m_x1, m_r1;
    int32_t m_gx, m_gr, m_gw, m_gh;
    std::vector<uint8_t> m_seen;
    std::vector<std::pair<int32_t, int32_t>> m_stack;
};

// Of the raster's dots in the square (cx ± half, cr ± half), the one of least cost;
// `cost` is negative for a dot that is not to be taken. The first found wins a tie.
template <typename Cost>
bool BestInkDot(const BitPlane& ink, int32_t cx, int32_t cr, int half, Cost&& cost, VecPoint& dot) {
    const int32_t x0 = std::max(0, cx - half), x1 = std::min(ink.width - 1, cx + half);
    const int32_t r0 = std::max(0, cr - half), r1 = std::min(ink.height - 1, cr + half);
    if (x0 > x1 || r0 > r1) return false;
    double best = 1e300;
    bool found = false;
    InkBlobs(ink, x0, r0, x1, r1).forEachDot([&](VecPoint c) {
        const double d = cost(c);
        if (d >= 0 && d < best) {
            best = d;
            dot = c;
            found = true;
        }
    });
    return found;
}

}  // namespace

InteractiveTracer::InteractiveTracer(VectorStore& store, const BitPlane& skeleton, const TraceSettings& settings,
                                     const BitPlane* dotInk)
    : m_store(store),
      m_skel(skeleton),
      m_settings(settings),
      m_simplifier(store, skeleton, skeleton, settings.vectorize, nullptr) {
    if (dotInk && dotInk->bits && dotInk->width == skeleton.width && dotInk->height == skeleton.height)
        m_dotInk = *dotInk;
}

const VecPoint* InteractiveTracer::chain() const { return m_store.workArray().data(); }
int InteractiveTracer::chainCount() const { return m_store.workArray().count(); }

// Every pixel access is checked against the raster: a skeleton read from a file need
// not have the empty border the thinning leaves.
bool InteractiveTracer::ink(int32_t x, int32_t r) const {
    if (x < 0 || r < 0 || x >= m_skel.width || r >= m_skel.height) return false;
    return ((m_skel.storedRow(r)[x >> 3] >> (7 - (x & 7))) & 1) == 0;
}

void InteractiveTracer::setInk(int32_t x, int32_t r, bool on) const {
    if (x < 0 || r < 0 || x >= m_skel.width || r >= m_skel.height) return;
    uint8_t& b = m_skel.storedRow(r)[x >> 3];
    const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
    b = on ? static_cast<uint8_t>(b & ~mask) : static_cast<uint8_t>(b | mask);
}

int InteractiveTracer::inkNeighbours(int32_t x, int32_t r) const {
    int n = 0;
    for (int i = 0; i < 8; ++i) n += ink(x + thin::kNeighbourDx[i], r + thin::kNeighbourDr[i]);
    return n;
}

bool InteractiveTracer::OnCurrentLine(int32_t x, int32_t r) const {
    const PointBuffer& pb = m_store.pointBuffer();
    if (pb.count() < 2) return false;
    const double px = x, py = static_cast<double>(m_skel.height - 1 - r);
    for (int i = 0; i + 1 < pb.count(); ++i) {
        const double x0 = pb[static_cast<size_t>(i)].x, y0 = pb[static_cast<size_t>(i)].y;
        const double x1 = pb[static_cast<size_t>(i) + 1].x, y1 = pb[static_cast<size_t>(i) + 1].y;
        if (px < std::trunc(std::min(x0, x1) - 1) || px > std::trunc(std::max(x0, x1) + 1)) continue;
        if (py < std::trunc(std::min(y0, y1) - 1) || py > std::trunc(std::max(y0, y1) + 1)) continue;
        const double l = (y1 - y0) * px + (x0 - x1) * py - (x0 - x1) * y0 - x0 * (y1 - y0);
        if (l * l <= 2.6 * ((y1 - y0) * (y1 - y0) + (x0 - x1) * (x0 - x1))) return true;
    }
    return false;
}

void InteractiveTracer::traceOneWay(int32_t x, int32_t r, bool stop) {
    PointBuffer& c = m_store.workArray();
    if (c.count() > kChainFull) return;
    c.push(static_cast<float>(x), static_cast<float>(r));
    setInk(x, r, false);
    bool jumpedOntoKnot = false;
    while (c.count() < kChainStep) {
        bool moved = false;
        for (int d = 0; d < 8; ++d) {
            const int32_t nx = x + kDirDx[d], nr = r + kDirDr[d];
            if (!ink(nx, nr)) continue;
            if (OnCurrentLine(nx, nr)) return;
            x = nx;
            r = nr;
            moved = true;
            jumpedOntoKnot = false;
            break;
        }
        if (!moved) {
            if (stop) return;
            // Inertia: an opened knot left its centre isolated two pixels away; jump
            // onto it, and from a centre on to the line that leaves the knot.
            for (int i = 0; i < 16; ++i) {
                const int32_t qx = x + thin::kRingDx[static_cast<size_t>(i)];
                const int32_t qr = r + thin::kRingDr[static_cast<size_t>(i)];
                if (qx < 2 || qx >= m_skel.width - 3 || qr < 2 || qr >= m_skel.height - 3 || !ink(qx, qr)) continue;
                const int n = inkNeighbours(qx, qr);
                if (jumpedOntoKnot ? n < 2 : n == 0) {
                    const bool centre = n == 0;
                    x = qx;
                    r = qr;
                    moved = true;
                    jumpedOntoKnot = centre;
                    break;
                }
            }
            if (!moved) return;
        }
        setInk(x, r, false);
        c.push(static_cast<float>(x), static_cast<float>(r));
    }
}

void InteractiveTracer::restoreChain(int from) const {
    const PointBuffer& c = m_store.workArray();
    for (int i = from; i < c.count(); ++i)
        setInk(static_cast<int32_t>(c[static_cast<size_t>(i)].x), static_cast<int32_t>(c[static_cast<size_t>(i)].y),
               true);
}

void InteractiveTracer::traceBothWays(int32_t x, int32_t r, bool stop, bool restore, int& clickIndex) {
    PointBuffer& c = m_store.workArray();
    c.clear();
    traceOneWay(x, r, stop);
    std::reverse(c.data(), c.data() + c.count());
    clickIndex = c.count() - 1;
    setInk(x, r, true);
    traceOneWay(x, r, stop);
    if (restore) restoreChain(0);
}

bool InteractiveTracer::nearestInk(int32_t x, int32_t r, int32_t& fx, int32_t& fr) const {
    int best = 1 << 30;
    const int32_t x0 = std::max(3, x - 2), x1 = std::min(m_skel.width - 3, x + 2);
    const int32_t r0 = std::max(3, r - 2), r1 = std::min(m_skel.height - 3, r + 2);
    for (int32_t rr = r0; rr <= r1; ++rr)
        for (int32_t xx = x0; xx <= x1; ++xx) {
            if (!ink(xx, rr)) continue;
            const int d = std::abs(xx - x) + std::abs(rr - r);
            if (d < best) {
                best = d;
                fx = xx;
                fr = rr;
            }
        }
    return best < (1 << 30);
}

bool InteractiveTracer::TraceFromClick(int32_t x, int32_t r, int limit, bool stop) {
    int32_t sx = 0, sr = 0;
    m_store.workArray().clear();
    if (!nearestInk(x, r, sx, sr)) return false;
    int click = 0;
    traceBothWays(sx, sr, stop, true, click);
    PointBuffer& c = m_store.workArray();
    const int n = c.count();
    if (n < 3) return false;
    const PointBuffer& pb = m_store.pointBuffer();
    if (pb.count() == 0) return true;
    const VecPoint last = pb[pb.count() - 1u];
    const VecPoint l{last.x, flip(last.y)};
    const int d0 = CityBlock(l, c[0]), d1 = CityBlock(l, c[static_cast<size_t>(n - 1)]);
    if (d1 < d0 && d1 < limit) std::reverse(c.data(), c.data() + n);
    if (std::min(d0, d1) < limit) return true;
    // The piece runs past the line's end: cut it where it comes nearest.
    int nearest = 0, best = 1 << 30;
    for (int i = 0; i < n; ++i) {
        const int d = CityBlock(l, c[static_cast<size_t>(i)]);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    if (best >= limit) return false;
    if (click <= nearest) {
        std::reverse(c.data(), c.data() + nearest + 1);
        c.setCount(static_cast<uint16_t>(nearest + 1));
    } else {
        std::copy(c.data() + nearest, c.data() + n, c.data());
        c.setCount(static_cast<uint16_t>(n - nearest));
    }
    return c.count() >= 2;
}

bool InteractiveTracer::appendChain(double tolerance) {
    PointBuffer& pb = m_store.pointBuffer();
    PointBuffer& c = m_store.workArray();
    const int offset = pb.count();
    TrackerWords& w = m_store.tracker();
    w.chainStartNode = w.chainEndNode = 0;  // a traced piece has no knot hooks
    bool fits = false;
    const int m = m_simplifier.SimplifyChain(c.data(), c.count(), tolerance, offset, kDigitizingRoom, &fits);
    if (!fits || m < 1) return false;
    for (int i = offset; i < offset + m; ++i) pb[static_cast<size_t>(i)].y = flip(pb[static_cast<size_t>(i)].y);
    pb.setCount(static_cast<uint16_t>(offset + m));
    return true;
}

TraceOutcome InteractiveTracer::InteractiveTrace(VecPoint& point, TraceMode mode) {
    double tol = 1.2;
    if (mode != TraceMode::Straight) {
        tol = m_settings.curvatureFactor;
        if (tol < 0.8) tol = 0.9;
        if (tol > 1.5) tol = 1.2;
    }
    PointBuffer& pb = m_store.pointBuffer();
    const int pieceStart = pb.count();
    m_store.tracker().pieceStart = static_cast<uint16_t>(pieceStart);
    m_store.joinContext().clear();
    const auto x = static_cast<int32_t>(point.x);
    const auto r = m_skel.height - 1 - static_cast<int32_t>(point.y);
    const int limit = mode == TraceMode::Straight ? kStraightLimit : kCurveLimit;
    if (!TraceFromClick(x, r, limit, mode != TraceMode::Inertial)) return TraceOutcome::NothingThere;
    if (!appendChain(tol)) return TraceOutcome::NoRoom;
    if (mode == TraceMode::Straight) straightenTrace(pieceStart);
    point = pb[pb.count() - 1u];
    return TraceOutcome::Traced;
}

bool InteractiveTracer::nextDash(VecPoint e, int s, int& dashLength) {
    PointBuffer& c = m_store.workArray();
    const auto ex = static_cast<int32_t>(e.x), er = static_cast<int32_t>(e.y);
    for (int32_t col = ex - s; col <= ex + s - 1; ++col) {
        if (col < 1 || col >= m_skel.width - 1) continue;
        const int64_t rem = int64_t{s} * s - int64_t{col - ex} * (col - ex);
        if (rem < 0) continue;
        const auto dy = static_cast<int32_t>(std::sqrt(static_cast<double>(rem)));
        for (int i = -10; i <= 10; ++i)
            for (int j = -10; j <= 10; ++j)
                for (const int32_t pr : {er + dy + j, er - dy + j}) {
                    const int32_t px = col + i;
                    if (!ink(px, pr) || inkNeighbours(px, pr) != 1) continue;
                    // A dash of the line already built is never taken again.
                    if (OnCurrentLine(px, pr)) continue;
                    const int before = c.count();
                    traceOneWay(px, pr, true);
                    const int length = c.count() - before;
                    if (length > 0 && std::abs(dashLength - length) < kDashLengthSlack) {
                        const VecPoint first = c[static_cast<size_t>(before)], last = c[c.count() - 1u];
                        if (Euclid(e, first) > Euclid(e, last))
                            std::reverse(c.data() + before, c.data() + c.count());
                        dashLength = (dashLength + length) / 2;
                        return true;
                    }
                    // A rejected candidate goes back into the skeleton.
                    restoreChain(before);
                    c.setCount(static_cast<uint16_t>(before));
                }
    }
    return false;
}

TraceOutcome InteractiveTracer::DashedTrace(VecPoint& point, DashState& dashes) {
    PointBuffer& pb = m_store.pointBuffer();
    PointBuffer& c = m_store.workArray();
    m_store.tracker().pieceStart = pb.count();
    m_store.joinContext().clear();
    const auto x = static_cast<int32_t>(point.x);
    const auto r = m_skel.height - 1 - static_cast<int32_t>(point.y);
    int32_t sx = 0, sr = 0;
    c.clear();
    if (!nearestInk(x, r, sx, sr)) return TraceOutcome::NothingThere;
    // The clicked dash stays erased until the end, so the search for the next dash
    // can never come back to it.
    int click = 0;
    traceBothWays(sx, sr, true, false, click);
    if (c.count() < 3) {
        restoreChain(0);
        return TraceOutcome::NothingThere;
    }
    const bool building = pb.count() > 0;
    if (building) {
        const VecPoint last = pb[pb.count() - 1u];
        const VecPoint l{last.x, flip(last.y)};
        if (Euclid(l, c[0]) > Euclid(l, c[c.count() - 1u])) std::reverse(c.data(), c.data() + c.count());
        if (dashes.dashSpacing == 0) dashes.dashSpacing = static_cast<uint16_t>(std::min(Euclid(l, c[0]), 65535));
    }
    int dashLength = c.count();
    bool found = false;
    while (c.count() <= kChainFull) {
        const VecPoint end = c[c.count() - 1u];
        const int before = c.count();
        if (!nextDash(end, dashes.dashSpacing, dashLength)) break;
        found = true;
        dashes.dashSpacing =
            static_cast<uint16_t>((dashes.dashSpacing + Euclid(end, c[static_cast<size_t>(before)])) / 2);
    }
    if (!found && !building) dashes.dashSpacing = 0;
    restoreChain(0);
    if (!appendChain(0.9)) return TraceOutcome::NoRoom;
    point = pb[pb.count() - 1u];
    return TraceOutcome::Traced;
}

bool InteractiveTracer::findDot(double x, double r, VecPoint& dot) const {
    const PointBuffer& pb = m_store.pointBuffer();
    const int radius = pb.count() < 2 ? 15 : std::min(m_dashSpacing / 2, 20);
    const auto cx = static_cast<int32_t>(x), cr = static_cast<int32_t>(r);
    const int32_t x0 = std::max(2, cx - radius), x1 = std::min(m_skel.width - 3, cx + radius);
    const int32_t r0 = std::max(2, cr - radius), r1 = std::min(m_skel.height - 3, cr + radius);
    double best = 1e300;
    bool found = false;
    for (int32_t rr = r0; rr <= r1; ++rr)
        for (int32_t xx = x0; xx <= x1; ++xx) {
            if (!ink(xx, rr) || inkNeighbours(xx, rr) > 2) continue;
            bool ringInk = false;
            for (size_t i = 0; i < 16 && !ringInk; ++i) ringInk = ink(xx + thin::kRingDx[i], rr + thin::kRingDr[i]);
            if (ringInk) continue;
            // A dot already on the line is not found again.
            const float y = flip(static_cast<float>(rr));
            bool taken = false;
            for (int i = 0; i < pb.count() && !taken; ++i)
                taken = std::fabs(pb[static_cast<size_t>(i)].x - static_cast<float>(xx)) <= 2.0f &&
                        std::fabs(pb[static_cast<size_t>(i)].y - y) <= 2.0f;
            if (taken) continue;
            const double d = (xx - x) * (xx - x) + (rr - r) * (rr - r);
            if (d < best) {
                best = d;
                dot = {static_cast<float>(xx), static_cast<float>(rr)};
                found = true;
            }
        }
    return found;
}

bool InteractiveTracer::nextDot(VecPoint p, int s, VecPoint& dot) const {
    int counted = 0;
    VecPoint previous{-1000.0f, -1000.0f};
    for (auto col = static_cast<int32_t>(p.x - static_cast<float>(s)); col < p.x + static_cast<float>(s); col += 2) {
        if (col < 2 || col >= m_skel.width - 1) continue;
        const double rem = double(s) * s - (col - double(p.x)) * (col - double(p.x));
        if (rem < 0) continue;
        const auto dy = static_cast<int32_t>(std::sqrt(rem));
        if (dy < 2 || dy >= m_skel.height - 1) continue;
        for (const double pr : {double(p.y) + dy, double(p.y) - dy}) {
            VecPoint found;
            if (!findDot(col, pr, found)) continue;
            if (std::fabs(found.x - previous.x) < 2.0f && std::fabs(found.y - previous.y) < 2.0f) continue;
            previous = found;
            dot = found;
            ++counted;
        }
    }
    return counted == 1;
}

// True when a point of the line under construction lies within 2 pixels (both axes)
// of the dot (x, stored row): that dot is on the line already.
bool InteractiveTracer::onLine(VecPoint dot) const {
    const PointBuffer& pb = m_store.pointBuffer();
    const float y = flip(dot.y);
    for (int i = 0; i < pb.count(); ++i)
        if (std::fabs(pb[static_cast<size_t>(i)].x - dot.x) <= 2.0f &&
            std::fabs(pb[static_cast<size_t>(i)].y - y) <= 2.0f)
            return true;
    return false;
}

// The raster's dot for a click: of the blobs in the square the skeleton's search
// covers, the one whose centre is nearest to (x, r) and not on the line yet.
bool InteractiveTracer::findInkDot(double x, double r, VecPoint& dot) const {
    const PointBuffer& pb = m_store.pointBuffer();
    const int radius = pb.count() < 2 ? 15 : std::min(m_dashSpacing / 2, 20);
    return BestInkDot(
        *m_dotInk, static_cast<int32_t>(x), static_cast<int32_t>(r), radius,
        [&](VecPoint c) { return onLine(c) ? -1.0 : std::hypot(c.x - x, c.y - r); }, dot);
}

// The raster's next dot after p (x, stored row), `before` being the point before it:
// the blob whose centre is nearest to the point one spacing ahead along before -> p,
// within half a spacing of it, at least half a spacing from p and not on the line yet.
// A blob beside the line or behind it is never taken.
bool InteractiveTracer::nextInkDot(VecPoint before, VecPoint p, int s, VecPoint& dot) const {
    const double ux = double(p.x) - before.x, ur = double(p.y) - before.y;
    const double len = std::hypot(ux, ur);
    if (s < 2 || len < 1.0) return false;
    const double qx = p.x + ux / len * s, qr = p.y + ur / len * s;
    const int half = std::max(2, std::min(s / 2, 20));
    return BestInkDot(
        *m_dotInk, static_cast<int32_t>(std::lround(qx)), static_cast<int32_t>(std::lround(qr)), half,
        [&](VecPoint c) {
            const double fromQ = std::hypot(c.x - qx, c.y - qr);
            if (fromQ > s / 2.0 || std::hypot(c.x - double(p.x), c.y - double(p.y)) < s / 2.0 || onLine(c)) return -1.0;
            return fromQ;
        },
        dot);
}

TraceOutcome InteractiveTracer::DottedTrace(VecPoint& point, DashState& dashes) {
    PointBuffer& pb = m_store.pointBuffer();
    m_store.tracker().pieceStart = pb.count();
    m_store.joinContext().clear();
    m_dashSpacing = dashes.dashSpacing;
    const double r = m_skel.height - 1 - static_cast<int32_t>(point.y);
    VecPoint dot;
    bool foundFirst = findDot(point.x, r, dot);
    VecPoint inkDot;
    if (m_dotInk && findInkDot(point.x, r, inkDot)) {
        // The skeleton's dot stands unless the raster shows a dot clearly nearer to the
        // click: then the skeleton lost the clicked dot and offered another one. A
        // skeleton dot lies inside its blob, within 2 pixels of the blob's centre.
        const auto fromClick = [&](VecPoint q) { return std::hypot(q.x - double(point.x), q.y - r); };
        if (!foundFirst || fromClick(inkDot) < fromClick(dot) - 2.0) {
            dot = inkDot;
            foundFirst = true;
        }
    }
    VecPoint at = point;
    if (foundFirst) {
        at = {dot.x, flip(dot.y)};
        if (pb.count() > 0 && m_dashSpacing == 0) {
            const VecPoint l = pb[pb.count() - 1u];
            m_dashSpacing = std::min(Euclid(l, at), 65535);
        }
    }
    if (pb.count() >= kDigitizingRoom) return TraceOutcome::NoRoom;
    pb.push(at);
    bool firstRound = true;
    while (pb.count() >= 2 && pb.count() < kDigitizingRoom) {
        const VecPoint last = pb[pb.count() - 1u];
        const VecPoint before = pb[pb.count() - 2u];
        VecPoint next;
        if (!nextDot({last.x, flip(last.y)}, m_dashSpacing, next) &&
            !(m_dotInk && nextInkDot({before.x, flip(before.y)}, {last.x, flip(last.y)}, m_dashSpacing, next)))
            break;
        pb.push({next.x, flip(next.y)});
        if (!(firstRound && !foundFirst))
            m_dashSpacing = (m_dashSpacing + Euclid(pb[pb.count() - 2u], pb[pb.count() - 1u])) / 2;
        firstRound = false;
    }
    dashes.dashSpacing = static_cast<uint16_t>(std::clamp(m_dashSpacing, 0, 65535));
    point = pb[pb.count() - 1u];
    return TraceOutcome::Traced;
}

void InteractiveTracer::straightenTrace(int k) {
    PointBuffer& pb = m_store.pointBuffer();
    auto angleBetween = [](VecPoint a1, VecPoint a2, VecPoint b1, VecPoint b2) {
        return Angle(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y);
    };
    auto removeAt = [&](int i) {
        const int n = pb.count();
        std::copy(pb.data() + i + 1, pb.data() + n, pb.data() + i);
        pb.setCount(static_cast<uint16_t>(n - 1));
    };
    const int n = pb.count();
    if (n - k <= 1) return;
    auto P = [&](int i) { return pb[static_cast<size_t>(i)]; };
    if (k >= 2) {
        if (angleBetween(P(k - 1), P(k - 2), P(k), P(k + 1)) >= kStraightAngle) {
            removeAt(k);
            removeAt(k - 1);
        } else {
            VecPoint x;
            if (IntersectLines(P(k - 2), P(k - 1), P(k), P(k + 1), x)) {
                auto d = [](VecPoint a, VecPoint b) { return Distance(double{a.x}, double{a.y}, double{b.x}, double{b.y}); };
                const bool keep = d(x, P(k - 2)) <= d(x, P(k - 1)) && d(x, P(n - 2)) <= d(x, P(n - 1));
                if (!keep) {
                    pb[static_cast<size_t>(k - 1)] = x;
                    removeAt(k);
                }
            }
        }
    }
    for (int i = std::max(1, k - 1); i <= pb.count() - 2;) {
        if (angleBetween(P(i), P(i - 1), P(i), P(i + 1)) >= kStraightAngle)
            removeAt(i);
        else
            ++i;
    }
}

}  // namespace kestrik
