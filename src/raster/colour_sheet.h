// Synthetic true-colour map sheets with the truth of every ink, for tests, benchmarks
// and the demonstration: the line work of the synthetic binary sheets printed in
// several inks — brown contours, black parcel lines and lettering, blue water lines —
// on paper with a fibre texture and, when asked, shading that darkens it from left to
// right, then blurred as a scanner blurs (a 3 x 3 binomial kernel).
//
// Inks lie over each other in the order brown, blue, black; each truth mask holds the
// pixels where its ink is the one on top, before the blur.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/raster_image.h"

namespace kestrik {

struct ColourSheetOptions {
    int32_t width = 2000;
    int32_t height = 1500;
    uint64_t seed = 1;
    double shade = 0.0;   // 0..0.8: the paper at the right edge is this much darker
    int texture = 6;      // amplitude of the paper's grain, in levels
    bool blur = true;
};

struct ColourSheetInk {
    std::string name;  // "brown", "blue", "black"
    Rgb colour;
    std::vector<uint8_t> truth;  // 1-bit rows as in a binary raster (bit 0 ink)
};

struct ColourSheet {
    RasterImage image;  // 24-bit
    std::vector<ColourSheetInk> inks;
};

// Throws std::invalid_argument for a size outside 1..65536 a side or a shade outside 0..0.8.
ColourSheet generateColourSheet(const ColourSheetOptions& options);

// Prints a binary sheet (ink bit 0) in one dark brown ink the same way, for a
// true-colour "scan" of an existing sheet; its size replaces the options' size.
ColourSheet printBinarySheet(const BitPlane& sheet, const ColourSheetOptions& options);

}  // namespace kestrik
