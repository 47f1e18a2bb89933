#include "raster/thin_clean_skeleton.h"

#include "raster/thin_pixels.h"

namespace kestrik {

bool isLStepCorner(unsigned code) {
    using namespace thin;
    if (inkCount(code) != 2) return false;
    const bool horizontal = (code & (kE | kW)) != 0;
    const bool vertical = (code & (kPrev | kNext)) != 0;
    return horizontal && vertical;
}

void CleanSkeleton(const BitPlane& raster) {
    const thin::Pixels px(raster);
    thin::scanInkBytes(raster, 5, raster.height - 5, 1, raster.stride, raster.width - 3, [&](int32_t x, int32_t r) {
        const unsigned code = px.code(x, r);
        if (code == 0 || isLStepCorner(code)) px.erase(x, r);
    });
}

}  // namespace kestrik
