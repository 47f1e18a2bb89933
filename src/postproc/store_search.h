// Searches of the post-processing passes around a point: the tile-index entries near
// it and the nearest point of a line.
#pragma once

#include <algorithm>
#include <optional>

#include "vector/line_record.h"
#include "vector/vector_store.h"

namespace kestrik {

// Calls fn(offset) for every entry of the tiles overlapping p +- reach, clipped to the
// sheet. A record listed in several tiles (or twice in one) comes more than once.
template <typename Fn>
void ForTilesAround(const VectorStore& store, VecPoint p, float reach, Fn&& fn) {
    const float w = std::max(0.0f, static_cast<float>(store.sheetWidth()) - 1);
    const float h = std::max(0.0f, static_cast<float>(store.sheetHeight()) - 1);
    const float xa = std::clamp(p.x - reach, 0.0f, w), xb = std::clamp(p.x + reach, 0.0f, w);
    const float ya = std::clamp(p.y - reach, 0.0f, h), yb = std::clamp(p.y + reach, 0.0f, h);
    const TileIndex& index = store.tileIndex();
    for (int r = tileRowOf(ya); r <= tileRowOf(yb); ++r)
        for (int c = tileColumnOf(xa); c <= tileColumnOf(xb); ++c) {
            const int64_t s = index.slotOf(c, r);
            if (s < 0) continue;
            const TileSlot slot = index.slot(static_cast<size_t>(s));
            for (size_t i = 0; i < slot.count; ++i)
                fn(static_cast<RecordOffset>(index.entry(static_cast<size_t>(s), i).record));
        }
}

struct NearestPoint {
    VecPoint q;       // the nearest point of the line (an exact vertex when it is one)
    int segment = 0;  // it lies on segment (segment, segment + 1)
    float d = 0;      // its distance
};

// The point of the line nearest to p; nullopt for a line without a segment.
std::optional<NearestPoint> NearestOnLine(const ConstLineRecord& line, VecPoint p);

}  // namespace kestrik
