/*
 * Joins line ends in the vector store at skeleton crossings and across gaps, using three bit
 * planes: skeleton, thinned and raster. ConnectAtKnots finds skeleton pixels with no skeleton
 * neighbours but a branching thinned neighbourhood. For each one, JoinAtPoint gathers the nearby
 * line ends as candidates and passes them to CornerAtKnot or generalTreatment. These pair the ends
 * (PairEnds) and join them in one of three ways: projecting both onto a common line (InertialJoin,
 * ProjectEnd), adding a bridging digitized line (BridgeEnds), or meeting at a point (JoinAt,
 * MoveEnd). The whole-store passes walk lines tile by tile through forEachTileLine. Bit planes are
 * addressed by stored row r, which maps to vector y = height − 1 − r. The store's point buffer and
 * join context are cleared around each added line, and a line whose geometry changes is
 * unregistered before the edit and registered again after it.
 */
#include "vectorize/crossing_joiner.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/operator.h"
#include "raster/thin_pixels.h"
#include "vector/vector_geometry.h"
#include "vector/vector_store.h"
#include "vectorize/line_intersection.h"
#include "vectorize/skeleton_tracker.h"

namespace kestrik {

namespace {

constexpr double kDeg = 0.0174533;
constexpr double kTwoPi = 2 * kPi;

// Sum of the absolute x and y differences; used for every distance threshold in this joiner.
double cityBlock(VecPoint a, VecPoint b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y); }
// endOf gives the end point itself; neighbourOf gives the adjacent point one step inward on the
// line.
VecPoint endOf(const EndCandidate& c) { return {c.x, c.y}; }
VecPoint neighbourOf(const EndCandidate& c) { return {c.nx, c.ny}; }

// |a - b| folded into 0..pi.
double foldedDifference(double a, double b) {
    // Example: angles 6.1 and 0.2 radians differ by 5.9, which is above pi, so the result is 2π −
    // 5.9 ≈ 0.38.
    double d = std::fabs(a - b);
    if (d > kPi) d = kTwoPi - d;
    return d;
}

// Direction angle between two ends' segments (each from the end towards its
// neighbour point), 0..pi.
double endAngle(const EndCandidate& a, const EndCandidate& b) {
    return Angle(a.x, a.y, a.nx, a.ny, b.x, b.y, b.nx, b.ny);
}

// City-block length of a polyline, truncated to an integer as it is summed; stops
// once it passes `stopAbove` (when not negative).
int cityLength(const ConstLineRecord& line, int stopAbove) {
    // Truncating at each step loses fractions. Two segments of 1.5 sum to 2, not 3.
    int len = 0;
    const int n = line.usablePointCount();
    for (int i = 1; i < n; ++i) {
        const VecPoint a = line.point(static_cast<size_t>(i - 1)), b = line.point(static_cast<size_t>(i));
        len = static_cast<int>(len + std::fabs(b.x - a.x) + std::fabs(b.y - a.y));
        // After stopping early, the value only shows that the length exceeds stopAbove, not the
        // full length.
        if (stopAbove >= 0 && len > stopAbove) break;
    }
    return len;
}

}  // namespace

CrossingJoiner::CrossingJoiner(VectorStore& store, const VectorizeSettings& settings, Operator* op, BitPlane skeleton,
                               BitPlane thinned, BitPlane raster)
    : m_store(store), m_settings(settings), m_op(op), m_skel(skeleton), m_thin(thinned), m_raster(raster) {}

// Pixels are packed eight per byte, most significant bit first, and a 0 bit is ink. An absent
// plane or a position outside it counts as no ink.
bool CrossingJoiner::inkAt(const BitPlane& p, int32_t x, int32_t r) const {
    if (!p.bits || x < 0 || r < 0 || x >= p.width || r >= p.height) return false;
    return ((p.storedRow(r)[x >> 3] >> (7 - (x & 7))) & 1) == 0;
}

// Bit i is set when the neighbour at offset i of the thin tables is ink, giving an 8-bit
// neighbourhood code.
int CrossingJoiner::neighbourCode(const BitPlane& p, int32_t x, int32_t r) const {
    int code = 0;
    for (int i = 0; i < 8; ++i)
        if (inkAt(p, x + thin::kNeighbourDx[i], r + thin::kNeighbourDr[i])) code |= 1 << i;
    return code;
}

// Calls fn(offset) once for every live line, tile by tile (column by column, rows
// inside each column). A line listed in several tiles is handed over only the first
// time, so that a pass never sees its own earlier changes to the same line as new
// input; lines appended during the walk are visited when their tiles come up.
template <typename Fn>
void CrossingJoiner::forEachTileLine(Fn&& fn) {
    const TileIndex& index = m_store.tileIndex();
    // One bit per record offset unit, sized from the store's used size at the start of the walk.
    std::vector<uint8_t> visited((m_store.usedSize() >> 3) + 1, 0);
    auto seen = [&](RecordOffset off) {
        const size_t bit = off;
        // Records appended during the walk can lie beyond the initial size, so the set grows with
        // 1024 bytes to spare.
        if ((bit >> 3) >= visited.size()) visited.resize((bit >> 3) + 1024, 0);
        const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
        if (visited[bit >> 3] & mask) return true;
        visited[bit >> 3] |= mask;
        return false;
    };
    const int cols = static_cast<int>(index.tileColumns()), rows = static_cast<int>(index.tileRows());
    for (int col = 0; col < cols; ++col) {
        for (int row = 0; row < rows; ++row) {
            const int64_t s = index.slotOf(col, row);
            if (s < 0) continue;
            // The slot count is read again on every step, so entries added to this slot during fn
            // are still reached.
            for (size_t i = 0; i < m_store.tileIndex().slot(static_cast<size_t>(s)).count; ++i) {
                const auto off = static_cast<RecordOffset>(m_store.tileIndex().entry(static_cast<size_t>(s), i).record);
                auto line = m_store.lineAt(off);
                if (!line || !line->live()) continue;
                if (seen(off)) continue;
                fn(off);
            }
        }
    }
}

// ---------------------------------------------------------------- crossings

void CrossingJoiner::TreatCrossings() {
    // Knot joining runs for crossing treatments 1, 2 and 4, and for 3 only on map type 3. Tracker
    // nodes are cleared in every case.
    const int ct = m_settings.crossingTreatment;
    if (ct == 1 || ct == 2 || ct == 4 || (m_settings.mapType == 3 && ct == 3)) ConnectAtKnots();
    ClearTrackerNodes();
}

