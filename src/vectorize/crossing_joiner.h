// Crossings and joining: after tracking, lines end free or next to a knot, and lines
// that met at a knot carry the same tracker node number. This reconnects them as the
// crossing treatment asks, clears the tracker node numbers, joins broken lines whose
// free ends lie within the largest gap, and deletes characters and short lines.
//
// Everything happens in the vector store: ends are moved, bridge lines are added,
// lines that become redundant are marked deleted for good (3), and lines that now
// meet share a node number. Store coordinates are sheet pixels, y from the top; the
// raster rows are stored bottom-up.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/bit_plane.h"
#include "vector/line_record.h"
#include "vector/record_kind.h"
#include "vectorize/vectorize_settings.h"

namespace kestrik {

class Operator;
class VectorStore;

// A line end gathered around a crossing point or a free end.
struct EndCandidate {
    float x = 0, y = 0;    // the line end
    float nx = 0, ny = 0;  // its neighbouring point (second or second-to-last)
    RecordOffset record = 0;
    uint32_t atEnd = 0;  // 0 the line's first point, else the index of its last point
    // Filled by PairEnds: direction from the end into its line (0..2 pi) and the
    // offset of its line from the crossing point.
    double theta = 0;
    double offset = 0;
    bool steep = false;
};

inline constexpr int kMaxCandidates = 11;
inline constexpr int kMaxKnotPoints = 7;

class CrossingJoiner {
public:
    // `skeleton` is the skeleton left by the tracker and `thinned` the thinned copy
    // (both only read by ConnectAtKnots); `raster` is what InkRatio measures while
    // broken lines are joined (by then the restored binary raster). Any plane may be
    // empty when the step that needs it is not run.
    CrossingJoiner(VectorStore& store, const VectorizeSettings& settings, Operator* op, BitPlane skeleton,
                   BitPlane thinned, BitPlane raster);

    void TreatCrossings();
    void ConnectAtKnots();
    // Gathers the line ends around knot points p[0..count-1] (count >= 1, image rows
    // from the top) or around one free end p[0] (count 0) and joins them.
    void JoinAtPoint(const VecPoint* p, int count);
    bool PairEnds(EndCandidate* c, int n, VecPoint crossing) const;
    int InertialJoin(EndCandidate* c, int i, int n, VecPoint crossing, int knotCount);
    VecPoint ProjectEnd(EndCandidate& cand, bool steep, double m, double b, const VecPoint* previous,
                        bool& firstHadMore);
    int AngledJoin(EndCandidate* c, int i, double d, int knotCount, int n);
    double InkRatio(VecPoint p, VecPoint q) const;
    void TJunction(EndCandidate* c);
    void CornerAtKnot(EndCandidate* c, int n);
    void BridgeEnds(EndCandidate a, EndCandidate b);
    void JoinAt(float x, float y, EndCandidate& a, EndCandidate& b);
    void MoveEnd(float x, float y, EndCandidate& cand);
    void ClearTrackerNodes();
    void DeleteCharacters();
    void ConnectBrokenLines();
    void DeleteShortLines(int limit);

    // Joins the end of `line` (its last point when atEnd, else its first) to another
    // line's end lying on it exactly; true when joined.
    bool ZeroGapJoin(RecordOffset line, bool atEnd);

private:
    template <typename Fn>
    void forEachTileLine(Fn&& fn);
    bool inkAt(const BitPlane& p, int32_t x, int32_t r) const;
    int neighbourCode(const BitPlane& p, int32_t x, int32_t r) const;
    void generalTreatment(EndCandidate* c, int n, VecPoint crossing, int knotCount);
    void connectWithoutCrossing(EndCandidate* c, int n);

    VectorStore& m_store;
    VectorizeSettings m_settings;
    Operator* m_op;
    BitPlane m_skel;
    BitPlane m_thin;
    BitPlane m_raster;
    std::vector<RecordOffset> m_visitedScratch;
};

}  // namespace kestrik
