// "转换为8位影像": turns a 1-, 4- or 24-bit raster into an 8-bit one, which is what the
// sample-guided binarization works on.
//
//   Auto: lossless whenever it can be — a 1- or 4-bit raster keeps its colour table
//         (each index widened to a byte); a true-colour raster whose pixels are all gray
//         becomes a gray ramp; one of at most 256 colours gets exactly those colours.
//         Otherwise a 256-colour palette by median cut on a 32 x 32 x 32 colour
//         histogram (boxes split by pixel count first, then by count times volume so
//         that sparse but distinct ink colours get entries of their own), followed by
//         one refinement pass (every histogram cell to its nearest entry, the entries
//         moved to the mean of their cells). No dithering: a line keeps one index.
//   Gray: a gray ramp by the luminance trunc(0.3 R + 0.59 G + 0.11 B).
//
// An 8-bit raster is returned unchanged.
#pragma once

#include <string>

#include "raster/raster_image.h"

namespace kestrik {

enum class EightBitMode { Auto, Gray };

struct EightBitReport {
    bool lossless = false;
    int colours = 0;  // entries of the new colour table
};

// False with `error` set for an empty raster or when memory is short; `image` is
// unchanged then.
bool convertTo8Bit(RasterImage& image, EightBitMode mode, std::string& error, EightBitReport* report = nullptr);

}  // namespace kestrik
