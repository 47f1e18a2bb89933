/*
 * Parses typed thresholds, counts lines and free ends, and runs clean-up passes over the vector
 * store. The crossing-joiner passes go through countedPass, which works out added and deleted
 * lines from the record list before and after. Straighten drops nearly straight interior vertices.
 * JoinEndPoints ties clusters of three or more free ends together at their mean position. Any pass
 * that changes a line's points takes its tile entries out first and registers the line again
 * afterwards.
 */
#include "postproc/vector_cleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "raster/raster_image.h"
#include "vector/vector_geometry.h"
#include "vector/vector_store.h"
#include "postproc/store_search.h"
#include "vectorize/crossing_joiner.h"

namespace kestrik {

namespace {

// An interior vertex whose angle between its two neighbours reaches this limit is dropped by
// Straighten; 4 * 0.0174533 is four degrees in radians.
constexpr double kStraightLimit = 3.1415926535 - 4 * 0.0174533;  // about 176 degrees
// gather stops adding once this many ends are held, so one join touches at most 16 ends.
constexpr int kMaxClusterEnds = 16;

// Removes every entry of `line` from the tile lists of the tiles its points span
// (whatever second word the entry carries and however often it is listed), so that a
// changed line can be registered again without stale entries.
void removeAllTileEntries(VectorStore& store, RecordOffset off, const ConstLineRecord& line) {
    const int n = line.usablePointCount();
    if (n == 0) return;
    float x0 = line.x(0), x1 = x0, y0 = line.y(0), y1 = y0;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, line.x(static_cast<size_t>(i)));
        x1 = std::max(x1, line.x(static_cast<size_t>(i)));
        y0 = std::min(y0, line.y(static_cast<size_t>(i)));
        y1 = std::max(y1, line.y(static_cast<size_t>(i)));
    }
    TileIndex& index = store.tileIndex();
    // The tiles covered by the line's bounding box, clipped to the index grid.
    const int c0 = std::max(0, tileColumnOf(x0)), c1 = std::min(tileColumnOf(x1), int(index.tileColumns()) - 1);
    const int r0 = std::max(0, tileRowOf(y0)), r1 = std::min(tileRowOf(y1), int(index.tileRows()) - 1);
    // Matching entries are collected first and removed afterwards, so the slot is not changed
    // while it is being read.
    std::vector<uint32_t> seconds;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int64_t s = index.slotOf(c, r);
            if (s < 0) continue;
            seconds.clear();
            const TileSlot slot = index.slot(static_cast<size_t>(s));
            for (size_t i = 0; i < slot.count; ++i) {
                const TileEntry e = index.entry(static_cast<size_t>(s), i);
                if (static_cast<RecordOffset>(e.record) == off) seconds.push_back(e.second);
            }
            for (uint32_t second : seconds) index.removeFromSlot(s, static_cast<uint32_t>(off), second);
        }
}

// One end of a line: the line, which end (true for the last point), and the end's position.
struct FreeEnd {
    RecordOffset line;
    bool atEnd;
    VecPoint p;
};

// A line end is free when it carries no node and no other line's end lies on it.
bool endIsFree(const VectorStore& store, RecordOffset off, const ConstLineRecord& line, bool atEnd) {
    // An end that carries a node number is already tied, whatever lies there.
    const uint16_t node = atEnd ? line.endNode() : line.startNode();
    if (node != 0) return false;
    const VecPoint p = atEnd ? line.last() : line.first();
    return !store.EndIsShared(p.x, p.y, off);
}

}  // namespace

// Skips blanks and tabs on either side, and rejects any other trailing text. The whole part then
// decides the result: below lo gives NoEffect, and above hi gives NoEffect or Invalid. `value` is
// written only on Accepted. For example, with lo 1 and hi 10, " 5.9 " sets 5, while "12" is
// Invalid unless tooLargeHasNoEffect.
ThresholdCheck CheckThreshold(std::string_view typed, int lo, int hi, int& value, bool tooLargeHasNoEffect) {
    const std::string text(typed);
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p || !std::isfinite(v)) return ThresholdCheck::Invalid;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return ThresholdCheck::Invalid;
    const double whole = std::trunc(v);
    if (whole < lo) return ThresholdCheck::NoEffect;
    if (whole > hi) return tooLargeHasNoEffect ? ThresholdCheck::NoEffect : ThresholdCheck::Invalid;
    value = static_cast<int>(whole);
    return ThresholdCheck::Accepted;
}

