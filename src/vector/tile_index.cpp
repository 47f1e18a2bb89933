/*
 * Keeps the tile index as raw little-endian bytes in its own reserved region, so it can be saved
 * and restored unchanged. After reserve() and setGrid(), buildEmpty() or load() fills the region.
 * add() and remove() then edit one tile's list in place, appending grown lists at m_used, and
 * validate() checks a loaded index against the record block.
 */
#include "vector/tile_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vector/byte_access.h"
#include "vector/line_record.h"
#include "vector/record_block.h"

namespace kestrik {

namespace {
size_t slotArrayBytes(uint64_t slots) { return static_cast<size_t>(slots * kTileSlotSize); }
}  // namespace

std::optional<size_t> TileIndex::freshSizeFor(uint32_t columns, uint32_t rows) {
    // Each tile has one slot, plus slot 0. Each slot takes 8 bytes and 80 entries of 8 bytes, so a
    // 10 x 10 grid needs 101 x 648 = 65,448 bytes.
    const uint64_t slots = uint64_t{columns} * rows + 1;
    const uint64_t bytes = slots * (kTileSlotSize + kInitialListEntries * kTileEntrySize);
    if (bytes > kRegionLimit) return std::nullopt;
    return static_cast<size_t>(bytes);
}

bool TileIndex::reserve() {
    m_used = 0;
    return m_region.reserve(kRegionLimit);
}

void TileIndex::releaseCommitted() {
    m_region.releaseCommitted();
    m_used = 0;
}

bool TileIndex::ensureCommitted(size_t bytes) {
    if (bytes > kRegionLimit) return false;
    if (bytes <= m_region.committed()) return true;
    // Commit with slack so that growing lists do not ask the system every time.
    const size_t want = std::min(kRegionLimit, bytes + size_t{49'152});
    // Tries the size plus 49,152, capped at the limit, then the exact size if that is refused;
    // e.g. 100,000 asks for 149,152 first, then 100,000.
    return m_region.commit(want) || m_region.commit(bytes);
}

bool TileIndex::restore(size_t offset, const uint8_t* data, size_t n) {
    // Commits through the end of the written range first, so an undo that restores bytes past the
    // current commit lands in usable pages.
    if (!ensureCommitted(offset + n)) return false;
    std::memcpy(m_region.base() + offset, data, n);
    return true;
}

bool TileIndex::setUsedSize(size_t used) {
    if (!ensureCommitted(used)) return false;
    m_used = used;
    return true;
}

bool TileIndex::buildEmpty() {
    // Starts from nothing so no earlier index is mixed in; released pages come back as zeros.
    m_region.releaseCommitted();
    m_used = 0;
    const auto size = freshSizeFor(m_columns, m_rows);
    if (!size || !ensureCommitted(*size)) return false;
    const size_t slots = size_t{m_columns} * m_rows + 1;
    const size_t listsStart = slotArrayBytes(slots);
    for (size_t s = 0; s < slots; ++s) {
        // Lists follow the slot array 640 bytes apart. With 101 slots the array ends at 808, slot
        // 0's list starts there and slot 1's at 1,448, all with count 0.
        writeSlot(s, TileSlot{static_cast<uint32_t>(listsStart + s * kInitialListEntries * kTileEntrySize),
                              static_cast<uint16_t>(kInitialListEntries), 0});
    }
    m_used = *size;
    return true;
}

bool TileIndex::load(const uint8_t* bytes, size_t size) {
    m_region.releaseCommitted();
    m_used = 0;
    if (size > kRegionLimit || !ensureCommitted(size)) return false;
    if (size > 0) std::memcpy(m_region.base(), bytes, size);
    m_used = size;
    return true;
}

int64_t TileIndex::slotOf(int column, int row) const {
    // Row-major with slot 0 in front: column 2, row 1 of a 10-column grid is slot 13, and column
    // -1, row 0 is slot 0.
    const int64_t slot = int64_t{row} * m_columns + column + 1;
    if (slot < 0 || slot > int64_t{m_columns} * m_rows) return -1;
    return slot;
}

TileSlot TileIndex::slot(size_t s) const {
    const uint8_t* p = m_region.base() + s * kTileSlotSize;
    return {loadLE<uint32_t>(p), loadLE<uint16_t>(p + 4), loadLE<uint16_t>(p + 6)};
}

void TileIndex::writeSlot(size_t s, const TileSlot& slot) {
    uint8_t* p = m_region.base() + s * kTileSlotSize;
    storeLE(p, slot.listOffset);
    storeLE(p + 4, slot.capacity);
    storeLE(p + 6, slot.count);
}

TileEntry TileIndex::entry(size_t s, size_t i) const {
    const uint8_t* p = m_region.base() + slot(s).listOffset + i * kTileEntrySize;
    return {loadLE<uint32_t>(p), loadLE<uint32_t>(p + 4)};
}

bool TileIndex::add(int column, int row, uint32_t record, uint32_t second) {
    return addToSlot(slotOf(column, row), record, second);
}

void TileIndex::remove(int column, int row, uint32_t record, uint32_t second) {
    removeFromSlot(slotOf(column, row), record, second);
}

bool TileIndex::addToSlot(int64_t s, uint32_t record, uint32_t second) {
    // An empty index has slotCount() 0, so every add is ignored until buildEmpty() or load().
    if (s < 0 || static_cast<size_t>(s) >= slotCount()) return true;  // outside the sheet: ignored
    const size_t si = static_cast<size_t>(s);
    TileSlot sl = slot(si);
    if (sl.count >= sl.capacity) {
        // Move the full list to the end of the region with 40 more entries; the old
        // space is abandoned.
        const size_t newCapacity = size_t{sl.capacity} + kListGrowth;
        // The new list starts at m_used: a full list of 80 becomes 120 entries there, and m_used
        // grows by 960 bytes.
        const size_t newOffset = m_used;
        const size_t newUsed = m_used + newCapacity * kTileEntrySize;
        // Capacity must still fit the u16 field and the offset the u32 field; on refusal nothing
        // has changed and the entry is dropped.
        if (newCapacity > UINT16_MAX || newOffset > UINT32_MAX || !ensureCommitted(newUsed)) return false;
        uint8_t* base = m_region.base();
        std::memmove(base + newOffset, base + sl.listOffset, size_t{sl.count} * kTileEntrySize);
        sl.listOffset = static_cast<uint32_t>(newOffset);
        sl.capacity = static_cast<uint16_t>(newCapacity);
        m_used = newUsed;
    }
    uint8_t* e = m_region.base() + sl.listOffset + size_t{sl.count} * kTileEntrySize;
    storeLE(e, record);
    storeLE(e + 4, second);
    ++sl.count;
    writeSlot(si, sl);
    return true;
}

void TileIndex::removeFromSlot(int64_t s, uint32_t record, uint32_t second) {
    if (s < 0 || static_cast<size_t>(s) >= slotCount()) return;
    const size_t si = static_cast<size_t>(s);
    TileSlot sl = slot(si);
    uint8_t* list = m_region.base() + sl.listOffset;
    for (size_t i = 0; i < sl.count; ++i) {
        uint8_t* e = list + i * kTileEntrySize;
        // Both words must match, so a record listed twice in one tile for different segments keeps
        // its other entry.
        if (loadLE<uint32_t>(e) != record || loadLE<uint32_t>(e + 4) != second) continue;
        // Later entries shift down one place, keeping their order and the list dense from index 0.
        std::memmove(e, e + kTileEntrySize, (sl.count - 1 - i) * kTileEntrySize);
        --sl.count;
        writeSlot(si, sl);
        return;
    }
}

std::optional<std::string> TileIndex::validate(const RecordBlock& records) const {
    const uint64_t slots = uint64_t{m_columns} * m_rows + 1;
    const uint64_t slotBytes = slots * kTileSlotSize;
    // The slot array must lie inside the used size before any slot is read from it.
    if (slotBytes > m_used)
        return "index of " + std::to_string(m_used) + " bytes is shorter than its slot array of " +
               std::to_string(slotBytes) + " bytes";
    // Record starts of the used block, and the kind of each.
    const size_t used = records.used();
    // One bit per byte of the used block marks the record starts found by walking it; e.g. offset
    // 130 sets bit 2 of word 2.
    std::vector<uint64_t> isStart((used + 63) / 64, 0);
    for (auto off = records.first(); off; off = records.next(*off))
        isStart[static_cast<size_t>(*off) / 64] |= uint64_t{1} << (static_cast<size_t>(*off) % 64);
    auto kindAt = [&](uint32_t off) -> uint8_t {
        // 0xFF marks an offset that is not a record start; walked records have only the known
        // kinds, so it never matches a real kind byte.
        if (off >= used || !(isStart[off / 64] >> (off % 64) & 1u)) return 0xFF;
        return records.base()[off];
    };

    struct Span {
        uint64_t begin, end;
        size_t slot;
    };
    std::vector<Span> spans;
    spans.reserve(static_cast<size_t>(slots));
    for (size_t s = 0; s < slots; ++s) {
        const TileSlot sl = slot(s);
        const uint64_t begin = sl.listOffset;
        const uint64_t end = begin + uint64_t{sl.capacity} * kTileEntrySize;
        if (sl.count > sl.capacity)
            return "slot " + std::to_string(s) + " holds " + std::to_string(sl.count) + " entries in a list of " +
                   std::to_string(sl.capacity);
        if (begin < slotBytes || end > m_used)
            return "slot " + std::to_string(s) + " list at " + std::to_string(begin) + ".." + std::to_string(end) +
                   " lies outside the lists area " + std::to_string(slotBytes) + ".." + std::to_string(m_used);
        if (sl.capacity > 0) spans.push_back({begin, end, s});
        for (size_t i = 0; i < sl.count; ++i) {
            const TileEntry e = entry(s, i);
            const uint8_t kind = kindAt(e.record);
            if (kind == 0xFF)
                return "slot " + std::to_string(s) + " entry " + std::to_string(i) + " names offset " +
                       std::to_string(e.record) + ", not the start of a record";
            bool fits;
            // Slot 0 takes texts, circles and arcs only, with the second word repeating the kind.
            // Tile slots take point symbols with second word 0, and lines with a point index below
            // the line's capacity.
            if (s == 0) {
                fits = (kind == 3 || kind == 4 || kind == 6) && e.second == kind;
            } else if (kind == 0) {
                fits = e.second == 0;
            } else if (kind == 1) {
                fits = e.second < ConstLineRecord(records.base() + e.record).capacity();
            } else {
                fits = false;
            }
            if (!fits)
                return "slot " + std::to_string(s) + " entry " + std::to_string(i) + " (" + std::to_string(e.record) +
                       ", " + std::to_string(e.second) + ") does not fit a record of kind " + std::to_string(kind);
        }
    }
    // Lists must not overlap: an add to one would overwrite another.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    // After sorting by start, checking neighbours is enough: each list must begin at or after the
    // end of the one before it.
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].begin < spans[i - 1].end)
            return "lists of slots " + std::to_string(spans[i - 1].slot) + " and " + std::to_string(spans[i].slot) +
                   " overlap";
    return std::nullopt;
}

}  // namespace kestrik
