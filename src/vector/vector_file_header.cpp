/*
 * Reads and writes the header purely as fixed offsets in its one 272-byte array, so a header
 * loaded by fromBytes and saved unchanged comes back byte for byte.
 */
#include "vector/vector_file_header.h"

#include <cstring>

namespace kestrik {

namespace {
// Sheet transform coefficient sets inside the header.
constexpr size_t kToUserX = 120, kToUserY = 152, kToPixelX = 192, kToPixelY = 224;

// Each coefficient set is four consecutive f64 words, 32 bytes, so the set at 152 ends at 184 and
// bytes 184..191 are never touched here.
void readSet(const uint8_t* b, SheetTransform::Coefficients& c) {
    for (size_t i = 0; i < 4; ++i) c[i] = loadLE<double>(b + 8 * i);
}
void writeSet(uint8_t* b, const SheetTransform::Coefficients& c) {
    for (size_t i = 0; i < 4; ++i) storeLE(b + 8 * i, c[i]);
}
}  // namespace

VectorFileHeader VectorFileHeader::makeNew(uint32_t width, uint32_t height, uint16_t resolution) {
    VectorFileHeader h;
    h.setWidth(width);
    h.setHeight(height);
    h.setResolution(resolution);
    // Computed in double, so a zero width gives -1 rather than wrapping; for 1000 x 800 the
    // corners are (0,0), (0,799), (999,0), (999,799).
    const double w1 = static_cast<double>(width) - 1.0;
    const double h1 = static_cast<double>(height) - 1.0;
    h.setCornerValue(0, {0.0, 0.0});
    h.setCornerValue(1, {0.0, h1});
    h.setCornerValue(2, {w1, 0.0});
    h.setCornerValue(3, {w1, h1});
    h.setSheetFlag(1.0f);
    return h;
}

VectorFileHeader VectorFileHeader::fromBytes(const uint8_t* bytes) {
    VectorFileHeader h;
    std::memcpy(h.m_b.data(), bytes, kVectorHeaderSize);
    return h;
}

int VectorFileHeader::documentLocateCount() const {
    const int n = locatePointCount();
    // For example 5 stays 5, while 0, -2 and 50 all give 0.
    return n >= 1 && n <= 49 ? n : 0;
}

CornerPixel VectorFileHeader::pixelCorner(int slot) const {
    // The slot must be 0..3; slot s sits at 12 + 8 s, so slot 3 ends at byte 43.
    const uint8_t* p = &m_b[static_cast<size_t>(12 + 8 * slot)];
    return {loadLE<float>(p), loadLE<float>(p + 4)};
}

CornerMap VectorFileHeader::cornerValue(int slot) const {
    const uint8_t* p = &m_b[static_cast<size_t>(48 + 16 * slot)];
    return {loadLE<double>(p), loadLE<double>(p + 8)};
}

void VectorFileHeader::setPixelCorner(int slot, CornerPixel c) {
    uint8_t* p = &m_b[static_cast<size_t>(12 + 8 * slot)];
    storeLE(p, c.x);
    storeLE(p + 4, c.y);
}

void VectorFileHeader::setCornerValue(int slot, CornerMap c) {
    uint8_t* p = &m_b[static_cast<size_t>(48 + 16 * slot)];
    storeLE(p, c.x);
    storeLE(p + 8, c.y);
}

SheetTransform VectorFileHeader::sheetTransform() const {
    SheetTransform t;
    readSet(&m_b[kToUserX], t.toUserX);
    readSet(&m_b[kToUserY], t.toUserY);
    readSet(&m_b[kToPixelX], t.toPixelX);
    readSet(&m_b[kToPixelY], t.toPixelY);
    return t;
}

// Only the four coefficient sets are written; the other sheet parameter words keep their bytes.
void VectorFileHeader::setSheetTransform(const SheetTransform& t) {
    writeSet(&m_b[kToUserX], t.toUserX);
    writeSet(&m_b[kToUserY], t.toUserY);
    writeSet(&m_b[kToPixelX], t.toPixelX);
    writeSet(&m_b[kToPixelY], t.toPixelY);
}

}  // namespace kestrik
