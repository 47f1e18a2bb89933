#include "postproc/polygons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/operator.h"
#include "vector/vector_geometry.h"
#include "vector/vector_store.h"
#include "postproc/store_search.h"

namespace kestrik {

namespace {

constexpr double kPi = 3.14159265358979323846;

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Twice the signed area of a closed ring: positive when it runs counter-clockwise
// (x right, y up).
double twiceSignedArea(const std::vector<VecPoint>& ring) {
    double a = 0;
    for (size_t i = 1; i < ring.size(); ++i) a += cross(ring[i - 1].x, ring[i - 1].y, ring[i].x, ring[i].y);
    return a;
}

// A ring as a key independent of where it starts and which way it runs: the points
// without the closing one, rotated to start at the smallest point and turned so that
// the second point is the smaller of its two neighbours.
std::vector<std::pair<float, float>> ringKey(const std::vector<VecPoint>& ring) {
    std::vector<std::pair<float, float>> pts;
    const size_t n = ring.size() >= 2 && ring.front() == ring.back() ? ring.size() - 1 : ring.size();
    for (size_t i = 0; i < n; ++i) pts.emplace_back(ring[i].x, ring[i].y);
    if (pts.empty()) return pts;
    const size_t m = static_cast<size_t>(std::min_element(pts.begin(), pts.end()) - pts.begin());
    std::rotate(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(m), pts.end());
    if (pts.size() > 2 && pts.back() < pts[1]) std::reverse(pts.begin() + 1, pts.end());
    return pts;
}

using RingKeySet = std::set<std::vector<std::pair<float, float>>>;

void addExistingPolygonKeys(const VectorStore& store, RingKeySet& keys) {
    std::vector<VecPoint> ring;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto line = store.lineAt(*off);
        if (!line || !IsPolygonRecord(*line)) continue;
        ring.clear();
        for (int i = 0; i < line->usablePointCount(); ++i) ring.push_back(line->point(static_cast<size_t>(i)));
        keys.insert(ringKey(ring));
    }
}

class RingTracer {
public:
    RingTracer(VectorStore& store, const PolygonOptions& options, RingKeySet* keys)
        : m_store(store), m_options(options), m_keys(keys) {
        findDanglingLines();
    }

    // `knownSide` +1 or -1: the seed lies on the left or right of the seed line (as it
    // runs); 0: found from the segment whose middle is nearest to the seed.
    TracedRing trace(RecordOffset seedLine, VecPoint seed, bool create, int knownSide = 0);
    // On a chain or tree of lines that ends in a free end somewhere: such a line
    // bounds no area, the walk must not go down it.
    bool dangling(RecordOffset off) const { return m_dangling.count(off) != 0; }

private:
    static uint64_t nodeKey(VecPoint p) {
        p.x += 0.0f;  // -0 and +0 are one position
        p.y += 0.0f;
        uint32_t x, y;
        std::memcpy(&x, &p.x, sizeof x);
        std::memcpy(&y, &p.y, sizeof y);
        return (uint64_t(x) << 32) | y;
    }
    // A line end at a position: the line and the position of its other end.
    struct End {
        RecordOffset line;
        uint64_t other;
    };

    // Peels the line work like an onion: a line with a free end (no other line of
    // the walk's lines ends there) is taken off, which may free an end of the line it
    // hung on, and so on. What is left are the lines that lie on rings.
    void findDanglingLines() {
        auto& ends = m_ends;
        // A line drawn twice (the same points, either way round) is one boundary: the
        // copies after the first stay out of the walk, else the walk could run out
        // along one copy and straight back along the other.
        std::map<std::pair<uint64_t, uint64_t>, std::vector<RecordOffset>> byEnds;
        auto samePoints = [&](const ConstLineRecord& x, const ConstLineRecord& y) {
            const int n = x.usablePointCount();
            if (n != y.usablePointCount()) return false;
            bool forward = true, backward = true;
            for (int i = 0; i < n && (forward || backward); ++i) {
                const VecPoint p = x.point(static_cast<size_t>(i));
                forward = forward && p == y.point(static_cast<size_t>(i));
                backward = backward && p == y.point(static_cast<size_t>(n - 1 - i));
            }
            return forward || backward;
        };
        for (auto off = m_store.firstRecord(); off; off = m_store.nextRecord(*off)) {
            auto l = m_store.lineAt(*off);
            if (!l || !takesPart(*off, *l)) continue;
            const uint64_t a = nodeKey(l->first()), b = nodeKey(l->last());
            auto& twins = byEnds[{std::min(a, b), std::max(a, b)}];
            bool copy = false;
            for (RecordOffset t : twins)
                if (samePoints(*m_store.lineAt(t), *l)) copy = true;
            if (copy) {
                m_dangling.insert(*off);
                continue;
            }
            twins.push_back(*off);
            ends[a].push_back({*off, b});
            ends[b].push_back({*off, a});
        }
        std::unordered_map<uint64_t, size_t> degree;
        std::vector<uint64_t> freeEnds;
        for (const auto& [node, list] : ends) {
            degree[node] = list.size();
            if (list.size() == 1) freeEnds.push_back(node);
        }
        while (!freeEnds.empty()) {
            const uint64_t node = freeEnds.back();
            freeEnds.pop_back();
            for (const End& e : ends[node]) {
                if (!m_dangling.insert(e.line).second) continue;
                --degree[node];
                if (e.other != node && --degree[e.other] == 1) freeEnds.push_back(e.other);
            }
        }
    }

    bool takesPart(RecordOffset off, const ConstLineRecord& line) const {
        if (!line.live() || line.usablePointCount() < 2 || m_store.IsHiddenRecord(off) || IsPolygonRecord(line))
            return false;
        const uint8_t layer = line.layer();
        return layer >= kTableLayers || m_options.layerTakesPart[layer];
    }
    // The walk goes along each line at most once each way. A line walked both ways in
    // one ring is a bridge to an island (or a spur hung in the face): the walk goes
    // out along it, round what hangs there, and back.
    static uint64_t way(RecordOffset off, bool backwards) { return (uint64_t(uint32_t(off)) << 1) | (backwards ? 1 : 0); }
    void markWalked(RecordOffset off, bool backwards) { m_walked.insert(way(off, backwards)); }
    bool walked(RecordOffset off, bool backwards) const { return m_walked.count(way(off, backwards)) != 0; }

