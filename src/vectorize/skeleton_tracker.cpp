/*
 * Scans a skeleton raster in two passes and turns it into polylines. A pixel that qualifies as a
 * start has its chain followed and erased by FollowChain into the store's working array.
 * SimplifyChain then reduces the chain into the store's PointBuffer, and finishLine drops,
 * straightens or closes the result before addLine hands it to the store. FollowChain sets the
 * start and end node numbers in the store's tracker words; SimplifyChain reads them for hook
 * removal, and addLine reads them for the added line. m_vertexIndex records the chain index of
 * each polyline vertex for the straight-line fitting, so it must match the PointBuffer's points
 * after each simplification.
 */
#include "vectorize/skeleton_tracker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "base/operator.h"
#include "raster/thin_pixels.h"
#include "vector/vector_geometry.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

// Step directions 0..7 (dy in stored rows) and the order in which the neighbours
// are tried after a step in direction d: straight on first, then ever wider turns.
constexpr int kDirDx[8] = {1, 0, -1, 0, 1, -1, -1, 1};
// Step offsets per direction, indexed 0..7; a chain step in direction d then tries directions
// (d+k)&7 for k in kSearchTurn, so after d=3 the order is 3,4,2,5,1,6,0,7.
constexpr int kDirDy[8] = {0, -1, 0, 1, -1, -1, 1, 1};
constexpr int kSearchTurn[8] = {0, 1, 7, 2, 6, 3, 5, 4};

// One degree in radians; the hook angle below is 110 degrees.
constexpr double kDeg = 0.0174533;
constexpr double kHookAngle = 110 * kDeg;

// Drops the fraction after taking the magnitude: -3.9 gives 3.
int truncAbs(double v) { return static_cast<int>(std::fabs(v)); }

// Ink-neighbour counts of every neighbourhood code, generated from the rule.
constexpr std::array<uint8_t, 256> makeInkCounts() {
    // Each 8-bit neighbourhood code maps to its count of set bits, e.g. code 0x05 maps to 2.
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        unsigned n = 0;
        for (unsigned b = c; b; b >>= 1) n += b & 1u;
        t[c] = static_cast<uint8_t>(n);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kInkCounts = makeInkCounts();

// Ink bit of pixel x in a stored row (1 = ink), no bounds check.
inline unsigned inkBit(const uint8_t* row, int32_t x) { return ((row[x >> 3] >> (7 - (x & 7))) & 1u) ^ 1u; }

// Neighbourhood code of an interior pixel (all eight neighbours inside the raster),
// read straight from the three rows.
inline unsigned interiorCode(const BitPlane& p, int32_t x, int32_t r) {
    // The bit order (E, then the r-1 row E to W, W, then the r+1 row W to E) is the same circular
    // order neighbourCode uses, so the two codes agree for interior pixels.
    const uint8_t* prev = p.storedRow(r - 1);
    const uint8_t* cur = p.storedRow(r);
    const uint8_t* next = p.storedRow(r + 1);
    return inkBit(cur, x + 1) | inkBit(prev, x + 1) << 1 | inkBit(prev, x) << 2 | inkBit(prev, x - 1) << 3 |
           inkBit(cur, x - 1) << 4 | inkBit(next, x - 1) << 5 | inkBit(next, x) << 6 | inkBit(next, x + 1) << 7;
}

}  // namespace

TrackRowRange trackRowRange(int32_t h, const VectorizeSettings& s) {
    // Rows 3..h-4 by default (r1 is exclusive); in region mode 2 the selection's rows from the top
    // are flipped to stored rows and clipped, e.g. h=100, y0=10, y1=40 gives r0=59, r1=89.
    TrackRowRange range{3, h - 3};
    if (s.regionMode == 2) {
        const int64_t top = int64_t{h} - 1 - int64_t{s.selection.y1};
        const int64_t bottom = int64_t{h} - 1 - int64_t{s.selection.y0};
        range.r0 = static_cast<int32_t>(std::max<int64_t>(3, top));
        range.r1 = static_cast<int32_t>(std::min<int64_t>(int64_t{h} - 3, bottom));
    }
    return range;
}

