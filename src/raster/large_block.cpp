#include "raster/large_block.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kestrik {

std::vector<uint8_t> makeLargeBlock(size_t size, uint8_t fill) {
    std::vector<uint8_t> block;
    block.reserve(size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Advise the whole 2 MB pages inside the block; nothing of it has been written yet.
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(block.data());
    const uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = (begin + size) & ~(kHuge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a hint only
#endif
    block.resize(size, fill);
    return block;
}

}  // namespace kestrik