long CountLiveLines(const VectorStore& store) {
    long n = 0;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto line = store.lineAt(*off);
        if (line && line->live()) ++n;
    }
    return n;
}

long CountFreeEnds(const VectorStore& store) {
    long n = 0;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto line = store.lineAt(*off);
        if (!line || !line->live() || line->usablePointCount() < 2 || store.IsHiddenRecord(*off)) continue;
        if (line->first() == line->last()) continue;
        // Closed lines were skipped just above. Each remaining end adds 0 or 1 through the bool
        // sum.
        n += endIsFree(store, *off, *line, false) + endIsFree(store, *off, *line, true);
    }
    return n;
}

namespace {

// Runs one pass of the crossing joiner and counts what it changed.
template <typename Fn>
CleanupCounts countedPass(VectorStore& store, Fn&& pass) {
    // Every line record at or beyond the old used size counts as added. Deleted lines are before +
    // added - after, clamped at zero: 100 before, 3 added and 98 after give 5 deleted.
    const long before = CountLiveLines(store);
    const size_t usedBefore = store.usedSize();
    long added = 0;
    pass();
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off))
        if (static_cast<size_t>(*off) >= usedBefore && store.lineAt(*off)) ++added;
    CleanupCounts c;
    c.linesAdded = added;
    c.linesDeleted = std::max(0L, before + added - CountLiveLines(store));
    return c;
}

}  // namespace

BitPlane JoiningRaster(const RasterImage* raster) {
    // Only a non-empty 1-bit raster yields a plane; anything else gives an empty plane.
    if (!raster || raster->empty() || raster->bitsPerPixel() != 1) return BitPlane{};
    return const_cast<RasterImage*>(raster)->bitPlane();
}

CleanupCounts DeleteShortLinesPass(VectorStore& store, const VectorizeSettings& settings, int limit) {
    return countedPass(store, [&] {
        CrossingJoiner joiner(store, settings, nullptr, BitPlane{}, BitPlane{}, BitPlane{});
        joiner.DeleteShortLines(limit);
    });
}

CleanupCounts ConnectBrokenLinesPass(VectorStore& store, const VectorizeSettings& settings, int maxGap,
                                     BitPlane raster, Operator* op) {
    VectorizeSettings s = settings;
    // The gap is clamped into 1..32767 so it fits the int16 setting.
    s.maxGap = static_cast<int16_t>(std::clamp(maxGap, 1, 32767));
    // The tracker is copied before the pass so that its two joining words can be restored once the
    // joiner is done.
    const TrackerWords saved = store.tracker();
    const CleanupCounts c = countedPass(store, [&] {
        CrossingJoiner joiner(store, s, op, BitPlane{}, BitPlane{}, raster);
        joiner.ConnectBrokenLines();
    });
    // The joining-mode words belong to the pass; the tracing tools read them later.
    store.tracker().joiningMode = saved.joiningMode;
    store.tracker().inertialJoin = saved.inertialJoin;
    return c;
}

CleanupCounts DeleteCharactersPass(VectorStore& store, const VectorizeSettings& settings, int charSize) {
    VectorizeSettings s = settings;
    // Clamped the same way as maxGap, into the int16 setting.
    s.charSize = static_cast<int16_t>(std::clamp(charSize, 1, 32767));
    return countedPass(store, [&] {
        CrossingJoiner joiner(store, s, nullptr, BitPlane{}, BitPlane{}, BitPlane{});
        joiner.DeleteCharacters();
    });
}

CleanupCounts Straighten(VectorStore& store) {
    CleanupCounts counts;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto line = store.lineAt(*off);
        if (!line || !line->live() || store.IsHiddenRecord(*off)) continue;
        int n = line->usablePointCount();
        if (n <= 2) continue;
        // Find out first whether anything goes, so that untouched lines keep their
        // index entries exactly as they are.
        auto straightAt = [&](int i) {
            const VecPoint a = line->point(static_cast<size_t>(i - 1)), p = line->point(static_cast<size_t>(i)),
                           b = line->point(static_cast<size_t>(i + 1));
            // The angle at p between the directions to its two neighbours; close to pi means the
            // three points are almost collinear.
            return Angle(p.x, p.y, a.x, a.y, p.x, p.y, b.x, b.y) >= kStraightLimit;
        };
        bool any = false;
        for (int i = 1; i < n - 1 && !any; ++i) any = straightAt(i);
        if (!any) continue;
        // Entries are removed while the points are still the old ones, because the tiles are found
        // from the current bounding box. RegisterNewLine then lists the shortened line again.
        removeAllTileEntries(store, *off, *line);
        // The n >= 3 test keeps at least two points. Example: (0,0),(1,0),(2,0),(3,1) loses (1,0);
        // at (2,0) the angle is 135 degrees, so that vertex stays.
        for (int i = 1; i < n - 1 && n >= 3;) {
            if (!straightAt(i)) {
                ++i;
                continue;
            }
            // Shifting every later point down one place overwrites vertex i, including the last
            // point.
            for (int k = i; k < n - 1; ++k) line->setPoint(static_cast<size_t>(k), line->point(static_cast<size_t>(k + 1)));
            --n;
            line->setPointCount(static_cast<uint16_t>(n));
            ++counts.pointsRemoved;
            // The vertex before now has a new neighbour: look at it again, so that
            // one run leaves nothing for a second run to remove.
            if (i > 1) --i;
        }
        store.RegisterNewLine(*off);
        store.setModified(true);
    }
    return counts;
}