    VectorStore& m_store;
    const PolygonOptions& m_options;
    RingKeySet* m_keys;
    std::unordered_set<uint64_t> m_walked;
    std::unordered_set<RecordOffset> m_dangling;
    // The walk's lines by the positions of their ends (every line that takes part and
    // is not a second copy), so that a step looks only at the lines ending there.
    std::unordered_map<uint64_t, std::vector<End>> m_ends;
};

TracedRing RingTracer::trace(RecordOffset seedLine, VecPoint seed, bool create, int knownSide) {
    TracedRing out;
    auto line = m_store.lineAt(seedLine);
    if (!line || !line->live() || line->usablePointCount() < 2) return out;
    PointBuffer& buf = m_store.pointBuffer();
    buf.clear();
    const int n = line->usablePointCount();
    for (int i = 0; i < n && buf.count() < kRingPointLimit; ++i) buf.push(line->point(static_cast<size_t>(i)));

    // The seed's side of the seed line, as the sign of the cross product of the
    // nearest segment's direction and the way to the seed.
    double best = 999999.0;
    double side = knownSide;
    for (int i = 1; i < buf.count() && knownSide == 0; ++i) {
        const VecPoint a = buf[static_cast<size_t>(i - 1)], b = buf[static_cast<size_t>(i)];
        if (a == b) continue;
        const double mx = (double(a.x) + b.x) / 2, my = (double(a.y) + b.y) / 2;
        const double d = std::hypot(seed.x - mx, seed.y - my);
        if (d < best) {
            best = d;
            side = cross(double(b.x) - a.x, double(b.y) - a.y, seed.x - double(a.x), seed.y - double(a.y));
        }
    }
    if (side == 0) {
        buf.clear();
        return out;
    }
    const double sign = side > 0 ? 1.0 : -1.0;
    m_walked.clear();
    markWalked(seedLine, false);

    for (;;) {
        const int count = buf.count();
        const VecPoint e = buf[static_cast<size_t>(count - 1)];
        if (e == buf[0] && count > 1) {
            out.closed = true;
            break;
        }
        VecPoint p = buf[static_cast<size_t>(count - 2)];
        for (int k = count - 3; p == e && k >= 0; --k) p = buf[static_cast<size_t>(k)];
        const double inX = double(e.x) - p.x, inY = double(e.y) - p.y;

        RecordOffset choice = kNoRecord;
        bool choiceAtEnd = false;
        double choiceTurn = -std::numeric_limits<double>::infinity();
        const auto at = m_ends.find(nodeKey(e));
        if (at == m_ends.end()) break;
        for (const End& end : at->second) {
            const RecordOffset off = end.line;
            auto c = m_store.lineAt(off);
            if (!c || !takesPart(off, *c)) continue;
            const VecPoint f = c->first(), l = c->last();
            if ((f == e) == (l == e)) continue;  // exactly one end at E
            const bool touchesWithLast = l == e;
            if (walked(off, touchesWithLast)) continue;
            const VecPoint far = touchesWithLast ? f : l;
            // A dead end: the far end is free, or leads only to lines that end free.
            // (Every line left after the peeling has another line at each end.)
            if (!(far == buf[0]) && dangling(off)) continue;
            const int cn = c->usablePointCount();
            VecPoint dir = touchesWithLast ? c->point(static_cast<size_t>(cn - 2)) : c->point(1);
            if (dir == e && cn > 2) dir = touchesWithLast ? c->point(static_cast<size_t>(cn - 3)) : c->point(2);
            const double ox = double(dir.x) - e.x, oy = double(dir.y) - e.y;
            // Signed turn from the way in to the way out, positive towards the seed side.
            // Straight back the way the walk came is the last choice on either side.
            const double c2 = cross(inX, inY, ox, oy), d2 = inX * ox + inY * oy;
            const double turn = c2 == 0 && d2 < 0 ? -kPi : sign * std::atan2(c2, d2);
            if (turn > choiceTurn) {
                choiceTurn = turn;
                choice = off;
                choiceAtEnd = touchesWithLast;
            }
        }
        if (choice == kNoRecord) break;
        auto c = m_store.lineAt(choice);
        const int cn = c->usablePointCount();
        if (choiceAtEnd) {
            for (int k = cn - 2; k >= 0 && buf.count() < kRingPointLimit; --k) buf.push(c->point(static_cast<size_t>(k)));
        } else {
            for (int k = 1; k < cn && buf.count() < kRingPointLimit; ++k) buf.push(c->point(static_cast<size_t>(k)));
        }
        markWalked(choice, choiceAtEnd);
        if (buf.count() >= kRingPointLimit) break;
    }
    m_walked.clear();

    out.points.assign(buf.data(), buf.data() + buf.count());
    if (out.points.size() < 2) {
        buf.clear();
        return out;
    }
    out.closed = out.points.front() == out.points.back() && out.points.size() >= 4;
    if (!out.closed) {
        buf.clear();
        return out;
    }
    // The walk keeps the face on the seed's side; round a face that side is inside the
    // ring, so the ring runs the way the side says. A ring that runs the other way is
    // the outline of a whole group of faces walked from outside -- the seed can still
    // fall inside it (a seed beside a sliver lands across a neighbouring line), but it
    // is no face.
    out.face = sign * twiceSignedArea(out.points) > 0;
    out.seedInside = out.face && PointInRing(out.points, seed);
    out.simple = RingIsSimple(out.points);
    if (out.seedInside && !out.simple) {
        // A face whose outline touches itself (a loop hung on it, a hole attached at
        // one point, an island reached over a bridge): its outer ring stands for it, as
        // a face with a free-standing island does.
        std::vector<VecPoint> shell = OuterRingAround(out.points, seed);
        if (!shell.empty() && RingIsSimple(shell)) {
            out.points = std::move(shell);
            out.simple = true;
            out.pinched = true;
            buf.clear();
            for (VecPoint p : out.points) buf.push(p);
        }
    }
    // A face narrower than the seed's distance from its line (a sliver between two
    // lines that nearly meet): the seed fell past it, the label goes inside it.
    VecPoint label = seed;
    if (out.face && out.simple && !out.seedInside) {
        if (auto inside = InteriorPoint(out.points)) label = *inside;
        else out.face = false;
    }
    if (create && out.face && out.simple) {
        const auto key = ringKey(out.points);
        if (m_keys && m_keys->count(key)) {
            buf.clear();
            return out;
        }
        // The label point goes into the slot after the last ring point, where the
        // closed-line append takes it from.
        const int cnt = buf.count();
        if (cnt < static_cast<int>(buf.capacity())) {
            buf[static_cast<size_t>(cnt)] = label;
            m_store.joinContext().clear();
            m_store.AddDigitizedLine(false, 1, m_options.attributes);
            if (m_store.lastAdded() != kNoRecord) {
                out.added = true;
                if (m_keys) m_keys->insert(key);
            }
        }
    }
    buf.clear();
    return out;
}

void removeLineEntries(VectorStore& store, RecordOffset off) {
    auto line = store.lineAt(off);
    if (!line) return;
    store.RegisterLine(off, 0, false, line->usablePointCount());
}

}  // namespace

