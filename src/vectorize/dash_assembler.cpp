/*
 * Joins runs of short, straight, free-standing strokes into single lines, such as a dashed line
 * drawn as separate dashes. Each live, visible line with no node number at either end that is
 * nearly straight and at most two character sizes long becomes a Stroke. Stroke ends go into a
 * grid of gap-sized cells, and each end links to the nearest end of another stroke that continues
 * it in line, if that choice is mutual. Chains of at least kMinRun linked strokes with regular
 * gaps and lengths are rewritten as one tracked line, and their strokes are deleted for good.
 */
#include "vectorize/dash_assembler.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "vector/point_buffer.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

// Radians per degree, used to turn kParallel and kContinue into cosine limits.
constexpr double kDegree = 0.0174533;
constexpr double kStraight = 1.5;   // largest distance of a point from the chord
constexpr double kParallel = 12.0;  // degrees between two strokes of a run
constexpr double kContinue = 15.0;  // degrees between a stroke and the gap after it
constexpr double kOffLine = 2.5;    // pixels between the next stroke and the line
constexpr int kMinRun = 3;

struct Stroke {
    RecordOffset record = 0;
    std::vector<VecPoint> points;
    double ux = 0, uy = 0;  // unit direction from the first to the last point
    double length = 0;
    // Stroke ends are numbered 2 i + side across the whole stroke list, and next holds such a
    // number, or -1 when the end has no follower.
    int next[2] = {-1, -1};  // follower beyond the first (0) and the last (1) point
};

VecPoint endPoint(const Stroke& s, int side) { return side == 0 ? s.points.front() : s.points.back(); }

}  // namespace

