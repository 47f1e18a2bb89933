/*
 * Fills single-pixel background holes in place: a word-wide filter picks ink pixels whose east
 * neighbour is background with ink beyond, above and below it, and the per-pixel visit rechecks
 * those four cells on the live raster and inks the hole.
 */
#include "raster/thin_pinholes.h"

#include "raster/thin_pixels.h"

namespace kestrik {

void FillPinholes(const BitPlane& raster) {
    const thin::Pixels px(raster);
    // Only ink pixels followed by a pinhole can fill anything.
    auto candidates = [&](int32_t r, int32_t j) {
        const thin::NeighbourWords w = thin::neighbourWords(raster, r, j);
        const int32_t x0 = j * 8;
        const uint64_t east2 = (w.centre << 2) | (thin::inkBit(raster, x0 + 64, r) << 1) | thin::inkBit(raster, x0 + 65, r);
        // Bits: E background, x + 2 ink, PrevE and NextE ink.
        return ~w.nb[0] & east2 & w.nb[1] & w.nb[7];
    };
    thin::scanCandidateWords(raster, 8, raster.height - 8, 1, raster.stride - 1, raster.width - 6, candidates,
                             [&](int32_t x, int32_t r) {
                                 if (px.ink(x + 1, r)) return false;
                                 if (!px.ink(x + 2, r) || !px.ink(x + 1, r - 1) || !px.ink(x + 1, r + 1)) return false;
                                 // Returning true makes the scan recompute the word, so the newly
                                 // inked x + 1 can itself be visited.
                                 px.setInk(x + 1, r);
                                 return true;
                             });
}

}  // namespace kestrik
