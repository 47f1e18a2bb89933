/*
 * Implements exportVectors. A Walk reads the store's tile index and hands each visible point, and
 * each chain of joined line pieces, to an ExportWriter. run makes three sweeps in the same tile
 * order through forEachTileEntry. chainFrom starts a chain, findContinuation finds the next piece
 * in the joint's tile, and appendPoints gathers the points into the store's PointBuffer, which
 * every chain reuses. The deleted byte of each line record carries the visited flag between
 * passes, so pass 3 has to run after passes 1 and 2, whatever their outcome.
 */
#include "formats/export_walk.h"

#include "vector/vector_store.h"

namespace kestrik {

namespace {

constexpr uint8_t kVisited = 2;
// The chain is built in the store's PointBuffer; past this many points each further
// point overwrites the last slot.
constexpr uint16_t kChainLimit = 28'998;

class Walk {
public:
    Walk(VectorStore& store, ExportWriter& writer) : m_store(store), m_writer(writer), m_index(store.tileIndex()) {}

    int run();

private:
    // First skips any visited candidate. Second lets a visited candidate count as the ring closing
    // back on a piece already in the chain.
    enum class Pass { First, Second };

    // Lists of the tile grid in walk order: column by column, row by row.
    template <class Fn>
    bool forEachTileEntry(Fn&& fn);
    bool homeLine(const TileEntry& e, std::optional<LineRecord>& out);
    bool hasPredecessor(const LineRecord& line, RecordOffset self);
    int chainFrom(RecordOffset head, LineRecord line, Pass pass);
    void appendPoints(const ConstLineRecord& line);
    std::optional<std::pair<RecordOffset, LineRecord>> findContinuation(RecordOffset current,
                                                                        const ConstLineRecord& piece, Pass pass,
                                                                        bool& ringClosed);

