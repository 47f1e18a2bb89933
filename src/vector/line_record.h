// Accessors of a line record (kind 1): a polyline with its attribute block.
//
// Layout (offsets from the kind byte, little-endian, unaligned):
//   0 u8 kind = 1, 1..72 attribute block, 73 u8 deleted (0 live, 1 deleted by the
//   user, 2 transient walk mark, 3 deleted for good), 74 reserved, 75 i16 symbolNumber
//   (0 plain; negative: pen style -n), 77 u8 closedFlag (closed kind), 78 3 reserved,
//   81 f32 lineWidth (0 default, > 0 tenths of a millimetre, < 0 pixels),
//   85 u16 startNode, 87 u16 endNode, 89 u16 capacity, 91 u16 pointCount,
//   93 f32 labelX, 97 f32 labelY, 101 u32 reserved, 105 (f32 x, f32 y) x capacity.
// The record size is 105 + 8 x capacity. Coordinates are sheet pixels, y counted
// from the top row.
//
// ConstLineRecord reads, LineRecord also writes. Both are plain views over bytes of
// the record block; they check nothing, so take them only from records the store
// walked or validated (the store's lineAt() does).
#pragma once

#include <cstdint>

#include "vector/attribute_block.h"
#include "vector/byte_access.h"
#include "vector/record_kind.h"

namespace kestrik {

struct VecPoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const VecPoint&, const VecPoint&) = default;
};

namespace line_field {
inline constexpr size_t kDeleted = 73;
inline constexpr size_t kSymbolNumber = 75;
inline constexpr size_t kClosedFlag = 77;
inline constexpr size_t kLineWidth = 81;
inline constexpr size_t kStartNode = 85;
inline constexpr size_t kEndNode = 87;
inline constexpr size_t kCapacity = 89;
inline constexpr size_t kPointCount = 91;
inline constexpr size_t kLabelX = 93;
inline constexpr size_t kLabelY = 97;
inline constexpr size_t kPoints = 105;
}  // namespace line_field

class ConstLineRecord {
public:
    explicit ConstLineRecord(const uint8_t* record) : m_p(record) {}
    const uint8_t* bytes() const { return m_p; }

    AttributeBlock attributes() const { return AttributeBlock::read(m_p); }
    uint8_t layer() const { return m_p[61]; }
    uint32_t colour() const { return loadLE<uint32_t>(m_p + 65); }
    uint8_t deleted() const { return m_p[line_field::kDeleted]; }
    bool live() const { return deleted() == 0; }
    int16_t symbolNumber() const { return loadLE<int16_t>(m_p + line_field::kSymbolNumber); }
    uint8_t closedFlag() const { return m_p[line_field::kClosedFlag]; }
    float lineWidth() const { return loadLE<float>(m_p + line_field::kLineWidth); }
    uint16_t startNode() const { return loadLE<uint16_t>(m_p + line_field::kStartNode); }
    uint16_t endNode() const { return loadLE<uint16_t>(m_p + line_field::kEndNode); }
    uint16_t capacity() const { return loadLE<uint16_t>(m_p + line_field::kCapacity); }
    uint16_t pointCount() const { return loadLE<uint16_t>(m_p + line_field::kPointCount); }
    // The point count a reader may use: pointCount limited to capacity (a record
    // read from a damaged file can claim more points than it has slots).
    uint16_t usablePointCount() const { return pointCount() <= capacity() ? pointCount() : capacity(); }
    float labelX() const { return loadLE<float>(m_p + line_field::kLabelX); }
    float labelY() const { return loadLE<float>(m_p + line_field::kLabelY); }
    size_t size() const { return lineRecordSize(capacity()); }

    // Point slot i (0 <= i < capacity).
    float x(size_t i) const { return loadLE<float>(m_p + line_field::kPoints + 8 * i); }
    float y(size_t i) const { return loadLE<float>(m_p + line_field::kPoints + 8 * i + 4); }
    VecPoint point(size_t i) const { return {x(i), y(i)}; }
    // End points; (0, 0) for a damaged record without usable points.
    VecPoint first() const { return usablePointCount() > 0 ? point(0) : VecPoint{}; }
    VecPoint last() const { return usablePointCount() > 0 ? point(usablePointCount() - 1u) : VecPoint{}; }
    // First point equals last point with at least 3 points.
    bool isClosedShape() const;

protected:
    const uint8_t* m_p;
};

class LineRecord : public ConstLineRecord {
public:
    explicit LineRecord(uint8_t* record) : ConstLineRecord(record) {}
    uint8_t* bytes() const { return const_cast<uint8_t*>(m_p); }

    void setAttributes(const AttributeBlock& a) const { a.write(bytes()); }
    void setLayer(uint8_t layer) const { bytes()[61] = layer; }
    void setColour(uint32_t c) const { storeLE(bytes() + 65, c); }
    void setDeleted(uint8_t d) const { bytes()[line_field::kDeleted] = d; }
    void setSymbolNumber(int16_t s) const { storeLE(bytes() + line_field::kSymbolNumber, s); }
    void setClosedFlag(uint8_t f) const { bytes()[line_field::kClosedFlag] = f; }
    void setLineWidth(float w) const { storeLE(bytes() + line_field::kLineWidth, w); }
    void setStartNode(uint16_t n) const { storeLE(bytes() + line_field::kStartNode, n); }
    void setEndNode(uint16_t n) const { storeLE(bytes() + line_field::kEndNode, n); }
    // Lowering the count shortens the line in place; the record keeps its capacity.
    void setPointCount(uint16_t n) const { storeLE(bytes() + line_field::kPointCount, n); }
    void setLabel(float x, float y) const {
        storeLE(bytes() + line_field::kLabelX, x);
        storeLE(bytes() + line_field::kLabelY, y);
    }
    void setPoint(size_t i, VecPoint p) const {
        storeLE(bytes() + line_field::kPoints + 8 * i, p.x);
        storeLE(bytes() + line_field::kPoints + 8 * i + 4, p.y);
    }
    // Reverses points 0..pointCount-1 in place (nodes are not touched).
    void reversePoints() const;
};

}  // namespace kestrik
