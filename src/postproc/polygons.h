// Polygons and boundary points: turning clean line work into areas.
//
// ConstructPolygons finds every closed ring of lines and stores it as a polygon: a
// closed line (first point = last point, closed kind 1) whose label point lies inside
// the ring. Rings are traced by TraceRing from a seed point beside a line: the walk
// follows the lines end to end and at every junction takes the sharpest turn towards
// the seed's side, so it runs round the smallest area on that side. Lines meet only
// at their end points; CreateOverlayPoints ties loose ends that lie on another line
// (splitting that line there) and SplitAtCrossings nodes vectorized line work, so
// that rings close. The walk leaves out chains that end in a free end and second
// copies of a line, and may go along a line once each way (a bridge to an island), so
// every face of the line work is found; a ring walked round the outside of a group of
// faces runs the wrong way round and is no face.
//
// Boundary points are ordinary point records: on layer 2 in green at the interior
// vertices of the lines, or on layer 1 in red at the line crossings that the thinned
// raster shows and the vector store confirms.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "raster/bit_plane.h"
#include "raster/thin_settings.h"
#include "vector/attribute_block.h"
#include "vector/line_record.h"
#include "vector/record_kind.h"
#include "vector/store_environment.h"

namespace kestrik {

class Operator;
class VectorStore;

inline constexpr float kSeedOffset = 0.8f;        // seed distance from the seed segment, pixels
inline constexpr float kSeedSegment = 4 * kSeedOffset;  // a segment this long holds seeds clear of its ends
inline constexpr float kPickWindow = 70.0f;       // the tool's search window for the seed line
inline constexpr int kRingPointLimit = 28998;     // ring points kept in the point buffer
inline constexpr float kOverlayTieDistance = 3.0f;  // a loose end this near another line is tied to it
inline constexpr float kNodeSnap = 0.002f;          // positions this near are one node when lines are split

// Boundary-point templates: crossings on layer 1 in red, polyline vertices on layer 2
// in green (0x00BBGGRR).
inline constexpr uint8_t kCrossingPointLayer = 1;
inline constexpr uint32_t kCrossingPointColour = 0x0000FF;
inline constexpr uint8_t kVertexPointLayer = 2;
inline constexpr uint32_t kVertexPointColour = 0x00FF00;

struct PolygonOptions {
    // The attribute block new polygons take (the store's current attribute template).
    AttributeBlock attributes = AttributeBlock::defaults(0, 0xFFFFFF);
    // Layers below 80 take part in ring tracing when their flag is set; layers 80 to
    // 254 always do.
    std::array<bool, kTableLayers> layerTakesPart = [] {
        std::array<bool, kTableLayers> a{};
        a.fill(true);
        return a;
    }();
};

struct PolygonCounts {
    long added = 0;       // polygons stored
    long duplicates = 0;  // closed rings found that an earlier polygon already holds
    long notSimple = 0;   // rings around a seed that touch or cross themselves (seeds, not faces)
};

// A polygon record: a live closed line with a label point (labelX > 0 or labelY > 0).
bool IsPolygonRecord(const ConstLineRecord& line);

// Every line that is closed or shared at both ends seeds a ring on each side; simple
// closed rings with their seed inside are stored as polygons, one per ring: a ring that a
// polygon of the store already holds (also from an earlier run) is not stored again.
// Progress goes to `op` (may be null).
PolygonCounts ConstructPolygons(VectorStore& store, const PolygonOptions& options, Operator* op);

// The result of tracing one ring.
struct TracedRing {
    bool closed = false;          // the walk came back to its first point
    bool face = false;            // closed round the face on the seed's side of the seed line
    bool seedInside = false;      // closed, and the seed lies inside the ring
    bool simple = false;          // closed without touching or crossing itself
    bool pinched = false;         // the walk touched itself; `points` is the outer ring
    bool added = false;           // stored as a polygon
    std::vector<VecPoint> points; // the ring (closed: first = last); an open walk as far as it went
};

// Traces the ring on the seed's side of `seedLine`. With `create` the face found on
// that side is stored (unless a polygon of the store already holds it), labelled by
// the seed, or by a point inside it when the face is too thin to hold the seed. Lines
// marked 2 do not take part; the walk keeps the ways it went in a list of its own and
// leaves the marks alone.
TracedRing TraceRing(VectorStore& store, RecordOffset seedLine, VecPoint seed, bool create,
                     const PolygonOptions& options);
// The polygon-trace tool's form: the seed line is the nearest line within the pick
// window around `seed` that bounds a face (a stub or a line ending in a gap only when
// nothing else is near); no line there gives an empty, open result.
TracedRing TraceRingAt(VectorStore& store, VecPoint seed, bool create, const PolygonOptions& options);

// Gives `attributes` to the smallest polygon whose ring holds `at` (the polygon
// trace's right button). The polygon found, or kNoRecord.
RecordOffset AssignPolygonAttributes(VectorStore& store, VecPoint at, const AttributeBlock& attributes);

// A closed ring that neither crosses nor touches itself (no repeated vertex, no
// vertex on another segment, no two segments crossing). Only such rings are stored
// as polygons: a face whose outline touches itself (an attached loop, a hole hung on
// its outline) is stored as its outer ring, and one that crosses itself not at all.
bool RingIsSimple(const std::vector<VecPoint>& ring);

// The outer ring of a closed walk that passes a vertex more than once: the walk is
// cut at each repeated vertex and the part that holds the seed is kept (the larger
// one when both do). Empty when the seed lies in neither part.
std::vector<VecPoint> OuterRingAround(std::vector<VecPoint> ring, VecPoint seed);

// A point strictly inside the closed ring (the middle of its widest span on one of a
// few scan lines), or nothing for a ring too thin to hold one.
std::optional<VecPoint> InteriorPoint(const std::vector<VecPoint>& ring);

// Even-odd test of `p` against the closed ring (every crossing counts).
bool PointInRing(const std::vector<VecPoint>& ring, VecPoint p);
// Area of a closed ring (absolute value, square pixels).
double RingArea(const std::vector<VecPoint>& ring);

struct OverlayCounts {
    long endsTied = 0;        // loose ends tied to another line
    long linesSplit = 0;      // lines split where an end was tied to them
    long linesDeleted = 0;    // degenerate lines (two equal points) removed
    long pointsRemoved = 0;   // repeated first or last points removed
};

// For every live, visible line (polygons excepted): a repeated first or last point is
// removed, a line of two equal points is deleted, and each free end (either end, each
// on its own) that lies within `tieDistance` of another line is tied to it: the end
// moves onto that line, which is split there unless the end meets one of its ends.
OverlayCounts CreateOverlayPoints(VectorStore& store, float tieDistance = kOverlayTieDistance);

// Nodes the line work so that lines meet only at their ends: live, visible lines
// (polygons excepted) are split wherever they cross, touch (a vertex of one lying on
// the other, within kNodeSnap) or pass through the same vertex; vertices, and the
// crossing points found, closer than kNodeSnap to a known position become that one. The pieces of a line end at the meeting
// points, with one node number per point. Vectorized line work that runs straight
// through crossings needs this before rings can close. Returns the number of nodes
// where lines were split.
long SplitAtCrossings(VectorStore& store, Operator* op = nullptr);

// The attribute block of a boundary point: the operator's template with code 0 and the
// given layer and colour (the template itself is not changed).
AttributeBlock BoundaryPointAttributes(const AttributeBlock& pointTemplate, uint8_t layer, uint32_t colour);

// A point on layer 2 in green at every interior vertex of every live, visible line of
// more than 2 points; a position that already holds a live point on that layer gets
// no second one. Returns the number of points added.
long BoundaryPointsOnLines(VectorStore& store, const AttributeBlock& pointTemplate);

// A point on layer 1 in red at every line crossing: a pixel of the skeleton
// `thinned` (rows bottom-up) where at least three branches meet, confirmed by the
// vector store (at least three line branches within 2 pixels) and placed at the
// vectors' meeting point; positions within 1.5 pixels of a live point on that layer
// get none. With `region` (local scope) only those rows are scanned. Progress in pane 3
// as "Connect line: N%". Returns the number of points added.
long BoundaryPointsAtCrossings(VectorStore& store, const BitPlane& thinned, const AttributeBlock& pointTemplate,
                               const SelectionRect* region, Operator* op);

}  // namespace kestrik
