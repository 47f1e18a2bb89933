// Step 2 of the thinning chain: the thinning passes.
#pragma once

#include <cstdint>
#include <span>

#include "raster/bit_plane.h"
#include "raster/thin_settings.h"

namespace kestrik {

class Operator;

// The rows, byte columns and last pixel column the passes examine.
struct ThinScanRange {
    int32_t r0 = 0;    // first stored row
    int32_t r1 = 0;    // stored rows r0 <= r < r1
    int32_t j0 = 0;    // first byte column
    int32_t j1 = 0;    // byte columns j0 <= j < j1
    int32_t xMax = 0;  // no pixel column beyond this one
};

// The scan range of the passes: stored rows 3 <= r < height - 3, byte columns
// 1 <= j < rowBytes - 1, x <= width - 4; in local mode the rows are limited to
// height - 1 - y1 .. height - 1 - y0 (exclusive) and the byte columns to
// x0 / 8 .. x1 / 8 (exclusive), never beyond the whole-raster range.
ThinScanRange thinPassRange(const BitPlane& raster, const ThinSettings& settings);

// Clears the frame the passes never look at, so that no ink survives there: stored
// rows 0, 1, 2 and the top three, the first byte of every other row (pixels 0..7)
// and the last three pixel columns. The change to the raster stays.
void prepareThinBorder(const BitPlane& raster);

// Parallel thinning. Prepares the border, clears `marks` (at least raster.byteSize()
// bytes, laid out like the pixel rows; a 1 bit marks a pixel for deletion), then runs
// passes k = 0, 1, ... while k < passLimit. Each pass writes "Thinning: <k*10>%" to the
// operator's status pane 3 (when an operator is given) and decides every ink pixel of
// the scan range from the pixel rows as they were when the pass began: interior
// pixels, isolated pixels and end points stay; a pixel whose ink neighbours form more
// than one run (T != 2) is deleted only in the corner patterns of the pass's parity;
// otherwise it is deleted unless it is the kept row of a two-pixel-thick horizontal
// line, the kept column of a two-pixel-thick vertical line, or all eight neighbours
// are already marked. Marks persist from pass to pass; after a pass that marked
// nothing the passes stop, otherwise the marked pixels become background.
//
// This is the word-parallel form: 64 pixels per step. Returns the number of passes
// run. Throws std::invalid_argument when `marks` is too small.
int ThinPasses(const BitPlane& raster, std::span<uint8_t> marks, int passLimit, const ThinSettings& settings,
               Operator* op);

}  // namespace kestrik
