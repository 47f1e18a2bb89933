// The two 400-byte locating blocks a vector file carries after its header when
// locatePointCount is 5 or more: entries 0..24 of the document's pixel points and of
// its map points, each entry f64 x, f64 y (entry 0 unused, points numbered from 1).
// The vector file only moves these bytes; their meaning belongs to locating.
#pragma once

#include <array>
#include <cstdint>

#include "vector/byte_access.h"

namespace kestrik {

inline constexpr size_t kGeorefBlockSize = 400;
inline constexpr int kGeorefBlockEntries = 25;

struct GeorefBlocks {
    std::array<uint8_t, kGeorefBlockSize> pixelPoints{};
    std::array<uint8_t, kGeorefBlockSize> mapPoints{};

    // Entry i (0..24) of a block as (x, y).
    static double entryX(const std::array<uint8_t, kGeorefBlockSize>& b, int i) { return loadLE<double>(&b[16 * i]); }
    static double entryY(const std::array<uint8_t, kGeorefBlockSize>& b, int i) {
        return loadLE<double>(&b[16 * i + 8]);
    }
    static void setEntry(std::array<uint8_t, kGeorefBlockSize>& b, int i, double x, double y) {
        storeLE(&b[16 * i], x);
        storeLE(&b[16 * i + 8], y);
    }
    friend bool operator==(const GeorefBlocks&, const GeorefBlocks&) = default;
};

}  // namespace kestrik
