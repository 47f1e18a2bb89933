// Plain per-pixel forms of the thinning steps, written straight from the rules with
// no byte skipping, no lookup tables and no word tricks. The production steps must
// match them bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/bit_plane.h"
#include "raster/thin_settings.h"

namespace kestrik::testing {

void refFillPinholes(const BitPlane& p);
int refThinPasses(const BitPlane& p, std::vector<uint8_t>& marks, int passLimit, const ThinSettings& s);
void refBridgeGaps(const BitPlane& p);
void refJoinLineEnds(const BitPlane& p, const ThinSettings& s);
void refCleanSkeleton(const BitPlane& p);
void refTrimSpursAndOpenKnots(const BitPlane& p, ThinSettings& s);
void refThinChain(const BitPlane& p, ThinSettings& s);

}  // namespace kestrik::testing
