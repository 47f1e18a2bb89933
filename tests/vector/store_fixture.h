// Builders shared by the vector store tests: a store on a small sheet, lines from
// coordinate lists, and little-endian byte images written field by field.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "vector/vector_store.h"

namespace kestrik::testing {

inline StoreEnvironment smallSheet(uint32_t w = 2000, uint32_t h = 1500) {
    StoreEnvironment env;
    env.rasterWidth = w;
    env.rasterHeight = h;
    env.rasterResolution = 300;
    return env;
}

inline void fillBuffer(VectorStore& s, std::initializer_list<VecPoint> pts) {
    s.pointBuffer().clear();
    for (const VecPoint& p : pts) s.pointBuffer().push(p);
}

// A digitized line without joins on the default attributes; returns its offset.
inline RecordOffset addLine(VectorStore& s, std::initializer_list<VecPoint> pts,
                            const AttributeBlock& a = AttributeBlock::defaults(0, 0xFFFFFF)) {
    fillBuffer(s, pts);
    s.joinContext().clear();
    s.AddDigitizedLine(false, 0, a);
    return s.lastAdded();
}

inline std::vector<VecPoint> pointsOf(const VectorStore& s, RecordOffset off) {
    std::vector<VecPoint> v;
    auto line = s.lineAt(off);
    if (line)
        for (size_t i = 0; i < line->usablePointCount(); ++i) v.push_back(line->point(i));
    return v;
}

// Entries of the tile at (column, row); column -1, row 0 for the object list.
inline std::vector<TileEntry> tileEntries(const VectorStore& s, int column, int row) {
    std::vector<TileEntry> v;
    const auto slot = s.tileIndex().slotOf(column, row);
    if (slot < 0) return v;
    const TileSlot sl = s.tileIndex().slot(static_cast<size_t>(slot));
    for (size_t i = 0; i < sl.count; ++i) v.push_back(s.tileIndex().entry(static_cast<size_t>(slot), i));
    return v;
}

// Byte image written field by field, to state a stored layout independently of the
// accessors under test.
class Bytes {
public:
    explicit Bytes(size_t n) : m_b(n, 0) {}
    template <class T>
    Bytes& put(size_t off, T v) {
        std::memcpy(&m_b[off], &v, sizeof v);
        return *this;
    }
    Bytes& str(size_t off, const std::string& s) {
        std::memcpy(&m_b[off], s.data(), s.size());
        return *this;
    }
    const std::vector<uint8_t>& vec() const { return m_b; }
    std::string str() const { return std::string(m_b.begin(), m_b.end()); }

private:
    std::vector<uint8_t> m_b;
};

inline std::vector<uint8_t> blockBytes(const VectorStore& s, RecordOffset off, size_t n) {
    const uint8_t* p = s.recordBlock().base() + off;
    return std::vector<uint8_t>(p, p + n);
}

}  // namespace kestrik::testing
