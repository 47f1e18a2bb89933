// Small helpers shared by the thinning tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/bit_plane.h"

namespace kestrik::testing {

// A raster of random ink: each pixel ink with probability `density`, then smoothed
// into blobs and strokes when `blobby` (plain noise has few thin structures).
std::vector<uint8_t> randomRaster(int32_t width, int32_t height, double density, uint64_t seed, bool blobby);

// Many short one-pixel strokes (3 to 12 pixels, any direction): a skeleton dense in
// end points that face each other at every angle.
std::vector<uint8_t> randomStrokes(int32_t width, int32_t height, int strokes, uint64_t seed);

inline BitPlane planeOf(std::vector<uint8_t>& bits, int32_t width, int32_t height) {
    return {bits.data(), width, height, BitPlane::strideFor(width)};
}

// Ink pixels of a plane, for readable failure messages.
int64_t inkCount(const BitPlane& p);

// The first differing pixel of two planes of the same size as "x=.. r=..", or "".
std::string firstDifference(const BitPlane& a, const BitPlane& b);

}  // namespace kestrik::testing
