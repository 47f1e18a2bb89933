/*
 * Finds the records nearest a sheet position using the store's tile index. Pick scans every tile
 * that meets a square of kPickSearchHalf around the position. Points are measured by city-block
 * distance, and lines by true distance to their nearest segment. One best hit is kept per record,
 * the hits are sorted by distance, and at most three are returned, the closest becoming the
 * target. The request number selects the kinds: below 100 points and lines, 100 to 199 points
 * only, 200 and above lines only. kPickDeletedLine asks for deleted lines instead of live ones.
 */
#include "view/picking.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/layer_table.h"
#include "vector/vector_store.h"

namespace kestrik {

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // t is where the click projects onto the segment, clamped to its ends; a zero-length segment
    // uses t = 0. For p (5, 5) on (0, 0)-(10, 0), t = 0.5 and the distance is 5. For p (15, 3), t
    // = 1.5 clamps to 1 and the distance is 5.83.
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double cx = ax + t * dx - px, cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}

namespace {

bool LayerPasses(const VectorStore& store, const LayerTable* layers, uint8_t layer, uint32_t colour) {
    // A hidden layer or colour excludes the record first. The layer table is consulted only for
    // layer numbers within its range.
    if (store.IsHidden(layer, colour)) return false;
    if (layers && layer < LayerTable::kLayerCount && !layers->isEditable(layer)) return false;
    return true;
}

// Truncation of a coordinate difference toward zero, kept in range.
long TruncDiff(double d) { return static_cast<long>(std::clamp(std::trunc(d), -1.0e9, 1.0e9)); }

}  // namespace

PickResult Pick(const VectorStore& store, const LayerTable* layers, double px, double py, int request) {
    PickResult result;
    const bool wantPoints = request < 200;
    const bool wantLines = request < 100 || request >= 200;
    const uint8_t wantDeleted = request == kPickDeletedLine ? 1 : 0;
    const double x0 = px - kPickSearchHalf, x1 = px + kPickSearchHalf;
    const double y0 = py - kPickSearchHalf, y1 = py + kPickSearchHalf;
    // The tile range is clipped to the index, so a search square over the sheet edge scans only
    // existing tiles.
    const int c0 = std::max(0, tileColumnOf(static_cast<float>(x0)));
    const int c1 = std::min(static_cast<int>(store.tileColumns()) - 1, tileColumnOf(static_cast<float>(x1)));
    const int r0 = std::max(0, tileRowOf(static_cast<float>(y0)));
    const int r1 = std::min(static_cast<int>(store.tileRows()) - 1, tileRowOf(static_cast<float>(y1)));

    std::vector<PickHit> found;
    // Keeps one entry per record and replaces it only with a closer hit, so a line found in
    // several tiles appears once.
    auto note = [&](const PickHit& h) {
        for (PickHit& f : found)
            if (f.record == h.record) {
                if (h.distance < f.distance) f = h;
                return;
            }
        found.push_back(h);
    };

    const TileIndex& index = store.tileIndex();
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            const int64_t slot = index.slotOf(col, row);
            // A slot of 0 or less means the tile holds nothing.
            if (slot <= 0) continue;
            const TileSlot ts = index.slot(static_cast<size_t>(slot));
            for (uint16_t i = 0; i < ts.count; ++i) {
                const TileEntry e = index.entry(static_cast<size_t>(slot), i);
                const RecordOffset off = static_cast<RecordOffset>(e.record);
                const auto kind = store.kindAt(off);
                if (!kind) continue;
                if (*kind == RecordKind::Point && wantPoints) {
                    const auto p = store.pointAt(off);
                    if (!p || !p->live() || !LayerPasses(store, layers, p->layer(), p->colour())) continue;
                    // City-block distance of the truncated differences. A point at (103.7, 95.2)
                    // with a click at (100, 100) gives 3 + 4 = 7, which is within the limit of 20.
                    const long d = std::labs(TruncDiff(p->x() - px)) + std::labs(TruncDiff(p->y() - py));
                    if (d < 21) note({0, off, static_cast<double>(d)});
                } else if (*kind == RecordKind::Line && wantLines) {
                    const auto l = store.lineAt(off);
                    // The line's deleted flag must match the request, and lines with closed flag 3
                    // are never picked.
                    if (!l || l->deleted() != wantDeleted || l->closedFlag() == 3) continue;
                    if (!LayerPasses(store, layers, l->layer(), l->colour())) continue;
                    const size_t n = l->usablePointCount();
                    // Only segments closer than 300 can become the line's hit.
                    double best = 300;
                    int bestSeg = -1;
                    // Starts at the vertex index stored in the tile entry and runs to the end of
                    // the line.
                    for (size_t k = e.second; k + 1 < n; ++k) {
                        const double ax = l->x(k), ay = l->y(k), bx = l->x(k + 1), by = l->y(k + 1);
                        // Rectangle test: the segment's box meets the search square.
                        if (std::max(ax, bx) < x0 || std::min(ax, bx) > x1 || std::max(ay, by) < y0 ||
                            std::min(ay, by) > y1)
                            continue;
                        const double d = SegmentDistance(px, py, ax, ay, bx, by);
                        if (d < best) {
                            best = d;
                            bestSeg = static_cast<int>(k);
                        }
                    }
                    // The code holds the segment index times ten plus 1, so segment 4 gives 41.
                    // Points get code 0, which makes code % 10 the target kind.
                    if (bestSeg >= 0) note({bestSeg * 10 + 1, off, best});
                }
            }
        }
    // stable_sort keeps the tile-scan order among equal distances.
    std::stable_sort(found.begin(), found.end(),
                     [](const PickHit& a, const PickHit& b) { return a.distance < b.distance; });
    // At most three hits are returned; the rest are dropped.
    result.count = static_cast<int>(std::min<size_t>(3, found.size()));
    for (int i = 0; i < result.count; ++i) result.hits[static_cast<size_t>(i)] = found[static_cast<size_t>(i)];
    if (result.count > 0) {
        result.target = result.hits[0].record;
        result.targetKind = result.hits[0].code % 10;
    }
    return result;
}

}  // namespace kestrik
