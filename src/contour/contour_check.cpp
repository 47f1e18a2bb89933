/*
 * Finds elevation contradictions between neighbouring contours on scan lines, and between spot
 * heights and the contours beside them. CollectScanCrossings fills a sorted ScanCrossingList by
 * walking, tile by tile, the segments that the tile index lists, skipping crossings near an
 * unjoined contour end. RunLineCheck compares neighbouring crossings of every scan line, and
 * RunPointCheck compares each spot height with the crossings on either side. Each contradiction
 * goes to the handler. When the handler answers false, the position reached is saved in the
 * ContourCheckState that the caller keeps, so the next run starts there.
 */
#include "contour/contour_check.h"

#include <algorithm>
#include <cmath>

#include "contour/contour_chain.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

constexpr int kPointWindow = 200;  // pixels around a spot height whose tiles are searched
// A crossing this close (pixels) to an end where a contour stops is no crossing: the
// contour ends there and does not lie between its neighbours. Vectorized contours end
// a pixel or two apart, so without this a scan line through their ends would meet some
// of them and not others and report neighbours two intervals apart.
constexpr double kEndSlack = 3.0;

bool NearStop(const VectorStore& store, const ConstLineRecord& line, RecordOffset off, double x, double y) {
    const VecPoint a = line.first(), b = line.last();
    // An open record's end counts as a stop only when NextInChain finds no record continuing from
    // that end, so a crossing near a joint between two records of one contour is kept.
    if (a == b) return false;  // a closed contour has no end
    if (std::hypot(x - a.x, y - a.y) < kEndSlack && NextInChain(store, off, false) == kNoRecord) return true;
    return std::hypot(x - b.x, y - b.y) < kEndSlack && NextInChain(store, off, true) == kNoRecord;
}

// Example: for 1001.2 and 1001.4 the tolerance is about 2e-4, far above the rounding in their
// difference. Below a magnitude of 5 the floor of 1e-6 applies.
double Tolerance(double a, double b) { return std::max(1e-6, 2e-7 * std::max(std::fabs(a), std::fabs(b))); }

// The pixel span of one tile, to tell whether a vertex lies in it without dividing.
struct TileBox {
    int x0, x1, y0, y1;
    TileBox(int col, int row) {
        tileSpan(col, kTileWidth, x0, x1);
        tileSpan(row, kTileHeight, y0, y1);
    }
    bool contains(VecPoint p) const {
        const int x = truncToPixel(p.x), y = truncToPixel(p.y);
        return x >= x0 && x <= x1 && y >= y0 && y <= y1;
    }
};

// The crossings of scan line `at` inside one tile. Each entry of the tile names the
// segment by which a line entered the tile; the walk follows the line while it stays
// in the tile (a line that comes back has an entry of its own).
void CollectInTile(const VectorStore& store, bool vertical, int at, int tileAcross, int tileAlong,
                   ScanCrossingList& list) {
    const TileIndex& index = store.tileIndex();
    // slotOf takes the column first. A vertical scan line runs down a tile column, so across is
    // the column and along is the row; for a horizontal one it is the reverse.
    const int64_t slot = vertical ? index.slotOf(tileAcross, tileAlong) : index.slotOf(tileAlong, tileAcross);
    if (slot < 0 || static_cast<size_t>(slot) >= index.slotCount()) return;
    const TileSlot sl = index.slot(static_cast<size_t>(slot));
    const double s = at;
    const TileBox box = vertical ? TileBox(tileAcross, tileAlong) : TileBox(tileAlong, tileAcross);
    for (size_t i = 0; i < sl.count; ++i) {
        const TileEntry entry = index.entry(static_cast<size_t>(slot), i);
        const auto off = static_cast<RecordOffset>(entry.record);
        const auto line = store.lineAt(off);
        if (!line || !line->live()) continue;
        const uint32_t n = line->usablePointCount();
        if (n < 2 || entry.second + 1 >= n) continue;
        // The elevation is read from the record's bytes at offset 33. A value not below
        // kNoElevation, including a NaN, keeps the line out of the check.
        const double elevation = loadLE<double>(line->bytes() + 33);
        if (!(elevation < kNoElevation)) continue;
        if (store.IsHidden(line->layer(), line->colour())) continue;
        for (uint32_t k = entry.second; k + 1 < n; ++k) {
            const VecPoint a = line->point(k), b = line->point(k + 1);
            const double pa = vertical ? a.x : a.y, pb = vertical ? b.x : b.y;  // across the scan line
            // A segment with an end exactly on the scan line is on neither side and is tested. A
            // segment lying along the scan line (pa equal to pb) has no single crossing and is
            // skipped.
            const bool sameSide = (pa > s && pb > s) || (pa < s && pb < s);
            if (!sameSide && pa != pb) {
                const double qa = vertical ? a.y : a.x, qb = vertical ? b.y : b.x;  // along it
                ScanCrossing c;
                // Example: on the horizontal scan line y=50, a=(10,40) and b=(30,60) give 10 +
                // 20·10/20 = 20.
                c.position = qa + (qb - qa) * (s - pa) / (pb - pa);
                if (!std::isfinite(c.position)) {  // a damaged record: no place to put it
                    if (!box.contains(b)) break;
                    continue;
                }
                const double cx = vertical ? s : c.position, cy = vertical ? c.position : s;
                if (NearStop(store, *line, off, cx, cy)) {
                    if (!box.contains(b)) break;
                    continue;
                }
                c.elevation = elevation;
                c.line = off;
                c.segment = k;
                list.insert(c);
            }
            // The walk stops after the segment whose end leaves the tile. That segment is
            // therefore also the entering segment of the next tile and is tested again there,
            // giving the same line, segment and position, which insert discards.
            if (!box.contains(b)) break;
        }
    }
}

