#include "view/map_readout.h"

#include "georef/sheet_location.h"

namespace kestrik {

bool SheetPixelToMap(const uint8_t* header, double& x, double& y) {
    const SheetLocation t = readSheetLocation(header);
    if (!t.located()) return false;
    pixelToMap(t, nullptr, x, y);
    return true;
}

}  // namespace kestrik
