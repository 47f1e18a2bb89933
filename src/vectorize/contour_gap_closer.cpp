/*
 * Joins broken lines by linking the ends of pieces and writing each chain of linked pieces as one
 * new line. Each live, visible line is first copied into a Piece with consecutive duplicate points
 * dropped. Ends are numbered 2 × piece index, plus 1 for the last point, and every later step
 * works on those numbers through the Ends view and an EndGrid built once. Links come from two
 * sources, in this order: ends that meet at one point, then free ends that face each other across
 * a gap, taken greedily by score. Only after all links are set does the store change: each run is
 * pushed into the store's point buffer, its old records are marked deleted (3) and a tracked line
 * is added.
 */
#include "vectorize/contour_gap_closer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "vector/point_buffer.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

// Degrees-to-radians factor, used only to turn the fan angle into a cosine.
constexpr double kDegree = 0.0174533;
// Both axis differences must be strictly below 0.5, so ends exactly half a pixel apart on one axis
// do not meet.
constexpr float kMeet = 0.5f;  // ends closer than this (both axes) meet
// Points of a merged line are kept well below the PointBuffer's capacity.
constexpr size_t kMaxMergedPoints = kPointBufferSize - 16;

// Snapshot of one line taken before any record is changed; `record` is kept so the line can be
// marked deleted once it has been merged.
struct Piece {
    RecordOffset record = 0;
    std::vector<VecPoint> points;
    uint16_t node[2] = {0, 0};  // at the first and the last point
    // Set only when the piece has more than two points and its ends meet. A closed piece takes
    // part in no linking and is never rewritten.
    bool closed = false;
};

// End e of piece e / 2: the first point when e is even, else the last.
struct Ends {
    const std::vector<Piece>& pieces;
    VecPoint at(int e) const {
        const Piece& p = pieces[static_cast<size_t>(e / 2)];
        return e % 2 == 0 ? p.points.front() : p.points.back();
    }
    // node[0] belongs to the first point and node[1] to the last, so e % 2 picks the matching
    // slot.
    uint16_t node(int e) const { return pieces[static_cast<size_t>(e / 2)].node[e % 2]; }
    // Outward direction of the end (unit vector), measured over about `reach` pixels
    // of the line behind it; false for a degenerate piece.
    bool outward(int e, double reach, double& ux, double& uy) const {
        // Walks inward from the tip, adding segment lengths until `reach` is met or the points run
        // out, and measures the direction from the point reached back to the tip. Example: points
        // (0,0),(3,0),(10,0), even end, reach 6: walked is 3, then 10, so back is (10,0) and the
        // unit vector is (-1,0), pointing away from the line.
        const std::vector<VecPoint>& pts = pieces[static_cast<size_t>(e / 2)].points;
        const int n = static_cast<int>(pts.size());
        const int step = e % 2 == 0 ? 1 : -1;
        const int start = e % 2 == 0 ? 0 : n - 1;
        const VecPoint tip = pts[static_cast<size_t>(start)];
        double walked = 0;
        VecPoint back = tip;
        for (int i = start + step; i >= 0 && i < n; i += step) {
            const VecPoint q = pts[static_cast<size_t>(i)];
            const VecPoint prev = pts[static_cast<size_t>(i - step)];
            walked += std::hypot(double(q.x) - prev.x, double(q.y) - prev.y);
            back = q;
            if (walked >= reach) break;
        }
        const double dx = double(tip.x) - back.x, dy = double(tip.y) - back.y;
        const double len = std::hypot(dx, dy);
        // Happens when the walk ends back on the tip, for example on a line that folds back onto
        // its start.
        if (len < 1e-6) return false;
        ux = dx / len;
        uy = dy / len;
        return true;
    }
};

// A grid of end positions for neighbour searches.
class EndGrid {
public:
    // Each end goes into exactly one cell, found by flooring its coordinates divided by the cell
    // size.
    EndGrid(const Ends& ends, int count, double cell) : m_cell(cell) {
        for (int e = 0; e < count; ++e) m_cells[key(ends.at(e))].push_back(e);
    }
    template <typename Fn>
    void near(VecPoint p, double radius, Fn&& fn) const {
        // Visits every cell within ceil(radius / cell) cells on each axis. Cells at the corners
        // hold ends farther away than `radius`, so every callback repeats its own exact distance
        // test.
        const int64_t cx = coord(p.x), cy = coord(p.y);
        const int64_t span = static_cast<int64_t>(std::ceil(radius / m_cell));
        for (int64_t gx = cx - span; gx <= cx + span; ++gx)
            for (int64_t gy = cy - span; gy <= cy + span; ++gy) {
                const auto it = m_cells.find(pack(gx, gy));
                if (it == m_cells.end()) continue;
                for (int e : it->second) fn(e);
            }
    }

private:
    int64_t coord(float v) const { return static_cast<int64_t>(std::floor(v / m_cell)); }
    // gx goes into the high 32 bits. gy is masked to 32 bits first, so a negative gy cannot spill
    // its sign bits into gx's half.
    static int64_t pack(int64_t gx, int64_t gy) { return (gx << 32) ^ (gy & 0xFFFFFFFF); }
    int64_t key(VecPoint p) const { return pack(coord(p.x), coord(p.y)); }
    double m_cell;
    std::unordered_map<int64_t, std::vector<int>> m_cells;
};

