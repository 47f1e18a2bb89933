/*
 * Wraps a SheetLocation read from the header bytes, plus an optional grid pointer, behind a pimpl
 * and forwards every conversion to the free georef functions.
 */
#include "formats/sheet_georef.h"

#include "georef/sheet_location.h"

namespace kestrik {

struct SheetGeoref::Impl {
    SheetLocation transform;
    const LocatingGrid* grid = nullptr;
};

SheetGeoref::SheetGeoref(const uint8_t* header) : m_impl(std::make_unique<Impl>()) {
    m_impl->transform = readSheetLocation(header);
}

SheetGeoref::~SheetGeoref() = default;

bool SheetGeoref::located() const { return m_impl->transform.located(); }

// The grid is only pointed to, so its owner must keep it alive while this object converts; only
// pixelToMap passes it on, and mapToPixel ignores it.
void SheetGeoref::setGrid(const LocatingGrid* grid) { m_impl->grid = grid; }

void SheetGeoref::pixelToMap(double& x, double& y) const {
    kestrik::pixelToMap(m_impl->transform, m_impl->grid, x, y);
}
void SheetGeoref::pixelToMap(float& x, float& y) const { kestrik::pixelToMap(m_impl->transform, m_impl->grid, x, y); }
void SheetGeoref::mapToPixel(double& x, double& y) const { kestrik::mapToPixel(m_impl->transform, x, y); }

std::array<MapPoint, 4> SheetGeoref::frameCornerMap() const {
    std::array<MapPoint, 4> out;
    for (size_t i = 0; i < 4; ++i)
        out[i] = {m_impl->transform.frameCornerMap[i].x, m_impl->transform.frameCornerMap[i].y};
    return out;
}

}  // namespace kestrik