int AssembleDashes(VectorStore& store, int charSize) {
    // With no character size given, size is 15, so strokes may be up to 30 pixels long and gaps up
    // to 15.
    const double size = charSize > 0 ? charSize : 15;
    const double maxLength = 2 * size, maxGap = size;
    std::vector<Stroke> strokes;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto line = store.lineAt(*off);
        if (!line || !line->live() || store.IsHiddenRecord(*off)) continue;
        if (line->startNode() != 0 || line->endNode() != 0) continue;
        const int n = line->usablePointCount();
        if (n < 2) continue;
        Stroke s;
        s.record = *off;
        for (int i = 0; i < n; ++i) s.points.push_back(line->point(static_cast<size_t>(i)));
        const VecPoint a = s.points.front(), b = s.points.back();
        const double cx = double(b.x) - a.x, cy = double(b.y) - a.y;
        const double chord = std::hypot(cx, cy);
        double walked = 0;
        bool straight = chord >= 2 && chord <= maxLength;
        for (int i = 1; i < n && straight; ++i) {
            const VecPoint p = s.points[static_cast<size_t>(i)], q = s.points[static_cast<size_t>(i - 1)];
            walked += std::hypot(double(p.x) - q.x, double(p.y) - q.y);
            // The cross product divided by the chord is the distance of the point from the chord's
            // line. A single point farther than kStraight rejects the line.
            if (std::fabs((double(p.x) - a.x) * cy - (double(p.y) - a.y) * cx) / chord > kStraight) straight = false;
        }
        // The walked length is checked as well, so a zig-zag whose chord fits can still be
        // rejected.
        if (!straight || walked > maxLength) continue;
        s.ux = cx / chord;
        s.uy = cy / chord;
        s.length = chord;
        strokes.push_back(std::move(s));
    }
    const int count = static_cast<int>(strokes.size());
    // Fewer strokes than kMinRun cannot form a run, so nothing is written.
    if (count < kMinRun) return 0;

    // Stroke ends on a grid of gap-sized cells.
    std::unordered_map<int64_t, std::vector<int>> grid;  // cell -> stroke end (2 i + side)
    auto cell = [&](double v) { return static_cast<int64_t>(std::floor(v / maxGap)); };
    // gx fills the high 32 bits and gy the low 32, so negative cells also get distinct keys.
    auto pack = [](int64_t gx, int64_t gy) { return (gx << 32) ^ (gy & 0xFFFFFFFF); };
    for (int i = 0; i < count; ++i)
        for (int side = 0; side < 2; ++side) {
            const VecPoint p = endPoint(strokes[static_cast<size_t>(i)], side);
            grid[pack(cell(p.x), cell(p.y))].push_back(2 * i + side);
        }
    const double cosParallel = std::cos(kParallel * kDegree), cosContinue = std::cos(kContinue * kDegree);
    // Nearest follower of every stroke end.
    std::vector<int> best(static_cast<size_t>(2 * count), -1);
    for (int i = 0; i < count; ++i) {
        const Stroke& s = strokes[static_cast<size_t>(i)];
        for (int side = 0; side < 2; ++side) {
            const VecPoint e = endPoint(s, side);
            // Outward direction at this end.
            const double ox = side == 1 ? s.ux : -s.ux, oy = side == 1 ? s.uy : -s.uy;
            double bestGap = maxGap + 1;
            const int64_t gx = cell(e.x), gy = cell(e.y);
            // Cells are maxGap wide, so the 3x3 block around the end's cell holds every end within
            // maxGap.
            for (int64_t x = gx - 1; x <= gx + 1; ++x)
                for (int64_t y = gy - 1; y <= gy + 1; ++y) {
                    const auto it = grid.find(pack(x, y));
                    if (it == grid.end()) continue;
                    for (int f : it->second) {
                        const int j = f / 2;
                        if (j == i) continue;
                        const Stroke& t = strokes[static_cast<size_t>(j)];
                        const VecPoint q = endPoint(t, f % 2), far = endPoint(t, 1 - f % 2);
                        const double vx = double(q.x) - e.x, vy = double(q.y) - e.y;
                        const double gap = std::hypot(vx, vy);
                        if (gap < 0.5 || gap > maxGap || gap >= bestGap) continue;
                        // The other stroke must reach away from e, with its far end farther than
                        // its near end. This rejects pairing with a stroke that lies back over
                        // this one.
                        if (std::hypot(double(far.x) - e.x, double(far.y) - e.y) <= gap) continue;
                        // fabs accepts strokes pointing either way, since the two strokes of a
                        // pair may have been stored in opposite directions.
                        if (std::fabs(s.ux * t.ux + s.uy * t.uy) < cosParallel) continue;
                        if ((ox * vx + oy * vy) / gap < cosContinue) continue;
                        // The perpendicular distance of q from the line through e along the
                        // outward direction.
                        if (std::fabs(-oy * vx + ox * vy) > kOffLine) continue;
                        bestGap = gap;
                        best[static_cast<size_t>(2 * i + side)] = f;
                    }
                }
        }
    }
    for (int e = 0; e < 2 * count; ++e) {
        const int f = best[static_cast<size_t>(e)];
        // A link is kept only when each end chose the other, so every end has at most one
        // follower, and the links are symmetric.
        if (f >= 0 && best[static_cast<size_t>(f)] == e) strokes[static_cast<size_t>(e / 2)].next[e % 2] = f;
    }

    // Runs, from a stroke with an end that has no follower.
    int written = 0;
    std::vector<char> used(static_cast<size_t>(count), 0);
    std::vector<int> run, entries;
    const float flip = static_cast<float>(store.sheetHeight()) - 1.0f;
    for (int i = 0; i < count; ++i) {
        if (used[static_cast<size_t>(i)]) continue;
        const Stroke& s = strokes[static_cast<size_t>(i)];
        int startSide;
        if (s.next[0] < 0)
            startSide = 0;
        else if (s.next[1] < 0)
            startSide = 1;
        else
            continue;  // inside a run (or a loop of strokes, left alone)
        run.clear();
        entries.clear();
        int cur = i, entry = startSide;
        // Leaving a stroke through the side opposite its entry walks the chain in one direction.
        // Strokes of a run rejected later stay marked used and are not tried again.
        while (cur >= 0 && !used[static_cast<size_t>(cur)]) {
            used[static_cast<size_t>(cur)] = 1;
            run.push_back(cur);
            entries.push_back(entry);
            const int f = strokes[static_cast<size_t>(cur)].next[1 - entry];
            if (f < 0) break;
            cur = f / 2;
            entry = f % 2;
        }
        if (static_cast<int>(run.size()) < kMinRun) continue;
        double gapMin = 1e9, gapMax = 0, lenMin = 1e9, lenMax = 0;
        size_t points = 0;
        for (size_t k = 0; k < run.size(); ++k) {
            const Stroke& t = strokes[static_cast<size_t>(run[k])];
            lenMin = std::min(lenMin, t.length);
            lenMax = std::max(lenMax, t.length);
            points += t.points.size();
            if (k == 0) continue;
            const Stroke& p = strokes[static_cast<size_t>(run[k - 1])];
            const VecPoint a = endPoint(p, 1 - entries[k - 1]), b = endPoint(t, entries[k]);
            const double g = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
            gapMin = std::min(gapMin, g);
            gapMax = std::max(gapMax, g);
        }
        // Irregular spacing rejects the run. For example, with a smallest gap of 4 the largest may
        // be 11, and with a shortest stroke of 6 the longest may be 21.
        if (gapMax > 2 * gapMin + 3 || lenMax > 3 * lenMin + 3) continue;
        // A run whose point count plus two would exceed kPointBufferSize is left as separate
        // strokes.
        if (points + 2 > kPointBufferSize) continue;
        PointBuffer& pb = store.pointBuffer();
        pb.clear();
        for (size_t k = 0; k < run.size(); ++k) {
            const Stroke& t = strokes[static_cast<size_t>(run[k])];
            const size_t n = t.points.size();
            for (size_t m = 0; m < n; ++m) {
                // A stroke entered at its last point is copied in reverse, so the points follow
                // the run's direction.
                const VecPoint q = entries[k] == 0 ? t.points[m] : t.points[n - 1 - m];
                pb.push(q.x, flip - q.y);  // AddTrackedLine takes stored rows
            }
            if (auto l = store.lineAt(t.record)) l->setDeleted(3);
        }
        // The run becomes one new line from the buffer, and the result of AddTrackedLine is passed
        // to setError.
        store.setError(store.AddTrackedLine(0, 0));
        ++written;
    }
    // The buffer is cleared so no points of the last run remain in it.
    store.pointBuffer().clear();
    return written;
}

}  // namespace kestrik
