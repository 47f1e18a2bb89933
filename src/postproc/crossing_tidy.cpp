/*
 * Carries out the two crossing tools on lines near one clicked point. Both visit candidate lines
 * through forLinesAround, which walks the tiles around the point and hands each usable line over
 * once. TidyCrossingAt may first delete the nearest line. It then switches the tracker to joining
 * with inertial join, runs a crossing joiner at the free end nearest the click, and restores the
 * two tracker words. It reports a change by comparing the used size and the free-end counts before
 * and after. TidyStraightCrossingAt moves every free end within reach to one point and gives them
 * one new node.
 */
#include "postproc/crossing_tidy.h"

#include <algorithm>
#include <vector>

#include "postproc/store_search.h"
#include "vector/vector_geometry.h"
#include "vector/vector_store.h"
#include "vectorize/crossing_joiner.h"
#include "vectorize/line_intersection.h"

namespace kestrik {

namespace {

// Calls fn(offset, line) once for every live, visible line listed in the tiles
// around p.
template <typename Fn>
void forLinesAround(const VectorStore& store, VecPoint p, float reach, Fn&& fn) {
    // A line listed in several tiles would otherwise be handed to fn more than once.
    std::vector<RecordOffset> seen;
    ForTilesAround(store, p, reach, [&](RecordOffset off) {
        if (std::find(seen.begin(), seen.end(), off) != seen.end()) return;
        seen.push_back(off);
        auto line = store.lineAt(off);
        // At least two usable points are required because callers read the neighbour of an end
        // (point 1 or n - 2).
        if (!line || !line->live() || line->usablePointCount() < 2 || store.IsHiddenRecord(off)) return;
        fn(off, *line);
    });
}

}  // namespace

bool TidyCrossingAt(VectorStore& store, const VectorizeSettings& settings, VecPoint click, bool deleteFirst) {
    bool changed = false;
    if (deleteFirst) {
        RecordOffset nearest = kNoRecord;
        // Only lines within kTidyReach (20 px) of the click qualify, and because of <= a later
        // line at an equal distance wins.
        double best = kTidyReach;
        forLinesAround(store, click, kTidyReach, [&](RecordOffset off, const ConstLineRecord& l) {
            const auto q = NearestOnLine(l, click);
            if (q && q->d <= best) {
                best = q->d;
                nearest = off;
            }
        });
        if (nearest != kNoRecord) {
            store.lineAt(nearest)->setDeleted(1);
            store.setModified(true);
            changed = true;
        }
    }
    VectorizeSettings s = settings;
    // The gap the joiner may bridge is at least the click reach: a maxGap of 8 becomes 20, and one
    // of 30 stays 30.
    s.maxGap = static_cast<int16_t>(std::max<int>(s.maxGap, static_cast<int>(kTidyReach)));
    const TrackerWords saved = store.tracker();
    store.tracker().joiningMode = 1;
    store.tracker().inertialJoin = 1;
    const size_t used = store.usedSize();
    // Free ends are counted before the join, so a join that only ties ends to nodes without
    // changing the used size still counts as a change.
    const long freeBefore = [&] {
        long n = 0;
        forLinesAround(store, click, kTidyReach, [&](RecordOffset, const ConstLineRecord& l) {
            n += (l.startNode() == 0) + (l.endNode() == 0);
        });
        return n;
    }();
    {
        CrossingJoiner joiner(store, s, nullptr, BitPlane{}, BitPlane{}, BitPlane{});
        // The free end nearest to the click is the crossing the joiner gathers around.
        VecPoint at = click;
        // If no free end lies within reach, the join is attempted at the click itself.
        double best = kTidyReach;
        forLinesAround(store, click, kTidyReach, [&](RecordOffset, const ConstLineRecord& l) {
            for (bool last : {false, true}) {
                if ((last ? l.endNode() : l.startNode()) != 0) continue;
                const VecPoint e = last ? l.last() : l.first();
                const double d = Distance(e.x, e.y, click.x, click.y);
                if (d <= best) {
                    best = d;
                    at = e;
                }
            }
        });
        joiner.JoinAtPoint(&at, 0);
    }
    store.tracker().joiningMode = saved.joiningMode;
    store.tracker().inertialJoin = saved.inertialJoin;
    store.pointBuffer().clear();
    long freeAfter = 0;
    forLinesAround(store, click, kTidyReach, [&](RecordOffset, const ConstLineRecord& l) {
        freeAfter += (l.startNode() == 0) + (l.endNode() == 0);
    });
    return changed || store.usedSize() != used || freeAfter != freeBefore;
}

bool TidyStraightCrossingAt(VectorStore& store, VecPoint click, bool clickIsCrossing) {
    std::vector<EndCandidate> ends;
    forLinesAround(store, click, kTidyReach, [&](RecordOffset off, const ConstLineRecord& l) {
        const int n = l.usablePointCount();
        for (bool last : {false, true}) {
            if ((last ? l.endNode() : l.startNode()) != 0) continue;
            const VecPoint e = last ? l.last() : l.first();
            if (Distance(e.x, e.y, click.x, click.y) > kTidyReach) continue;
            const VecPoint nb = last ? l.point(size_t(n - 2)) : l.point(1);
            EndCandidate c;
            c.x = e.x;
            c.y = e.y;
            c.nx = nb.x;
            c.ny = nb.y;
            c.record = off;
            c.atEnd = last ? static_cast<uint32_t>(n - 1) : 0;
            ends.push_back(c);
        }
    });
    // At least two ends are needed: the crossing point comes from two directions, and one end
    // alone has nothing to meet.
    if (ends.size() < 2) return false;
    std::sort(ends.begin(), ends.end(), [&](const EndCandidate& a, const EndCandidate& b) {
        return Distance(a.x, a.y, click.x, click.y) < Distance(b.x, b.y, click.x, click.y);
    });
    VecPoint x = click;
    if (!clickIsCrossing &&
        !IntersectLines({ends[0].x, ends[0].y}, {ends[0].nx, ends[0].ny}, {ends[1].x, ends[1].y}, {ends[1].nx, ends[1].ny}, x))
        return false;
    VectorizeSettings s;
    CrossingJoiner joiner(store, s, nullptr, BitPlane{}, BitPlane{}, BitPlane{});
    // One node serves all moved ends, not just the two nearest: every free end within reach is
    // tied to it.
    const uint16_t node = store.DrawNode();
    for (EndCandidate& c : ends) {
        joiner.MoveEnd(x.x, x.y, c);
        auto l = store.lineAt(c.record);
        if (c.atEnd == 0)
            l->setStartNode(node);
        else
            l->setEndNode(node);
    }
    return true;
}

}  // namespace kestrik
