// Synthetic contour sheets whose contours are known: slopes of wavy, roughly horizontal
// contour lines, one slope per column of the sheet, rising towards the top (the line
// nearest the bottom is the lowest). Used by the contour benchmarks and by the tests
// that vectorize a sheet and check its elevations.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/bit_plane.h"
#include "vector/line_record.h"

namespace kestrik {
class VectorStore;
}

namespace kestrik::bench {

struct ContourSlopeOptions {
    int32_t width = 1200;
    int32_t height = 900;
    int columns = 1;          // slopes side by side, each with its own lines
    double spacing = 60;      // pixels between neighbouring contours
    double amplitude = 12;    // pixels of the lines' waves
    double margin = 40;       // pixels left free around each slope
    double vertexStep = 10;   // pixels between the centreline vertices along x
    int thickness = 3;        // line width in the raster, pixels
    double baseElevation = 100;
    double interval = 5;
};

struct ContourSlope {
    int32_t width = 0;
    int32_t height = 0;
    // Centrelines, sheet pixels (y from the top); per column, the lowest line first.
    std::vector<std::vector<VecPoint>> lines;
    std::vector<double> elevations;  // the true elevation of each line
    std::vector<int> column;         // the slope each line belongs to
    std::vector<int> step;           // its position in the slope: 0 the lowest

    // y of line `i` at column x (its wave).
    double yAt(size_t i, double x) const;

    ContourSlopeOptions options;
};

ContourSlope makeContourSlope(const ContourSlopeOptions& options);

// The 1-bit raster of the slope (rows bottom-up, bit 0 ink, padding background).
std::vector<uint8_t> drawContourSlope(const ContourSlope& slope);
inline BitPlane slopePlane(const ContourSlope& s, std::vector<uint8_t>& bits) {
    return {bits.data(), s.width, s.height, BitPlane::strideFor(s.width)};
}

// Adds every line of the slope to the store with its true elevation (or none).
void addSlopeLines(VectorStore& store, const ContourSlope& slope, bool withElevations);

}  // namespace kestrik::bench
