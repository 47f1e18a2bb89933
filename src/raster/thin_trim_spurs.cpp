#include "raster/thin_trim_spurs.h"

#include <array>

#include "raster/thin_clean_skeleton.h"
#include "raster/thin_pixels.h"

namespace kestrik {

namespace {

using thin::Pixels;

// Walks from (x, r) along the line, erasing up to `length` pixels. Returns true (and
// leaves them erased) when the walk ends at a junction; otherwise draws them back.
bool trimSpurFrom(const Pixels& px, int32_t x, int32_t r, int length) {
    std::array<int32_t, kMaxSpurLength> erasedX{};
    std::array<int32_t, kMaxSpurLength> erasedR{};
    int erased = 0;
    bool junction = false;
    int32_t kx = x;
    int32_t kr = r;
    for (int step = 0; step < length; ++step) {
        const unsigned c = px.code(kx, kr);
        px.erase(kx, kr);
        erasedX[static_cast<size_t>(erased)] = kx;
        erasedR[static_cast<size_t>(erased)] = kr;
        ++erased;
        using namespace thin;
        if (c & (kE | kPrevE | kNextE))
            ++kx;
        else if (c & (kPrevW | kW | kNextW))
            --kx;
        if (c & (kPrevE | kPrev | kPrevW))
            --kr;
        else if (c & (kNextW | kNext | kNextE))
            ++kr;
        const unsigned next = px.code(kx, kr);
        const int n = inkCount(next);
        if (n == 0) break;
        if (n >= 2 && transitions(next) != 2) {
            junction = true;
            break;
        }
    }
    if (!junction)
        for (int i = 0; i < erased; ++i) px.setInk(erasedX[static_cast<size_t>(i)], erasedR[static_cast<size_t>(i)]);
    return junction;
}

void openKnot(const Pixels& px, int32_t x, int32_t r) {
    px.eraseNeighbours(x, r);
    for (size_t i = 0; i < thin::kRingDx.size(); ++i) {
        const int32_t qx = x + thin::kRingDx[i];
        const int32_t qr = r + thin::kRingDr[i];
        if (px.ink(qx, qr) && px.n(qx, qr) > 1) px.eraseNeighbours(qx, qr);
    }
}

}  // namespace

void TrimSpursAndOpenKnots(const BitPlane& raster, ThinSettings& settings) {
    if (settings.mapType == 2) return;
    if (settings.spurLength > kMaxSpurLength) settings.spurLength = kMaxSpurLength;
    const int length = settings.spurLength;
    const Pixels px(raster);

    // Spurs start at pixels whose neighbours form one run (T = 2).
    auto oneRun = [&](int32_t r, int32_t j) {
        const thin::NeighbourCounts n = thin::neighbourCounts(thin::neighbourWords(raster, r, j));
        return n.t2 & ~n.t4;
    };
    thin::scanCandidateWords(raster, 8, raster.height - 8, 1, raster.stride - 1, raster.width - 7, oneRun,
                             [&](int32_t x, int32_t r) {
                                 if (thin::transitions(px.code(x, r)) != 2) return false;
                                 // Even a walk that is drawn back can leave ink behind
                                 // (it may step onto a background pixel), so look again.
                                 trimSpurFrom(px, x, r, length);
                                 return true;
                             });

    // Knots and step corners: two neighbours, one beside and one above or below, or
    // three and more neighbours.
    auto knotOrCorner = [&](int32_t r, int32_t j) {
        const thin::NeighbourWords w = thin::neighbourWords(raster, r, j);
        const thin::NeighbourCounts n = thin::neighbourCounts(w);
        const uint64_t beside = w.nb[0] | w.nb[4], aboveOrBelow = w.nb[2] | w.nb[6];
        return n.n3 | (n.n2 & beside & aboveOrBelow);
    };
    thin::scanCandidateWords(raster, 5, raster.height - 6, 1, raster.stride - 1, raster.width - 6, knotOrCorner,
                             [&](int32_t x, int32_t r) {
                                 const unsigned c = px.code(x, r);
                                 const int n = thin::inkCount(c);
                                 if (n < 2) return false;
                                 const int t = thin::transitions(c);
                                 if (n == 2) {
                                     if (!isLStepCorner(c)) return false;
                                     px.erase(x, r);
                                 } else if (t >= 6 || (n >= 5 && t == 4)) {
                                     openKnot(px, x, r);
                                 } else if (n >= 7 && t <= 2) {
                                     px.erase(x, r);
                                     px.eraseNeighbours(x, r);
                                 } else {
                                     return false;
                                 }
                                 return true;
                             });
}

}  // namespace kestrik
