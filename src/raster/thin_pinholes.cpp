#include "raster/thin_pinholes.h"

#include "raster/thin_pixels.h"

namespace kestrik {

void FillPinholes(const BitPlane& raster) {
    const thin::Pixels px(raster);
    thin::scanInkBytes(raster, 8, raster.height - 8, 1, raster.stride - 1, raster.width - 6, [&](int32_t x, int32_t r) {
        if (px.ink(x + 1, r)) return;
        if (px.ink(x + 2, r) && px.ink(x + 1, r - 1) && px.ink(x + 1, r + 1)) px.setInk(x + 1, r);
    });
}

}  // namespace kestrik
