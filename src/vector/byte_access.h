// Little-endian, unaligned loads and stores for the stored byte images (records,
// file header, tile index). Every field of a stored layout is reached through these:
// they copy bytes, so no pointer is ever cast to a wider type and alignment never
// matters.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kestrik {

static_assert(std::endian::native == std::endian::little, "stored layouts are little-endian byte images");

template <class T>
inline T loadLE(const uint8_t* p) {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
inline void storeLE(uint8_t* p, T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(p, &v, sizeof v);
}

}  // namespace kestrik
