// The locating data of a sheet: the point count, the four frame corners and the
// SheetTransform coefficient sets (pixel <-> map), with their byte layout inside the
// vector file header and the two evaluation operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "georef/sheet_number.h"
#include "georef/solvers.h"
#include "vector/sheet_transform.h"
#include "vector/vector_file_header.h"

namespace kestrik {

struct LocatingGrid;

// One coefficient set: for an input (u, v) the output is c1*u*v + c2*u + c3*v + c4.
// Affine fits leave c1 at 0, so one formula serves both kinds of fit.
inline double applyCoefficients(const BilinearCoefficients& c, double u, double v) {
    return c[0] * u * v + c[1] * u + c[2] * v + c[3];
}

// Corner numbering: P1 top-left, P2 top-right, P3 bottom-right, P4 bottom-left.
struct SheetLocation {
    // Number of locating points; 0 means the sheet is not located.
    int16_t locatePointCount = 0;
    // Indexed P1..P4 (index 0 = P1); the header stores them in the slot order P1, P4, P2, P3.
    std::array<std::array<float, 2>, 4> frameCornerPixel{};
    std::array<GeoPoint, 4> frameCornerMap{};
    // toUserX, toUserY: map X, Y from pixel (x, y); toPixelX, toPixelY: back.
    SheetTransform transform;

    bool located() const { return locatePointCount != 0; }
};

// Header bytes the locating data occupies (the header is kVectorHeaderSize = 272
// bytes); the bytes not listed here belong to the vector file and are left untouched
// by writes.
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

// Reads the locating data from a 272-byte header. A point count outside 1..49 is taken
// as 0 (not located).
SheetLocation readSheetLocation(const uint8_t* header);
// Writes the locating data into a 272-byte header, leaving the other bytes.
void writeSheetLocation(const SheetLocation& transform, uint8_t* header);

// Pixel (x right, y down from the top row) to map (metres, x east, y north), in
// place. Identity while the sheet is not located; uses the locating grid instead of
// the coefficients while a grid is given and active.
void pixelToMap(const SheetLocation& transform, const LocatingGrid* grid, double& x, double& y);
// The same for a pair of f32 values (vector store coordinates); the computation is
// done in f64 and rounded once.
void pixelToMap(const SheetLocation& transform, const LocatingGrid* grid, float& x, float& y);
// Map to pixel, in place. Identity while not located; the grid is never used.
void mapToPixel(const SheetLocation& transform, double& x, double& y);
void mapToPixel(const SheetLocation& transform, float& x, float& y);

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
