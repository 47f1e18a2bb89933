/*
 * Vertex-level edits of single lines: deleting a segment or vertex, inserting or moving a vertex,
 * and finding the vertex nearest a point. Two lines count as joined only when the other is live,
 * has the same nonzero node at one end, and has that end exactly at the same point in the same
 * tile. Points change in place through Rewrite, or, when a line must grow, through a new appended
 * record with the old one marked deleted (byte 3). Releasing a neighbour sets its node at that end
 * to 0.
 */
#include "vector/vertex_edit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "vector/vector_geometry.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

bool OnSheet(const VectorStore& s, VecPoint p) {
    return p.x >= 0.0f && p.y >= 0.0f && p.x <= static_cast<float>(s.sheetWidth()) &&
           p.y <= static_cast<float>(s.sheetHeight());
}

// The other live line whose end with node `node` lies exactly at p, and which end
// (true: its last point).
struct Neighbour {
    RecordOffset record = kNoRecord;
    bool atEnd = false;
};

std::optional<Neighbour> FindNeighbour(const VectorStore& s, RecordOffset self, VecPoint p, uint16_t node) {
    // Node 0 marks an end that is not joined (ReleaseAt writes it). An off-sheet point has no tile
    // to search.
    if (node == 0 || !OnSheet(s, p)) return std::nullopt;
    const TileIndex& index = s.tileIndex();
    const int64_t slot = index.slotOf(tileColumnOf(p.x), tileRowOf(p.y));
    // Slot 0 holds texts, circles and arcs, so lines are searched only in slots 1 and above.
    if (slot <= 0 || static_cast<size_t>(slot) >= index.slotCount()) return std::nullopt;
    const TileSlot ts = index.slot(static_cast<size_t>(slot));
    for (size_t i = 0; i < ts.count; ++i) {
        const auto off = static_cast<RecordOffset>(index.entry(static_cast<size_t>(slot), i).record);
        if (off == self) continue;
        const auto l = s.lineAt(off);
        if (!l || !l->live() || l->usablePointCount() < 2) continue;
        // Node and coordinates must both match exactly; the first matching entry wins, testing the
        // end before the start.
        if (l->endNode() == node && l->last() == p) return Neighbour{off, true};
        if (l->startNode() == node && l->first() == p) return Neighbour{off, false};
    }
    return std::nullopt;
}

void ReleaseAt(VectorStore& s, RecordOffset self, VecPoint p, uint16_t node) {
    const auto n = FindNeighbour(s, self, p, node);
    if (!n) return;
    auto l = s.lineAt(n->record);
    // Only the neighbour's node changes; its points and tile entries stay as they are.
    if (n->atEnd)
        l->setEndNode(0);
    else
        l->setStartNode(0);
    s.setModified(true);
}

std::vector<VecPoint> PointsOf(const ConstLineRecord& l) {
    std::vector<VecPoint> v(l.usablePointCount());
    for (size_t i = 0; i < v.size(); ++i) v[i] = l.point(i);
    return v;
}

LineStyle StyleOf(const ConstLineRecord& l, bool keepClosed) {
    LineStyle st;
    st.symbolNumber = l.symbolNumber();
    st.closedFlag = keepClosed ? l.closedFlag() : 0;
    st.lineWidth = l.lineWidth();
    return st;
}

// Rewrites the record's points in place with `pts` (at most its capacity), keeping
// the tile index in step.
void Rewrite(VectorStore& s, RecordOffset off, const std::vector<VecPoint>& pts) {
    auto l = s.lineAt(off);
    // Entries are removed for the old point count before it changes, so tiles touched only by
    // dropped points lose their entry.
    s.RegisterLine(off, 0, false, l->usablePointCount());
    for (size_t i = 0; i < pts.size(); ++i) l->setPoint(i, pts[i]);
    l->setPointCount(static_cast<uint16_t>(pts.size()));
    s.RegisterLine(off, 0, true, l->usablePointCount());
    s.setModified(true);
}

void DeleteForGood(VectorStore& s, RecordOffset off) {
    // Only the deleted byte changes; points and tile entries stay, which is why InsertVertex
    // removes the entries itself first.
    s.lineAt(off)->setDeleted(3);
    s.setModified(true);
}