    VectorStore& m_store;
    ExportWriter& m_writer;
    const TileIndex& m_index;
};

template <class Fn>
bool Walk::forEachTileEntry(Fn&& fn) {
    const uint32_t columns = m_store.tileColumns();
    const uint32_t rows = m_store.tileRows();
    const size_t slots = m_index.slotCount();
    for (uint32_t c = 0; c < columns; ++c) {
        for (uint32_t r = 0; r < rows; ++r) {
            // Slot 0 holds the object list, so tile (c, r) sits at r x columns + c + 1. With 4
            // columns, column 2 of row 1 is slot 7. Slots at or past slotCount are skipped rather
            // than read.
            const size_t s = size_t{r} * columns + c + 1;
            if (s >= slots) continue;
            const TileSlot slot = m_index.slot(s);
            // A false from fn ends every loop at once and is returned, so a writer error stops the
            // whole sweep.
            for (size_t i = 0; i < slot.count; ++i)
                if (!fn(m_index.entry(s, i))) return false;
        }
    }
    return true;
}

bool Walk::homeLine(const TileEntry& e, std::optional<LineRecord>& out) {
    out.reset();
    // Entries with a nonzero segment index are further references to a record listed in several
    // tiles. Only the home entry (segment 0) is taken, so each record is handled once per sweep.
    if (e.second != 0 || e.record >= m_store.usedSize()) return false;
    const auto off = static_cast<RecordOffset>(e.record);
    if (m_store.kindAt(off) != RecordKind::Line) return false;
    out = m_store.lineAt(off);
    return out.has_value();
}

// Another live line in the tile of `line`'s first point ends exactly there.
bool Walk::hasPredecessor(const LineRecord& line, RecordOffset self) {
    const VecPoint head = line.first();
    const int64_t s = m_index.slotOf(tileColumnOf(head.x), tileRowOf(head.y));
    if (s < 0 || static_cast<size_t>(s) >= m_index.slotCount()) return false;
    const TileSlot slot = m_index.slot(static_cast<size_t>(s));
    for (size_t i = 0; i < slot.count; ++i) {
        const TileEntry e = m_index.entry(static_cast<size_t>(s), i);
        // Unlike homeLine, every entry of the tile counts here, home or not, so a line listed in
        // this tile only through a further segment is still found. The line itself is skipped.
        if (e.record >= m_store.usedSize() || static_cast<RecordOffset>(e.record) == self) continue;
        const auto other = m_store.lineAt(static_cast<RecordOffset>(e.record));
        // A line that is deleted or already visited (nonzero deleted byte), that has fewer than
        // two usable points, or that has no end node cannot lead into head.
        if (!other || other->deleted() != 0 || other->usablePointCount() < 2 || other->endNode() == 0) continue;
        if (other->last() == head) return true;
    }
    return false;
}

void Walk::appendPoints(const ConstLineRecord& line) {
    PointBuffer& buf = m_store.pointBuffer();
    const uint16_t n = line.usablePointCount();
    for (uint16_t i = 0; i < n; ++i) {
        const VecPoint p = line.point(i);
        uint16_t count = buf.count();
        // Consecutive equal points collapse, so the joint shared by two pieces is stored once. A
        // piece ending at (5,5) followed by one starting at (5,5) adds (5,5) a single time.
        if (count > 0 && buf[count - 1] == p) continue;
        if (count >= kChainLimit) {
            buf[kChainLimit - 1] = p;
            continue;
        }
        buf[count] = p;
        buf.setCount(static_cast<uint16_t>(count + 1));
    }
}

std::optional<std::pair<RecordOffset, LineRecord>> Walk::findContinuation(RecordOffset current,
                                                                          const ConstLineRecord& piece, Pass pass,
                                                                          bool& ringClosed) {
    ringClosed = false;
    const uint16_t node = piece.endNode();
    if (node == 0 || piece.usablePointCount() == 0) return std::nullopt;
    const VecPoint tail = piece.last();
    // Only a joint inside the image is followed (0 <= x < width, 0 <= y < height).
    if (!(tail.x >= 0 && tail.y >= 0 && tail.x < static_cast<float>(m_store.sheetWidth()) &&
          tail.y < static_cast<float>(m_store.sheetHeight())))
        return std::nullopt;
    // Candidates come only from the tile holding the tail point. A slot index outside the index
    // ends the chain.
    const int64_t s = m_index.slotOf(tileColumnOf(tail.x), tileRowOf(tail.y));
    if (s < 0 || static_cast<size_t>(s) >= m_index.slotCount()) return std::nullopt;
    const TileSlot slot = m_index.slot(static_cast<size_t>(s));
    for (size_t i = 0; i < slot.count; ++i) {
        const TileEntry e = m_index.entry(static_cast<size_t>(s), i);
        std::optional<LineRecord> cand;
        if (!homeLine(e, cand)) continue;
        const auto off = static_cast<RecordOffset>(e.record);
        if (off == current || cand->usablePointCount() == 0) continue;
        const uint8_t d = cand->deleted();
        // Pass 1 accepts only unmarked pieces. Pass 2 also lets visited pieces through, so the
        // check below can see the chain return to a piece already taken.
        if (pass == Pass::First ? d != 0 : (d != 0 && d != kVisited)) continue;
        if (cand->startNode() != node || !(cand->first() == tail)) continue;
        // A hidden piece is never written, not even as part of a visible chain.
        if (m_store.IsHidden(cand->layer(), cand->colour())) continue;
        // Reaching a visited piece in pass 2 means the ring is complete. The chain stops without
        // appending that piece again.
        if (d == kVisited) {
            ringClosed = true;
            return std::nullopt;
        }
        return std::make_pair(off, *cand);
    }
    return std::nullopt;
}

int Walk::chainFrom(RecordOffset head, LineRecord line, Pass pass) {
    // Only pass 1 defers a piece with a start node to its predecessor, and returning 0 skips it
    // without an error. A piece with no line leading into it becomes a head, and its start node is
    // cleared in the store.
    if (pass == Pass::First && line.startNode() != 0) {
        if (hasPredecessor(line, head)) return 0;  // reached from its head
        line.setStartNode(0);
    }
    // The head is marked before the search. This lets pass 2 recognise the ring's return to it,
    // and the stub below stays marked, so pass 2 does not start from it.
    line.setDeleted(kVisited);
    // A two-point piece with no nodes whose two points coincide is left marked but never written.
    if (pass == Pass::First && line.usablePointCount() < 3 && line.startNode() == 0 && line.endNode() == 0 &&
        line.usablePointCount() >= 2 && line.point(0) == line.point(1))
        return 0;  // a zero-length stub

    PointBuffer& buf = m_store.pointBuffer();
    // Every chain shares this buffer, so it is emptied before each one.
    buf.clear();
    appendPoints(line);
    RecordOffset currentOff = head;
    ConstLineRecord current = line;
    for (;;) {
        bool ringClosed = false;
        auto next = findContinuation(currentOff, current, pass, ringClosed);
        if (!next) break;
        appendPoints(next->second);
        // Each appended piece is marked at once, so no later start in pass 1 or pass 2 writes it
        // again.
        next->second.setDeleted(kVisited);
        currentOff = next->first;
        current = next->second;
    }
    // After duplicates collapse, fewer than two points leave nothing drawable. This is not an
    // error.
    if (buf.count() < 2) return 0;
    JoinedLine joined;
    joined.points = buf.data();
    joined.count = buf.count();
    // Attributes, symbol and width all come from the head piece. Later pieces contribute only
    // their points.
    joined.attributes = line.attributes();
    joined.symbolNumber = line.symbolNumber();
    joined.lineWidth = line.lineWidth();
    return m_writer.writeLine(joined);
}

int Walk::run() {
    int failure = 0;
    // Pass 1: points, and lines that start a chain.
    forEachTileEntry([&](const TileEntry& e) {
        // Only home entries inside the used part of the store are handled. Other kinds, including
        // objects, are ignored in this sweep.
        if (e.second != 0 || e.record >= m_store.usedSize()) return true;
        const auto off = static_cast<RecordOffset>(e.record);
        const auto kind = m_store.kindAt(off);
        if (kind == RecordKind::Point) {
            const auto p = m_store.pointAt(off);
            if (!p || p->deleted() != 0 || m_store.IsHidden(p->layer(), p->colour())) return true;
            // failure holds the last writer result. A nonzero value makes the lambda return false,
            // which ends the pass.
            failure = m_writer.writePoint(*p);
        } else if (kind == RecordKind::Line) {
            const auto l = m_store.lineAt(off);
            if (!l || l->deleted() != 0 || l->usablePointCount() == 0 || m_store.IsHidden(l->layer(), l->colour()))
                return true;
            failure = chainFrom(off, *l, Pass::First);
        }
        return failure == 0;
    });
    // Pass 2: rings, every piece of which continues another.
    if (failure == 0) {
        // Lines still unmarked here were deferred in pass 1 to a predecessor that never reached
        // them, which leaves pieces that all continue another, such as rings.
        forEachTileEntry([&](const TileEntry& e) {
            std::optional<LineRecord> l;
            if (!homeLine(e, l)) return true;
            if (l->deleted() != 0 || l->usablePointCount() == 0 || m_store.IsHidden(l->layer(), l->colour()))
                return true;
            failure = chainFrom(static_cast<RecordOffset>(e.record), *l, Pass::Second);
            return failure == 0;
        });
    }
    // Pass 3: clear the visited marks (also after a failure, so the store is left as
    // it was found).
    forEachTileEntry([&](const TileEntry& e) {
        std::optional<LineRecord> l;
        // Only records holding exactly the visited value are reset to 0. Other nonzero deleted
        // values stay.
        if (homeLine(e, l) && l->deleted() == kVisited) l->setDeleted(0);
        return true;
    });
    if (failure != 0) return 1;

    // Objects sit in list 0, outside the tile sweeps, and are written only for writers that carry
    // them.
    if (m_writer.writesObjects()) {
        const size_t slots = m_index.slotCount();
        const TileSlot list0 = slots > 0 ? m_index.slot(0) : TileSlot{};
        for (size_t i = 0; i < list0.count; ++i) {
            const TileEntry e = m_index.entry(0, i);
            if (e.record >= m_store.usedSize()) continue;
            const auto o = m_store.objectAt(static_cast<RecordOffset>(e.record));
            if (!o || o->deleted() != 0 || m_store.IsHidden(o->layer(), o->colour())) continue;
            const RecordKind k = o->kind();
            // Any kind in list 0 other than Text goes to writeCircleOrArc.
            const int r = k == RecordKind::Text ? m_writer.writeText(*o) : m_writer.writeCircleOrArc(*o);
            if (r != 0) break;  // ends the list; the walk still succeeds
        }
    }
    return 0;
}

}  // namespace

int exportVectors(VectorStore& store, ExportWriter& writer) {
    // A nonzero prepare result is returned as it is, and no walk happens. complete runs only after
    // a walk that succeeded.
    if (const int r = writer.prepare(); r != 0) return r;
    Walk walk(store, writer);
    if (walk.run() != 0) return 1;
    return writer.complete();
}

}  // namespace kestrik
