/*
 * Reads and writes an object record's zero-terminated text field at offset 73 and its font bytes
 * at 157.
 */
#include "vector/object_record.h"

#include <cstring>

namespace kestrik {

std::string ConstObjectRecord::text() const {
    size_t n = 0;
    while (n < kTextFieldSize && m_p[73 + n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(m_p + 73), n);
}

std::array<uint8_t, kFontDescriptionSize> ConstObjectRecord::font() const {
    std::array<uint8_t, kFontDescriptionSize> f;
    std::memcpy(f.data(), m_p + 157, f.size());
    return f;
}

void ObjectRecord::setText(const std::string& gbText) const {
    std::memset(bytes() + 73, 0, kTextFieldSize);
    // At most 41 bytes are copied, leaving the last field byte zero for text() to stop at.
    const size_t n = gbText.size() < kTextFieldSize - 1 ? gbText.size() : kTextFieldSize - 1;
    std::memcpy(bytes() + 73, gbText.data(), n);
}

void ObjectRecord::setFont(const std::array<uint8_t, kFontDescriptionSize>& f) const {
    std::memcpy(bytes() + 157, f.data(), f.size());
}

}  // namespace kestrik
