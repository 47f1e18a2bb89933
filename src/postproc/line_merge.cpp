/*
 * Builds one line out of others. Picked lines are appended to the store's point buffer, and that
 * buffer is stored as one line, or two lines' nearest ends are joined by a connector. Both storing
 * paths go through storeDigitized: it uses the attribute-checked join once a second sheet is
 * joined, and otherwise a plain digitized add followed by a cleared join context. The point buffer
 * is shared state: callers fill it with AppendLineToBuffer before StoreMergedLine, which clears it
 * on every outcome.
 */
#include "postproc/line_merge.h"

#include "vector/vector_geometry.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

CheckedJoinResult storeDigitized(VectorStore& store, const JoinChecks& checks, const AttributeBlock& attributes,
                                 Operator* op) {
    if (SecondSheetJoined(store)) return AddCheckedDigitizedLine(store, checks, attributes, op);
    const VecErrorCode e = store.AddDigitizedLine(false, 0, attributes);
    store.joinContext().clear();
    if (e != VecErrorCode::NoError) return CheckedJoinResult::StoreError;
    // A successful add that leaves no last-added record counts as NothingAdded, not Added.
    return store.lastAdded() != kNoRecord ? CheckedJoinResult::Added : CheckedJoinResult::NothingAdded;
}

}  // namespace

bool AppendLineToBuffer(VectorStore& store, RecordOffset off) {
    auto line = store.lineAt(off);
    if (!line || !line->live() || line->usablePointCount() < 2) return false;
    PointBuffer& buf = store.pointBuffer();
    const int n = line->usablePointCount();
    bool reversed = false;
    if (buf.count() > 0) {
        const VecPoint last = buf[buf.count() - 1u], f = line->first(), l = line->last();
        // Example: the buffer ends at (0,0) and the line runs from (10,0) to (1,0). Its last point
        // is nearer (1 < 10), so it is appended last-to-first, continuing from the buffer's end.
        reversed = Distance(l.x, l.y, last.x, last.y) < Distance(f.x, f.y, last.x, last.y);
    }
    for (int i = 0; i < n; ++i) {
        const VecPoint p = line->point(static_cast<size_t>(reversed ? n - 1 - i : i));
        // After a reversal or a shared end, the first appended point often equals the buffer's
        // end, so it is skipped to avoid a zero-length segment.
        if (buf.count() > 0 && buf[buf.count() - 1u] == p) continue;
        // A full buffer silently drops the rest of the line; true is still returned.
        if (!buf.push(p)) break;
    }
    return true;
}

CheckedJoinResult StoreMergedLine(VectorStore& store, const std::vector<RecordOffset>& merged, bool deleteMerged,
                                  const JoinChecks& checks, const AttributeBlock& attributes, Operator* op) {
    // The merged line carries the attributes of the first line it was built from.
    AttributeBlock a = attributes;
    if (!merged.empty())
        if (auto first = store.lineAt(merged.front())) a = first->attributes();
    const CheckedJoinResult r = storeDigitized(store, checks, a, op);
    if (r == CheckedJoinResult::Added && deleteMerged) {
        // The newly stored line is never deleted, even if its offset appears in `merged`.
        for (RecordOffset off : merged)
            if (off != store.lastAdded())
                if (auto l = store.lineAt(off)) l->setDeleted(1);
        store.setModified(true);
    }
    store.pointBuffer().clear();
    return r;
}

CheckedJoinResult JoinTwoLines(VectorStore& store, RecordOffset a, RecordOffset b, const JoinChecks& checks,
                               Operator* op) {
    auto la = store.lineAt(a), lb = store.lineAt(b);
    if (a == b || !la || !lb || !la->live() || !lb->live() || la->usablePointCount() < 2 || lb->usablePointCount() < 2)
        return CheckedJoinResult::NothingAdded;
    bool aLast = false, bLast = false;
    float best = -1;
    // All four end pairings are tried; on a tie the earlier pairing (first to first) is kept.
    for (bool al : {false, true})
        for (bool bl : {false, true}) {
            const VecPoint pa = al ? la->last() : la->first(), pb = bl ? lb->last() : lb->first();
            const float d = Distance(pa.x, pa.y, pb.x, pb.y);
            if (best < 0 || d < best) {
                best = d;
                aLast = al;
                bLast = bl;
            }
        }
    const VecPoint pa = aLast ? la->last() : la->first(), pb = bLast ? lb->last() : lb->first();
    // Ends that coincide share a fresh node and get no connector, yet the store is marked
    // modified.
    if (pa == pb) {
        const uint16_t node = store.DrawNode();
        if (aLast)
            la->setEndNode(node);
        else
            la->setStartNode(node);
        if (bLast)
            lb->setEndNode(node);
        else
            lb->setStartNode(node);
        store.setModified(true);
        return CheckedJoinResult::NothingAdded;
    }
    PointBuffer& buf = store.pointBuffer();
    buf.clear();
    buf.push(pa);
    buf.push(pb);
    // The join context attaches the connector's start to a's chosen end and its end to b's. A true
    // `...MeetsEnd` means that line's last point.
    JoinContext& j = store.joinContext();
    j.clear();
    j.startRecord = a;
    j.startMeetsEnd = aLast;
    j.endRecord = b;
    j.endMeetsEnd = bLast;
    return storeDigitized(store, checks, la->attributes(), op);
}

}  // namespace kestrik