bool ChordFits(const VecPoint* c, int s, int e, double t) {
    // a, b and k are the chord's integer line coefficients, with the line through c[s]; dividing
    // the residual by sqrt(a²+b²) gives the perpendicular distance. For s=(0,0), e=(10,0): a=0,
    // b=-10, k=0, so (5,1) gives 10, which is not above 10*1 and fits, while (5,1.5) gives 15 and
    // fails.
    const int a = static_cast<int>(c[e].y - c[s].y);
    const int b = static_cast<int>(c[s].x - c[e].x);
    const int k = static_cast<int>(-double(b) * c[s].y - double(a) * c[s].x);
    const int32_t sq = a * a + b * b;
    const double bound = std::sqrt(static_cast<double>(sq)) * t;
    for (int i = s + 1; i < e; ++i)
        if (std::fabs(double(a) * c[i].x + double(b) * c[i].y + k) > bound) return false;
    return true;
}

SkeletonTracker::SkeletonTracker(VectorStore& store, const BitPlane& skeleton, const BitPlane& thinned,
                                 const VectorizeSettings& settings, Operator* op)
    : m_store(store), m_skel(skeleton), m_thin(thinned), m_settings(settings), m_op(op) {
    // Room for a full polyline up front, so SimplifyChain's resizing does not reallocate.
    m_vertexIndex.reserve(kPolylineLimit + 8);
    m_scratch.reserve(kPolylineLimit + 8);
}

// Outside the raster reads as no ink; a clear bit is ink.
bool SkeletonTracker::ink(int32_t x, int32_t r) const {
    if (x < 0 || r < 0 || x >= m_skel.width || r >= m_skel.height) return false;
    return ((m_skel.storedRow(r)[x >> 3] >> (7 - (x & 7))) & 1) == 0;
}