VecPoint PlaceOf(const ScanCrossing& c, bool vertical, int at) {
    return vertical ? VecPoint{static_cast<float>(at), static_cast<float>(c.position)}
                    : VecPoint{static_cast<float>(c.position), static_cast<float>(at)};
}

}  // namespace

bool SameElevationStep(double d, double step, double a, double b) { return std::fabs(d - step) <= Tolerance(a, b); }

void ScanCrossingList::insert(const ScanCrossing& c) {
    auto pos = std::upper_bound(m_items.begin(), m_items.end(), c.position,
                                [](double p, const ScanCrossing& e) { return p < e.position; });
    // Only the run of equal positions just before the insertion point is searched, since a segment
    // found again through another tile yields exactly the same position.
    for (auto it = pos; it != m_items.begin() && (it - 1)->position == c.position; --it)
        if ((it - 1)->line == c.line && (it - 1)->segment == c.segment) return;
    // The duplicate test comes first, so only new crossings are counted as dropped; clear() leaves
    // the count as it is.
    if (m_items.size() >= kCapacity) {
        ++m_dropped;
        return;
    }
    m_items.insert(pos, c);
}

void CollectScanCrossings(const VectorStore& store, bool vertical, int at, int c0, int c1, ScanCrossingList& list) {
    list.clear();
    const int across = vertical ? tileColumnOf(static_cast<float>(at)) : tileRowOf(static_cast<float>(at));
    for (int t = c0; t <= c1; ++t) CollectInTile(store, vertical, at, across, t, list);
}

CheckEnd RunLineCheck(const VectorStore& store, ContourCheckState& state, const ContradictionHandler& handler) {
    if (state.checkStep < 1 || !(state.contourInterval > 0)) return CheckEnd::Stopped;
    const int cols = static_cast<int>(store.tileColumns()), rows = static_cast<int>(store.tileRows());
    static thread_local ScanCrossingList list;  // reused: no allocation per check
    const double ci = state.contourInterval, si = state.secondInterval;
    using Pass = ContourCheckState::Pass;

    // Tests the neighbours of one scan line; false when the operator stopped.
    auto examine = [&](bool vertical, int at) {
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            const double a = list[i].elevation, b = list[i + 1].elevation;
            const double d = std::fabs(a - b);
            // A pair passes when the elevations are equal or differ by either interval within
            // Tolerance. With both intervals at 10, 1000 next to 1010 passes, while 1000 next to
            // 1020 is reported.
            if (SameElevationStep(d, 0, a, b) || SameElevationStep(d, ci, a, b) || SameElevationStep(d, si, a, b))
                continue;
            Contradiction c;
            c.first = PlaceOf(list[i], vertical, at);
            c.second = PlaceOf(list[i + 1], vertical, at);
            c.firstElevation = a;
            c.secondElevation = b;
            c.firstRecord = list[i].line;
            c.secondRecord = list[i + 1].line;
            c.vertical = vertical;
            c.hasBefore = i > 0;
            c.before = c.hasBefore ? list[i - 1].elevation : 0;
            c.hasAfter = i + 2 < list.size();
            c.after = c.hasAfter ? list[i + 2].elevation : 0;
            if (!handler(c)) return false;
        }
        return true;
    };

    for (Pass pass : {Pass::Horizontal, Pass::Vertical}) {
        ContourCheckState::LineResume& r = state.lineResume;
        if (pass == Pass::Horizontal && r.pass == Pass::Vertical) continue;  // resumed in the vertical pass
        const bool vertical = pass == Pass::Vertical;
        // Within a tile the offset restarts at 0, so with a step of 10 the scan lines sit at
        // offsets 0, 10, 20 and so on of every tile, whatever the tile size.
        const int tiles = vertical ? cols : rows, tileSize = vertical ? kTileWidth : kTileHeight;
        const int along = vertical ? rows : cols;
        const int sheetSize = static_cast<int>(vertical ? store.sheetWidth() : store.sheetHeight());
        for (int t = r.pass == pass ? std::max(r.tile, 0) : 0; t < tiles; ++t) {
            const bool resumedTile = r.pass == pass && t == r.tile;
            for (int o = resumedTile ? std::max(r.offset, 0) : 0; o < tileSize; o += state.checkStep) {
                const int at = t * tileSize + o;
                if (at >= sheetSize) break;
                CollectScanCrossings(store, vertical, at, 0, along - 1, list);
                if (!examine(vertical, at)) {
                    // The stopped scan line itself is saved, not the next one, so a resumed run
                    // collects it again and re-examines it from its first pair.
                    r = {pass, t, o};
                    return CheckEnd::Stopped;
                }
            }
        }
        r = {Pass::Vertical, 0, 0};  // the horizontal pass is done
    }
    state.resetLineCheck();
    return CheckEnd::Finished;
}

