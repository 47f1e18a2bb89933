// The locating transformation of a sheet: pixel <-> map coefficient sets, the four
// frame corners, and their byte layout inside the vector file header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "georef/sheet_number.h"
#include "georef/solvers.h"

namespace kestrik {

struct LocatingGrid;

// One coefficient set: for an input (u, v) the output is c1*u*v + c2*u + c3*v + c4.
// Affine fits leave c1 at 0, so one formula serves both kinds of fit.
inline double applyCoefficients(const BilinearCoefficients& c, double u, double v) {
    return c[0] * u * v + c[1] * u + c[2] * v + c[3];
}

// Corner numbering: P1 top-left, P2 top-right, P3 bottom-right, P4 bottom-left.
struct SheetTransform {
    // Number of locating points; 0 means the sheet is not located.
    int16_t locatePointCount = 0;
    // Indexed P1..P4 (index 0 = P1); the header stores them in the slot order P1, P4, P2, P3.
    std::array<std::array<float, 2>, 4> frameCornerPixel{};
    std::array<GeoPoint, 4> frameCornerMap{};
    BilinearCoefficients ToUserX{};   // map X from pixel (x, y)
    BilinearCoefficients ToUserY{};   // map Y from pixel (x, y)
    BilinearCoefficients ToPixelX{};  // pixel x from map (X, Y)
    BilinearCoefficients ToPixelY{};  // pixel y from map (X, Y)

    bool located() const { return locatePointCount != 0; }
};

// Header bytes the transform occupies. The header is 272 bytes long; the bytes not
// listed here belong to the vector file and are left untouched by writes.
inline constexpr size_t kVectorHeaderSize = 272;
namespace header_offset {
inline constexpr size_t kLocatePointCount = 10;
inline constexpr size_t kCornerPixel = 12;   // 4 slots of f32 x, f32 y
inline constexpr size_t kCornerMap = 48;     // 4 slots of f64 x, f64 y
inline constexpr size_t kToUserX = 120;
inline constexpr size_t kToUserY = 152;
inline constexpr size_t kToPixelX = 192;
inline constexpr size_t kToPixelY = 224;
}  // namespace header_offset

// Header slot s holds corner kCornerOfSlot[s] (0-based: P1, P4, P2, P3).
inline constexpr std::array<int, 4> kCornerOfSlot = {0, 3, 1, 2};

// Reads the transform from a 272-byte header. A point count outside 1..49 is taken
// as 0 (not located).
SheetTransform readSheetTransform(const uint8_t* header);
// Writes the transform's fields into a 272-byte header, leaving the other bytes.
void writeSheetTransform(const SheetTransform& transform, uint8_t* header);

// Pixel (x right, y down from the top row) to map (metres, x east, y north), in
// place. Identity while the sheet is not located; uses the locating grid instead of
// the coefficients while a grid is given and active.
void pixelToMap(const SheetTransform& transform, const LocatingGrid* grid, double& x, double& y);
// The same for a pair of f32 values (vector store coordinates); the computation is
// done in f64 and rounded once.
void pixelToMap(const SheetTransform& transform, const LocatingGrid* grid, float& x, float& y);
// Map to pixel, in place. Identity while not located; the grid is never used.
void mapToPixel(const SheetTransform& transform, double& x, double& y);
void mapToPixel(const SheetTransform& transform, float& x, float& y);

// Little-endian byte accessors used by the header and report codecs.
namespace bytes {
double getF64(const uint8_t* p);
float getF32(const uint8_t* p);
int16_t getI16(const uint8_t* p);
uint32_t getU32(const uint8_t* p);
void putF64(uint8_t* p, double v);
void putF32(uint8_t* p, float v);
void putI16(uint8_t* p, int16_t v);
void putU32(uint8_t* p, uint32_t v);
}  // namespace bytes

}  // namespace kestrik
