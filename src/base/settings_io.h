// Byte and file helpers shared by the configuration stores (settings block, layer
// table, profile). Stored numbers are little-endian; they are assembled from bytes so
// that nothing depends on the host's byte order or alignment.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrik::settings_io {

inline uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t getU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline int16_t getI16(const uint8_t* p) { return static_cast<int16_t>(getU16(p)); }
inline int32_t getI32(const uint8_t* p) { return static_cast<int32_t>(getU32(p)); }
inline float getF32(const uint8_t* p) { return std::bit_cast<float>(getU32(p)); }

inline void putU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putI16(uint8_t* p, int16_t v) { putU16(p, static_cast<uint16_t>(v)); }
inline void putI32(uint8_t* p, int32_t v) { putU32(p, static_cast<uint32_t>(v)); }
inline void putF32(uint8_t* p, float v) { putU32(p, std::bit_cast<uint32_t>(v)); }

// Up to `maxBytes` from the start of the file; nullopt when it cannot be opened.
std::optional<std::string> readFilePrefix(const std::filesystem::path& file, std::size_t maxBytes);

// Writes `bytes` to a temporary file beside `file` and renames it into place, creating
// the directory first. On any failure the previous file is untouched and the
// temporary is removed.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace kestrik::settings_io
