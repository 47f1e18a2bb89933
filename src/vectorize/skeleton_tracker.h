// Skeleton line tracking: follows a one-pixel skeleton pixel by pixel, cuts it into
// chains from an end or a crossing to the next end or crossing, reduces each chain
// to a polyline and adds it to the vector store.
//
// Raster positions here are (x, r): pixel column and STORED row (0 = bottom row of
// the sheet). Chains and polylines are built in stored rows too; the store flips y
// when the line is added (AddTrackedLine). Every followed pixel is erased (set to
// background) in the skeleton rows, so each pixel ends up in at most one line.
//
// Chains that end next to an isolated knot centre (left by the knot opening of the
// thinning chain) carry that knot's tracker node number, which always has bit 15
// set: (0x80 | (x mod 256)) x 256 + (y mod 256), y the knot's image row from the top.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/bit_plane.h"
#include "vector/line_record.h"
#include "vectorize/vectorize_settings.h"

namespace kestrik {

class Operator;
class VectorStore;

// Longest chain: a line longer than this is cut and found again from its new end.
inline constexpr int kChainLimit = 4'496;
// The polyline may grow to this many points.
inline constexpr int kPolylineLimit = 28'992;

// Tracker node number of a knot pixel at column x, image row y (from the top).
inline uint16_t trackerNode(int32_t x, int32_t y) {
    return static_cast<uint16_t>(((0x80u | (static_cast<uint32_t>(x) & 0xFFu)) << 8) |
                                 (static_cast<uint32_t>(y) & 0xFFu));
}

// True when every chain point strictly between s and e lies within `tolerance` of
// the chord c[s]-c[e], measured with the chord's integer line coefficients.
bool ChordFits(const VecPoint* c, int s, int e, double tolerance);

class SkeletonTracker {
public:
    // `skeleton` is followed and erased; `thinned` is the copy before spur and knot
    // treatment (kept for the crossing treatment). Both have the same size.
    SkeletonTracker(VectorStore& store, const BitPlane& skeleton, const BitPlane& thinned,
                    const VectorizeSettings& settings, Operator* op);

    // Both scan passes: pass 1 starts at end points, pass 2 at what is left (loops
    // and ends created by erasing). Store failures stay in the store's error code.
    void TrackSkeleton();

    // Traces one chain from (x, r) into the store's working array (x, stored row);
    // sets the store's chainStartNode / chainEndNode. Returns the point count.
    int FollowChain(int32_t x, int32_t r);
    // Tracker node number of the first isolated ink pixel of the distance-2 ring
    // around (x, r), 0 when there is none; its position goes to nx, nr.
    uint16_t NodeAt(int32_t x, int32_t r, int32_t& nx, int32_t& nr) const;
    // Reduces chain c[0..n-1] (smoothed in place) to a polyline in the PointBuffer
    // with tolerance t, written from slot `offset` on and never at or past slot
    // `capacity` (0: the buffer's capacity). Returns the point count of the piece; 0
    // drops the chain. `fits` (when given) tells whether the whole chain found room.
    int SimplifyChain(VecPoint* c, int n, double t, int offset = 0, int capacity = 0, bool* fits = nullptr);

    // ---- straight-line maps (mapType 3); points in the PointBuffer ----
    // Fits the polyline's corners to straight segments; pass 2 may rotate a loop to
    // start at a corner.
    void StraightenLine(int pass);
    void SnapHorizontalVertical();
    void SquareCorners(bool closing);
    bool CloseStraightLoop();

    // The simplification tolerance for the settings.
    double tolerance() const;

private:
    bool ink(int32_t x, int32_t r) const;
    void erase(int32_t x, int32_t r) const;
    int neighbourCode(int32_t x, int32_t r) const;
    void scanPass(int pass, double tol);
    void finishLine(int pass, int chainCount, double tol);
    void addLine();

    // Straight-line helpers: a fitted line y = a + b x (yOnX) or x = a + b y.
    struct FitLine {
        bool yOnX = true;
        double a = 0;
        double b = 0;
        VecPoint project(VecPoint p) const;
    };
    // Least squares over chain points [from, to); false for fewer than 3 points or a
    // zero variance. `residual` is the sum of absolute residuals.
    bool fitRange(int from, int to, bool yOnX, FitLine& line, double& residual) const;
    double residualSum(int from, int to, const FitLine& line) const;
    // Fits the chain between polyline vertices vi and vk; on success P and Q are put
    // on the fitted line.
    bool FitSegment(int vi, int vk, VecPoint& p, VecPoint& q, FitLine& line) const;
    // Whether vertex v continues the current segment A-B that starts at vertex aIdx;
    // on success A-B becomes A-V refitted.
    bool MergeSegment(int aIdx, int v, FitLine& line, VecPoint& a, VecPoint& b, bool firstMerge) const;
    void straightenOnce(int pass, bool mayRotate);

    VectorStore& m_store;
    BitPlane m_skel;
    BitPlane m_thin;
    VectorizeSettings m_settings;
    Operator* m_op;
    int m_chainCount = 0;
    // Chain index of every polyline vertex (kept by SimplifyChain for the fitting).
    std::vector<int> m_vertexIndex;
    std::vector<VecPoint> m_scratch;
};

}  // namespace kestrik
