// The 272-byte header of the vector file, kept verbatim by the store.
//
// Layout (little-endian): 0 u32 width, 4 u32 height (raster pixels), 8 u16 resolution
// (dpi; 0: 1 pixel = 1 unit), 10 i16 locatePointCount (0 not located; 5 and more: two
// 400-byte locating blocks follow the header), 12 f32 x 8 pixel corners, 44 reserved,
// 48 f64 x 8 corner map values, 112 144 bytes sheet parameters (f64 words; ToUserX at
// 120, ToUserY at 152, ToPixelX at 192, ToPixelY at 224, the rest belong to edge
// matching), 256 f32 sheet flag (1.0 new), 260 i32 first frame line, 264 i32 second
// frame line (RecordOffsets), 268 reserved.
//
// Corner slots are stored in the order P1, P4, P2, P3 (P1 top-left, P2 top-right,
// P3 bottom-right, P4 bottom-left); the accessors take the slot number 0..3 as stored.
#pragma once

#include <array>
#include <cstdint>

#include "vector/byte_access.h"
#include "vector/sheet_transform.h"

namespace kestrik {

inline constexpr size_t kVectorHeaderSize = 272;

struct CornerPixel {
    float x = 0;
    float y = 0;
};
struct CornerMap {
    double x = 0;
    double y = 0;
};

class VectorFileHeader {
public:
    // All bytes zero (not a valid new header; use makeNew).
    VectorFileHeader() = default;
    // A new header: the raster size, its resolution, not located, corner values
    // (0, 0), (0, h - 1), (w - 1, 0), (w - 1, h - 1) in slot order, sheet flag 1.0.
    static VectorFileHeader makeNew(uint32_t width, uint32_t height, uint16_t resolution);
    static VectorFileHeader fromBytes(const uint8_t* bytes);  // 272 bytes

    const std::array<uint8_t, kVectorHeaderSize>& bytes() const { return m_b; }
    std::array<uint8_t, kVectorHeaderSize>& bytes() { return m_b; }

    uint32_t width() const { return loadLE<uint32_t>(&m_b[0]); }
    uint32_t height() const { return loadLE<uint32_t>(&m_b[4]); }
    uint16_t resolution() const { return loadLE<uint16_t>(&m_b[8]); }
    int16_t locatePointCount() const { return loadLE<int16_t>(&m_b[10]); }
    // 5 and more: two 400-byte locating blocks follow the header in the file.
    bool hasLocatingBlocks() const { return locatePointCount() >= 5; }
    // The count as the document takes it: values outside 1..49 are 0.
    int documentLocateCount() const;

    CornerPixel pixelCorner(int slot) const;
    CornerMap cornerValue(int slot) const;
    float sheetFlag() const { return loadLE<float>(&m_b[256]); }
    int32_t firstFrameLine() const { return loadLE<int32_t>(&m_b[260]); }
    int32_t secondFrameLine() const { return loadLE<int32_t>(&m_b[264]); }
    // The 18 f64 words of the sheet parameter area (offset 112 + 8 i).
    double sheetParameter(int i) const { return loadLE<double>(&m_b[112 + 8 * i]); }
    SheetTransform sheetTransform() const;

    void setWidth(uint32_t w) { storeLE(&m_b[0], w); }
    void setHeight(uint32_t h) { storeLE(&m_b[4], h); }
    void setResolution(uint16_t r) { storeLE(&m_b[8], r); }
    void setLocatePointCount(int16_t n) { storeLE(&m_b[10], n); }
    void setPixelCorner(int slot, CornerPixel p);
    void setCornerValue(int slot, CornerMap p);
    void setSheetFlag(float f) { storeLE(&m_b[256], f); }
    void setFirstFrameLine(int32_t off) { storeLE(&m_b[260], off); }
    void setSecondFrameLine(int32_t off) { storeLE(&m_b[264], off); }
    void setSheetParameter(int i, double v) { storeLE(&m_b[112 + 8 * i], v); }
    void setSheetTransform(const SheetTransform& t);

    friend bool operator==(const VectorFileHeader&, const VectorFileHeader&) = default;

private:
    std::array<uint8_t, kVectorHeaderSize> m_b{};
};

}  // namespace kestrik
