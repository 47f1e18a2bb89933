// Accessors of a point-symbol record (kind 0, 89 bytes).
//
// Layout: 0 u8 kind = 0, 1..72 attribute block, 73 u8 deleted, 74 reserved,
//   75 u16 symbolNumber, 77 u8 reserved (written as 1), 78 reserved,
//   79 u16 angle in tenths of a degree, 81 f32 x, 85 f32 y (sheet pixels).
#pragma once

#include <cstdint>

#include "vector/attribute_block.h"
#include "vector/byte_access.h"
#include "vector/record_kind.h"

namespace kestrik {

class ConstPointRecord {
public:
    explicit ConstPointRecord(const uint8_t* record) : m_p(record) {}
    const uint8_t* bytes() const { return m_p; }

    AttributeBlock attributes() const { return AttributeBlock::read(m_p); }
    uint8_t layer() const { return m_p[61]; }
    uint32_t colour() const { return loadLE<uint32_t>(m_p + 65); }
    uint8_t deleted() const { return m_p[73]; }
    bool live() const { return deleted() == 0; }
    uint16_t symbolNumber() const { return loadLE<uint16_t>(m_p + 75); }
    uint16_t angle() const { return loadLE<uint16_t>(m_p + 79); }
    float x() const { return loadLE<float>(m_p + 81); }
    float y() const { return loadLE<float>(m_p + 85); }

protected:
    const uint8_t* m_p;
};

class PointRecord : public ConstPointRecord {
public:
    explicit PointRecord(uint8_t* record) : ConstPointRecord(record) {}
    uint8_t* bytes() const { return const_cast<uint8_t*>(m_p); }

    void setAttributes(const AttributeBlock& a) const { a.write(bytes()); }
    void setLayer(uint8_t layer) const { bytes()[61] = layer; }
    void setColour(uint32_t c) const { storeLE(bytes() + 65, c); }
    void setDeleted(uint8_t d) const { bytes()[73] = d; }
    void setSymbolNumber(uint16_t s) const { storeLE(bytes() + 75, s); }
    void setAngle(uint16_t a) const { storeLE(bytes() + 79, a); }
    void setPosition(float x, float y) const {
        storeLE(bytes() + 81, x);
        storeLE(bytes() + 85, y);
    }
};

}  // namespace kestrik
