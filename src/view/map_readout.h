// Map coordinates of a sheet pixel from the locating data in a vector file header.
// Kept in its own unit because it reads the header through the locating code.
#pragma once

#include <cstdint>

namespace kestrik {

struct LocatingGrid;

// Converts (x, y) in place from sheet pixels to map metres; false (unchanged) when
// the header says the sheet is not located. `header` holds the 272 header bytes. An
// active locating grid, when given, is used instead of the header's coefficients.
bool SheetPixelToMap(const uint8_t* header, double& x, double& y, const LocatingGrid* grid = nullptr);

}  // namespace kestrik