// Equal points always meet. Points at any distance under half a pixel on both axes also count as
// one point.
bool meets(VecPoint a, VecPoint b) { return std::fabs(a.x - b.x) < kMeet && std::fabs(a.y - b.y) < kMeet; }

}  // namespace

GapCloseResult CloseContourGaps(VectorStore& store, const GapCloseOptions& options) {
    GapCloseResult result;
    std::vector<Piece> pieces;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto line = store.lineAt(*off);
        // Deleted, non-line and hidden records are left out, so they are neither linked nor
        // rewritten.
        if (!line || !line->live() || store.IsHiddenRecord(*off)) continue;
        const int n = line->usablePointCount();
        if (n < 2) continue;
        Piece p;
        p.record = *off;
        p.points.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const VecPoint q = line->point(static_cast<size_t>(i));
            // Dropping consecutive duplicates keeps zero-length segments out of the direction and
            // length sums.
            if (!p.points.empty() && p.points.back() == q) continue;
            p.points.push_back(q);
        }
        // A line with fewer than two distinct points is skipped and stays in the store unchanged.
        if (p.points.size() < 2) continue;
        p.node[0] = line->startNode();
        p.node[1] = line->endNode();
        p.closed = p.points.size() > 2 && meets(p.points.front(), p.points.back());
        pieces.push_back(std::move(p));
    }
    // Two ends per piece; with no pieces there is nothing to link and the store is not touched.
    const int endCount = static_cast<int>(pieces.size()) * 2;
    if (endCount == 0) return result;
    const Ends ends{pieces};
    // Direction is measured over half the gap distance, but never less than 6 pixels: distance 12
    // gives 6, distance 20 gives 10.
    const double reach = std::max(6.0, options.distance / 2);
    // The cell size equals the gap distance (at least 2 pixels), so a gap search spans a few cells
    // on each axis.
    const EndGrid grid(ends, endCount, std::max(2.0, options.distance));
    // link[e] is the end joined to e, or -1. Every link is written in both directions.
    std::vector<int> link(static_cast<size_t>(endCount), -1);
    std::vector<char> touched(static_cast<size_t>(endCount), 0);  // meets another end

    // Ends that meet: two at one point are linked; at a point where more meet, only
    // two ends that share a node number no other end there carries.
    std::vector<int> group;
    // Meeting pass: each open end looks for other open ends within half a pixel on both axes.
    for (int e = 0; e < endCount; ++e) {
        if (pieces[static_cast<size_t>(e / 2)].closed) continue;
        group.clear();
        const VecPoint p = ends.at(e);
        grid.near(p, kMeet, [&](int o) {
            if (o != e && !pieces[static_cast<size_t>(o / 2)].closed && meets(ends.at(o), p)) group.push_back(o);
        });
        if (group.empty()) continue;
        // Marked even when no link results, for example when three ends meet with no unique node.
        // A touched end is kept out of gap pairing and ring-by-touch.
        touched[static_cast<size_t>(e)] = 1;
        // Already linked when its partner was handled earlier in this loop.
        if (link[static_cast<size_t>(e)] >= 0) continue;
        int partner = -1;
        if (group.size() == 1) {
            partner = group[0];
        } else if (ends.node(e) != 0) {
            int sharing = 0;
            for (int o : group)
                if (ends.node(o) == ends.node(e)) {
                    ++sharing;
                    partner = o;
                }
            if (sharing != 1) partner = -1;
        }
        // The two ends of one piece meeting is a closed line, handled below.
        if (partner < 0 || partner / 2 == e / 2 || link[static_cast<size_t>(partner)] >= 0) continue;
        link[static_cast<size_t>(e)] = partner;
        link[static_cast<size_t>(partner)] = e;
    }

    // Free ends facing each other across a gap.
    struct Pair {
        double score;
        int a, b;
    };
    std::vector<Pair> pairs;
    // The default 30 degrees gives a cosine of about 0.866.
    const double cosFan = std::cos(options.fanDegrees * kDegree);
    // Gap pass: only free ends are used, meaning ends that are not touched, not on a closed piece
    // and not carrying a node with the 0x8000 bit.
    for (int a = 0; a < endCount; ++a) {
        // An end with a tracker node waits for the crossing treatment at its knot.
        if (touched[static_cast<size_t>(a)] || pieces[static_cast<size_t>(a / 2)].closed ||
            (ends.node(a) & 0x8000u) != 0)
            continue;
        double ax, ay;
        if (!ends.outward(a, reach, ax, ay)) continue;
        const VecPoint pa = ends.at(a);
        grid.near(pa, options.distance, [&](int b) {
            // b <= a skips self and makes each unordered pair be tried once.
            if (b <= a || touched[static_cast<size_t>(b)] || pieces[static_cast<size_t>(b / 2)].closed ||
                (ends.node(b) & 0x8000u) != 0)
                return;
            const VecPoint pb = ends.at(b);
            const double vx = double(pb.x) - pa.x, vy = double(pb.y) - pa.y;
            const double d = std::hypot(vx, vy);
            if (d > options.distance || d < 1e-6) return;
            double bx, by;
            if (!ends.outward(b, reach, bx, by)) return;
            // ca is the cosine between a's outward direction and the vector to b. cb is the cosine
            // between b's outward direction and the vector back to a. Both must reach the fan
            // cosine.
            const double ca = (ax * vx + ay * vy) / d, cb = -(bx * vx + by * vy) / d;
            if (ca < cosFan || cb < cosFan) return;
            if (a / 2 == b / 2) {
                // Both ends of one piece: a ring, only when the piece is long enough
                // that the gap is a small part of it.
                double len = 0;
                const std::vector<VecPoint>& pts = pieces[static_cast<size_t>(a / 2)].points;
                for (size_t i = 1; i < pts.size(); ++i)
                    len += std::hypot(double(pts[i].x) - pts[i - 1].x, double(pts[i].y) - pts[i - 1].y);
                // With distance 12 the piece must be at least 48 pixels long.
                if (len < 4 * options.distance) return;
            }
            // Nearer and straighter pairs first.
            pairs.push_back({d * (3.0 - ca - cb), a, b});
        });
    }
    // Pairs are sorted by score, with ties broken by end numbers, so the greedy choice is
    // deterministic. Example score: ends 10 apart, both facing straight: 10 × (3 − 1 − 1) = 10;
    // both off by 30 degrees: about 12.7.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
        return x.score != y.score ? x.score < y.score : (x.a != y.a ? x.a < y.a : x.b < y.b);
    });
    // Marks a piece whose two ends were paired with each other. Such a piece is closed alone in
    // runFrom.
    std::vector<char> ringGap(pieces.size(), 0);
    for (const Pair& p : pairs) {
        // Greedy: an end already linked, by meeting or by a better-scoring pair, takes no further
        // pair.
        if (link[static_cast<size_t>(p.a)] >= 0 || link[static_cast<size_t>(p.b)] >= 0) continue;
        if (ringGap[static_cast<size_t>(p.a / 2)] || ringGap[static_cast<size_t>(p.b / 2)]) continue;
        // Counts ring gaps as well as links between two pieces.
        ++result.gapsJoined;
        if (p.a / 2 == p.b / 2) {
            ringGap[static_cast<size_t>(p.a / 2)] = 1;
            continue;
        }
        link[static_cast<size_t>(p.a)] = p.b;
        link[static_cast<size_t>(p.b)] = p.a;
    }

    // Runs of linked pieces, each written as one line.
    std::vector<char> done(pieces.size(), 0);
    // Points are kept with y from the top, but the point buffer wants stored rows: row = height −
    // 1 − y.
    const float flip = static_cast<float>(store.sheetHeight()) - 1.0f;
    std::vector<VecPoint> merged;
    std::vector<size_t> members;
    // Walks from firstEnd through each piece and out of its other end, following link[] into the
    // next piece. It collects points in run order and records the exit of the last piece walked.
    auto runFrom = [&](int firstEnd) {
        // firstEnd is the end the run starts with; walk through the pieces.
        merged.clear();
        members.clear();
        int entry = firstEnd;
        // Holds the end where the run leaves off, which sets the end node of the written line.
        int lastExit = firstEnd ^ 1;
        bool ring = false;
        while (true) {
            const size_t pi = static_cast<size_t>(entry / 2);
            const Piece& piece = pieces[pi];
            // Stops before the merged points would pass the limit. The piece not taken stays
            // undone and can start a run of its own later.
            if (merged.size() + piece.points.size() > kMaxMergedPoints) break;
            done[pi] = 1;
            members.push_back(pi);
            const bool forward = entry % 2 == 0;
            for (size_t k = 0; k < piece.points.size(); ++k) {
                const VecPoint q = forward ? piece.points[k] : piece.points[piece.points.size() - 1 - k];
                // A point meeting the previous one is skipped, so the shared joining point is
                // written once.
                if (!merged.empty() && meets(merged.back(), q)) continue;
                merged.push_back(q);
            }
            const int exit = entry ^ 1;
            lastExit = exit;
            const int next = link[static_cast<size_t>(exit)];
            if (next < 0) break;
            // A link from the last exit back to the starting end means the run is a ring.
            if (static_cast<size_t>(next / 2) == members.front() && next == firstEnd) {
                ring = true;
                break;
            }
            // A piece already used by another run ends this one, so no piece is written twice.
            if (done[static_cast<size_t>(next / 2)]) break;
            entry = next;
        }
        if (members.empty()) return;
        const size_t single = members.front();
        // A lone piece whose own ends were paired across a gap.
        const bool closeSingle = members.size() == 1 && ringGap[single];
        // A run whose two free ends almost touch is a ring too.
        bool touching = false;
        // Tested only for an open run whose outer ends are unlinked, untouched and free of tracker
        // nodes. Both ends must lie within a quarter of the gap distance (3 pixels for distance
        // 12), and the run must be at least four distances long.
        if (!ring && link[static_cast<size_t>(firstEnd)] < 0 && link[static_cast<size_t>(lastExit)] < 0 &&
            !touched[static_cast<size_t>(firstEnd)] && !touched[static_cast<size_t>(lastExit)] &&
            (ends.node(firstEnd) & 0x8000u) == 0 && (ends.node(lastExit) & 0x8000u) == 0) {
            const VecPoint f = merged.front(), l = merged.back();
            double len = 0;
            for (size_t k = 1; k < merged.size(); ++k)
                len += std::hypot(double(merged[k].x) - merged[k - 1].x, double(merged[k].y) - merged[k - 1].y);
            touching = merged.size() > 2 && std::hypot(double(f.x) - l.x, double(f.y) - l.y) <= options.distance / 4 &&
                       len >= 4 * options.distance;
        }
        // A single piece that is not closing into a ring is left unchanged in the store.
        if (members.size() < 2 && !closeSingle && !touching) return;
        ring = ring || closeSingle || touching;
        // Closes the ring. If the ends already meet, the last point is snapped onto the first;
        // otherwise the first point is appended.
        if (ring && !(merged.front() == merged.back())) {
            if (meets(merged.front(), merged.back()))
                merged.back() = merged.front();
            else
                merged.push_back(merged.front());
        }
        if (merged.size() < 2) return;
        // A ring has free ends (node 0). An open run keeps the nodes of its two outer ends.
        const uint16_t startNode = ring ? 0 : ends.node(firstEnd);
        const uint16_t endNode = ring ? 0 : ends.node(lastExit);
        PointBuffer& pb = store.pointBuffer();
        pb.clear();
        for (const VecPoint& q : merged) pb.push(q.x, flip - q.y);  // AddTrackedLine takes stored rows
        // The pieces are deleted before the tracked line is added from the buffer.
        for (size_t m : members)
            if (auto l = store.lineAt(pieces[m].record)) l->setDeleted(3);
        store.setError(store.AddTrackedLine(startNode, endNode));
        if (members.size() >= 2) ++result.linesMerged;
        if (ring) ++result.ringsClosed;
    };
    // Open runs start at an end without a partner; what is left are rings.
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (done[i] || pieces[i].closed) continue;
        const int e0 = static_cast<int>(i) * 2;
        // An open run must start at an end with no link. A piece with both ends linked is reached
        // from its chain or in the second loop.
        if (link[static_cast<size_t>(e0)] < 0)
            runFrom(e0);
        else if (link[static_cast<size_t>(e0 + 1)] < 0)
            runFrom(e0 + 1);
    }
    // The remaining undone pieces have both ends linked and were not reached from an open end,
    // such as chains that form rings. Each starts at its first point.
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (done[i] || pieces[i].closed) continue;
        runFrom(static_cast<int>(i) * 2);
    }
    // The point buffer is left empty for later users of the store.
    store.pointBuffer().clear();
    return result;
}

}  // namespace kestrik
