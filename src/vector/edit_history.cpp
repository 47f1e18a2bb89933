/*
 * Records edits to a VectorStore as byte differences against shadow copies of its record block,
 * tile index and header. commitStep runs Diff on each region, which both builds a RegionChange and
 * brings the shadow up to date. Undo and redo take a Step, replay it onto the shadows with Apply,
 * and then write copies the same runs into the store. The shadows therefore match the store at
 * every step boundary, which is why undo and redo close pending changes first. A change in the
 * tile grid's columns or rows restarts the history through reset.
 */
#include "vector/edit_history.h"

#include <algorithm>
#include <cstring>

#include "vector/vector_store.h"

namespace kestrik {

namespace {

// Two changed runs closer than this are kept as one (fewer, larger runs).
constexpr size_t kRunJoin = 16;

}  // namespace

void EditHistory::reset(const VectorStore& store) {
    const RecordBlock& r = store.recordBlock();
    m_records.assign(r.base(), r.base() + r.used());
    const TileIndex& i = store.tileIndex();
    m_index.assign(i.bytes(), i.bytes() + i.usedSize());
    const auto& h = store.header().bytes();
    m_header.assign(h.begin(), h.end());
    m_nodes = store.nodeCounter();
    m_columns = store.tileColumns();
    m_rows = store.tileRows();
    m_undo.clear();
    m_redo.clear();
    // Until reset has run there is no starting image, so the first commitStep takes one instead of
    // comparing against empty shadows.
    m_started = true;
}

EditHistory::RegionChange EditHistory::Diff(std::vector<uint8_t>& shadow, const uint8_t* now, size_t used) {
    RegionChange c;
    c.usedBefore = shadow.size();
    c.usedAfter = used;
    // Runs cover only the prefix both sizes share; bytes beyond it are stored whole as tails.
    const size_t common = std::min(c.usedBefore, c.usedAfter);
    size_t i = 0;
    while (i < common) {
        // Skip equal bytes quickly, a word at a time.
        while (i + 8 <= common && std::memcmp(shadow.data() + i, now + i, 8) == 0) i += 8;
        while (i < common && shadow[i] == now[i]) ++i;
        if (i >= common) break;
        size_t end = i + 1, lastDiff = i;
        // A run keeps growing while the next difference lies within kRunJoin bytes of the last
        // one, and end is then pulled back to just after the last differing byte. For example,
        // differences at 10 and 20 give one 11-byte run at 10, while differences at 10 and 40 give
        // two runs.
        while (end < common && end - lastDiff <= kRunJoin) {
            if (shadow[end] != now[end]) lastDiff = end;
            ++end;
        }
        end = lastDiff + 1;
        Run run;
        run.offset = i;
        run.before.assign(shadow.begin() + static_cast<std::ptrdiff_t>(i),
                          shadow.begin() + static_cast<std::ptrdiff_t>(end));
        run.after.assign(now + i, now + end);
        c.runs.push_back(std::move(run));
        i = end;
    }
    if (c.usedBefore > common) c.tailBefore.assign(shadow.begin() + static_cast<std::ptrdiff_t>(common), shadow.end());
    if (c.usedAfter > common) c.tailAfter.assign(now + common, now + c.usedAfter);
    // The shadow becomes the store as it is now.
    shadow.resize(used);
    for (const Run& run : c.runs) std::memcpy(shadow.data() + run.offset, run.after.data(), run.after.size());
    if (!c.tailAfter.empty()) std::memcpy(shadow.data() + common, c.tailAfter.data(), c.tailAfter.size());
    return c;
}

bool EditHistory::commitStep(VectorStore& store) {
    // A new tile grid (the sheet changed size) reads the index bytes differently: the
    // history cannot reach back across it and starts again.
    if (!m_started || store.tileColumns() != m_columns || store.tileRows() != m_rows) {
        reset(store);
        return false;
    }
    Step s;
    s.records = Diff(m_records, store.recordBlock().base(), store.recordBlock().used());
    s.index = Diff(m_index, store.tileIndex().bytes(), store.tileIndex().usedSize());
    s.header = Diff(m_header, store.header().bytes().data(), store.header().bytes().size());
    s.nodesBefore = m_nodes;
    s.nodesAfter = store.nodeCounter();
    m_nodes = s.nodesAfter;
    // A region that only changed size still counts as a step, because empty() compares the used
    // sizes.
    if (s.records.empty() && s.index.empty() && s.header.empty() && s.nodesBefore == s.nodesAfter) return false;
    m_undo.push_back(std::move(s));
    m_redo.clear();
    return true;
}

void EditHistory::Apply(const RegionChange& c, bool forward, std::vector<uint8_t>& shadow) {
    const size_t common = std::min(c.usedBefore, c.usedAfter);
    // Resizing to the target size first drops a shrunk tail or makes room for a grown one. Bytes
    // outside the runs are equal at both ends of the step.
    shadow.resize(forward ? c.usedAfter : c.usedBefore);
    for (const Run& run : c.runs) {
        const auto& bytes = forward ? run.after : run.before;
        std::memcpy(shadow.data() + run.offset, bytes.data(), bytes.size());
    }
    const auto& tail = forward ? c.tailAfter : c.tailBefore;
    if (!tail.empty()) std::memcpy(shadow.data() + common, tail.data(), tail.size());
}

void EditHistory::write(VectorStore& store, const Step& s, bool forward) {
    // The shadows take the step, then the store takes the shadows' changed bytes.
    Apply(s.records, forward, m_records);
    Apply(s.index, forward, m_index);
    Apply(s.header, forward, m_header);
    m_nodes = forward ? s.nodesAfter : s.nodesBefore;

    RecordBlock& rb = store.recordBlock();
    const size_t used = m_records.size();
    // When the restored size exceeds the committed space, the block is committed with 49,152 bytes
    // of slack. Writes reaching past the committed size are not made, and used is clamped to it.
    if (used > rb.committed()) rb.commit(used + 49'152);
    auto copyRuns = [](const RegionChange& c, bool fwd, auto&& put) {
        for (const Run& run : c.runs) put(run.offset, fwd ? run.after : run.before);
        const auto& tail = fwd ? c.tailAfter : c.tailBefore;
        if (!tail.empty()) put(std::min(c.usedBefore, c.usedAfter), tail);
    };
    copyRuns(s.records, forward, [&](size_t off, const std::vector<uint8_t>& b) {
        if (off + b.size() <= rb.committed()) std::memcpy(rb.base() + off, b.data(), b.size());
    });
    rb.setUsed(std::min(used, rb.committed()));
    TileIndex& ti = store.tileIndex();
    copyRuns(s.index, forward, [&](size_t off, const std::vector<uint8_t>& b) { ti.restore(off, b.data(), b.size()); });
    ti.setUsedSize(m_index.size());
    // The header is copied whole from its shadow rather than run by run.
    std::memcpy(store.header().bytes().data(), m_header.data(),
                std::min(m_header.size(), store.header().bytes().size()));
    store.setNodeCounter(m_nodes);
    store.setModified(true);
}

bool EditHistory::undo(VectorStore& store) {
    // Closing pending edits first makes the undone step the latest change and leaves the shadows
    // equal to the store, which write relies on.
    commitStep(store);
    if (m_undo.empty()) return false;
    Step s = std::move(m_undo.back());
    m_undo.pop_back();
    write(store, s, false);
    m_redo.push_back(std::move(s));
    return true;
}

bool EditHistory::redo(VectorStore& store) {
    // A new step means an edit happened after the last undo, and commitStep has already emptied
    // m_redo.
    if (commitStep(store)) return false;  // a new edit: nothing left to redo
    if (m_redo.empty()) return false;
    Step s = std::move(m_redo.back());
    m_redo.pop_back();
    write(store, s, true);
    m_undo.push_back(std::move(s));
    return true;
}

size_t EditHistory::stepBytes() const {
    size_t n = 0;
    // This counts the payload of runs and tails in both lists, not vector capacity or the Step
    // objects themselves.
    auto region = [&n](const RegionChange& c) {
        for (const Run& r : c.runs) n += r.before.size() + r.after.size();
        n += c.tailBefore.size() + c.tailAfter.size();
    };
    for (const auto* list : {&m_undo, &m_redo})
        for (const Step& s : *list) region(s.records), region(s.index), region(s.header);
    return n;
}

}  // namespace kestrik
