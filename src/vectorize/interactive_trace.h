// Interactive tracing: a click near a skeleton line follows it and appends the piece,
// reduced to a polyline, to the line under construction in the store's PointBuffer.
//
// The skeleton is the document's thinned raster (rows stored bottom-up, bit 0 ink).
// A trace erases the pixels it follows while it runs and sets every one of them back
// before it returns, so the skeleton is left exactly as it was. Points in the
// PointBuffer are sheet pixels with y from the top; the chain is followed in stored
// rows (r = height - 1 - y).
#pragma once

#include <cstdint>
#include <optional>

#include "raster/bit_plane.h"
#include "vector/line_record.h"
#include "vectorize/skeleton_tracker.h"
#include "vectorize/vectorize_settings.h"

namespace kestrik {

class VectorStore;

enum class TraceMode {
    StopAtCrossings,  // ends where the skeleton branches or ends
    Inertial,         // jumps across opened knots and runs on
    Straight,         // as StopAtCrossings, then straightened into few long segments
};

enum class TraceOutcome {
    Traced,       // a piece was appended; the click point became its end
    NothingThere, // no ink near the click, a chain of fewer than 3 pixels, or a piece too
                  // far from the line's last point
    NoRoom,       // the piece does not fit into the line under construction
};

struct TraceSettings {
    float curvatureFactor = 1.0f;  // tolerance of the curve traces (0.9 below 0.8, 1.2 above 1.5)
    VectorizeSettings vectorize;   // map type and crossing treatment of the simplification
};

// State that carries over from one dashed or dotted trace to the next.
struct DashState {
    // Expected gap of a dashed line or spacing of a dotted line, pixels; 0 not known.
    uint16_t dashSpacing = 0;
};

class InteractiveTracer {
public:
    // `dotInk`: the binary raster the skeleton was thinned from (same size, rows
    // bottom-up), or null. With it the dotted trace, where the skeleton has no next dot,
    // looks for the dot in the raster's ink instead (see DottedTrace). The thinning's
    // clean-up erases the small blobs a dotted line is made of, so on a finished
    // skeleton the dots are mostly gone while the raster still shows every one.
    InteractiveTracer(VectorStore& store, const BitPlane& skeleton, const TraceSettings& settings,
                      const BitPlane* dotInk = nullptr);

    // The left button of the curve and straight-line traces.
    TraceOutcome InteractiveTrace(VecPoint& point, TraceMode mode);
    // The left button of the dashed-line trace.
    TraceOutcome DashedTrace(VecPoint& point, DashState& dashes);
    // The left button of the dotted-line trace. It follows the dots of the skeleton;
    // with a raster given to the constructor, each time the skeleton offers no dot
    // (for the click, or as the next dot) the dot is looked for in the raster's ink: a
    // small connected ink blob whose centre lies about one spacing ahead along the
    // direction of the line's last two points. Where the skeleton has every dot the
    // result is the same as without the raster; only where the skeleton's search
    // would end does the raster's take over.
    TraceOutcome DottedTrace(VecPoint& point, DashState& dashes);

    // ---- steps, exposed for testing (x column, r stored row) ----
    // Follows the skeleton from the ink pixel nearest to (x, r) into the chain; false
    // when there is nothing to follow. `limit`: how near the line's last point a
    // piece must start.
    bool TraceFromClick(int32_t x, int32_t r, int limit, bool stop);
    // True when (x, r) lies on a segment of the line under construction.
    bool OnCurrentLine(int32_t x, int32_t r) const;
    // The chain (x, stored row) of the last trace.
    const VecPoint* chain() const;
    int chainCount() const;

private:
    bool ink(int32_t x, int32_t r) const;
    void setInk(int32_t x, int32_t r, bool on) const;
    int inkNeighbours(int32_t x, int32_t r) const;
    bool nearestInk(int32_t x, int32_t r, int32_t& fx, int32_t& fr) const;
    void traceOneWay(int32_t x, int32_t r, bool stop);
    // Traces both ways from p; the click pixel is at chain index `clickIndex`. With
    // `restore` the chain pixels are set back to ink at once.
    void traceBothWays(int32_t x, int32_t r, bool stop, bool restore, int& clickIndex);
    void restoreChain(int from) const;
    bool nextDash(VecPoint end, int spacing, int& dashLength);
    bool findDot(double x, double r, VecPoint& dot) const;
    bool nextDot(VecPoint p, int spacing, VecPoint& dot) const;
    // The dots of the raster (x, stored row; centres of small ink blobs).
    bool inkBlobCentre(int32_t x, int32_t r, VecPoint& centre) const;
    bool onLine(VecPoint dot) const;
    bool findInkDot(double x, double r, VecPoint& dot) const;
    bool nextInkDot(VecPoint before, VecPoint p, int spacing, VecPoint& dot) const;
    // Appends the chain, simplified, behind the line's points; false when it does not fit.
    bool appendChain(double tolerance);
    void straightenTrace(int k);
    float flip(float v) const { return static_cast<float>(m_skel.height - 1) - v; }

    VectorStore& m_store;
    BitPlane m_skel;
    std::optional<BitPlane> m_dotInk;
    TraceSettings m_settings;
    SkeletonTracker m_simplifier;  // its chain simplification, on the same skeleton
    int m_dashSpacing = 0;         // the dotted trace's spacing while it runs
};

}  // namespace kestrik
