#include "contour/contour_chain.h"

#include <algorithm>

#include "vector/vector_store.h"

namespace kestrik {

namespace {

// The end of `line` a walk continues from, and the node it carries there.
struct ChainEnd {
    VecPoint at;
    uint16_t node = 0;
};

}  // namespace

RecordOffset NextInChain(const VectorStore& store, RecordOffset line, bool forward) {
    const auto cur = store.lineAt(line);
    if (!cur || cur->usablePointCount() < 2) return kNoRecord;
    const ChainEnd end = forward ? ChainEnd{cur->last(), cur->endNode()} : ChainEnd{cur->first(), cur->startNode()};
    if (end.node == 0) return kNoRecord;  // a free end joins nothing

    const TileIndex& index = store.tileIndex();
    const int64_t slot = index.slotOf(tileColumnOf(end.at.x), tileRowOf(end.at.y));
    if (slot < 0 || static_cast<size_t>(slot) >= index.slotCount()) return kNoRecord;
    const TileSlot sl = index.slot(static_cast<size_t>(slot));

    RecordOffset found = kNoRecord;
    bool foundUsable = false;
    int otherEnds = 0;  // ends of other records meeting this one at the node
    RecordOffset lastSeen = kNoRecord;
    for (size_t i = 0; i < sl.count; ++i) {
        const auto cand = static_cast<RecordOffset>(index.entry(static_cast<size_t>(slot), i).record);
        if (cand == line || cand == lastSeen) continue;  // a record listed twice in a row
        lastSeen = cand;
        const auto rec = store.lineAt(cand);
        if (!rec || rec->usablePointCount() < 2 || rec->deleted() == 3) continue;
        // Any live end at the node counts towards a junction, whatever its direction.
        const bool atFirst = rec->startNode() == end.node && rec->first() == end.at;
        const bool atLast = rec->endNode() == end.node && rec->last() == end.at;
        if (rec->deleted() == 0) otherEnds += int{atFirst} + int{atLast};
        // Head to tail: going forward the next record starts here, going back the
        // previous one ends here.
        const bool continues = forward ? atFirst : atLast;
        if (!continues || found != kNoRecord) continue;
        // The walk stops at the first continuing record that is deleted or marked.
        found = cand;
        foundUsable = rec->deleted() == 0;
    }
    if (!foundUsable || otherEnds > 1) return kNoRecord;
    return found;
}

std::vector<RecordOffset> ChainOf(const VectorStore& store, RecordOffset line) {
    std::vector<RecordOffset> chain;
    const auto rec = store.lineAt(line);
    if (!rec || !rec->live()) return chain;
    std::vector<RecordOffset> backward;
    auto taken = [&](RecordOffset r) {
        return r == line || std::find(backward.begin(), backward.end(), r) != backward.end() ||
               std::find(chain.begin(), chain.end(), r) != chain.end();
    };
    for (RecordOffset r = NextInChain(store, line, false); r != kNoRecord && !taken(r);
         r = NextInChain(store, r, false))
        backward.push_back(r);
    chain.assign(backward.rbegin(), backward.rend());
    chain.push_back(line);
    for (RecordOffset r = NextInChain(store, line, true); r != kNoRecord && !taken(r); r = NextInChain(store, r, true))
        chain.push_back(r);
    return chain;
}

}  // namespace kestrik
