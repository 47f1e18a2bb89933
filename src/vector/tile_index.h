// The spatial index over tiles of 640 columns by 400 rows of the sheet.
//
// One byte region (written to and read from the index file unchanged):
//  1. TileSlot array of tileColumns x tileRows + 1 slots of 8 bytes: u32 list offset
//     from the start of the region, u16 list capacity (entries), u16 entry count.
//     Slot 0 lists the text, circle and arc records; the tile at column c, row r
//     uses slot r x tileColumns + c + 1.
//  2. The lists: TileEntry items of 8 bytes, u32 RecordOffset and u32 second word
//     (lines: index of the first point of the segment that enters the tile, 0 for
//     the tile of the first point; point symbols: 0; slot 0: the record kind).
// A fresh index gives every slot 80 entries, laid out behind the slot array in slot
// order. A full list moves to the end of the used region with 40 more entries; the
// old space is abandoned, never reused, and lists are never compacted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "vector/record_kind.h"
#include "vector/reserved_region.h"

namespace kestrik {

inline constexpr int kTileWidth = 640;
inline constexpr int kTileHeight = 400;
inline constexpr uint32_t kInitialListEntries = 80;
inline constexpr uint32_t kListGrowth = 40;
inline constexpr size_t kTileSlotSize = 8;
inline constexpr size_t kTileEntrySize = 8;

struct TileEntry {
    uint32_t record = 0;  // RecordOffset
    uint32_t second = 0;
    friend bool operator==(const TileEntry&, const TileEntry&) = default;
};

struct TileSlot {
    uint32_t listOffset = 0;
    uint16_t capacity = 0;
    uint16_t count = 0;
};

class RecordBlock;

class TileIndex {
public:
    // Tile grid of a sheet of w x h pixels: (w + 639) / 640 by (h + 399) / 400.
    static uint32_t columnsFor(uint32_t width) { return static_cast<uint32_t>((uint64_t{width} + 639) / 640); }
    static uint32_t rowsFor(uint32_t height) { return static_cast<uint32_t>((uint64_t{height} + 399) / 400); }
    // Bytes of a fresh index for that grid; nullopt when it cannot fit the region.
    static std::optional<size_t> freshSizeFor(uint32_t columns, uint32_t rows);

    bool reserve();
    // Drops everything (used size 0, nothing committed); the grid stays.
    void releaseCommitted();
    void setGrid(uint32_t columns, uint32_t rows) {
        m_columns = columns;
        m_rows = rows;
    }

    // Builds the fresh index (slot array and 80-entry lists) for the current grid.
    // False when it does not fit the region or cannot be committed.
    bool buildEmpty();
    // Takes `size` bytes as the index (the caller checks them with validate()).
    // False when the size passes the region or cannot be committed.
    bool load(const uint8_t* bytes, size_t size);

    // Adds an entry to / removes the first entry equal to both words from the list
    // of the tile at (column, row). Column -1 with row 0 addresses slot 0. A slot
    // outside 0..tileColumns x tileRows is ignored (true). add() is false when the
    // list had to grow and the region could not take it; the entry is then dropped.
    bool add(int column, int row, uint32_t record, uint32_t second);
    void remove(int column, int row, uint32_t record, uint32_t second);
    bool addToSlot(int64_t slot, uint32_t record, uint32_t second);
    void removeFromSlot(int64_t slot, uint32_t record, uint32_t second);

    // Slot number of a tile, or -1 when it lies outside the slot array.
    int64_t slotOf(int column, int row) const;
    // Slots of the grid, 0 while the index is empty.
    size_t slotCount() const { return m_used == 0 ? 0 : size_t{m_columns} * m_rows + 1; }
    TileSlot slot(size_t s) const;
    TileEntry entry(size_t s, size_t i) const;  // i < slot(s).count

    uint32_t tileColumns() const { return m_columns; }
    uint32_t tileRows() const { return m_rows; }
    size_t usedSize() const { return m_used; }
    const uint8_t* bytes() const { return m_region.base(); }
    bool empty() const { return m_used == 0; }
    bool reserved() const { return m_region.reserved(); }
    // Writes bytes back into the region and sets its used size (the edit history's
    // undo and redo). False when the region cannot hold them.
    bool restore(size_t offset, const uint8_t* data, size_t n);
    bool setUsedSize(size_t used);

    // Checks an index taken from a file against the grid and the record block: the
    // slot array fits, every list lies inside the used size, every count is within
    // its capacity, and every entry names the start of a record in the used block
    // whose kind fits the slot. nullopt when sound, else what is wrong.
    std::optional<std::string> validate(const RecordBlock& records) const;

private:
    bool ensureCommitted(size_t bytes);
    void writeSlot(size_t s, const TileSlot& slot);

    ReservedRegion m_region;
    size_t m_used = 0;
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
};

// Far enough outside any sheet that the tile lands outside the slot array, small
// enough that tile arithmetic never overflows.
inline constexpr float kTileCoordLimit = 1073741824.0f;  // 2^30

// trunc(v), with non-finite and huge values clamped to +-2^30.
inline int truncToPixel(float v) {
    if (!(v > -kTileCoordLimit)) return -static_cast<int>(kTileCoordLimit);  // also NaN
    if (!(v < kTileCoordLimit)) return static_cast<int>(kTileCoordLimit);
    return static_cast<int>(v);
}

// Tile of a sheet position: trunc(x) / 640, trunc(y) / 400 (C division, so small
// negative coordinates fall in column or row 0). Non-finite or huge coordinates are
// clamped far outside the sheet.
inline int tileColumnOf(float x) { return truncToPixel(x) / kTileWidth; }
inline int tileRowOf(float y) { return truncToPixel(y) / kTileHeight; }

// Pixel range [lo, hi] of a tile column or row of size `size` (tile 0 spans
// -size+1 .. size-1 because of the truncating division).
inline void tileSpan(int tile, int size, int& lo, int& hi) {
    if (tile > 0) {
        lo = tile * size;
        hi = lo + size - 1;
    } else if (tile == 0) {
        lo = -size + 1;
        hi = size - 1;
    } else {
        hi = tile * size;
        lo = hi - size + 1;
    }
}

}  // namespace kestrik
