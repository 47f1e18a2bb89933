// The locating grid: a piecewise bilinear pixel-to-map transformation over a grid of
// up to 1000 nodes, read from the sheet's grid file (extension frm). While active it
// replaces the sheet coefficients in pixelToMap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "georef/sheet_number.h"

namespace kestrik {

struct LocatingGrid {
    static constexpr size_t kMaxNodes = 1000;
    // File image: rows (u32), columns (u32), nodePixels, nodeMap (1000 x f64 pair each),
    // cellCoefficients (1000 x 8 f64), little-endian, no header.
    static constexpr size_t kFileSize = 8 + kMaxNodes * 16 + kMaxNodes * 16 + kMaxNodes * 64;

    uint32_t rows = 0;
    uint32_t columns = 0;
    // Nodes in raster pixels (y down from the top row) and in map units, row-major:
    // index = row * columns + column. Rows run top to bottom, columns left to right.
    std::vector<GeoPoint> nodePixels;
    std::vector<GeoPoint> nodeMap;
    // Per cell: a0..a3 for X, a4..a7 for Y (X = a0*x*y + a1*x + a2*y + a3). The cell
    // whose top-left node is (r, c) has index r * columns + c, the index of that node.
    std::vector<std::array<double, 8>> cellCoefficients;
    bool active = false;
    // The raster's size in pixels: cells on the grid's border reach out to it.
    double rasterWidth = 0;
    double rasterHeight = 0;

    // Evaluates the grid at a pixel position (taken as f32), in place.
    void evaluate(double& x, double& y) const;
    // The cell (row, column of its top-left node) used for a point.
    std::pair<int, int> findCell(float x, float y) const;
};

struct GridLoadResult {
    bool loaded = false;   // the arrays were read
    std::string message;   // operator message when not loaded or not activated
};

// Reads a grid file. "No grid file." when it cannot be opened; a file of the wrong
// size or with a node count the arrays cannot hold is refused with "Grid file error."
// and leaves `grid` as it was. A grid whose cell 0 has four zero X coefficients is
// loaded but stays inactive ("Grid file error.").
GridLoadResult loadLocatingGrid(const std::string& path, LocatingGrid& grid, double rasterWidth, double rasterHeight);
// Parses the 96,008-byte image of a grid file (for tests and the fuzzer).
GridLoadResult parseLocatingGrid(const uint8_t* data, size_t size, LocatingGrid& grid);
// Writes a grid file through a temporary file renamed into place.
bool saveLocatingGrid(const std::string& path, const LocatingGrid& grid);

// The grid file of a document: the last three characters of its name become "frm".
std::string gridFileName(const std::string& documentPath);

}  // namespace kestrik
