// Synthetic map sheets for raster benchmarks: wandering contour-like lines, straight
// parcel boundaries and specks, drawn deterministically from a seed.
#pragma once

#include <cstdint>

#include "raster/raster_image.h"

namespace kestrik::bench {

// A 1-bit sheet (bit 0 ink), about 5% ink.
RasterImage makeBinarySheet(int32_t width, int32_t height, uint32_t seed = 1);
// A 24-bit sheet: a tinted, shaded paper with coloured line work.
RasterImage makeColourSheet(int32_t width, int32_t height, uint32_t seed = 1);

}  // namespace kestrik::bench
