/*
 * Grows and walks the append-only record block: reserve() comes first, then makeRoom() commits in
 * steps before each append. The walkers check every offset against the used size and against the
 * record's kind and size, so a damaged block ends the walk rather than reading past it.
 */
#include "vector/record_block.h"

namespace kestrik {

bool RecordBlock::reserve() {
    m_used = 0;
    return m_region.reserve(kRegionLimit);
}

bool RecordBlock::commit(size_t bytes) { return bytes <= kRegionLimit && m_region.commit(bytes); }

void RecordBlock::releaseCommitted() {
    m_region.releaseCommitted();
    m_used = 0;
}

bool RecordBlock::makeRoom(size_t size, bool fixedSize) {
    const size_t left = committed() - m_used;
    // Both tests leave at least one byte free past the record; e.g. 100 bytes left for a 105-byte
    // line commits used + 105 + 49,152 bytes.
    const bool enough = fixedSize ? left >= size + 1 : left > size;
    if (enough) return true;
    return commit(m_used + size + kCommitSlack);
}

std::optional<RecordOffset> RecordBlock::checked(size_t off) const {
    if (off >= m_used || !base()) return std::nullopt;
    if (recordSizeAt(base() + off, m_used - off) == 0) return std::nullopt;
    return static_cast<RecordOffset>(off);
}

std::optional<RecordOffset> RecordBlock::next(RecordOffset off) const {
    if (off < 0) return std::nullopt;
    const auto size = sizeAt(off);
    if (!size) return std::nullopt;
    return checked(static_cast<size_t>(off) + *size);
}

std::optional<size_t> RecordBlock::sizeAt(RecordOffset off) const {
    if (off < 0 || static_cast<size_t>(off) >= m_used || !base()) return std::nullopt;
    const size_t size = recordSizeAt(base() + off, m_used - static_cast<size_t>(off));
    if (size == 0) return std::nullopt;
    return size;
}

}  // namespace kestrik
