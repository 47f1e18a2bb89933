// The record block: all records of the sheet, one after another, in one reserved
// range of 81,920,000 bytes that is committed in steps. It is written to and read
// from the vector file unchanged. Append-only while the sheet is open: deleting sets
// a flag, a line that has to grow is written again as a new record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vector/record_kind.h"
#include "vector/reserved_region.h"

namespace kestrik {

inline constexpr size_t kRegionLimit = 81'920'000;
inline constexpr size_t kInitialRecordCommit = 2'048'000;
inline constexpr size_t kCommitSlack = 49'152;

class RecordBlock {
public:
    // Reserves the range; false when the system refuses.
    bool reserve();
    // Commits at least `bytes`; false past the limit or when the system refuses.
    bool commit(size_t bytes);
    // Gives back what was committed; used size and committed size become 0.
    void releaseCommitted();

    // Makes room for one more record of `size` bytes at the end, committing
    // used + size + 49,152 bytes when the space left is too small. Lines ask for
    // more than `size` left (`fixedSize` false), the fixed-size records for at least
    // size + 1. False (nothing changed) when the commit fails.
    bool makeRoom(size_t size, bool fixedSize);

    uint8_t* base() { return m_region.base(); }
    const uint8_t* base() const { return m_region.base(); }
    uint8_t* at(RecordOffset off) { return base() + off; }
    const uint8_t* at(RecordOffset off) const { return base() + off; }
    size_t used() const { return m_used; }
    void setUsed(size_t used) { m_used = used; }  // caller keeps used <= committed
    size_t committed() const { return m_region.committed(); }
    bool reserved() const { return m_region.reserved(); }

    // Walk in storage order. first() is 0 when there is a record at offset 0; next()
    // the offset after the record at `off`. Both give nullopt at the end of the used
    // block, at an unknown kind byte, or at a record that does not fit.
    std::optional<RecordOffset> first() const { return checked(0); }
    std::optional<RecordOffset> next(RecordOffset off) const;
    // The record's kind and size when a whole record of a known kind starts there.
    std::optional<size_t> sizeAt(RecordOffset off) const;

private:
    std::optional<RecordOffset> checked(size_t off) const;

    ReservedRegion m_region;
    size_t m_used = 0;
};

}  // namespace kestrik