// A closed line that loses its closing point is an open line from then on.
void Open(LineRecord l) {
    l.setClosedFlag(0);
    // The label is zeroed because only closed lines carry a label point.
    l.setLabel(0.0f, 0.0f);
}

}  // namespace

void ReleaseStartNeighbour(VectorStore& store, RecordOffset line) {
    const auto l = store.lineAt(line);
    if (!l || l->usablePointCount() < 1) return;
    ReleaseAt(store, line, l->first(), l->startNode());
}

void ReleaseEndNeighbour(VectorStore& store, RecordOffset line) {
    const auto l = store.lineAt(line);
    if (!l || l->usablePointCount() < 1) return;
    ReleaseAt(store, line, l->last(), l->endNode());
}

bool DeleteSegment(VectorStore& store, RecordOffset line, int s) {
    auto l = store.lineAt(line);
    if (!l || !l->live()) return false;
    const int n = l->usablePointCount();
    // Segment s joins points s and s+1, so s must lie in 0..n-2; with n = 5 that is s = 0..3.
    if (n < 2 || s < 0 || s + 1 >= n) return false;
    const std::vector<VecPoint> pts = PointsOf(*l);
    const uint16_t endNode = l->endNode();
    const AttributeBlock attributes = l->attributes();
    const LineStyle style = StyleOf(*l, false);

    // The tail first: it takes the old end node, so the end neighbour stays joined.
    const int tail = n - s - 1;
    // With n = 5 and s = 1 the tail is points 2..4 (tail = 3) and becomes a new line. With s = 3
    // only point 4 remains, so no line is made and the end neighbour is released instead.
    if (tail >= 2) {
        store.joinContext().clear();
        // The tail gets start node 0 by AddLineFromArray's rule, so the new break is free at both
        // sides.
        store.AddLineFromArray(pts.data(), s + 1, n, endNode, attributes, style);
        if (store.lastAdded() == kNoRecord) return false;  // store full: nothing changed
    } else {
        ReleaseEndNeighbour(store, line);
    }
    l = store.lineAt(line);
    if (s == 0) {
        // A single point is no line.
        ReleaseStartNeighbour(store, line);
        DeleteForGood(store, line);
    } else {
        // The head keeps points 0..s; its end is now free, and a closed line cut this way becomes
        // open.
        Rewrite(store, line, std::vector<VecPoint>(pts.begin(), pts.begin() + s + 1));
        l->setEndNode(0);
        Open(*l);
    }
    store.setModified(true);
    return true;
}

bool DeleteVertex(VectorStore& store, RecordOffset line, int i) {
    auto l = store.lineAt(line);
    if (!l || !l->live()) return false;
    const int n = l->usablePointCount();
    if (i < 0 || i >= n) return false;
    // With n = 2, removing either vertex leaves one point, so the whole line goes and both joined
    // neighbours are released.
    if (n < 3) {
        ReleaseStartNeighbour(store, line);
        ReleaseEndNeighbour(store, line);
        DeleteForGood(store, line);
        return true;
    }
    std::vector<VecPoint> pts = PointsOf(*l);
    const bool closed = pts.front() == pts.back();
    if (closed && (i == 0 || i == n - 1)) {
        // The closing vertex: the next vertex closes the ring instead.
        if (n < 4) {
            ReleaseStartNeighbour(store, line);
            ReleaseEndNeighbour(store, line);
            DeleteForGood(store, line);
            return true;
        }
        // The ring a, b, c, a becomes b, c, a, and then b, c, b.
        pts.erase(pts.begin());
        pts.back() = pts.front();
        Rewrite(store, line, pts);
        return true;
    }
    // Removing an end vertex moves that end elsewhere, so its neighbour and node are released.
    if (i == n - 1) {
        ReleaseEndNeighbour(store, line);
        l->setEndNode(0);
    } else if (i == 0) {
        ReleaseStartNeighbour(store, line);
        l->setStartNode(0);
    }
    pts.erase(pts.begin() + i);
    Rewrite(store, line, pts);
    return true;
}

