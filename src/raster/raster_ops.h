// Whole-image operations on a raster block, for 1-, 4-, 8- and 24-bit rasters.
//
// They are defined the way an operator expects a map to look afterwards: ink (the
// darker pixels) grows under dilation and shrinks under erosion, whatever the depth;
// an edge detector draws dark edges on light paper. For 1-bit rasters "ink" is bit 0;
// for palette and true-colour rasters it is low luminance.
//
// Operations that change the size replace the block (the result is a new block in
// `image`); the others edit the rows in place. All return false, leaving the image
// unchanged, for an empty image or bad arguments.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/raster_image.h"

namespace kestrik {

// Quarter turns: RotateRight turns clockwise (the top edge becomes the right edge).
bool rotateRight(RasterImage& image);
bool rotateLeft(RasterImage& image);
// Mirror: left-right. Flip: top-bottom.
bool mirror(RasterImage& image);
bool flip(RasterImage& image);

// Resample to width x height. Mode 0: shrinking averages the covered source area
// (true colour and gray-ramp rasters average their colours; a 1-bit output pixel is ink
// when at least half of its area is ink; other palette rasters take the pixel at the
// centre), enlarging repeats the nearest source pixel.
bool resample(RasterImage& image, int32_t width, int32_t height, int mode = 0);

// Rotates clockwise by `degrees` about the centre into a new image that holds the
// whole turned picture; uncovered corners are background (1-bit: bit 1; palette: the
// lightest entry; true colour: white). Nearest-neighbour sampling.
bool rotateDegrees(RasterImage& image, double degrees);

// Keeps the pixels left <= x < right, top <= y < bottom (y from the top), exactly.
bool crop(RasterImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Morphology with a k x k window (an even k is widened by one so the window is
// centred): dilate grows ink, erode shrinks it. Median takes the middle value of the
// window (1-bit: majority; palette: the pixel of median luminance; true colour: each
// channel's median).
bool dilate(RasterImage& image, int kernelSize);
bool erode(RasterImage& image, int kernelSize);
bool median(RasterImage& image, int kernelSize);

// Convolution of `kernelSize` x `kernelSize` weights (row-major) on darkness
// (255 - value), then divided by `divisor` (0 counts as 1), `offset` added and clamped
// to 0..255. Working on darkness keeps paper as paper: an edge kernel leaves the
// background light and marks the outlines of ink dark. 1-bit results are ink below
// 128; palette results take the nearest palette colour.
bool convolve(RasterImage& image, const std::vector<int>& kernel, int kernelSize, int divisor, int offset);

// Brightness (added, -255..255) and contrast (percent, 100 = unchanged, about mid-gray)
// on the colour table of a palette raster or the pixels of a true-colour raster.
bool light(RasterImage& image, int brightness, int contrast);

}  // namespace kestrik
