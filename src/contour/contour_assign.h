// Giving contours their elevations: one click gives a line (and its chain) the current
// line attributes; one drag across a run of contours gives each crossed contour its
// own elevation, E, E + Δ, E + 2Δ, ... in the order in which the drag meets them.
//
// Positions are sheet pixels (x the column, y the row from the top). The template is
// the current line attribute block; its elevation is the current elevation E and is
// left holding the next value, so the operator can go on where the drag ended.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vector/attribute_block.h"
#include "vector/line_record.h"
#include "vector/record_kind.h"

namespace kestrik {

class VectorStore;

// Gives `line` and every record of its chain the current line symbol and the whole
// template (code, descriptor, elevation, the five attributes, layer, colour), marks
// the store modified and counts one edit for the automatic save. Returns the records
// changed (empty when `line` is not a live line). `recoloured`, when given, receives
// the records whose colour changed.
std::vector<RecordOffset> AssignToLine(VectorStore& store, RecordOffset line, const AttributeBlock& tmpl,
                                       int16_t lineSymbol, std::vector<RecordOffset>* recoloured = nullptr);

// One crossing of the drag with a contour segment.
struct DragCrossing {
    double along = 0;        // position along the drag, 0 at its start, 1 at its end
    VecPoint at;             // the crossing point
    VecPoint vertex;         // first vertex of the crossed segment
    RecordOffset line = kNoRecord;
    uint32_t segment = 0;    // index of the crossed segment's first vertex
    RecordOffset chain = kNoRecord;  // the chain's first record in storage order: one id per contour
};

// The crossings of one drag, kept in order of their position along the drag (equal
// positions keep their order of arrival). An array of its own, so a drag never
// touches the point buffer in which a line may be under construction.
class CrossingList {
public:
    // At most 300 crossings are assigned; the 301st ends the assignment.
    static constexpr size_t kMaxCrossings = 300;

    enum class Offer {
        Added,
        Duplicate,       // the same crossing again (found through another tile, or at a
                         // vertex or node shared by two segments of the contour)
        Full,            // more than kMaxCrossings
        SameContourTwice // the drag meets one contour (chain) at two places
    };

    CrossingList() { m_items.reserve(kMaxCrossings + 1); }
    void clear() { m_items.clear(); }
    Offer offer(const DragCrossing& c);
    size_t size() const { return m_items.size(); }
    const DragCrossing& operator[](size_t i) const { return m_items[i]; }
    // After SameContourTwice: the crossing already listed and the new one.
    const std::array<DragCrossing, 2>& conflict() const { return m_conflict; }

private:
    std::vector<DragCrossing> m_items;
    std::array<DragCrossing, 2> m_conflict{};
};

struct DragAssignment {
    enum class Outcome {
        Assigned,          // every crossed contour got its elevation (also when none was crossed)
        SameContourTwice,  // refused, nothing assigned; `places` are the two crossings
        TooManyCrossings,  // refused, nothing assigned
    };
    Outcome outcome = Outcome::Assigned;
    size_t crossed = 0;                      // contours in the list
    std::vector<RecordOffset> lines;         // the first crossed record of each contour, in order
    std::vector<double> elevations;          // the elevation each one received
    std::array<DragCrossing, 2> places{};    // SameContourTwice: the two places
    std::vector<RecordOffset> recoloured;    // records whose colour changed
};

// assignAlongSegment: collects the crossings of the drag (x1, y1) -> (x2, y2) with the
// live, visible lines of at least 2 points in every tile the drag's bounding box
// touches, and assigns in order of the crossings along the drag: the first contour gets
// tmpl.elevation, and the elevation steps by `delta` after every contour, so tmpl is
// left holding the value for the next one. `list` is emptied first and holds the
// crossings afterwards.
DragAssignment AssignAlongSegment(VectorStore& store, double x1, double y1, double x2, double y2,
                                  AttributeBlock& tmpl, double delta, int16_t lineSymbol, CrossingList& list);

// The crossing of segment p1-p2 with segment a-b as its parameter t along p1-p2 and u
// along a-b (both within 0..1, ends included); false for parallel segments.
bool SegmentCrossing(double p1x, double p1y, double p2x, double p2y, double ax, double ay, double bx, double by,
                     double& t, double& u);

}  // namespace kestrik
