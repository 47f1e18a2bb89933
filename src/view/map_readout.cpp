#include "view/map_readout.h"

#include "georef/sheet_transform.h"

namespace kestrik {

bool SheetPixelToMap(const uint8_t* header, double& x, double& y) {
    const SheetTransform t = readSheetTransform(header);
    if (!t.located()) return false;
    pixelToMap(t, nullptr, x, y);
    return true;
}

}  // namespace kestrik
