#include "view/map_readout.h"

#include "georef/locating_grid.h"
#include "georef/sheet_location.h"

namespace kestrik {

// Reads the header's locating data and, when the sheet is located, converts through the grid if
// one is given, otherwise through the header.
bool SheetPixelToMap(const uint8_t* header, double& x, double& y, const LocatingGrid* grid) {
    const SheetLocation t = readSheetLocation(header);
    if (!t.located()) return false;
    pixelToMap(t, grid, x, y);
    return true;
}

}  // namespace kestrik
