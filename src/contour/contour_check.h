// Checking contour elevations.
//
// The line check cuts the sheet with horizontal, then vertical scan lines `checkStep`
// pixels apart, tile row by tile row (and tile column by tile column); along each scan
// line neighbouring contour crossings must have equal elevations or differ by one
// contour interval (or by the second interval). The point check compares every spot
// height with the nearest contour crossings left and right of it and above and below
// it. Each contradiction goes to a handler that shows it and answers whether to go on;
// a check that was stopped resumes at the scan line (or point) where it stopped, so a
// corrected contradiction is examined once more.
//
// Elevations are compared as 64-bit values with a tolerance that fits their size
// (see SameElevationStep), so values typed to a centimetre such as 1001.2 and 1001.4
// differ by exactly one interval of 0.2. Lines and points without elevation (9999 or
// more) take no part in either check. Positions are sheet pixels, y from the top row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "vector/line_record.h"
#include "vector/record_kind.h"

namespace kestrik {

class VectorStore;

// What the checks remember between commands. The intervals and the step keep their
// values between checks of one sheet; a newly opened sheet starts from the defaults
// (the owner replaces the whole state).
struct ContourCheckState {
    double contourInterval = 10.0;  // metres
    double secondInterval = 10.0;   // a supplementary interval; equal to the first unless asked
    int checkStep = 10;             // pixels between scan lines

    enum class Pass { Horizontal, Vertical };
    // Where the line check stopped: the pass, the tile row (horizontal) or column
    // (vertical), and the offset of the scan line inside it.
    struct LineResume {
        Pass pass = Pass::Horizontal;
        int tile = 0;
        int offset = 0;
    } lineResume;
    // The record offset of the spot height at which the point check stopped.
    RecordOffset pointResume = 0;

    void resetLineCheck() { lineResume = LineResume{}; }
    void resetPointCheck() { pointResume = 0; }
};

// d differs from `step` by no more than the rounding that elevations of the size of a
// and b carry (1e-6, or 2e-7 of the larger magnitude when that is more).
bool SameElevationStep(double d, double step, double a, double b);

// One contradiction: two places and their elevations. For the line check both places
// are contour crossings on one scan line; for the point check the first place is the
// spot height and the second the contour crossing it contradicts.
struct Contradiction {
    VecPoint first;
    VecPoint second;
    double firstElevation = 0;
    double secondElevation = 0;
    RecordOffset firstRecord = kNoRecord;
    RecordOffset secondRecord = kNoRecord;
    bool vertical = false;  // found on a vertical scan line
    // Line check: the elevations of the crossings just before the first place and just
    // after the second on the scan line, when there are such crossings (they tell which
    // of the two contours is the odd one).
    bool hasBefore = false;
    bool hasAfter = false;
    double before = 0;
    double after = 0;
};

// Shows a contradiction and answers true to go on with the check, false to stop it.
using ContradictionHandler = std::function<bool(const Contradiction&)>;

// One crossing of a scan line by a contour.
struct ScanCrossing {
    double position = 0;  // x on a horizontal scan line, y on a vertical one
    double elevation = 0;
    RecordOffset line = kNoRecord;
    uint32_t segment = 0;
};

// The crossings of one scan line, sorted by position (equal positions keep their order
// of arrival). Its own preallocated array: a check never touches the point buffer in
// which a line may be under construction, and allocates nothing per scan line.
class ScanCrossingList {
public:
    static constexpr size_t kCapacity = 28'999;  // further crossings of one scan line are dropped

    ScanCrossingList() { m_items.reserve(kCapacity); }
    void clear() { m_items.clear(); }
    // Inserts in order; the same segment of the same line found again is ignored.
    void insert(const ScanCrossing& c);
    size_t size() const { return m_items.size(); }
    const ScanCrossing& operator[](size_t i) const { return m_items[i]; }
    size_t dropped() const { return m_dropped; }

private:
    std::vector<ScanCrossing> m_items;
    size_t m_dropped = 0;
};

// Fills `list` with the crossings of the horizontal scan line y (vertical: x = `at`)
// by the live, visible contours with an elevation, over tile columns c0..c1 of the scan
// line's tile row (vertical: tile rows c0..c1 of its tile column).
void CollectScanCrossings(const VectorStore& store, bool vertical, int at, int c0, int c1, ScanCrossingList& list);

enum class CheckEnd { Finished, Stopped };

// The line check from the saved resume state (call state.resetLineCheck() first to
// start from the beginning). A scan line of a resumed check is examined from its
// first pair; the scan lines after it start at offset 0 of their tiles. Stopping
// leaves the resume state at the scan line where it stopped. A step below 1 is
// refused (Stopped, nothing examined).
CheckEnd RunLineCheck(const VectorStore& store, ContourCheckState& state, const ContradictionHandler& handler);

// The point check from the saved point (state.resetPointCheck() starts at the first
// record). Each live, visible spot height with an elevation is compared with the
// crossings next to it on the horizontal and the vertical scan line through it, within
// the tiles of a window of 200 pixels around it: a neighbour crossing whose elevation
// differs from the point's by more than both intervals is a contradiction (the left or
// upper one first). A point beyond the last crossing (or before the first) has one
// neighbour and is compared with that one only. Stopping leaves the resume state at
// the point, so it is examined again. An interval not above 0 is refused (Stopped).
CheckEnd RunPointCheck(const VectorStore& store, ContourCheckState& state, const ContradictionHandler& handler);

}  // namespace kestrik
