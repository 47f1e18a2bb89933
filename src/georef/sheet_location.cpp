/*
 * Moves a sheet's locating data between a vector file header and SheetLocation, and converts
 * points between pixel and map coordinates with it. Every header field goes through the
 * little-endian accessors, which copy bytes with memcpy so unaligned header positions need no
 * casts, and which reverse the bytes only on big-endian hosts. readSheetLocation and
 * writeSheetLocation walk the same offsets and the same slot order, so a written header reads back
 * to the same corners and coefficient sets, apart from a point count outside 1..49.
 */
#include "georef/sheet_location.h"

#include <bit>
#include <cstring>
#include <utility>

#include "georef/locating_grid.h"

namespace kestrik {

namespace bytes {
namespace {
template <class T>
T getLe(const uint8_t* p) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, p, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    T v;
    std::memcpy(&v, b, sizeof(T));
    return v;
}
template <class T>
void putLe(uint8_t* p, T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    std::memcpy(p, b, sizeof(T));
}
}  // namespace
double getF64(const uint8_t* p) { return getLe<double>(p); }
float getF32(const uint8_t* p) { return getLe<float>(p); }
int16_t getI16(const uint8_t* p) { return getLe<int16_t>(p); }
uint32_t getU32(const uint8_t* p) { return getLe<uint32_t>(p); }
void putF64(uint8_t* p, double v) { putLe(p, v); }
void putF32(uint8_t* p, float v) { putLe(p, v); }
void putI16(uint8_t* p, int16_t v) { putLe(p, v); }
void putU32(uint8_t* p, uint32_t v) { putLe(p, v); }
}  // namespace bytes

namespace {
void readSet(const uint8_t* p, BilinearCoefficients& c) {
    // Four f64 values take 32 bytes: kToUserX occupies bytes 120 to 151 and kToUserY 152 to 183,
    // and bytes 184 to 191 before kToPixelX are never touched.
    for (size_t i = 0; i < 4; ++i) c[i] = bytes::getF64(p + 8 * i);
}
void writeSet(uint8_t* p, const BilinearCoefficients& c) {
    for (size_t i = 0; i < 4; ++i) bytes::putF64(p + 8 * i, c[i]);
}
}  // namespace

SheetLocation readSheetLocation(const uint8_t* h) {
    using namespace header_offset;
    SheetLocation t;
    int16_t count = bytes::getI16(h + kLocatePointCount);
    t.locatePointCount = (count >= 1 && count <= 49) ? count : 0;
    for (size_t s = 0; s < 4; ++s) {
        // Slot 1, at byte 20, holds corner P4 (index 3), so the in-memory array stays in P1..P4
        // order whatever the header order.
        const size_t corner = static_cast<size_t>(kCornerOfSlot[s]);
        t.frameCornerPixel[corner][0] = bytes::getF32(h + kCornerPixel + 8 * s);
        t.frameCornerPixel[corner][1] = bytes::getF32(h + kCornerPixel + 8 * s + 4);
        t.frameCornerMap[corner].x = bytes::getF64(h + kCornerMap + 16 * s);
        t.frameCornerMap[corner].y = bytes::getF64(h + kCornerMap + 16 * s + 8);
    }
    readSet(h + kToUserX, t.transform.toUserX);
    readSet(h + kToUserY, t.transform.toUserY);
    readSet(h + kToPixelX, t.transform.toPixelX);
    readSet(h + kToPixelY, t.transform.toPixelY);
    return t;
}

void writeSheetLocation(const SheetLocation& t, uint8_t* h) {
    using namespace header_offset;
    // The count is written as given, and a count outside 1..49 reads back as 0.
    bytes::putI16(h + kLocatePointCount, t.locatePointCount);
    for (size_t s = 0; s < 4; ++s) {
        const size_t corner = static_cast<size_t>(kCornerOfSlot[s]);
        bytes::putF32(h + kCornerPixel + 8 * s, t.frameCornerPixel[corner][0]);
        bytes::putF32(h + kCornerPixel + 8 * s + 4, t.frameCornerPixel[corner][1]);
        bytes::putF64(h + kCornerMap + 16 * s, t.frameCornerMap[corner].x);
        bytes::putF64(h + kCornerMap + 16 * s + 8, t.frameCornerMap[corner].y);
    }
    writeSet(h + kToUserX, t.transform.toUserX);
    writeSet(h + kToUserY, t.transform.toUserY);
    writeSet(h + kToPixelX, t.transform.toPixelX);
    writeSet(h + kToPixelY, t.transform.toPixelY);
}

void pixelToMap(const SheetLocation& t, const LocatingGrid* grid, double& x, double& y) {
    if (!t.located()) return;
    // An active grid takes precedence over the coefficient sets, but only once the sheet is
    // located.
    if (grid && grid->active) {
        grid->evaluate(x, y);
        return;
    }
    // Both outputs are computed from the original x and y before either is overwritten; assigning
    // x first would feed the new X into Y. With toUserX = {0, 2, 0, 100} and pixel (3, 5), X = 2*3
    // + 100 = 106.
    const double X = applyCoefficients(t.transform.toUserX, x, y);
    const double Y = applyCoefficients(t.transform.toUserY, x, y);
    x = X;
    y = Y;
}

void pixelToMap(const SheetLocation& t, const LocatingGrid* grid, float& x, float& y) {
    double dx = x, dy = y;
    pixelToMap(t, grid, dx, dy);
    x = static_cast<float>(dx);
    y = static_cast<float>(dy);
}

void mapToPixel(const SheetLocation& t, double& x, double& y) {
    if (!t.located()) return;
    const double px = applyCoefficients(t.transform.toPixelX, x, y);
    const double py = applyCoefficients(t.transform.toPixelY, x, y);
    x = px;
    y = py;
}

void mapToPixel(const SheetLocation& t, float& x, float& y) {
    double dx = x, dy = y;
    mapToPixel(t, dx, dy);
    x = static_cast<float>(dx);
    y = static_cast<float>(dy);
}

}  // namespace kestrik