bool IsPolygonRecord(const ConstLineRecord& line) {
    return line.live() && line.isClosedShape() && (line.labelX() > 0 || line.labelY() > 0);
}

std::vector<VecPoint> OuterRingAround(std::vector<VecPoint> ring, VecPoint seed) {
    for (;;) {
        const size_t n = ring.size();
        if (n < 4 || !(ring.front() == ring.back())) return {};
        // The first vertex the ring passes twice (the closing point aside).
        std::map<std::pair<float, float>, size_t> at;
        size_t i = 0, j = 0;
        for (size_t k = 0; k + 1 < n && j == 0; ++k) {
            auto [it, fresh] = at.emplace(std::make_pair(ring[k].x, ring[k].y), k);
            if (!fresh) {
                i = it->second;
                j = k;
            }
        }
        if (j == 0) return ring;
        // Two closed parts: the loop from i to j, and the rest.
        std::vector<VecPoint> loop(ring.begin() + static_cast<std::ptrdiff_t>(i), ring.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        std::vector<VecPoint> rest(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        rest.insert(rest.end(), ring.begin() + static_cast<std::ptrdiff_t>(j) + 1, ring.end());
        const bool inLoop = loop.size() >= 4 && PointInRing(loop, seed);
        const bool inRest = rest.size() >= 4 && PointInRing(rest, seed);
        if (inLoop == inRest) {
            // Both or neither: the larger part encloses the other.
            if (!inLoop) return {};
            ring = RingArea(loop) >= RingArea(rest) ? std::move(loop) : std::move(rest);
        } else {
            ring = inLoop ? std::move(loop) : std::move(rest);
        }
    }
}

bool RingIsSimple(const std::vector<VecPoint>& ring) {
    const size_t n = ring.size() >= 2 && ring.front() == ring.back() ? ring.size() - 1 : ring.size();
    if (n < 3) return false;
    std::set<std::pair<float, float>> seen;
    for (size_t i = 0; i < n; ++i)
        if (!seen.emplace(ring[i].x, ring[i].y).second) return false;  // the ring touches itself
    // Segments sorted by their left end; each is tested against those that overlap it in x.
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    auto seg = [&](size_t i) { return std::pair<VecPoint, VecPoint>{ring[i], ring[(i + 1) % n]}; };
    auto minX = [&](size_t i) { return std::min(ring[i].x, ring[(i + 1) % n].x); };
    auto maxX = [&](size_t i) { return std::max(ring[i].x, ring[(i + 1) % n].x); };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return minX(a) < minX(b); });
    for (size_t k = 0; k < n; ++k) {
        const size_t i = order[k];
        const auto [a0, a1] = seg(i);
        for (size_t m = k + 1; m < n && minX(order[m]) <= maxX(i); ++m) {
            const size_t j = order[m];
            if (j == (i + 1) % n || i == (j + 1) % n) continue;  // neighbours share a vertex
            const auto [b0, b1] = seg(j);
            const double d1 = cross(double(a1.x) - a0.x, double(a1.y) - a0.y, double(b0.x) - a0.x, double(b0.y) - a0.y);
            const double d2 = cross(double(a1.x) - a0.x, double(a1.y) - a0.y, double(b1.x) - a0.x, double(b1.y) - a0.y);
            const double d3 = cross(double(b1.x) - b0.x, double(b1.y) - b0.y, double(a0.x) - b0.x, double(a0.y) - b0.y);
            const double d4 = cross(double(b1.x) - b0.x, double(b1.y) - b0.y, double(a1.x) - b0.x, double(a1.y) - b0.y);
            if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return false;
            // A vertex lying on another segment (collinear touch) also makes the ring invalid.
            auto onSeg = [](VecPoint p, VecPoint s0, VecPoint s1, double d) {
                return d == 0 && p.x >= std::min(s0.x, s1.x) && p.x <= std::max(s0.x, s1.x) &&
                       p.y >= std::min(s0.y, s1.y) && p.y <= std::max(s0.y, s1.y);
            };
            if (onSeg(b0, a0, a1, d1) || onSeg(b1, a0, a1, d2) || onSeg(a0, b0, b1, d3) || onSeg(a1, b0, b1, d4))
                return false;
        }
    }
    return true;
}

