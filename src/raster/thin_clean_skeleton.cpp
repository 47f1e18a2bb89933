/*
 * Removes isolated skeleton pixels and L-step corner pixels. A word-wide neighbour count picks
 * candidates quickly, and each candidate's exact neighbour code then decides whether it is erased.
 */
#include "raster/thin_clean_skeleton.h"

#include "raster/thin_pixels.h"

namespace kestrik {

// True only for exactly two ink neighbours, one E or W and one Prev or Next, such as E plus Next.
// A diagonal neighbour makes it false.
bool isLStepCorner(unsigned code) {
    using namespace thin;
    if (inkCount(code) != 2) return false;
    const bool horizontal = (code & (kE | kW)) != 0;
    const bool vertical = (code & (kPrev | kNext)) != 0;
    return horizontal && vertical;
}

void CleanSkeleton(const BitPlane& raster) {
    const thin::Pixels px(raster);
    // Isolated pixels and pixels with exactly two neighbours, one beside and one
    // above or below.
    auto candidates = [&](int32_t r, int32_t j) {
        const thin::NeighbourWords w = thin::neighbourWords(raster, r, j);
        const thin::NeighbourCounts n = thin::neighbourCounts(w);
        const uint64_t beside = w.nb[0] | w.nb[4], aboveOrBelow = w.nb[2] | w.nb[6];
        return ~n.n1 | (n.n2 & ~n.n3 & beside & aboveOrBelow);
    };
    // The word test only narrows the search. The callback rechecks each pixel's code and returns
    // whether it erased the pixel.
    thin::scanCandidateWords(raster, 5, raster.height - 5, 1, raster.stride, raster.width - 3, candidates,
                             [&](int32_t x, int32_t r) {
                                 const unsigned code = px.code(x, r);
                                 if (code != 0 && !isLStepCorner(code)) return false;
                                 px.erase(x, r);
                                 return true;
                             });
}

}  // namespace kestrik
