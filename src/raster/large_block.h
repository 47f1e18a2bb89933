// Allocation of the very large byte blocks a whole sheet needs (hundreds of
// megabytes). On Linux the kernel is asked to back such a block with huge pages
// before it is first written: filling a fresh 160 MB block page by page costs
// 40,000 page faults, which on a virtual machine took 460-1000 ms against 15-180 ms
// with huge pages (measured while building the mosaic).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrik {

// `size` bytes, every one `fill`. Throws std::bad_alloc like any vector.
std::vector<uint8_t> makeLargeBlock(size_t size, uint8_t fill);

}  // namespace kestrik
