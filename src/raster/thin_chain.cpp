/*
 * Runs the five thinning stages in a fixed order on one raster. Each stage works in place on what
 * the previous one left, and only ThinPasses receives the mark buffer.
 */
#include "raster/thin_chain.h"

#include "raster/thin_clean_skeleton.h"
#include "raster/thin_join_line_ends.h"
#include "raster/thin_passes.h"
#include "raster/thin_pinholes.h"
#include "raster/thin_trim_spurs.h"

namespace kestrik {

void runThinChain(const BitPlane& raster, std::span<uint8_t> marks, ThinSettings& settings, Operator* op) {
    FillPinholes(raster);
    ThinPasses(raster, marks, kStandardPassLimit, settings, op);
    JoinLineEnds(raster, settings);
    CleanSkeleton(raster);
    TrimSpursAndOpenKnots(raster, settings);
}

}  // namespace kestrik
