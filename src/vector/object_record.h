// Accessors of the 217-byte object record shared by texts (kind 3), circles (4) and
// arcs (6).
//
// Layout: 0 u8 kind, 1..72 attribute block, 73 char[42] text (zero-terminated, texts
//   only, GB 2312), 115 u8 deleted (0 live, 1 deleted), 116 u8 reserved (0),
//   117 u32 text setting, 121 u16 text setting (0 for circles and arcs),
//   123 2 bytes reserved, 125 f32 x1, 129 f32 y1 (text: first reference point;
//   circle/arc: centre), 133 f32 x2 (circle/arc: radius), 137 f32 y2,
//   141 f32 x4 extra (circle: cx + r, cy + r, 0, 0; arc: start x, y, end x, y),
//   157 60 bytes font description.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "vector/attribute_block.h"
#include "vector/byte_access.h"
#include "vector/record_kind.h"

namespace kestrik {

inline constexpr size_t kTextFieldSize = 42;
inline constexpr size_t kFontDescriptionSize = 60;

// The document's text settings copied into each new text, circle and arc: the two
// setting words and the 60-byte font description (kept as opaque bytes).
struct TextStyle {
    uint32_t setting = 0;
    uint16_t setting2 = 0;
    std::array<uint8_t, kFontDescriptionSize> font{};
};

class ConstObjectRecord {
public:
    explicit ConstObjectRecord(const uint8_t* record) : m_p(record) {}
    const uint8_t* bytes() const { return m_p; }

    RecordKind kind() const { return static_cast<RecordKind>(m_p[0]); }
    AttributeBlock attributes() const { return AttributeBlock::read(m_p); }
    uint8_t layer() const { return m_p[61]; }
    uint32_t colour() const { return loadLE<uint32_t>(m_p + 65); }
    // The text up to its terminator (at most 42 bytes; GB 2312).
    std::string text() const;
    uint8_t deleted() const { return m_p[115]; }
    bool live() const { return deleted() == 0; }
    uint32_t textSetting() const { return loadLE<uint32_t>(m_p + 117); }
    uint16_t textSetting2() const { return loadLE<uint16_t>(m_p + 121); }
    float x1() const { return loadLE<float>(m_p + 125); }
    float y1() const { return loadLE<float>(m_p + 129); }
    float x2() const { return loadLE<float>(m_p + 133); }  // radius for circles and arcs
    float y2() const { return loadLE<float>(m_p + 137); }
    float radius() const { return x2(); }
    float extra(size_t i) const { return loadLE<float>(m_p + 141 + 4 * i); }  // i in 0..3
    std::array<uint8_t, kFontDescriptionSize> font() const;

protected:
    const uint8_t* m_p;
};

class ObjectRecord : public ConstObjectRecord {
public:
    explicit ObjectRecord(uint8_t* record) : ConstObjectRecord(record) {}
    uint8_t* bytes() const { return const_cast<uint8_t*>(m_p); }

    void setAttributes(const AttributeBlock& a) const { a.write(bytes()); }
    void setLayer(uint8_t layer) const { bytes()[61] = layer; }
    void setColour(uint32_t c) const { storeLE(bytes() + 65, c); }
    void setDeleted(uint8_t d) const { bytes()[115] = d; }
    // Cut to 41 bytes; the rest of the field is zeroed.
    void setText(const std::string& gbText) const;
    void setTextSettings(uint32_t s, uint16_t s2) const {
        storeLE(bytes() + 117, s);
        storeLE(bytes() + 121, s2);
    }
    void setGeometry(float x1, float y1, float x2, float y2) const {
        storeLE(bytes() + 125, x1);
        storeLE(bytes() + 129, y1);
        storeLE(bytes() + 133, x2);
        storeLE(bytes() + 137, y2);
    }
    void setExtra(size_t i, float v) const { storeLE(bytes() + 141 + 4 * i, v); }
    void setFont(const std::array<uint8_t, kFontDescriptionSize>& f) const;
};

}  // namespace kestrik