bool PointInRing(const std::vector<VecPoint>& ring, VecPoint p) {
    bool inside = false;
    const size_t n = ring.size();
    for (size_t i = 1; i < n; ++i) {
        const VecPoint a = ring[i - 1], b = ring[i];
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (double(p.y) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

double RingArea(const std::vector<VecPoint>& ring) { return std::fabs(twiceSignedArea(ring)) / 2; }

std::optional<VecPoint> InteriorPoint(const std::vector<VecPoint>& ring) {
    if (ring.size() < 4) return std::nullopt;
    std::vector<float> ys;
    for (VecPoint p : ring) ys.push_back(p.y);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    if (ys.size() < 2) return std::nullopt;
    // Scan lines half-way between neighbouring vertex heights pass no vertex; on each
    // the ring's crossings pair up into inside spans. The widest span's middle wins.
    // A few dozen scan lines spread over the heights are enough.
    const size_t gaps = ys.size() - 1, step = std::max<size_t>(1, gaps / 48);
    std::optional<VecPoint> best;
    double bestWidth = 0;
    std::vector<double> xs;
    for (size_t g = 0; g < gaps; g += step) {
        const double y = (double(ys[g]) + ys[g + 1]) / 2;
        xs.clear();
        for (size_t i = 1; i < ring.size(); ++i) {
            const VecPoint a = ring[i - 1], b = ring[i];
            if ((a.y > y) != (b.y > y)) xs.push_back(a.x + (y - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            const VecPoint p{static_cast<float>((xs[k] + xs[k + 1]) / 2), static_cast<float>(y)};
            if (xs[k + 1] - xs[k] > bestWidth && PointInRing(ring, p)) {
                bestWidth = xs[k + 1] - xs[k];
                best = p;
            }
        }
    }
    return best;
}

PolygonCounts ConstructPolygons(VectorStore& store, const PolygonOptions& options, Operator* op) {
    PolygonCounts counts;
    RingKeySet keys;
    addExistingPolygonKeys(store, keys);
    RingTracer tracer(store, options, &keys);
    const size_t used = store.usedSize();
    long lastPercent = -1;
    for (auto off = store.firstRecord(); off && static_cast<size_t>(*off) < used; off = store.nextRecord(*off)) {
        if (op && used > 0) {
            const long percent = static_cast<long>(static_cast<uint64_t>(*off) * 100 / used);
            if (percent != lastPercent) op->progress("Polygon: ", lastPercent = percent);
        }
        auto line = store.lineAt(*off);
        if (!line || !line->live() || line->usablePointCount() < 2 || store.IsHiddenRecord(*off) ||
            IsPolygonRecord(*line))
            continue;
        const uint8_t layer = line->layer();
        if (layer < kTableLayers && !options.layerTakesPart[layer]) continue;
        // Closed lines and lines shared at both ends seed rings -- of those, the ones
        // the peeling kept: a line on a chain that ends free bounds nothing.
        if (tracer.dangling(*off)) continue;
        // The seeds sit beside the first segment long enough to hold them clear of its
        // ends (else the longest): beside a sliver a fraction of a pixel long a seed
        // can fall on the far side of a neighbouring line, in another face.
        const int n = line->usablePointCount();
        int seg = 0;
        float longest = -1;
        for (int i = 0; i + 1 < n; ++i) {
            const VecPoint a = line->point(static_cast<size_t>(i)), b = line->point(static_cast<size_t>(i + 1));
            const float len = std::hypot(b.x - a.x, b.y - a.y);
            if (len >= kSeedSegment) {
                seg = i;
                break;
            }
            if (len > longest) {
                longest = len;
                seg = i;
            }
        }
        const VecPoint p0 = line->point(static_cast<size_t>(seg)), p1 = line->point(static_cast<size_t>(seg + 1));
        const float mx = (p0.x + p1.x) / 2, my = (p0.y + p1.y) / 2;
        // The true direction of the first segment (with its sign), so that the two
        // seeds fall on opposite sides of it whichever way it runs.
        const float a = std::atan2(p1.y - p0.y, p1.x - p0.x);
        const float h = 1.5707963f;
        const VecPoint s1{mx + kSeedOffset * std::cos(a + h), my + kSeedOffset * std::sin(a + h)};
        const VecPoint s2{mx + kSeedOffset * std::cos(a - h), my + kSeedOffset * std::sin(a - h)};
        // Beside a short segment the nearest middle can belong to a neighbouring
        // segment with the seed on its other side; the side each seed was put on is
        // known, so it is handed over.
        for (auto [s, side] : {std::pair{s1, 1}, std::pair{s2, -1}}) {
            const TracedRing r = tracer.trace(*off, s, true, side);
            if (r.added) ++counts.added;
            else if (r.closed && r.seedInside && !r.simple) ++counts.notSimple;
            else if (r.closed && r.seedInside) ++counts.duplicates;
        }
        // Seeded lines stay in play for later rings: a ring walked from another of
        // its lines must find the same smallest ring, which the key set then refuses.
    }
    store.pointBuffer().clear();
    if (counts.added > 0) store.setModified(true);
    return counts;
}

TracedRing TraceRing(VectorStore& store, RecordOffset seedLine, VecPoint seed, bool create,
                     const PolygonOptions& options) {
    RingKeySet keys;
    if (create) addExistingPolygonKeys(store, keys);
    RingTracer tracer(store, options, &keys);
    TracedRing r = tracer.trace(seedLine, seed, create);
    if (r.added) store.setModified(true);
    return r;
}

TracedRing TraceRingAt(VectorStore& store, VecPoint seed, bool create, const PolygonOptions& options) {
    RingKeySet keys;
    if (create) addExistingPolygonKeys(store, keys);
    RingTracer tracer(store, options, &keys);
    // The nearest line that bounds a face; a stub or a line with a gap at its end is
    // taken only when no other line is near (the walk then shows where it ends).
    RecordOffset bestLine = kNoRecord, bestBounding = kNoRecord;
    float best = std::numeric_limits<float>::max(), bestB = best;
    ForTilesAround(store, seed, kPickWindow, [&](RecordOffset off) {
        auto line = store.lineAt(off);
        if (!line || !line->live() || line->usablePointCount() < 2 || store.IsHiddenRecord(off) ||
            IsPolygonRecord(*line))
            return;
        const auto s = NearestOnLine(*line, seed);
        if (!s || s->d > kPickWindow) return;
        if (s->d < best) {
            best = s->d;
            bestLine = off;
        }
        if (s->d < bestB && !tracer.dangling(off)) {
            bestB = s->d;
            bestBounding = off;
        }
    });
    if (bestBounding != kNoRecord) bestLine = bestBounding;
    if (bestLine == kNoRecord) return {};
    TracedRing r = tracer.trace(bestLine, seed, create);
    if (r.added) store.setModified(true);
    return r;
}

RecordOffset AssignPolygonAttributes(VectorStore& store, VecPoint at, const AttributeBlock& attributes) {
    RecordOffset best = kNoRecord;
    double bestArea = 0;
    std::vector<VecPoint> ring;
    std::set<RecordOffset> seen;
    // A polygon that holds the point crosses the row of the point in a tile of that
    // row; every such tile is searched.
    for (int c = 0; c < static_cast<int>(store.tileColumns()); ++c) {
        const int64_t s = store.tileIndex().slotOf(c, tileRowOf(at.y));
        if (s < 0) continue;
        const TileSlot slot = store.tileIndex().slot(static_cast<size_t>(s));
        for (size_t i = 0; i < slot.count; ++i) {
            const auto off = static_cast<RecordOffset>(store.tileIndex().entry(static_cast<size_t>(s), i).record);
            if (!seen.insert(off).second) continue;
            auto l = store.lineAt(off);
            if (!l || !IsPolygonRecord(*l) || store.IsHiddenRecord(off)) continue;
            ring.clear();
            for (int k = 0; k < l->usablePointCount(); ++k) ring.push_back(l->point(static_cast<size_t>(k)));
            if (!PointInRing(ring, at)) continue;
            const double area = RingArea(ring);
            if (best == kNoRecord || area < bestArea) {
                best = off;
                bestArea = area;
            }
        }
    }
    if (best != kNoRecord) {
        store.lineAt(best)->setAttributes(attributes);
        store.setModified(true);
    }
    return best;
}

OverlayCounts CreateOverlayPoints(VectorStore& store, float tieDistance) {
    OverlayCounts counts;
    const size_t used = store.usedSize();
    std::vector<VecPoint> pts;

    // Ties the end of `off` (its last point when atEnd) to the nearest other line
    // within tieDistance; true when tied.
    auto tie = [&](RecordOffset off, bool atEnd) {
        auto line = store.lineAt(off);
        const VecPoint e = atEnd ? line->last() : line->first();
        RecordOffset target = kNoRecord;
        NearestPoint hit;
        ForTilesAround(store, e, tieDistance, [&](RecordOffset other) {
            if (other == off) return;
            auto ol = store.lineAt(other);
            if (!ol || !ol->live() || ol->usablePointCount() < 2 || store.IsHiddenRecord(other) ||
                IsPolygonRecord(*ol))
                return;
            const auto s = NearestOnLine(*ol, e);
            if (s && s->d <= tieDistance && (target == kNoRecord || s->d < hit.d)) {
                target = other;
                hit = *s;
            }
        });
        if (target == kNoRecord) return false;
        auto tl = store.lineAt(target);
        const int tn = tl->usablePointCount();
        VecPoint q = hit.q;
        const uint16_t node = store.DrawNode();
        if (q == tl->first() || q == tl->last()) {
            // The end meets the other line's end: both take the node.
            if (q == tl->first()) {
                if (tl->startNode() == 0) tl->setStartNode(node);
            } else if (tl->endNode() == 0) {
                tl->setEndNode(node);
            }
        } else {
            // Split the other line at q: one piece up to q, one from q on.
            pts.clear();
            for (int i = 0; i <= hit.segment; ++i) pts.push_back(tl->point(static_cast<size_t>(i)));
            const size_t cut = pts.size();
            if (!(pts.back() == q)) pts.push_back(q);
            const size_t secondStart = pts.size() - 1;
            for (int i = hit.segment + 1; i < tn; ++i)
                if (!(i == hit.segment + 1 && tl->point(static_cast<size_t>(i)) == q)) pts.push_back(tl->point(static_cast<size_t>(i)));
            (void)cut;
            const AttributeBlock attr = tl->attributes();
            const LineStyle style{tl->symbolNumber(), 0, tl->lineWidth()};
            const uint16_t startNode = tl->startNode(), endNode = tl->endNode();
            tl->setDeleted(3);
            store.AddLineFromArray(pts.data(), 0, static_cast<int>(secondStart + 1), node, attr, style);
            if (auto a = store.lineAt(store.lastAdded())) a->setStartNode(startNode);
            store.AddLineFromArray(pts.data(), static_cast<int>(secondStart), static_cast<int>(pts.size()), endNode, attr,
                                   style);
            if (auto b = store.lineAt(store.lastAdded())) b->setStartNode(node);
            ++counts.linesSplit;
        }
        // Move the loose end onto the other line.
        line = store.lineAt(off);
        if (!(e == q)) {
            removeLineEntries(store, off);
            line->setPoint(atEnd ? line->usablePointCount() - 1u : 0u, q);
            store.RegisterLine(off, 0, true, line->usablePointCount());
        }
        if (atEnd)
            line->setEndNode(node);
        else
            line->setStartNode(node);
        ++counts.endsTied;
        return true;
    };

    for (auto off = store.firstRecord(); off && static_cast<size_t>(*off) < used; off = store.nextRecord(*off)) {
        auto line = store.lineAt(*off);
        if (!line || !line->live() || line->usablePointCount() < 2 || store.IsHiddenRecord(*off) ||
            IsPolygonRecord(*line))
            continue;
        int n = line->usablePointCount();
        // Repeated end points are removed, not just moved.
        if (line->point(0) == line->point(1)) {
            if (n < 3) {
                line->setDeleted(1);
                ++counts.linesDeleted;
                continue;
            }
            removeLineEntries(store, *off);
            for (int k = 1; k < n - 1; ++k) line->setPoint(static_cast<size_t>(k), line->point(static_cast<size_t>(k + 1)));
            line->setPointCount(static_cast<uint16_t>(--n));
            store.RegisterLine(*off, 0, true, n);
            ++counts.pointsRemoved;
        }
        if (n > 2 && line->point(static_cast<size_t>(n - 1)) == line->point(static_cast<size_t>(n - 2))) {
            removeLineEntries(store, *off);
            line->setPointCount(static_cast<uint16_t>(--n));
            store.RegisterLine(*off, 0, true, n);
            ++counts.pointsRemoved;
        }
        if (line->first() == line->last()) continue;  // closed: nothing loose
        for (bool atEnd : {false, true}) {
            line = store.lineAt(*off);
            if (!line->live()) break;
            const VecPoint e = atEnd ? line->last() : line->first();
            if ((atEnd ? line->endNode() : line->startNode()) != 0) continue;
            if (store.EndIsShared(e.x, e.y, *off)) continue;
            tie(*off, atEnd);
        }
    }
    if (counts.endsTied || counts.linesDeleted || counts.pointsRemoved) store.setModified(true);
    return counts;
}

namespace {

struct Cut {
    int segment;  // the cut lies on segment (segment, segment + 1) ...
    double t;     // ... at this position along it: 0 is the segment's first vertex, else 0 < t < 1
    VecPoint p;
    uint16_t node;
};

// Sign of the turn a -> b -> c. Differences of floats and their products are exact in
// double; the final subtraction rounds but keeps the sign, so 0 means exactly collinear.
int orientation(VecPoint a, VecPoint b, VecPoint c) {
    const double v = cross(double(b.x) - a.x, double(b.y) - a.y, double(c.x) - a.x, double(c.y) - a.y);
    return (v > 0) - (v < 0);
}

// Where segments a0-a1 and b0-b1, known to cross inside both, meet: the positions
// along each, kept inside (0, 1) against rounding.
void crossingPosition(VecPoint a0, VecPoint a1, VecPoint b0, VecPoint b1, double& ta, double& tb) {
    const double rx = double(a1.x) - a0.x, ry = double(a1.y) - a0.y;
    const double sx = double(b1.x) - b0.x, sy = double(b1.y) - b0.y;
    const double den = cross(rx, ry, sx, sy);
    const double qx = double(b0.x) - a0.x, qy = double(b0.y) - a0.y;
    constexpr double kIn = 1e-12;
    ta = std::clamp(cross(qx, qy, sx, sy) / den, kIn, 1 - kIn);
    tb = std::clamp(cross(qx, qy, rx, ry) / den, kIn, 1 - kIn);
}

}  // namespace

long SplitAtCrossings(VectorStore& store, Operator* op) {
    // Working copies of the lines taking part; the store is rewritten at the end for
    // the lines that changed.
    struct Work {
        RecordOffset off;
        std::vector<VecPoint> pts;
        bool snapped = false;
    };
    std::vector<Work> work;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto l = store.lineAt(*off);
        if (!l || !l->live() || l->usablePointCount() < 2 || store.IsHiddenRecord(*off) || IsPolygonRecord(*l)) continue;
        Work w{*off, {}, false};
        for (int i = 0; i < l->usablePointCount(); ++i) w.pts.push_back(l->point(static_cast<size_t>(i)));
        work.push_back(std::move(w));
    }

    // Known positions in cells of the snap distance: a new position within the snap
    // distance of a known one becomes that one.
    auto cellKey = [](long cx, long cy) { return (uint64_t(uint32_t(cx)) << 32) | uint32_t(cy); };
    std::unordered_map<uint64_t, std::vector<VecPoint>> known;
    auto snap = [&](VecPoint p) {
        const long cx = static_cast<long>(std::floor(p.x / kNodeSnap)), cy = static_cast<long>(std::floor(p.y / kNodeSnap));
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy) {
                auto it = known.find(cellKey(cx + dx, cy + dy));
                if (it == known.end()) continue;
                for (VecPoint q : it->second)
                    if (std::hypot(double(q.x) - p.x, double(q.y) - p.y) <= kNodeSnap) return q;
            }
        known[cellKey(cx, cy)].push_back(p);
        return p;
    };

    // 1. Vertices closer than the snap distance become one position (the first one
    // met). Positions that should be one but differ in the last bits of a float --
    // an end tied onto a line, a crossing computed twice -- would otherwise leave
    // slivers and hair-thin edges between two nodes.
    for (Work& w : work) {
        for (VecPoint& p : w.pts) {
            const VecPoint q = snap(p);
            if (!(q == p)) {
                p = q;
                w.snapped = true;
            }
        }
        if (w.snapped) w.pts.erase(std::unique(w.pts.begin(), w.pts.end()), w.pts.end());
    }

    // 2. Segments in a grid of 64-pixel cells; each pair that shares a cell is tested once.
    constexpr float kCell = 64.0f;
    struct Seg {
        uint32_t line;  // index into `work`
        int index;
    };
    const int cols = static_cast<int>(store.sheetWidth() / kCell) + 2, rows = static_cast<int>(store.sheetHeight() / kCell) + 2;
    std::vector<std::vector<Seg>> cells(static_cast<size_t>(cols) * rows);
    auto cellOf = [&](float v, int limit) { return std::clamp(static_cast<int>(std::floor(v / kCell)), 0, limit - 1); };
    for (uint32_t li = 0; li < work.size(); ++li) {
        const auto& pts = work[li].pts;
        for (int i = 0; i + 1 < static_cast<int>(pts.size()); ++i) {
            const VecPoint a = pts[static_cast<size_t>(i)], b = pts[static_cast<size_t>(i + 1)];
            for (int r = cellOf(std::min(a.y, b.y) - kNodeSnap, rows); r <= cellOf(std::max(a.y, b.y) + kNodeSnap, rows); ++r)
                for (int c = cellOf(std::min(a.x, b.x) - kNodeSnap, cols); c <= cellOf(std::max(a.x, b.x) + kNodeSnap, cols); ++c)
                    cells[static_cast<size_t>(r) * cols + c].push_back({li, i});
        }
    }
    // Every place where two lines meet becomes a node: one node number per position.
    std::map<std::pair<float, float>, uint16_t> nodes;
    auto nodeAt = [&](VecPoint p) {
        auto [it, fresh] = nodes.emplace(std::make_pair(p.x + 0.0f, p.y + 0.0f), uint16_t{0});
        if (fresh) it->second = store.DrawNode();
        return it->second;
    };
    std::vector<std::vector<Cut>> cuts(work.size());
    // A cut of a line at p on its segment `index`, at position t (0 and 1 are its
    // vertices). Cuts at the line's own ends change nothing.
    auto cutAt = [&](uint32_t li, int index, double t, VecPoint p) {
        const int pointCount = static_cast<int>(work[li].pts.size());
        int segment = index;
        if (t >= 1) {
            segment = index + 1;
            t = 0;
        }
        if (t <= 0 && (segment == 0 || segment == pointCount - 1)) return;
        // A crossing computed beside a known position (another crossing of the same
        // lines, a vertex) is that position: one node, not two a hair apart.
        p = snap(p);
        cuts[li].push_back({segment, t <= 0 ? 0.0 : t, p, nodeAt(p)});
    };
    // Where p lies on segment a-b when it is within the snap distance of it: 0 or 1 at
    // its ends (equal positions only, the snapping above made near ones equal), else
    // inside. Nothing when p is farther.
    auto touch = [](VecPoint p, VecPoint a, VecPoint b) -> std::optional<double> {
        if (p == a) return 0.0;
        if (p == b) return 1.0;
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len2 = dx * dx + dy * dy;
        if (len2 == 0) return std::nullopt;
        const double t = ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / len2;
        if (t <= 0 || t >= 1) return std::nullopt;
        if (std::fabs(cross(dx, dy, double(p.x) - a.x, double(p.y) - a.y)) > kNodeSnap * std::sqrt(len2)) return std::nullopt;
        return t;
    };
    std::set<std::pair<std::pair<uint32_t, int>, std::pair<uint32_t, int>>> tested;
    for (size_t ci = 0; ci < cells.size(); ++ci) {
        if (op && (ci % 4096) == 0) op->progress("Crossing: ", static_cast<long>(ci * 100 / cells.size()));
        const auto& cell = cells[ci];
        for (size_t i = 0; i < cell.size(); ++i)
            for (size_t j = i + 1; j < cell.size(); ++j) {
                Seg s = cell[i], t = cell[j];
                if (std::make_pair(t.line, t.index) < std::make_pair(s.line, s.index)) std::swap(s, t);
                // Neighbouring segments of one line share their vertex and nothing else.
                if (s.line == t.line && t.index == s.index + 1) continue;
                if (!tested.insert({{s.line, s.index}, {t.line, t.index}}).second) continue;
                const auto& ap = work[s.line].pts;
                const auto& bp = work[t.line].pts;
                const VecPoint a0 = ap[size_t(s.index)], a1 = ap[size_t(s.index + 1)];
                const VecPoint b0 = bp[size_t(t.index)], b1 = bp[size_t(t.index + 1)];
                if (std::max(a0.x, a1.x) + kNodeSnap < std::min(b0.x, b1.x) ||
                    std::max(b0.x, b1.x) + kNodeSnap < std::min(a0.x, a1.x) ||
                    std::max(a0.y, a1.y) + kNodeSnap < std::min(b0.y, b1.y) ||
                    std::max(b0.y, b1.y) + kNodeSnap < std::min(a0.y, a1.y))
                    continue;
                // Touches: a vertex of one segment on the other (at its vertex, or
                // inside it within the snap distance, where the other is cut at the
                // vertex's own position). A collinear overlap gives one touch at each
                // end of the shared part.
                bool touched = false;
                for (int k = 0; k < 2; ++k) {
                    const VecPoint bk = k ? b1 : b0, ak = k ? a1 : a0;
                    if (auto ta = touch(bk, a0, a1)) {
                        cutAt(s.line, s.index, *ta, bk);
                        cutAt(t.line, t.index, k, bk);
                        touched = true;
                    }
                    if (auto tb = touch(ak, b0, b1)) {
                        cutAt(t.line, t.index, *tb, ak);
                        cutAt(s.line, s.index, k, ak);
                        touched = true;
                    }
                }
                if (touched) continue;
                if (orientation(a0, a1, b0) * orientation(a0, a1, b1) < 0 &&
                    orientation(b0, b1, a0) * orientation(b0, b1, a1) < 0) {
                    // A crossing inside both segments.
                    double ta = 0, tb = 0;
                    crossingPosition(a0, a1, b0, b1, ta, tb);
                    const VecPoint p{static_cast<float>(a0.x + ta * (double(a1.x) - a0.x)),
                                     static_cast<float>(a0.y + ta * (double(a1.y) - a0.y))};
                    cutAt(s.line, s.index, ta, p);
                    cutAt(t.line, t.index, tb, p);
                }
            }
    }

    // 3. Lines that were cut or snapped are replaced by their pieces.
    std::vector<VecPoint> piece;
    for (uint32_t li = 0; li < work.size(); ++li) {
        auto& list = cuts[li];
        if (list.empty() && !work[li].snapped) continue;
        std::sort(list.begin(), list.end(),
                  [](const Cut& x, const Cut& y) { return x.segment != y.segment ? x.segment < y.segment : x.t < y.t; });
        list.erase(std::unique(list.begin(), list.end(),
                               [](const Cut& x, const Cut& y) { return x.segment == y.segment && x.p == y.p; }),
                   list.end());
        const RecordOffset off = work[li].off;
        auto l = store.lineAt(off);
        const AttributeBlock attr = l->attributes();
        const LineStyle style{l->symbolNumber(), 0, l->lineWidth()};
        const uint16_t startNode = l->startNode(), endNode = l->endNode();
        const std::vector<VecPoint>& pts = work[li].pts;
        const int n = static_cast<int>(pts.size());
        l->setDeleted(3);
        if (n < 2) continue;  // snapped into a single point: no line left
        piece.assign(1, pts[0]);
        uint16_t pieceStart = startNode;
        size_t k = 0;
        auto emit = [&](uint16_t endOfPiece) {
            if (piece.size() < 2) return;
            store.AddLineFromArray(piece.data(), 0, static_cast<int>(piece.size()), endOfPiece, attr, style);
            if (auto added = store.lineAt(store.lastAdded())) added->setStartNode(pieceStart);
        };
        auto append = [&](VecPoint p) {
            if (!(piece.back() == p)) piece.push_back(p);
        };
        for (int i = 0; i + 1 < n; ++i) {
            for (; k < list.size() && list[k].segment == i; ++k) {
                append(list[k].p);
                if (piece.size() < 2) continue;  // a cut where the piece starts
                emit(list[k].node);
                piece.assign(1, list[k].p);
                pieceStart = list[k].node;
            }
            append(pts[static_cast<size_t>(i + 1)]);
        }
        emit(endNode);
    }
    if (!nodes.empty() || std::any_of(work.begin(), work.end(), [](const Work& w) { return w.snapped; }))
        store.setModified(true);
    return static_cast<long>(nodes.size());
}

AttributeBlock BoundaryPointAttributes(const AttributeBlock& pointTemplate, uint8_t layer, uint32_t colour) {
    AttributeBlock a = pointTemplate;
    a.code = 0;
    a.layer = layer;
    a.colour = colour;
    return a;
}

namespace {

std::set<std::pair<float, float>> livePointsOnLayer(const VectorStore& store, uint8_t layer) {
    std::set<std::pair<float, float>> at;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto p = store.pointAt(*off);
        if (p && p->live() && p->attributes().layer == layer) at.emplace(p->x(), p->y());
    }
    return at;
}

}  // namespace

long BoundaryPointsOnLines(VectorStore& store, const AttributeBlock& pointTemplate) {
    const AttributeBlock attr = BoundaryPointAttributes(pointTemplate, kVertexPointLayer, kVertexPointColour);
    auto taken = livePointsOnLayer(store, kVertexPointLayer);
    const size_t used = store.usedSize();
    long added = 0;
    for (auto off = store.firstRecord(); off && static_cast<size_t>(*off) < used; off = store.nextRecord(*off)) {
        auto line = store.lineAt(*off);
        if (!line || !line->live() || store.IsHiddenRecord(*off)) continue;
        const int n = line->usablePointCount();
        for (int i = 1; i < n - 1; ++i) {
            line = store.lineAt(*off);
            const VecPoint p = line->point(static_cast<size_t>(i));
            if (!taken.emplace(p.x, p.y).second) continue;
            if (store.AddPoint(p.x, p.y, attr, 0) != VecErrorCode::NoError) return added;
            if (store.lastAdded() != kNoRecord) ++added;
        }
    }
    return added;
}

long BoundaryPointsAtCrossings(VectorStore& store, const BitPlane& thinned, const AttributeBlock& pointTemplate,
                               const SelectionRect* region, Operator* op) {
    if (!thinned.bits || thinned.width < 12 || thinned.height < 8) return 0;
    const AttributeBlock attr = BoundaryPointAttributes(pointTemplate, kCrossingPointLayer, kCrossingPointColour);
    std::vector<VecPoint> taken;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto p = store.pointAt(*off);
        if (p && p->live() && p->attributes().layer == kCrossingPointLayer) taken.push_back({p->x(), p->y()});
    }
    const int32_t w = thinned.width, h = thinned.height;
    auto ink = [&](int32_t x, int32_t r) { return ((thinned.storedRow(r)[x >> 3] >> (7 - (x & 7))) & 1) == 0; };
    static constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static constexpr int kDr[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    int32_t r0 = 3, r1 = h - 4;
    if (region) {
        // Local scope: the selected image rows, as stored rows.
        r0 = std::max(r0, h - 1 - static_cast<int32_t>(std::min<uint32_t>(region->y1, uint32_t(h - 1))));
        r1 = std::min(r1, h - 1 - static_cast<int32_t>(std::min<uint32_t>(region->y0, uint32_t(h - 1))) + 1);
    }
    const size_t used = store.usedSize();
    long added = 0;
    for (int32_t r = r0; r < r1; ++r) {
        if (op) op->progress("Connect line: ", static_cast<long>(int64_t{r} * 100 / h));
        const uint8_t* row = thinned.storedRow(r);
        for (int32_t x = 8; x <= w - 4; ++x) {
            if ((x & 7) == 0 && row[x >> 3] == 0xFF) {
                x += 7;
                continue;
            }
            if (!ink(x, r)) continue;
            // Branches: ink runs around the eight neighbours.
            int runs = 0;
            for (int i = 0; i < 8; ++i) {
                const bool a = ink(x + kDx[i], r + kDr[i]), b = ink(x + kDx[(i + 1) % 8], r + kDr[(i + 1) % 8]);
                if (!a && b) ++runs;
            }
            if (runs < 3) continue;
            const VecPoint c{static_cast<float>(x), static_cast<float>(h - 1 - r)};
            if (std::any_of(taken.begin(), taken.end(), [&](VecPoint t) { return Distance(t.x, t.y, c.x, c.y) <= 1.5f; }))
                continue;
            // The store must show a crossing here: at least three line branches within
            // 2 pixels (a line end counts one branch, a line passing through two).
            constexpr float kNear = 2.0f;
            int branches = 0;
            std::vector<std::pair<VecPoint, int>> ends;  // line ends near c, with how many lines end there
            std::set<RecordOffset> seen;
            ForTilesAround(store, c, kNear, [&](RecordOffset off) {
                if (static_cast<size_t>(off) >= used || !seen.insert(off).second) return;
                auto line = store.lineAt(off);
                if (!line || !line->live() || line->usablePointCount() < 2 || store.IsHiddenRecord(off) ||
                    IsPolygonRecord(*line))
                    return;
                const auto s = NearestOnLine(*line, c);
                if (!s || s->d > kNear) return;
                const VecPoint f = line->first(), l = line->last();
                const bool nearF = Distance(f.x, f.y, c.x, c.y) <= kNear, nearL = Distance(l.x, l.y, c.x, c.y) <= kNear;
                branches += (nearF ? 1 : 0) + (nearL ? 1 : 0);
                if (!nearF && !nearL) branches += 2;
                for (VecPoint p : {f, l}) {
                    if (Distance(p.x, p.y, c.x, c.y) > kNear) continue;
                    auto it = std::find_if(ends.begin(), ends.end(), [&](const auto& e) { return e.first == p; });
                    if (it == ends.end())
                        ends.push_back({p, 1});
                    else
                        ++it->second;
                }
            });
            if (branches < 3) continue;
            // Place the point where the vectors meet when they share an end point.
            VecPoint at = c;
            int most = 1;
            for (const auto& e : ends)
                if (e.second > most) {
                    most = e.second;
                    at = e.first;
                }
            if (std::any_of(taken.begin(), taken.end(), [&](VecPoint t) { return Distance(t.x, t.y, at.x, at.y) <= 1.5f; }))
                continue;
            if (store.AddPoint(at.x, at.y, attr, 0) != VecErrorCode::NoError) return added;
            if (store.lastAdded() != kNoRecord) ++added;
            taken.push_back(at);
            taken.push_back(c);
        }
    }
    return added;
}

}  // namespace kestrik
