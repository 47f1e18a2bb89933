#include "vector/reserved_region.h"

#include <sys/mman.h>
#include <unistd.h>

namespace kestrik {

namespace {
size_t pageSize() {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}
size_t roundUp(size_t n) {
    const size_t p = pageSize();
    return (n + p - 1) / p * p;
}
}  // namespace

ReservedRegion::~ReservedRegion() { release(); }

bool ReservedRegion::reserve(size_t bytes) {
    release();
    const size_t size = roundUp(bytes);
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
    m_base = static_cast<uint8_t*>(p);
    m_reserved = bytes;
#ifdef MADV_HUGEPAGE
    // Large pages halve the cost of first touching a freshly read block (an 80 MB
    // open spends most of its time faulting pages in); only a hint.
    madvise(p, size, MADV_HUGEPAGE);
#endif
    return true;
}

bool ReservedRegion::commit(size_t bytes) {
    if (!m_base || bytes > m_reserved) return false;
    if (bytes <= m_committed) return true;
    const size_t mapped = roundUp(bytes);
    if (mapped > m_mapped) {
        if (mprotect(m_base + m_mapped, mapped - m_mapped, PROT_READ | PROT_WRITE) != 0) return false;
        m_mapped = mapped;
    }
    m_committed = bytes;
    return true;
}

void ReservedRegion::releaseCommitted() {
    if (m_base && m_mapped > 0) {
        // Dropping the pages makes them read as zero when committed again.
        madvise(m_base, m_mapped, MADV_DONTNEED);
        mprotect(m_base, m_mapped, PROT_NONE);
    }
    m_mapped = 0;
    m_committed = 0;
}

void ReservedRegion::release() {
    if (m_base) munmap(m_base, roundUp(m_reserved));
    m_base = nullptr;
    m_reserved = 0;
    m_committed = 0;
    m_mapped = 0;
}

}  // namespace kestrik