void CrossingJoiner::ConnectAtKnots() {
    // Both the skeleton and the thinned planes are required; without either, no knot is joined.
    if (!m_skel.bits || !m_thin.bits) return;
    const int32_t h = m_skel.height, w = m_skel.width;
    const TrackRowRange range = trackRowRange(h, m_settings);
    // Pixels past w − 4 are skipped, matching the margin the knot window keeps from the edge.
    const int32_t xMax = w - 4;
    for (int32_t r = range.r0; r < range.r1; ++r) {
        // The progress percentage is the row against the full plane height, so it does not reach
        // 100 when the row range stops early.
        if (m_op) m_op->progress("Connect line: ", static_cast<long>(int64_t{r} * 100 / h));
        const uint8_t* row = m_skel.storedRow(r);
        // The first and last bytes of each row are skipped. A byte of 0xFF holds no ink, so all
        // eight of its pixels are skipped at once.
        for (int32_t j = 1; j < m_skel.stride - 1; ++j) {
            if (row[j] == 0xFF) continue;
            for (int bit = 0; bit < 8; ++bit) {
                const int32_t x = j * 8 + bit;
                if (x > xMax) break;
                if (!inkAt(m_skel, x, r)) continue;
                // Only a skeleton pixel with no skeleton neighbours goes on. One that still has
                // neighbours is erased by setting its bit to 1, which means no ink.
                if (neighbourCode(m_skel, x, r) != 0) {
                    // A remainder of tracking (pixels never reached as a start).
                    m_skel.storedRow(r)[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
                    continue;
                }
                const unsigned code = static_cast<unsigned>(neighbourCode(m_thin, x, r));
                const int n = thin::inkCount(code), t = thin::transitions(code);
                // Two or fewer transitions in the thinned neighbourhood mean the pixel is not a
                // junction.
                if (t <= 2) continue;
                VecPoint pts[kMaxKnotPoints];
                int count = 0;
                // The first point is always the knot pixel itself, converted from stored row to
                // vector y.
                pts[count++] = {static_cast<float>(x), static_cast<float>(h - 1 - r)};
                // Other isolated skeleton pixels within 7 pixels before and 6 after on each axis
                // join the point list, clamped to 3..h−4 and 3..w−4 and capped at kMaxKnotPoints.
                // This is skipped when t is 8 or n is 4.
                if (t < 8 && n != 4) {
                    // Knot centres that lie close together belong to one crossing.
                    const int32_t rr0 = std::max(3, r - 7), rr1 = std::min(h - 4, r + 6);
                    const int32_t xx0 = std::max(3, x - 7), xx1 = std::min(w - 4, x + 6);
                    for (int32_t rr = rr0; rr <= rr1 && count < kMaxKnotPoints; ++rr)
                        for (int32_t xx = xx0; xx <= xx1 && count < kMaxKnotPoints; ++xx) {
                            if (xx == x && rr == r) continue;
                            if (inkAt(m_skel, xx, rr) && neighbourCode(m_skel, xx, rr) == 0)
                                pts[count++] = {static_cast<float>(xx), static_cast<float>(h - 1 - rr)};
                        }
                }
                JoinAtPoint(pts, count);
            }
        }
    }
}

// count ≥ 1 (knots): the radius is 35, and an end qualifies only through a non-zero node equal to
// the tracker node of one of the knot points. count 0 (ConnectBrokenLines): the radius is maxGap,
// and only free ends (node 0) pointing at c qualify.
void CrossingJoiner::JoinAtPoint(const VecPoint* p, int count) {
    const double radius = count >= 1 ? 35.0 : static_cast<double>(m_settings.maxGap);
    const VecPoint c = p[0];
    uint16_t nodes[kMaxKnotPoints] = {};
    const int knots = std::min(count, kMaxKnotPoints);
    for (int k = 0; k < knots; ++k)
        nodes[k] = trackerNode(static_cast<int32_t>(p[k].x), static_cast<int32_t>(p[k].y));
    auto belongs = [&](uint16_t node, bool pointsAtC) {
        if (count >= 1) {
            if (node == 0) return false;
            for (int k = 0; k < knots; ++k)
                if (nodes[k] == node) return true;
            return false;
        }
        return node == 0 && pointsAtC;
    };

    EndCandidate cand[kMaxCandidates];
    int n = 0;
    // A line can be listed in several tiles; this check keeps each end from being taken twice.
    auto known = [&](RecordOffset off, uint32_t atEnd) {
        for (int k = 0; k < n; ++k)
            if (cand[k].record == off && cand[k].atEnd == atEnd) return true;
        return false;
    };
    const TileIndex& index = m_store.tileIndex();
    const int cols = static_cast<int>(index.tileColumns()), rows = static_cast<int>(index.tileRows());
    // Tiles covering a square of half-side `radius` around c, clamped to the index.
    const int col0 = std::max(0, tileColumnOf(std::max(0.0f, static_cast<float>(c.x - radius))));
    const int col1 = std::min(cols - 1, tileColumnOf(static_cast<float>(c.x + radius)));
    const int row0 = std::max(0, tileRowOf(std::max(0.0f, static_cast<float>(c.y - radius))));
    const int row1 = std::min(rows - 1, tileRowOf(static_cast<float>(c.y + radius)));
    for (int col = col0; col <= col1 && n < kMaxCandidates; ++col) {
        for (int row = row0; row <= row1 && n < kMaxCandidates; ++row) {
            const int64_t s = index.slotOf(col, row);
            if (s < 0) continue;
            const TileSlot slot = index.slot(static_cast<size_t>(s));
            for (size_t i = 0; i < slot.count && n < kMaxCandidates; ++i) {
                const auto off = static_cast<RecordOffset>(index.entry(static_cast<size_t>(s), i).record);
                auto line = m_store.lineAt(off);
                if (!line || !line->live() || line->usablePointCount() < 2) continue;
                const int pc = line->usablePointCount();
                auto consider = [&](VecPoint e, VecPoint f, uint16_t node, uint32_t atEnd) {
                    // d is the truncated city-block distance from the end to c and sl the length
                    // of the end segment. An end points at c when its neighbour is farther from c
                    // than the end, and the segment is longer than 5 or the line has at least 3
                    // points.
                    const int d = static_cast<int>(cityBlock(e, c));
                    const double sl = cityBlock(e, f);
                    const bool pointsAtC = cityBlock(f, c) > d && (sl > 5.0 || pc >= 3);
                    // A zero-length end segment would give PairEnds no direction, so such an end
                    // is refused here.
                    if (d < radius && sl != 0 && belongs(node, pointsAtC) && !known(off, atEnd) && n < kMaxCandidates)
                        cand[n++] = EndCandidate{e.x, e.y, f.x, f.y, off, atEnd};
                };
                // atEnd is 0 for the first point and the last point's index for the last point.
                consider(line->point(0), line->point(1), line->startNode(), 0);
                int last = pc - 1;
                // A doubled last point is removed before the end is considered. A two-point line
                // whose two points coincide is deleted instead.
                if (cityBlock(line->point(static_cast<size_t>(last)), line->point(static_cast<size_t>(last - 1))) == 0) {
                    if (pc == 2) {
                        line->setDeleted(3);
                        continue;
                    }
                    line->setPointCount(static_cast<uint16_t>(last));
                    --last;
                }
                consider(line->point(static_cast<size_t>(last)), line->point(static_cast<size_t>(last - 1)),
                         line->endNode(), static_cast<uint32_t>(last));
            }
        }
    }
    // Map type 3 with crossing treatment 3 makes a corner at the knot; every other case goes
    // through the general treatment.
    if (m_settings.mapType == 3 && m_settings.crossingTreatment == 3)
        CornerAtKnot(cand, n);
    else
        generalTreatment(cand, n, c, count);
}

// After PairEnds, ends 0 and 1 form the first pair, 2 and 3 the next, and so on. With a failed
// pairing or fewer than two ends nothing is joined.
void CrossingJoiner::generalTreatment(EndCandidate* c, int n, VecPoint crossing, int knotCount) {
    if (n < 2) return;
    if (!PairEnds(c, n, crossing)) return;
    const bool straight = m_settings.mapType == 3;
    // Without inertial joining, and outside map type 3, ends are bridged without building a
    // crossing.
    if (!(m_store.tracker().inertialJoin || straight)) {
        connectWithoutCrossing(c, n);
        return;
    }
    bool used[kMaxCandidates] = {};
    // The crossing point is the midpoint of the first pair's ends and is shared by all pairs. Each
    // pair gets a three-point line through it, and an odd end left over is moved onto it.
    if (m_settings.crossingTreatment == 4) {
        // Keep the crossing: every pair is bridged through one crossing point.
        bool haveCross = false;
        VecPoint cross{};
        for (int i = 0; i + 1 < n; i += 2) {
            if (!haveCross) {
                cross = {(c[i].x + c[i + 1].x) / 2, (c[i].y + c[i + 1].y) / 2};
                haveCross = true;
            }
            PointBuffer& pb = m_store.pointBuffer();
            pb.clear();
            pb.push(endOf(c[i]));
            pb.push(cross);
            pb.push(endOf(c[i + 1]));
            JoinContext& jc = m_store.joinContext();
            jc.clear();
            jc.startRecord = c[i].record;
            jc.startMeetsEnd = c[i].atEnd != 0;
            jc.endRecord = c[i + 1].record;
            jc.endMeetsEnd = c[i + 1].atEnd != 0;
            const StoreEnvironment& env = m_store.environment();
            m_store.setError(m_store.AddDigitizedLine(false, 0, AttributeBlock::defaults(env.currentLayer, env.layerColour(env.currentLayer))));
            jc.clear();
        }
        if (n % 2 == 1 && haveCross) MoveEnd(cross.x, cross.y, c[n - 1]);
        return;
    }
    bool angled = false;
    int joined = 0, firstJoined = -1;
    bool haveX = false;
    VecPoint x{};
    for (int i = 0; i + 1 < n; i += 2) {
        const EndCandidate a = c[i], b = c[i + 1];
        // Returns 0 for no join, 1 for a join handled by AngledJoin and 2 for a projected join.
        const int r = InertialJoin(c, i, n, crossing, knotCount);
        if (r == 1) angled = true;
        if (r == 0) continue;
        used[i] = used[i + 1] = true;
        // On map type 3 at a knot, the line of the first joined pair is remembered. When a second
        // pair joins and ends still follow, the two pairs' lines are intersected, and the crossing
        // point x is accepted within 30 of the knot.
        if (straight && knotCount >= 1) {
            ++joined;
            if (joined == 1) {
                firstJoined = i;
            } else if (joined == 2 && i + 2 < n) {
                VecPoint ix;
                if (IntersectLines(neighbourOf(c[firstJoined]), neighbourOf(c[firstJoined + 1]), neighbourOf(a),
                                   neighbourOf(b), ix) &&
                    cityBlock(ix, crossing) <= 30) {
                    x = ix;
                    haveX = true;
                }
            }
        }
    }
    // Leftover ends are placed only on map type 3, at a knot, when no pair was joined at an angle.
    if (angled || !straight || knotCount < 1) return;
    bool anyUnused = false;
    for (int k = 0; k < n; ++k) anyUnused = anyUnused || !used[k];
    if (!anyUnused) return;
    // With one joined pair, each unused end's own segment is intersected with that pair's line,
    // and the first point within 20 of the knot is taken.
    if (joined == 1) {
        for (int k = 0; k < n && !haveX; ++k) {
            if (used[k]) continue;
            VecPoint ix;
            if (IntersectLines(endOf(c[k]), neighbourOf(c[k]), neighbourOf(c[firstJoined]),
                               neighbourOf(c[firstJoined + 1]), ix) &&
                cityBlock(ix, crossing) <= 20) {
                x = ix;
                haveX = true;
            }
        }
    } else if (joined == 0 && n == 3) {
        TJunction(c);
        return;
    }
    if (!haveX) return;
    for (int k = 0; k < n; ++k) {
        if (used[k]) continue;
        // An unused end is moved onto x only when the direction from its neighbour to x nearly
        // matches the direction from its neighbour to the end.
        if (CosAngle(c[k].nx, c[k].ny, c[k].x, c[k].y, c[k].nx, c[k].ny, x.x, x.y) >= 0.999) MoveEnd(x.x, x.y, c[k]);
    }
}

// Bridges ends without a crossing point. With 2 or 3 ends, only the first pair is bridged. With 4
// ends, pairs 0–1 and 2–3 are bridged when ends 2 and 3 lie on the same side of the line through
// ends 0 and 1.
void CrossingJoiner::connectWithoutCrossing(EndCandidate* c, int n) {
    // The partner of end 0 among the ends from 2 on: the most nearly opposite one.
    int k = -1;
    double best = -1;
    for (int i = 2; i < n; ++i) {
        const double d = foldedDifference(c[0].theta, c[i].theta);
        if (k < 0 || d > best) {
            best = d;
            k = i;
        }
    }
    if (n == 2 || n == 3) {
        BridgeEnds(c[0], c[1]);
    } else if (n == 4) {
        const VecPoint e0 = endOf(c[0]), e1 = endOf(c[1]);
        if (SideOf(e0, e1, endOf(c[2])) * SideOf(e0, e1, endOf(c[3])) >= 0) {
            BridgeEnds(c[0], c[1]);
            BridgeEnds(c[2], c[3]);
        } else {
            const int rest = 1 + 2 + 3 - k;  // the end left over besides 0, 1 and k
            const VecPoint ek = endOf(c[k]);
            if (SideOf(e0, ek, endOf(c[1])) * SideOf(e0, ek, endOf(c[rest])) >= 0) {
                BridgeEnds(c[0], c[k]);
                BridgeEnds(c[1], c[rest]);
            }
        }
    }
}

// First gives each end its direction theta (end towards neighbour, 0..2π), a steep flag, and an
// offset. The offset is how far from the crossing, along its row (steep) or column (flat), the
// end's line passes. Then pairs are chosen greedily two positions at a time; the last two or three
// ends are left in place.
bool CrossingJoiner::PairEnds(EndCandidate* c, int n, VecPoint crossing) const {
    for (int i = 0; i < n; ++i) {
        EndCandidate& e = c[i];
        const double dx = double(e.nx) - e.x, dy = double(e.ny) - e.y;
        // A zero-length end segment has no direction, so the whole pairing fails.
        if (dx == 0 && dy == 0) return false;
        double th = std::atan2(dy, dx);
        if (th < 0) th += kTwoPi;
        e.theta = th;
        // Steep means within 40 degrees of vertical, in either direction.
        e.steep = std::fabs(th - kPi / 2) <= 40 * kDeg || std::fabs(th - 3 * kPi / 2) <= 40 * kDeg;
        // Example: a steep end at (10,0) with its neighbour at (12,10) and the crossing at (0,20)
        // has dx 2 and dy 10. The offset is 10 + 20 × 2 / 10 − 0 = 14, so the line passes 14 to
        // the right of the crossing.
        if (e.steep)
            e.offset = e.x + (crossing.y - e.y) * dx / dy - crossing.x;
        else
            e.offset = e.y + (crossing.x - e.x) * dy / dx - crossing.y;
    }
    for (int pos = 0; pos < n - 2; pos += 2) {
        double best = 99.0;
        int bi = -1, bj = -1;
        for (int i = pos; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const double delta = foldedDifference(c[i].theta, c[j].theta);
                const double gamma = Angle(c[i].x, c[i].y, c[i].nx, c[i].ny, c[i].x, c[i].y, c[j].x, c[j].y);
                // Opposite directions give delta pi, and j straight ahead of i's line gives gamma
                // pi, so a collinear, facing pair scores 0.
                const double score = ((kPi - delta) + (kPi - gamma)) / 2;
                if (score < best) {
                    best = score;
                    bi = i;
                    bj = j;
                }
            }
        if (bi < 0) return false;
        std::swap(c[pos], c[bi]);
        // The first swap may have moved the end at pos to bi, so j follows it there.
        if (bj == pos) bj = bi;
        std::swap(c[pos + 1], c[bj]);
    }
    return true;
}

// Joins two nearly opposite ends whose lines nearly coincide by moving both onto one common line.
// Ends not opposite within the tolerance, or whose offsets differ by more than 2.1, go to
// AngledJoin instead.
int CrossingJoiner::InertialJoin(EndCandidate* c, int i, int n, VecPoint crossing, int knotCount) {
    const int j = i + 1;
    const double d = foldedDifference(c[i].theta, c[j].theta);
    const double tol = m_settings.mapType <= 1 ? 0.0523599 : 0.0872665;
    if (d < kPi - tol) return AngledJoin(c, i, d, knotCount, n);
    // Directions are folded into 0..pi so that a line is compared regardless of the way it is
    // traced.
    double ti = c[i].theta >= kPi ? c[i].theta - kPi : c[i].theta;
    double tj = c[j].theta >= kPi ? c[j].theta - kPi : c[j].theta;
    const bool si = std::fabs(ti - kPi / 2) <= 40 * kDeg, sj = std::fabs(tj - kPi / 2) <= 40 * kDeg;
    double oi = c[i].offset, oj = c[j].offset;
    // A flat end's offset (along the crossing's column) in the steep form (along its
    // row): the line through (C.x, C.y + o) with angle t meets row C.y at C.x - o cot t.
    if (si && !sj) oj = -oj * std::cos(tj) / std::sin(tj);
    if (sj && !si) oi = -oi * std::cos(ti) / std::sin(ti);
    if (std::fabs(oi - oj) > 2.1) return AngledJoin(c, i, d, knotCount, n);
    const double li = std::hypot(double(c[i].x) - c[i].nx, double(c[i].y) - c[i].ny);
    const double lj = std::hypot(double(c[j].x) - c[j].nx, double(c[j].y) - c[j].ny);
    if (li == 0 || lj == 0) return 0;
    // Two flat ends on opposite sides of the 0/pi seam: the one above pi/2 is reflected to pi
    // minus itself, so the average is not pulled towards vertical.
    if (!si && !sj && std::fabs(ti - tj) > kPi / 2) {
        if (ti > kPi / 2)
            ti = std::fabs(ti - kPi);
        else
            tj = std::fabs(tj - kPi);
    }
    const bool steep = si || sj;
    // The common angle and offset are averages weighted by end-segment lengths, so the longer
    // segment counts more.
    double phi = (li * ti + lj * tj) / (li + lj);
    const double o = (li * oi + lj * oj) / (li + lj);
    // Angles within a small snap of horizontal or vertical are set exactly, in the same form
    // (steep or flat) as the common line.
    if (m_settings.snapHorizontalVertical) {
        const double snap = 0.0349066;
        if (steep) {
            if (std::fabs(phi - kPi / 2) < snap) phi = kPi / 2;
            if (std::fabs(phi - 3 * kPi / 2) < snap) phi = 3 * kPi / 2;
        } else {
            if (std::fabs(phi) < snap) phi = 0;
            if (std::fabs(phi - kPi) < snap) phi = kPi;
        }
    }
    // The common line: x = m y + b when steep, y = m x + b when flat, through the
    // point at the common offset from the crossing.
    const double m = steep ? std::cos(phi) / std::sin(phi) : std::tan(phi);
    const double b = steep ? o + crossing.x - m * crossing.y : o + crossing.y - m * crossing.x;

    auto count = [&](const EndCandidate& e) {
        auto l = m_store.lineAt(e.record);
        return l ? static_cast<int>(l->usablePointCount()) : 0;
    };
    const int ni = count(c[i]), nj = count(c[j]);
    // When both lines keep at least 3 points and both meet at their start or both at their end,
    // line j is reversed so the two run head to tail.
    if (ni >= 3 && nj >= 3) {
        if ((c[i].atEnd == 0) == (c[j].atEnd == 0)) {
            m_store.ReverseChain(c[j].record, c[j].atEnd == 0);
            c[j].atEnd = c[j].atEnd == 0 ? static_cast<uint32_t>(nj - 1) : 0;
        }
    } else {
        // The longer line takes, at its meeting end, the node that the shorter line
        // has at its far end; the shorter line is absorbed.
        const bool jLonger = nj >= ni;
        EndCandidate& longer = jLonger ? c[j] : c[i];
        EndCandidate& shorter = jLonger ? c[i] : c[j];
        auto sl = m_store.lineAt(shorter.record);
        auto ll = m_store.lineAt(longer.record);
        if (sl && ll) {
            const uint16_t farNode = shorter.atEnd == 0 ? sl->endNode() : sl->startNode();
            if (longer.atEnd == 0)
                ll->setStartNode(farNode);
            else
                ll->setEndNode(farNode);
        }
        if (!jLonger) std::swap(c[i], c[j]);
    }
    bool firstHadMore = false;
    const VecPoint meet = ProjectEnd(c[i], steep, m, b, nullptr, firstHadMore);
    ProjectEnd(c[j], steep, m, b, &meet, firstHadMore);
    return 2;
}

// Moves one end and its neighbour onto the common line. Steep lines get x = m·y + b, flat lines y
// = m·x + b; a negative result leaves that coordinate as it was.
VecPoint CrossingJoiner::ProjectEnd(EndCandidate& cand, bool steep, double m, double b, const VecPoint* previous,
                                    bool& firstHadMore) {
    auto line = m_store.lineAt(cand.record);
    if (!line) return endOf(cand);
    const int n = line->usablePointCount();
    if (n < 2) return endOf(cand);
    const bool atStart = cand.atEnd == 0;
    const int endIdx = atStart ? 0 : n - 1;
    const int nbIdx = atStart ? 1 : n - 2;
    // The line is unregistered under its old geometry and registered again after the edit, with
    // the new point count.
    m_store.RegisterLine(cand.record, 0, false, n);
    auto project = [&](VecPoint p) {
        if (steep) {
            const double x = m * p.y + b;
            if (x >= 0) p.x = static_cast<float>(x);
        } else {
            const double y = m * p.x + b;
            if (y >= 0) p.y = static_cast<float>(y);
        }
        return p;
    };
    VecPoint e = project(line->point(static_cast<size_t>(endIdx)));
    const VecPoint oldN = line->point(static_cast<size_t>(nbIdx));
    VecPoint nb = project(oldN);
    bool dropNeighbour = false;
    // The segment from the second point inward to the old neighbour is intersected with the common
    // line. If the crossing lies nearer the inner point, the neighbour is dropped; otherwise the
    // neighbour moves to the crossing.
    if (n > 2) {
        const VecPoint p = line->point(static_cast<size_t>(atStart ? 2 : n - 3));
        // Two points on the common line: (b,0) and (b+m,1) when steep, (0,b) and (1,m+b) when
        // flat.
        const VecPoint l0 = steep ? VecPoint{static_cast<float>(b), 0} : VecPoint{0, static_cast<float>(b)};
        const VecPoint l1 = steep ? VecPoint{static_cast<float>(b + m), 1} : VecPoint{1, static_cast<float>(m + b)};
        VecPoint ip;
        if (IntersectLines(p, oldN, l0, l1, ip)) {
            const bool nearerP = steep ? std::fabs(ip.y - p.y) < std::fabs(ip.y - oldN.y)
                                       : std::fabs(ip.x - p.x) < std::fabs(ip.x - oldN.x);
            if (nearerP)
                dropNeighbour = true;  // the neighbour falls onto its predecessor
            else
                nb = ip;
        }
    } else if (previous == nullptr) {
        // A two-point first line is deleted, and its projected far point is returned as the
        // meeting point for the second end.
        line->setDeleted(3);
        firstHadMore = false;
        return nb;
    }
    // The first end takes the store's node counter. The second end is placed on the first's
    // meeting point and gets a drawn node only if the first line kept more than two points.
    if (previous == nullptr) {
        firstHadMore = n > 2;
        const auto node = static_cast<uint16_t>(m_store.nodeCounter());
        if (atStart)
            line->setStartNode(node);
        else
            line->setEndNode(node);
    } else {
        e = *previous;
        if (firstHadMore) {
            const uint16_t node = m_store.DrawNode();
            if (atStart)
                line->setStartNode(node);
            else
                line->setEndNode(node);
        }
    }
    line->setPoint(static_cast<size_t>(endIdx), e);
    int count = n;
    // At the start, points 2.. shift down by one, removing index 1. At the end, the new end
    // overwrites index n−2 and the old last point falls off.
    if (dropNeighbour) {
        // Remove the neighbour instead of doubling its predecessor.
        if (atStart) {
            for (int k = 1; k + 1 < n; ++k) line->setPoint(static_cast<size_t>(k), line->point(static_cast<size_t>(k + 1)));
        } else {
            line->setPoint(static_cast<size_t>(n - 2), e);
        }
        --count;
        line->setPointCount(static_cast<uint16_t>(count));
    } else {
        line->setPoint(static_cast<size_t>(nbIdx), nb);
    }
    // A last-point end moves with the shortened count, so its index is updated.
    if (!atStart) cand.atEnd = static_cast<uint32_t>(count - 1);
    m_store.RegisterLine(cand.record, 0, true, count);
    cand.x = e.x;
    cand.y = e.y;
    return e;
}

// Handles a pair whose directions differ by d, less than nearly opposite. Returns 1 when the ends
// were bridged or joined, and 0 when they were left alone.
int CrossingJoiner::AngledJoin(EndCandidate* c, int i, double d, int knotCount, int n) {
    EndCandidate& a = c[i];
    EndCandidate& b = c[i + 1];
    const bool straight = m_settings.mapType == 3;
    const double dist = cityBlock(endOf(a), endOf(b));
    // Ends pointing nearly the same way are bridged only on map type 3 with exactly two ends,
    // within 20 of each other and with at least 80% ink between them.
    if (d < 30 * kDeg) {
        if (straight && n == 2 && dist <= 20 && InkRatio(endOf(a), endOf(b)) >= 0.8) {
            BridgeEnds(a, b);
            return 1;
        }
        return 0;
    }
    // At a knot, apart from the two-end straight case, the pair is bridged unless d is below 70
    // degrees with more ends or below 40 degrees with two.
    if (knotCount >= 1 && !(n == 2 && straight)) {
        if ((n > 2 && d < 70 * kDeg) || (n == 2 && d < 40 * kDeg)) return 0;
        BridgeEnds(a, b);
        return 1;
    }
    if (n > 3) return 0;
    // ga and gb are the angles at each end between its own segment and the direction to the other
    // end.
    const double ga = Angle(a.x, a.y, a.nx, a.ny, a.x, a.y, b.x, b.y);
    const double gb = Angle(b.x, b.y, b.nx, b.ny, b.x, b.y, a.x, a.y);
    const double g = std::min(ga, gb);
    // Two close ends on map type 3 first try meeting where their segment lines cross, when d ≤ 160
    // degrees and the crossing is within 25 of both ends. Otherwise they are bridged if the ink
    // holds.
    if (n == 2 && straight && dist < 20) {
        VecPoint x;
        if (d <= (180 - 20) * kDeg && IntersectLines(endOf(a), neighbourOf(a), endOf(b), neighbourOf(b), x) &&
            cityBlock(x, endOf(a)) < 25 && cityBlock(x, endOf(b)) < 25) {
            JoinAt(x.x, x.y, a, b);
            return 1;
        }
        if (InkRatio(endOf(a), endOf(b)) >= 0.8) {
            BridgeEnds(a, b);
            return 1;
        }
        return 0;
    }
    bool accept;
    if (n == 2)
        accept = (d > 120 * kDeg && g > 120 * kDeg) || (g >= 45 * kDeg && InkRatio(endOf(a), endOf(b)) >= 0.8);
    else
        accept = d >= 130 * kDeg && g >= 130 * kDeg;
    if (!accept) return 0;
    // When the two neighbour points lie on opposite sides of the bridge and a's end turns by more
    // than the limit, the bridge is refused.
    const double limit = (straight ? 30 : 40) * kDeg;
    if (SideOf(endOf(a), endOf(b), neighbourOf(a)) * SideOf(endOf(a), endOf(b), neighbourOf(b)) < 0 &&
        kPi - ga > limit)
        return 0;
    BridgeEnds(a, b);
    return 1;
}

// Returns 0 when joining mode is 0 or there is no raster. The rounded ends are sampled at
// max(|dx|,|dy|) + 1 points, both ends included. Example: (0,0) to (4,2) gives 5 samples; 4 of
// them inked gives exactly the 0.8 threshold.
double CrossingJoiner::InkRatio(VecPoint p, VecPoint q) const {
    if (m_store.tracker().joiningMode == 0 || !m_raster.bits) return 0.0;
    const int32_t h = m_raster.height;
    const int32_t x0 = static_cast<int32_t>(p.x + 0.5f), y0 = static_cast<int32_t>(p.y + 0.5f);
    const int32_t x1 = static_cast<int32_t>(q.x + 0.5f), y1 = static_cast<int32_t>(q.y + 0.5f);
    if (x0 == x1 && y0 == y1) return 1.0;
    const int32_t dx = x1 - x0, dy = y1 - y0;
    const int32_t steps = std::max(std::abs(dx), std::abs(dy));
    int inkCount = 0;
    for (int32_t k = 0; k <= steps; ++k) {
        const int32_t x = x0 + static_cast<int32_t>(std::lround(double(dx) * k / steps));
        const int32_t y = y0 + static_cast<int32_t>(std::lround(double(dy) * k / steps));
        if (inkAt(m_raster, x, h - 1 - y)) ++inkCount;
    }
    return static_cast<double>(inkCount) / (steps + 1);
}

// Picks the pair of ends whose segments come closest to perpendicular. Pair 1–2 is tried only if
// the better of 0–1 and 0–2 is at least 5 degrees off. Deviations of 67 degrees or more give up.
void CrossingJoiner::TJunction(EndCandidate* c) {
    const double e01 = std::fabs(kPi / 2 - endAngle(c[0], c[1]));
    const double e02 = std::fabs(kPi / 2 - endAngle(c[0], c[2]));
    const double e12 = std::fabs(kPi / 2 - endAngle(c[1], c[2]));
    int a = 0, b = 1, third = 2;
    double v = e01;
    if (e02 < e01) {
        b = 2;
        third = 1;
        v = e02;
    }
    if (v >= 5 * kDeg && e12 < v) {
        a = 1;
        b = 2;
        third = 0;
        v = e12;
    }
    if (!(v < 67 * kDeg)) return;
    VecPoint x;
    if (!IntersectLines(endOf(c[a]), neighbourOf(c[a]), endOf(c[b]), neighbourOf(c[b]), x)) return;
    JoinAt(x.x, x.y, c[a], c[b]);
    MoveEnd(x.x, x.y, c[third]);
}

// The same closest-to-perpendicular choice among the first three ends, without the 5 degree rule
// and with a 70 degree limit. Every candidate end, not only the chosen two, is then moved to their
// crossing.
void CrossingJoiner::CornerAtKnot(EndCandidate* c, int n) {
    if (n < 2) return;
    int a = 0, b = 1;
    double v = std::fabs(kPi / 2 - endAngle(c[0], c[1]));
    if (n > 2) {
        const double e02 = std::fabs(kPi / 2 - endAngle(c[0], c[2]));
        const double e12 = std::fabs(kPi / 2 - endAngle(c[1], c[2]));
        if (e02 < v) {
            b = 2;
            v = e02;
        }
        if (e12 < v) {
            a = 1;
            b = 2;
            v = e12;
        }
    }
    if (!(v < 70 * kDeg)) return;
    VecPoint x;
    if (!IntersectLines(endOf(c[a]), neighbourOf(c[a]), endOf(c[b]), neighbourOf(c[b]), x)) return;
    for (int k = 0; k < n; ++k) MoveEnd(x.x, x.y, c[k]);
}

// Adds a digitized line from a's end to b's end. A two-point line is absorbed: its far point is
// added to the bridge and the line deleted. The swap means a is absorbed only when both lines have
// two points.
void CrossingJoiner::BridgeEnds(EndCandidate a, EndCandidate b) {
    auto la = m_store.lineAt(a.record);
    auto lb = m_store.lineAt(b.record);
    if (!la || !lb) return;
    int na = la->usablePointCount(), nb = lb->usablePointCount();
    if (na == 2 && nb >= 3) {
        std::swap(a, b);
        std::swap(la, lb);
        std::swap(na, nb);
    }
    const bool aAbsorbed = na == 2, bAbsorbed = nb == 2;
    auto farPoint = [](const LineRecord& l, const EndCandidate& e) { return e.atEnd == 0 ? l.last() : l.first(); };
    auto farNode = [](const LineRecord& l, const EndCandidate& e) { return e.atEnd == 0 ? l.endNode() : l.startNode(); };
    PointBuffer& pb = m_store.pointBuffer();
    pb.clear();
    if (aAbsorbed) pb.push(farPoint(*la, a));
    pb.push(endOf(a));
    pb.push(endOf(b));
    if (bAbsorbed) pb.push(farPoint(*lb, b));
    // Far points and nodes are read before the lines are deleted, so they can be handed to the new
    // line.
    const VecPoint farA = farPoint(*la, a), farB = farPoint(*lb, b);
    const uint16_t nodeA = farNode(*la, a), nodeB = farNode(*lb, b);
    if (aAbsorbed) la->setDeleted(3);
    if (bAbsorbed) lb->setDeleted(3);
    JoinContext& jc = m_store.joinContext();
    jc.clear();
    // The join context names each kept line that meets the bridge, and whether it meets it at its
    // last point.
    if (!aAbsorbed) {
        jc.startRecord = a.record;
        jc.startMeetsEnd = a.atEnd != 0;
    }
    if (!bAbsorbed) {
        jc.endRecord = b.record;
        jc.endMeetsEnd = b.atEnd != 0;
    }
    const StoreEnvironment& env = m_store.environment();
    m_store.setError(
        m_store.AddDigitizedLine(false, 0, AttributeBlock::defaults(env.currentLayer, env.layerColour(env.currentLayer))));
    jc.clear();
    const RecordOffset added = m_store.lastAdded();
    if (added == kNoRecord) return;
    auto nl = m_store.lineAt(added);
    if (!nl) return;
    // An absorbed two-point line hands its far node to the bridge's free end.
    auto takeNode = [&](VecPoint far, uint16_t node) {
        if (nl->first() == far)
            nl->setStartNode(node);
        else if (nl->last() == far)
            nl->setEndNode(node);
    };
    if (aAbsorbed) takeNode(farA, nodeA);
    if (bAbsorbed) takeNode(farB, nodeB);
}

void CrossingJoiner::JoinAt(float x, float y, EndCandidate& a, EndCandidate& b) {
    auto la = m_store.lineAt(a.record);
    auto lb = m_store.lineAt(b.record);
    if (!la || !lb) return;
    const int na = la->usablePointCount(), nb = lb->usablePointCount();
    // When both lines keep at least 3 points, both ends are moved to (x, y). b is reversed if
    // needed to run head to tail, and both ends then take the same node from the node counter.
    if (na >= 3 && nb >= 3) {
        MoveEnd(x, y, a);
        MoveEnd(x, y, b);
        if ((a.atEnd == 0) == (b.atEnd == 0)) {
            m_store.ReverseChain(b.record, b.atEnd == 0);
            b.atEnd = b.atEnd == 0 ? static_cast<uint32_t>(nb - 1) : 0;
        }
        const auto node = static_cast<uint16_t>(m_store.nodeCounter());
        auto ra = m_store.lineAt(a.record);
        auto rb = m_store.lineAt(b.record);
        if (a.atEnd == 0)
            ra->setStartNode(node);
        else
            ra->setEndNode(node);
        if (b.atEnd == 0)
            rb->setStartNode(node);
        else
            rb->setEndNode(node);
        return;
    }
    // A two-point line is absorbed: one new line replaces both.
    const bool aLonger = na >= nb;
    const EndCandidate& lc = aLonger ? a : b;
    const EndCandidate& sc = aLonger ? b : a;
    auto ll = aLonger ? la : lb;
    auto sl = aLonger ? lb : la;
    const int nl = ll->usablePointCount();
    const uint16_t longFar = lc.atEnd == 0 ? ll->endNode() : ll->startNode();
    const uint16_t shortFar = sc.atEnd == 0 ? sl->endNode() : sl->startNode();
    const VecPoint shortFarPt = sc.atEnd == 0 ? sl->last() : sl->first();
    const float flip = static_cast<float>(m_store.sheetHeight()) - 1.0f;
    PointBuffer& pb = m_store.pointBuffer();
    pb.clear();
    for (int k = 0; k < nl; ++k) {
        const int idx = lc.atEnd == 0 ? nl - 1 - k : k;
        VecPoint p = ll->point(static_cast<size_t>(idx));
        if (k == nl - 1) p = {x, y};
        pb.push(p.x, flip - p.y);  // the tracker's bottom-up rows
    }
    pb.push(shortFarPt.x, flip - shortFarPt.y);
    ll->setDeleted(3);
    sl->setDeleted(3);
    m_store.setError(m_store.AddTrackedLine(longFar, shortFar));
}

// A missing or dead line, or one with fewer than 2 points, is left alone. The candidate is updated
// so later steps see the end's new place.
void CrossingJoiner::MoveEnd(float x, float y, EndCandidate& cand) {
    auto line = m_store.lineAt(cand.record);
    if (!line || !line->live()) return;
    const int n = line->usablePointCount();
    if (n < 2) return;
    const int idx = cand.atEnd == 0 ? 0 : n - 1;
    m_store.RegisterLine(cand.record, 0, false, n);
    line->setPoint(static_cast<size_t>(idx), VecPoint{x, y});
    m_store.RegisterLine(cand.record, 0, true, n);
    cand.x = x;
    cand.y = y;
    m_store.setModified(true);
}

// ---------------------------------------------------------------- whole-store passes

void CrossingJoiner::ClearTrackerNodes() {
    // Frees every end carrying a tracker node (the 0x8000 bit). A line is then deleted when both
    // ends are free, it has fewer than 7 points, its city length is below maxShortLine and not
    // both of its ends were tracker nodes. A limit of 1 or less deletes nothing.
    const int limit = m_settings.maxShortLine;
    forEachTileLine([&](RecordOffset off) {
        auto line = m_store.lineAt(off);
        const bool wasS = (line->startNode() & 0x8000u) != 0, wasE = (line->endNode() & 0x8000u) != 0;
        if (wasS) line->setStartNode(0);
        if (wasE) line->setEndNode(0);
        if (limit > 1 && line->startNode() == 0 && line->endNode() == 0 && line->usablePointCount() < 7 &&
            !(wasS && wasE) && cityLength(*line, limit) < limit)
            line->setDeleted(3);
    });
}

// Removes small marks, judged by a bounding box that must stay within charSize on both axes. A
// fitting line with both ends free is deleted. When its end is joined, the first line in that tile
// starting with the same node at that point decides: if that line's end is free and the combined
// box still fits, both are deleted.
void CrossingJoiner::DeleteCharacters() {
    const int size = m_settings.charSize;
    const TileIndex& index = m_store.tileIndex();
    forEachTileLine([&](RecordOffset off) {
        auto line = m_store.lineAt(off);
        if (line->startNode() != 0) return;
        float x0 = line->x(0), x1 = x0, y0 = line->y(0), y1 = y0;
        auto grow = [&](const ConstLineRecord& l) {
            for (int i = 0; i < l.usablePointCount(); ++i) {
                x0 = std::min(x0, l.x(static_cast<size_t>(i)));
                x1 = std::max(x1, l.x(static_cast<size_t>(i)));
                y0 = std::min(y0, l.y(static_cast<size_t>(i)));
                y1 = std::max(y1, l.y(static_cast<size_t>(i)));
                if (std::max(x1 - x0, y1 - y0) > size) return false;
            }
            return true;
        };
        if (!grow(*line)) return;
        if (line->endNode() == 0) {
            line->setDeleted(3);
            return;
        }
        const VecPoint last = line->last();
        const int64_t s = index.slotOf(tileColumnOf(last.x), tileRowOf(last.y));
        if (s < 0) return;
        const TileSlot slot = index.slot(static_cast<size_t>(s));
        for (size_t i = 0; i < slot.count; ++i) {
            const TileEntry e = index.entry(static_cast<size_t>(s), i);
            if (e.second != 0 || static_cast<RecordOffset>(e.record) == off) continue;
            auto other = m_store.lineAt(static_cast<RecordOffset>(e.record));
            if (!other || !other->live() || other->usablePointCount() < 2) continue;
            if (other->startNode() != line->endNode() || !(other->first() == last)) continue;
            if (other->endNode() != 0) return;
            if (grow(*other)) {
                line->setDeleted(3);
                other->setDeleted(3);
            }
            return;
        }
    });
}

// Sets the tracker's joining mode and inertial join to 1, which lets InkRatio and the inertial
// path in generalTreatment act. Each free start, then each free end, is joined exactly when maxGap
// ≤ 2 (start) or ≤ 1 (end); otherwise JoinAtPoint searches within maxGap.
void CrossingJoiner::ConnectBrokenLines() {
    TrackerWords& w = m_store.tracker();
    w.joiningMode = 1;
    w.inertialJoin = 1;
    const int gap = m_settings.maxGap;
    forEachTileLine([&](RecordOffset off) {
        auto line = m_store.lineAt(off);
        if (line->startNode() == 0) {
            if (gap <= 2) {
                ZeroGapJoin(off, false);
            } else {
                const VecPoint p = line->first();
                JoinAtPoint(&p, 0);
            }
        }
        // The line is fetched again, since joining at its start can delete or rewrite it.
        line = m_store.lineAt(off);
        if (!line || !line->live() || line->usablePointCount() < 2) return;
        if (line->endNode() == 0) {
            if (gap <= 1) {
                ZeroGapJoin(off, true);
            } else {
                const VecPoint p = line->last();
                JoinAtPoint(&p, 0);
            }
        }
    });
    m_store.pointBuffer().clear();
}

// Looks in the end's tile for another live line with an end within 1e-6. A head-to-tail match is
// used as is; a match at the other line's wrong end reverses that line first. Both ends then take
// one drawn node, and the first match found ends the search.
bool CrossingJoiner::ZeroGapJoin(RecordOffset off, bool atEnd) {
    auto line = m_store.lineAt(off);
    if (!line || line->usablePointCount() < 2) return false;
    const VecPoint e = atEnd ? line->last() : line->first();
    auto near = [&](VecPoint p) { return std::fabs(p.x - e.x) <= 1.0e-6f && std::fabs(p.y - e.y) <= 1.0e-6f; };
    const TileIndex& index = m_store.tileIndex();
    const int64_t s = index.slotOf(tileColumnOf(e.x), tileRowOf(e.y));
    if (s < 0) return false;
    const TileSlot slot = index.slot(static_cast<size_t>(s));
    for (size_t i = 0; i < slot.count; ++i) {
        const auto other = static_cast<RecordOffset>(index.entry(static_cast<size_t>(s), i).record);
        if (other == off) continue;
        auto ol = m_store.lineAt(other);
        if (!ol || !ol->live() || ol->usablePointCount() < 2) continue;
        // Lines run on head to tail: a first point meets a last point.
        const VecPoint match = atEnd ? ol->first() : ol->last();
        const VecPoint otherEnd = atEnd ? ol->last() : ol->first();
        if (!near(match)) {
            if (!near(otherEnd)) continue;
            m_store.ReverseChain(other, !atEnd);
        }
        const uint16_t node = m_store.DrawNode();
        auto l = m_store.lineAt(off);
        auto o = m_store.lineAt(other);
        if (atEnd) {
            l->setEndNode(node);
            o->setStartNode(node);
        } else {
            l->setStartNode(node);
            o->setEndNode(node);
        }
        return true;
    }
    return false;
}

// Walks every visible record in store order. A line with fewer than 2 points is deleted.
void CrossingJoiner::DeleteShortLines(int limit) {
    const TileIndex& index = m_store.tileIndex();
    auto partner = [&](RecordOffset self, VecPoint at, uint16_t node, bool wantLast) {
        const int64_t s = index.slotOf(tileColumnOf(at.x), tileRowOf(at.y));
        if (s < 0) return false;
        const TileSlot slot = index.slot(static_cast<size_t>(s));
        for (size_t i = 0; i < slot.count; ++i) {
            const auto other = static_cast<RecordOffset>(index.entry(static_cast<size_t>(s), i).record);
            if (other == self) continue;
            auto ol = m_store.lineAt(other);
            if (!ol || !ol->live() || ol->usablePointCount() < 2) continue;
            if (wantLast ? (ol->last() == at && ol->endNode() == node) : (ol->first() == at && ol->startNode() == node))
                return true;
        }
        return false;
    };
    for (auto off = m_store.firstRecord(); off; off = m_store.nextRecord(*off)) {
        auto line = m_store.lineAt(*off);
        if (!line || !line->live() || m_store.IsHiddenRecord(*off)) continue;
        if (line->usablePointCount() < 2) {
            line->setDeleted(3);
            continue;
        }
        // A start node is kept only when a line in the same tile ends at that point with the same
        // node; an end node likewise needs a line starting there. An unmatched node is set to 0.
        if (line->startNode() != 0 && !partner(*off, line->first(), line->startNode(), true)) line->setStartNode(0);
        if (line->endNode() != 0 && !partner(*off, line->last(), line->endNode(), false)) line->setEndNode(0);
        // A line whose two ends are both free, with fewer than 8 points and a full city length
        // below `limit`, is deleted. A limit below 1 deletes none.
        if (line->startNode() == 0 && line->endNode() == 0 && limit >= 1 && line->usablePointCount() < 8 &&
            cityLength(*line, -1) < limit)
            line->setDeleted(3);
    }
}

}  // namespace kestrik
