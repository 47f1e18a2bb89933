// The locating transformation of the sheet as the exports and imports use it: pixel
// to map and back, and the four frame corners in map coordinates.
//
// Built from the 272 bytes of the vector file header; the georeferencing module does
// the arithmetic.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace kestrik {

struct LocatingGrid;

struct MapPoint {
    double x = 0;
    double y = 0;
};

class SheetGeoref {
public:
    // From the vector file header bytes (272 bytes).
    explicit SheetGeoref(const uint8_t* header);
    ~SheetGeoref();
    SheetGeoref(const SheetGeoref&) = delete;
    SheetGeoref& operator=(const SheetGeoref&) = delete;

    // True once the sheet has been located (a locating point count in 1..49).
    bool located() const;
    // The sheet's locating grid, when one is loaded: while it is active it replaces the
    // coefficients in pixelToMap, as everywhere else. Kept by pointer; may be null.
    void setGrid(const LocatingGrid* grid);

    // Pixel (x right, y down from the top row) to map metres (x east, y north), in
    // 64-bit and in the 32-bit variant (computed in 64-bit, rounded once). Identity
    // while not located.
    void pixelToMap(double& x, double& y) const;
    void pixelToMap(float& x, float& y) const;
    // Map to pixel, identity while not located.
    void mapToPixel(double& x, double& y) const;
    // Frame corners P1 (top-left), P2 (top-right), P3 (bottom-right), P4 (bottom-left)
    // in map coordinates; index 0 is P1.
    std::array<MapPoint, 4> frameCornerMap() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace kestrik