CleanupCounts JoinEndPoints(VectorStore& store, int scope) {
    CleanupCounts counts;
    // A scope outside the allowed range does nothing and returns zero counts.
    if (scope < kJoinScopeMin || scope > kJoinScopeMax) return counts;
    const size_t used = store.usedSize();
    std::vector<FreeEnd> cluster;
    auto visible = [&](RecordOffset off) -> std::optional<LineRecord> {
        auto l = store.lineAt(off);
        if (!l || !l->live() || l->usablePointCount() < 2 || store.IsHiddenRecord(off)) return std::nullopt;
        return l;
    };
    auto gather = [&](VecPoint p) {
        cluster.clear();
        ForTilesAround(store, p, static_cast<float>(scope), [&](RecordOffset off) {
            if (cluster.size() >= kMaxClusterEnds) return;
            auto l = visible(off);
            if (!l) return;
            for (bool atEnd : {false, true}) {
                if (cluster.size() >= kMaxClusterEnds) return;
                const VecPoint e = atEnd ? l->last() : l->first();
                if (Distance(e.x, e.y, p.x, p.y) > static_cast<float>(scope)) continue;
                if (!endIsFree(store, off, *l, atEnd)) continue;
                // Tile lists can name a record more than once, so an end already in the cluster is
                // not added again.
                const bool dup = std::any_of(cluster.begin(), cluster.end(),
                                             [&](const FreeEnd& f) { return f.line == off && f.atEnd == atEnd; });
                if (!dup) cluster.push_back({off, atEnd, e});
            }
        });
    };
    // Only records that existed at the start serve as seeds, so the joining lines added here are
    // never visited themselves.
    for (auto off = store.firstRecord(); off && static_cast<size_t>(*off) < used; off = store.nextRecord(*off)) {
        for (bool atEnd : {false, true}) {
            // The line is fetched again for each end, because joins made for its first end may
            // have changed it. A missing or closed line skips both ends.
            auto l = visible(*off);
            if (!l || l->first() == l->last()) break;
            if (!endIsFree(store, *off, *l, atEnd)) continue;
            gather(atEnd ? l->last() : l->first());
            // Clusters of fewer than three ends are left alone.
            if (cluster.size() < 3) continue;
            double sx = 0, sy = 0;
            for (const FreeEnd& f : cluster) {
                sx += f.p.x;
                sy += f.p.y;
            }
            // The mean of the gathered ends: ends at (0,0), (2,0) and (1,3) meet at (1,1).
            const VecPoint c{static_cast<float>(sx / double(cluster.size())), static_cast<float>(sy / double(cluster.size()))};
            for (const FreeEnd& f : cluster) {
                if (f.p == c) continue;  // that end already lies at the centre
                auto target = store.lineAt(f.line);
                if (!target || !target->live()) continue;
                PointBuffer& buf = store.pointBuffer();
                buf.clear();
                // The new line runs from the centre to the gathered end, and takes that end's line
                // attributes.
                buf.push(c);
                buf.push(f.p);
                JoinContext& j = store.joinContext();
                j.clear();
                // The join context names the gathered line and its end for this add only. It is
                // cleared again straight afterwards so that no later add sees it.
                j.endRecord = f.line;
                j.endMeetsEnd = f.atEnd;
                store.AddDigitizedLine(false, 0, target->attributes());
                j.clear();
                // Counted only when the store reports a record as added.
                if (store.lastAdded() != kNoRecord) ++counts.linesAdded;
            }
            store.pointBuffer().clear();
        }
    }
    return counts;
}

}  // namespace kestrik