CheckEnd RunPointCheck(const VectorStore& store, ContourCheckState& state, const ContradictionHandler& handler) {
    if (!(state.contourInterval > 0)) return CheckEnd::Stopped;
    static thread_local ScanCrossingList list;
    // A spot height may lie anywhere between its neighbouring contours, so it is compared against
    // the larger interval rather than tested for an exact step.
    const double limit = std::max(state.contourInterval, state.secondInterval);
    const int w = static_cast<int>(store.sheetWidth()), h = static_cast<int>(store.sheetHeight());
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        // Records before the saved offset were examined in an earlier run. The saved point itself
        // passes this test, so it is examined again.
        if (*off < state.pointResume) continue;
        const auto p = store.pointAt(*off);
        if (!p || p->deleted() != 0) continue;
        const AttributeBlock a = p->attributes();
        if (!a.hasElevation() || store.IsHidden(a)) continue;
        const double px = p->x(), py = p->y(), e = a.elevation;
        if (!(px >= 0 && py >= 0 && px < w && py < h)) continue;  // off the sheet: no scan line through it
        // The window only chooses which tiles are searched: every crossing in those tiles is
        // collected, including ones farther than 200 pixels away along the scan line.
        const int x0 = std::max(0, static_cast<int>(px) - kPointWindow), x1 = std::min(w - 1, static_cast<int>(px) + kPointWindow);
        const int y0 = std::max(0, static_cast<int>(py) - kPointWindow), y1 = std::min(h - 1, static_cast<int>(py) + kPointWindow);
        for (bool vertical : {false, true}) {
            const int at = static_cast<int>(vertical ? px : py);
            const int c0 = vertical ? tileRowOf(static_cast<float>(y0)) : tileColumnOf(static_cast<float>(x0));
            const int c1 = vertical ? tileRowOf(static_cast<float>(y1)) : tileColumnOf(static_cast<float>(x1));
            CollectScanCrossings(store, vertical, at, c0, c1, list);
            if (list.size() == 0) continue;
            const double pos = vertical ? py : px;
            size_t right = 0;
            while (right < list.size() && list[right].position <= pos) ++right;
            const ScanCrossing* candidates[2] = {right > 0 ? &list[right - 1] : nullptr,
                                                 right < list.size() ? &list[right] : nullptr};
            for (const ScanCrossing* c : candidates) {
                if (!c) continue;
                const double d = std::fabs(c->elevation - e);
                // Example: intervals of 10 and 5 give a limit of 10. A point of 123 next to a
                // crossing of 110 (difference 13) is reported; next to 120 (difference 3) it is
                // not.
                if (d <= limit || SameElevationStep(d, limit, c->elevation, e)) continue;
                Contradiction k;
                k.first = {static_cast<float>(px), static_cast<float>(py)};
                k.second = PlaceOf(*c, vertical, at);
                k.firstElevation = e;
                k.secondElevation = c->elevation;
                k.firstRecord = *off;
                k.secondRecord = c->line;
                k.vertical = vertical;
                if (!handler(k)) {
                    // Saving this point means a resumed run repeats its horizontal comparison even
                    // when the stop came in the vertical one.
                    state.pointResume = *off;
                    return CheckEnd::Stopped;
                }
                break;  // one report per direction, the left (upper) neighbour first
            }
        }
    }
    state.resetPointCheck();
    return CheckEnd::Finished;
}

}  // namespace kestrik