std::optional<RecordOffset> InsertVertex(VectorStore& store, VecPoint p, RecordOffset line, int s) {
    const auto l = store.lineAt(line);
    if (!l || !l->live()) return std::nullopt;
    const int n = l->usablePointCount();
    if (s < 0 || s + 1 >= n || !OnSheet(store, p)) return std::nullopt;
    // The new record has n + 1 points, so n must stay below 65,535 to fit the 16-bit count.
    if (n >= std::numeric_limits<uint16_t>::max()) return std::nullopt;
    std::vector<VecPoint> pts = PointsOf(*l);
    pts.insert(pts.begin() + s + 1, p);
    const AttributeBlock attributes = l->attributes();
    const LineStyle style = StyleOf(*l, true);
    const uint16_t startNode = l->startNode(), endNode = l->endNode();
    const float labelX = l->labelX(), labelY = l->labelY();
    // The grown line cannot fit the old record, so a new one is appended. Its start node and label
    // are restored afterwards, because AddLineFromArray writes start node 0.
    store.AddLineFromArray(pts.data(), 0, static_cast<int>(pts.size()), endNode, attributes, style);
    const RecordOffset added = store.lastAdded();
    if (added == kNoRecord) return std::nullopt;
    auto fresh = store.lineAt(added);
    fresh->setStartNode(startNode);
    fresh->setLabel(labelX, labelY);
    auto old = store.lineAt(line);
    // The old line's tile entries are removed before it is marked deleted, so the index lists only
    // the new record.
    store.RegisterLine(line, 0, false, old->usablePointCount());
    DeleteForGood(store, line);
    return added;
}

std::optional<NearestVertex> FindNearestVertex(const VectorStore& store, RecordOffset line, VecPoint p) {
    const auto l = store.lineAt(line);
    if (!l) return std::nullopt;
    const int n = l->usablePointCount();
    int best = -1;
    int64_t bestD = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < n; ++i) {
        // Distances are truncated to whole pixels before comparing, so of vertices 3.2 and 3.9
        // away the first found wins.
        const double d = Distance(double{p.x}, double{p.y}, double{l->x(static_cast<size_t>(i))},
                                  double{l->y(static_cast<size_t>(i))});
        // A damaged coordinate (NaN, huge) is never the nearest.
        const int64_t t = d < 1.0e15 ? static_cast<int64_t>(d) : std::numeric_limits<int64_t>::max();
        if (t < bestD) {
            bestD = t;
            best = i;
        }
    }
    // Only a vertex within 10 after truncation, that is under 11 pixels, is taken.
    if (best < 0 || bestD > 10) return std::nullopt;
    NearestVertex v;
    v.index = best;
    if (best > 0) v.previous = l->point(static_cast<size_t>(best - 1));
    if (best + 1 < n) v.next = l->point(static_cast<size_t>(best + 1));
    return v;
}

bool MoveVertex(VectorStore& store, RecordOffset line, int i, VecPoint p) {
    auto l = store.lineAt(line);
    if (!l || !l->live()) return false;
    const int n = l->usablePointCount();
    if (i < 0 || i >= n || !OnSheet(store, p)) return false;
    // A closed line's first and last points are one vertex, so moving either moves both and both
    // ends' neighbours are sought.
    const bool closed = n >= 3 && l->first() == l->last();
    // The neighbours joined at a moved end, found before anything moves.
    std::optional<Neighbour> atStart, atEnd;
    // Neighbours are looked up before the move because FindNeighbour matches the old end
    // coordinates exactly.
    if (i == 0 || (closed && i == n - 1)) atStart = FindNeighbour(store, line, l->first(), l->startNode());
    if (i == n - 1 || (closed && i == 0)) atEnd = FindNeighbour(store, line, l->last(), l->endNode());

    std::vector<VecPoint> pts = PointsOf(*l);
    pts[static_cast<size_t>(i)] = p;
    if (closed && i == 0) pts.back() = p;
    if (closed && i == n - 1) pts.front() = p;
    Rewrite(store, line, pts);
    // Each joined neighbour's matching end is moved to p and its tiles re-registered, so the join
    // stays exact.
    for (const auto& nb : {atStart, atEnd}) {
        if (!nb) continue;
        std::vector<VecPoint> other = PointsOf(*store.lineAt(nb->record));
        (nb->atEnd ? other.back() : other.front()) = p;
        Rewrite(store, nb->record, other);
    }
    return true;
}

}  // namespace kestrik
