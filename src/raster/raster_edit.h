// Hand edits of raster pixels by the raster eraser and the raster pen. Coordinates are
// sheet pixels (x column, y image row from the top). Every edit returns the rectangle
// of pixels it may have changed, so the display can refresh just that part.
#pragma once

#include <cstdint>

#include "raster/raster_image.h"

namespace kestrik {

// A pixel rectangle, right and bottom exclusive; empty when it holds no pixel.
struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    void unite(const PixelRect& o);
};

// The palette index whose colour is nearest to `c` (0 for a raster without a table).
uint32_t nearestPaletteIndex(const RasterImage& raster, Rgb c);

// Erases the square (or any rectangle) x0..x1 by y0..y1, both ends included, clipped to
// the raster: 1-bit pixels become background, 4- and 8-bit pixels the entry nearest to
// white. True-colour rasters are refused (empty rectangle).
PixelRect eraseRect(RasterImage& raster, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The raster eraser's right-button rectangle between sheet corners (left, top) and
// (right, bottom): the pixels strictly right of `left`, left of `right`, below `top`,
// and down to `bottom` included, inside the raster and off its top row. 1-, 4- and
// 8-bit rasters (palette rasters take the entry nearest to white).
PixelRect eraseDraggedRect(RasterImage& raster, int32_t left, int32_t top, int32_t right, int32_t bottom);

// The raster pen: a digital line from (x0, y0) to (x1, y1) (the longer axis stepped one
// pixel at a time), inking at each position the square of half size (width - 1) / 2,
// clipped to the raster: 1-bit pixels become ink, 8-bit pixels the entry nearest to
// `colour`. 4- and 24-bit rasters are refused.
PixelRect drawPenLine(RasterImage& raster, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int width, Rgb colour);

}  // namespace kestrik
