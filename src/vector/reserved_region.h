// One address range reserved once and committed in steps, so that the bytes never
// move while the range lives: offsets into it (and pointers, while committed) stay
// valid for the life of the sheet. Pages beyond the committed size are inaccessible.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrik {

class ReservedRegion {
public:
    ReservedRegion() = default;
    ~ReservedRegion();
    ReservedRegion(const ReservedRegion&) = delete;
    ReservedRegion& operator=(const ReservedRegion&) = delete;

    // Reserves `bytes` of address space (nothing committed); false on failure.
    bool reserve(size_t bytes);
    // Makes the first `bytes` usable (never shrinks); false when that passes the
    // reservation or the system refuses. Newly committed bytes read as zero.
    bool commit(size_t bytes);
    // Gives the committed pages back (they read as zero when committed again).
    void releaseCommitted();
    // Unreserves everything.
    void release();

    bool reserved() const { return m_base != nullptr; }
    uint8_t* base() { return m_base; }
    const uint8_t* base() const { return m_base; }
    size_t reservedSize() const { return m_reserved; }
    size_t committed() const { return m_committed; }

private:
    uint8_t* m_base = nullptr;
    size_t m_reserved = 0;
    size_t m_committed = 0;  // as asked for
    size_t m_mapped = 0;     // rounded up to whole pages
};

}  // namespace kestrik
