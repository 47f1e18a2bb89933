// The standard thinning chain: from the ink of a binary raster to the one-pixel
// skeleton the line tracker follows.
#pragma once

#include <cstdint>
#include <span>

#include "raster/bit_plane.h"
#include "raster/thin_settings.h"

namespace kestrik {

class Operator;

// Runs, in place on `raster`: FillPinholes, ThinPasses (with `marks` as the mark
// buffer and the standard limit of 11 passes), JoinLineEnds, CleanSkeleton and
// TrimSpursAndOpenKnots. `marks` needs at least raster.byteSize() bytes; its content
// afterwards is the last pass's marks. Progress goes to the operator when one is given.
void runThinChain(const BitPlane& raster, std::span<uint8_t> marks, ThinSettings& settings, Operator* op);

}  // namespace kestrik