// Setting the bit makes the pixel background; positions outside the raster are ignored.
void SkeletonTracker::erase(int32_t x, int32_t r) const {
    if (x < 0 || r < 0 || x >= m_skel.width || r >= m_skel.height) return;
    m_skel.storedRow(r)[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
}

// Neighbourhood code in the circular order E, PrevE, Prev, PrevW, W, NextW, Next,
// NextE (bit i set = ink).
int SkeletonTracker::neighbourCode(int32_t x, int32_t r) const {
    int code = 0;
    for (int i = 0; i < 8; ++i)
        if (ink(x + thin::kNeighbourDx[i], r + thin::kNeighbourDr[i])) code |= 1 << i;
    return code;
}

// mapType 3 gives 1.5 and mapType 2 gives 0.85, but a curveChange strictly between 0 and 2
// overrides either, e.g. mapType 3 with curveChange 0.7 gives 0.7.
double SkeletonTracker::tolerance() const {
    double t = 1.0;
    if (m_settings.mapType == 3) t = 1.5;
    if (m_settings.mapType == 2) t = 0.85;
    if (m_settings.curveChange > 0.0 && m_settings.curveChange < 2.0) t = m_settings.curveChange;
    return t;
}

void SkeletonTracker::TrackSkeleton() {
    const double tol = tolerance();
    // The tracker words are reset and filled with both rasters' rows and stride before any line is
    // added; pass 2 must follow pass 1, as it starts only from what pass 1 left unerased.
    m_store.setNodeCounter(1);
    TrackerWords& w = m_store.tracker();
    w.inertialJoin = (m_settings.crossingTreatment == 1 || m_settings.crossingTreatment == 4) ? 1 : 0;
    w.joiningMode = 0;
    w.rowBuffers[0] = m_skel.bits;
    w.rowBuffers[1] = m_thin.bits;
    w.rowBytes = static_cast<uint32_t>(m_skel.stride);
    scanPass(1, tol);
    scanPass(2, tol);
}

void SkeletonTracker::scanPass(int pass, double tol) {
    const int32_t h = m_skel.height;
    const TrackRowRange range = trackRowRange(h, m_settings);
    // Together with j starting at 1 and the row range, x stays within 8..width-4, so interiorCode
    // reads no neighbour outside the raster.
    const int32_t xMax = m_skel.width - 4;
    const int32_t lastByte = m_skel.stride - 1;
    for (int32_t r = range.r0; r < range.r1; ++r) {
        // The row is widened to 64 bits so r*100 cannot overflow.
        if (m_op) m_op->progress("Following....  ", static_cast<long>(int64_t{r} * 100 / h));
        const uint8_t* row = m_skel.storedRow(r);
        for (int32_t j = 1; j < lastByte; ++j) {
            // A byte of 0xFF holds eight background pixels, so it is skipped whole.
            if (row[j] == 0xFF) continue;
            for (int bit = 0; bit < 8; ++bit) {
                const int32_t x = j * 8 + bit;
                if (x > xMax) break;
                if (!inkBit(row, x)) continue;
                // Rows 3..h-4 and columns 8..width-4: every neighbour is inside.
                const unsigned code = interiorCode(m_skel, x, r);
                const int n = kInkCounts[code];
                // Pass 1 starts only at ends (one ink neighbour); pass 2 also starts at pixels
                // with two neighbours whose code has 4 transitions.
                const bool start = pass == 1 ? n == 1 : (n == 1 || (n == 2 && thin::transitions(code) == 4));
                if (!start) continue;
                // FollowChain erases every pixel it follows, so pixels of this line met later in
                // the scan are no longer ink.
                const int count = FollowChain(x, r);
                finishLine(pass, count, tol);
            }
        }
    }
}

void SkeletonTracker::finishLine(int pass, int count, double tol) {
    const TrackerWords& w = m_store.tracker();
    PointBuffer& poly = m_store.pointBuffer();
    // Except on mapType 2, which keeps every chain, pass 1 drops chains under 2 points and chains
    // under 6 points unless both ends have a knot node; pass 2 drops every chain under 6 points.
    const bool neverDrop = m_settings.mapType == 2;
    if (!neverDrop) {
        if (pass == 1) {
            if (count < 2) return;
            if (count < 6 && !(w.chainStartNode != 0 && w.chainEndNode != 0)) return;
        } else if (count < 6) {
            return;
        }
    }
    if (count < 1) return;
    // A result of 0 leaves the PointBuffer's count at 0 and adds no line.
    const int m = SimplifyChain(m_store.workArray().data(), count, tol);
    poly.setCount(static_cast<uint16_t>(m));
    if (m == 0) return;
    if (m_settings.mapType == 3) {
        StraightenLine(pass);
        if (m_settings.snapHorizontalVertical) SnapHorizontalVertical();
        if (pass == 1)
            SquareCorners(false);
        else if (CloseStraightLoop())
            SquareCorners(true);
    }
    const int n = poly.count();
    if (n >= 2 && (m_settings.mapType == 0 || m_settings.mapType == 1)) {
        // Closes near-loops by repeating the first point when the ends are within a Manhattan
        // distance of 3 (pass 1) or 13 (pass 2), and only while the buffer has room; ends (10,10)
        // and (15,12) give 7, which closes in pass 2.
        const double closeBelow = pass == 1 ? 3.0 : 13.0;
        const double d = std::fabs(poly[0].x - poly[n - 1].x) + std::fabs(poly[0].y - poly[n - 1].y);
        if (d < closeBelow && static_cast<size_t>(n) < poly.capacity()) poly.push(poly[0]);
    }
    addLine();
}

void SkeletonTracker::addLine() {
    const TrackerWords& w = m_store.tracker();
    // Scale factors strictly between 0 and 1 use the scaled add; the error code is kept and the
    // buffer emptied for the next line.
    const float scale = m_store.output().scaleFactor;
    VecErrorCode code;
    if (scale > 0.0f && scale < 1.0f)
        code = m_store.AddTrackedLineScaled(w.chainStartNode, w.chainEndNode);
    else
        code = m_store.AddTrackedLine(w.chainStartNode, w.chainEndNode);
    m_store.setError(code);
    m_store.pointBuffer().clear();
}

int SkeletonTracker::FollowChain(int32_t x, int32_t r) {
    PointBuffer& chain = m_store.workArray();
    TrackerWords& w = m_store.tracker();
    // With crossing treatment 3 the knot pixel found next to either end is put into the chain, so
    // the line runs into the knot.
    const bool keepKnots = m_settings.crossingTreatment == 3;
    chain.clear();
    // The start pixel is erased first so the first step cannot return onto it.
    erase(x, r);
    int32_t kx = 0, kr = 0;
    w.chainStartNode = NodeAt(x, r, kx, kr);
    w.chainEndNode = 0;
    if (w.chainStartNode != 0 && keepKnots) chain.push(static_cast<float>(kx), static_cast<float>(kr));
    chain.push(static_cast<float>(x), static_cast<float>(r));
    int d = 0;
    int32_t cx = x, cr = r;
    // At kChainLimit points the loop stops while the chain's last pixel still has ink ahead, and
    // chainEndNode stays 0.
    while (chain.count() < kChainLimit) {
        bool moved = false;
        // The first ink neighbour in search order wins; it is erased before the move so the chain
        // never revisits a pixel.
        for (int k : kSearchTurn) {
            const int nd = (d + k) & 7;
            const int32_t nx = cx + kDirDx[nd], nr = cr + kDirDy[nd];
            if (!ink(nx, nr)) continue;
            erase(nx, nr);
            cx = nx;
            cr = nr;
            d = nd;
            chain.push(static_cast<float>(cx), static_cast<float>(cr));
            moved = true;
            break;
        }
        if (!moved) {
            // No ink neighbour is left, so this is the chain's end; a knot next to it becomes the
            // end node.
            w.chainEndNode = NodeAt(cx, cr, kx, kr);
            if (w.chainEndNode != 0 && keepKnots) chain.push(static_cast<float>(kx), static_cast<float>(kr));
            break;
        }
    }
    m_chainCount = chain.count();
    return chain.count();
}

uint16_t SkeletonTracker::NodeAt(int32_t x, int32_t r, int32_t& nx, int32_t& nr) const {
    // Only an ink pixel with no ink neighbours counts as a knot; its node uses the image row from
    // the top, e.g. px=300, pr=10 at h=100 gives 0xAC59.
    for (int i = 0; i < 16; ++i) {
        const int32_t px = x + thin::kRingDx[i], pr = r + thin::kRingDr[i];
        if (!ink(px, pr) || neighbourCode(px, pr) != 0) continue;
        nx = px;
        nr = pr;
        return trackerNode(px, m_skel.height - 1 - pr);
    }
    return 0;
}

int SkeletonTracker::SimplifyChain(VecPoint* c, int n, double t, int offset, int capacity, bool* fits) {
    PointBuffer& pb = m_store.pointBuffer();
    // A capacity of 0 or one beyond the buffer means the buffer's own capacity.
    if (capacity <= 0 || capacity > static_cast<int>(pb.capacity())) capacity = static_cast<int>(pb.capacity());
    // The piece's own room: the bound counts from where the piece starts. A round of
    // the chord loop may write two points, so the loop stops one slot early.
    const int room = std::min(kPolylineLimit, capacity - offset - 1);
    if (fits) *fits = false;
    // With a negative offset, fewer than 2 slots of room or an empty chain, nothing is written and
    // fits stays false.
    if (offset < 0 || room < 2 || n < 1) return 0;
    VecPoint* p = pb.data() + offset;
    const TrackerWords& w = m_store.tracker();
    const int mapType = m_settings.mapType;
    m_vertexIndex.assign(1, 0);
    p[0] = c[0];
    // Chains under 5 points keep only their two end points, unsmoothed; a single point is written
    // twice.
    if (n < 5) {
        p[1] = c[n - 1];
        m_vertexIndex.push_back(n - 1);
        if (fits) *fits = true;
        return 2;
    }
    // Staircase smoothing: a pixel between two neighbours on one row (or column) is
    // pulled onto it, so one-pixel steps do not bend the chords.
    for (int i = 1; i <= n - 2; ++i) {
        // Each pixel is smoothed against its already smoothed predecessor, e.g. (4,0),(5,1),(6,0)
        // turns the middle pixel into (5,0); the caller's chain is changed.
        if (c[i - 1].y == c[i + 1].y)
            c[i].y = c[i - 1].y;
        else if (c[i - 1].x == c[i + 1].x)
            c[i].x = c[i - 1].x;
    }
    // Greedy chords: each chord runs as far as every point in between stays within
    // the tolerance.
    int j = 1, s = 0;
    // e grows while the chord s-e fits, so c[e-1] is the farthest fitting end; when e=s+2 fails at
    // once, the vertex is c[s+1] and s advances one pixel.
    while (j < room && s < n - 1) {
        int e = s + 2;
        while (e < n && ChordFits(c, s, e, t)) ++e;
        const int m = (e - s) / 2;
        // On mapTypes 1 and 2 a chord spanning at least 10 chain steps also gets its middle point,
        // e.g. s=0, e=12 adds c[6] before c[11].
        if (m >= 5 && (mapType == 1 || mapType == 2)) {
            p[j] = c[s + m];
            m_vertexIndex.resize(static_cast<size_t>(j) + 1);
            m_vertexIndex[static_cast<size_t>(j)] = s + m;
            ++j;
        }
        p[j] = c[e - 1];
        m_vertexIndex.resize(static_cast<size_t>(j) + 1);
        m_vertexIndex[static_cast<size_t>(j)] = e - 1;
        s = e - 1;
        // On mapType 3 a vertex within 1 pixel (truncated) of the previous one does not advance j,
        // so the next round overwrites it.
        if (!(mapType == 3 && truncAbs(p[j].x - p[j - 1].x) < 2 && truncAbs(p[j].y - p[j - 1].y) < 2)) ++j;
    }
    m_vertexIndex.resize(static_cast<size_t>(j));
    if (fits) *fits = s >= n - 1;
    // Two-point polylines and crossing treatment 3, whose chains already end in the knots, skip
    // hook removal.
    if (j == 2 || m_settings.crossingTreatment == 3) return j;
    // End hooks: a short last (first) segment at a knot that runs on almost straight
    // is the bend into the knot; it is dropped.
    if (w.chainEndNode != 0 && j >= 3) {
        const VecPoint a = p[j - 2], b = p[j - 1];
        const int dx = truncAbs(b.x - a.x), dy = truncAbs(b.y - a.y);
        if (dx < 4 && dy < 4) {
            if (dx < 3 && dy < 3)
                --j;
            else if (Angle(a.x, a.y, p[j - 3].x, p[j - 3].y, a.x, a.y, b.x, b.y) > kHookAngle)
                --j;
        }
    }
    if (j > 2 && w.chainStartNode != 0) {
        const int dx = truncAbs(p[1].x - p[0].x), dy = truncAbs(p[1].y - p[0].y);
        if (dx < 4 && dy < 4 && Angle(p[1].x, p[1].y, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y) > kHookAngle) {
            // The first point is dropped by shifting every point down one slot, and its chain
            // index goes with it.
            for (int i = 1; i < j; ++i) p[i - 1] = p[i];
            m_vertexIndex.erase(m_vertexIndex.begin());
            --j;
        }
    }
    m_vertexIndex.resize(static_cast<size_t>(std::max(j, 0)));
    // m_vertexIndex is trimmed to one entry per kept vertex; fewer than 2 vertices drop the chain.
    return j < 2 ? 0 : j;
}

}  // namespace kestrik
