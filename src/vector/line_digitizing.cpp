/*
 * Builds the line under construction in the store's PointBuffer and finds what a new point may
 * snap to. StartLine and AppendPoint both go through Place, which may swap the point for the
 * target FindSnapTarget picks, pushes it, and records a snapped line end in the store's
 * JoinContext as the start or end join. StartLine resets the buffer, joins and pieceStart, so it
 * opens each new line.
 */
#include "vector/line_digitizing.h"

#include <algorithm>
#include <cmath>

#include "vector/vector_geometry.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

// Hidden layers and colours are rejected before the filter is asked; an empty filter accepts every
// layer that is not hidden.
bool Shown(const VectorStore& s, const LayerFilter& editable, uint8_t layer, uint32_t colour) {
    if (s.IsHidden(layer, colour)) return false;
    return !editable || editable(layer);
}

}  // namespace

SnapTarget FindSnapTarget(const VectorStore& store, VecPoint p, const LayerFilter& editable) {
    SnapTarget line, arc, point;
    // Each kind keeps its own best distance, starting at the radius, and the kinds are ranked
    // afterwards, not by distance: a line end 10 pixels away beats an arc end 1 pixel away.
    double bestLine = kSnapRadius, bestArc = kSnapRadius, bestPoint = kSnapRadius;
    auto closer = [&](VecPoint q, double& best) {
        const double d = Distance(double{p.x}, double{p.y}, double{q.x}, double{q.y});
        if (d > best) return false;
        best = d;
        return true;
    };
    const TileIndex& index = store.tileIndex();
    // Only tiles of the square around p are walked; for p.x = 100 the columns run from the one
    // holding x = 89 to the one holding x = 111, clamped to the sheet.
    const int c0 = std::max(0, tileColumnOf(p.x - static_cast<float>(kSnapRadius)));
    const int c1 = std::min(static_cast<int>(store.tileColumns()) - 1, tileColumnOf(p.x + static_cast<float>(kSnapRadius)));
    const int r0 = std::max(0, tileRowOf(p.y - static_cast<float>(kSnapRadius)));
    const int r1 = std::min(static_cast<int>(store.tileRows()) - 1, tileRowOf(p.y + static_cast<float>(kSnapRadius)));
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            const int64_t slot = index.slotOf(col, row);
            // Slot 0, which holds the arc list searched below, and negative slots are skipped.
            if (slot <= 0 || static_cast<size_t>(slot) >= index.slotCount()) continue;
            const TileSlot ts = index.slot(static_cast<size_t>(slot));
            for (size_t i = 0; i < ts.count; ++i) {
                const auto off = static_cast<RecordOffset>(index.entry(static_cast<size_t>(slot), i).record);
                if (const auto l = store.lineAt(off)) {
                    if (!l->live() || l->usablePointCount() < 2) continue;
                    if (!Shown(store, editable, l->layer(), l->colour())) continue;
                    // Only free ends (node 0) snap; because ties replace the best and the end is
                    // tested second, the end wins on a line whose ends coincide.
                    if (l->startNode() == 0 && closer(l->first(), bestLine)) line = {true, l->first(), off, false};
                    if (l->endNode() == 0 && closer(l->last(), bestLine)) line = {true, l->last(), off, true};
                } else if (const auto pt = store.pointAt(off)) {
                    if (!pt->live() || !Shown(store, editable, pt->layer(), pt->colour())) continue;
                    if (closer({pt->x(), pt->y()}, bestPoint)) point = {true, {pt->x(), pt->y()}, kNoRecord, false};
                }
            }
        }
    if (line.found) return line;
    // Arcs are listed with the texts and circles, not by tile.
    if (index.slotCount() > 0) {
        const TileSlot ts = index.slot(0);
        for (size_t i = 0; i < ts.count; ++i) {
            const auto off = static_cast<RecordOffset>(index.entry(0, i).record);
            if (store.kindAt(off) != RecordKind::Arc) continue;
            const auto a = store.objectAt(off);
            if (!a || !a->live() || !Shown(store, editable, a->attributes().layer, a->attributes().colour)) continue;
            for (size_t e = 0; e < 2; ++e) {
                const VecPoint q{a->extra(2 * e), a->extra(2 * e + 1)};
                if (closer(q, bestArc)) arc = {true, q, kNoRecord, false};
            }
        }
    }
    if (arc.found) return arc;
    return point;
}

namespace {

DigitizeResult Place(VectorStore& store, VecPoint p, SnapMode snap, const LayerFilter& editable, VecPoint* placed,
                     bool start) {
    PointBuffer& b = store.pointBuffer();
    if (!start && b.count() > kDigitizingRoom) return DigitizeResult::Refused;
    SnapTarget t;
    if (snap != SnapMode::None) {
        t = FindSnapTarget(store, p, editable);
        // Nothing has changed yet, so a failed snap leaves the buffer and joins as they were, even
        // on a start.
        if (!t.found) return DigitizeResult::NothingToSnap;
        p = t.at;
    }
    if (!start && snap == SnapMode::Connect && b.count() > 0 && p == b[0]) return DigitizeResult::Refused;
    if (start) {
        b.clear();
        store.joinContext().clear();
        store.tracker().pieceStart = 0;
    }
    if (!b.push(p)) return DigitizeResult::Refused;
    if (placed) *placed = p;
    // Arc ends and point symbols carry no line record, so they report Added and set no join.
    if (t.line == kNoRecord) return DigitizeResult::Added;
    JoinContext& j = store.joinContext();
    if (start) {
        j.startRecord = t.line;
        j.startMeetsEnd = t.atLast;
    } else {
        j.endRecord = t.line;
        j.endMeetsEnd = t.atLast;
    }
    return DigitizeResult::SnappedToLine;
}

}  // namespace

DigitizeResult StartLine(VectorStore& store, VecPoint p, SnapMode snap, const LayerFilter& editable,
                         VecPoint* placed) {
    return Place(store, p, snap, editable, placed, true);
}

DigitizeResult AppendPoint(VectorStore& store, VecPoint p, SnapMode snap, const LayerFilter& editable,
                           VecPoint* placed) {
    return Place(store, p, snap, editable, placed, false);
}

bool UndoLastPoint(VectorStore& store) {
    PointBuffer& b = store.pointBuffer();
    if (b.count() == 0) return false;
    b.setCount(static_cast<uint16_t>(b.count() - 1));
    // Keeps pieceStart within the remaining points: pieceStart 5 with 4 points left drops to 4.
    if (store.tracker().pieceStart > b.count()) store.tracker().pieceStart = b.count();
    return true;
}

}  // namespace kestrik
