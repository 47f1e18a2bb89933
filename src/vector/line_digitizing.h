// Building the line under construction in the store's PointBuffer, point by point:
// the first point, further points, and taking the last point back. Points can snap
// to what is already on the sheet: a free line end (which then becomes a join of the
// new line), else the end of an arc, else a point symbol.
//
// Coordinates are sheet pixels, y from the top.
#pragma once

#include <cstdint>
#include <functional>

#include "vector/line_record.h"
#include "vector/record_kind.h"

namespace kestrik {

class VectorStore;

// The buffer refuses points once it holds more than this many, so that a line can
// still be closed (one more point) and carry its label point (the slot after it).
inline constexpr int kDigitizingRoom = 28'990;
// Snapping radius, sheet pixels (Euclidean).
inline constexpr double kSnapRadius = 11.0;

enum class SnapMode : int {
    None = 0,
    Connect = 1,  // the vector pen's right button and the tracing tools' snapping
    Pen = 3,      // the vector pen's left button with end snapping switched on
};

enum class DigitizeResult {
    Added,          // the point is in the buffer
    SnappedToLine,  // added, snapped onto a line end: with Connect and 2 or more points the
                    // caller stores the line at once
    NothingToSnap,  // snapping asked for and nothing within reach: nothing added
    Refused,        // the buffer is full, or the point equals the line's first point
};

struct SnapTarget {
    bool found = false;
    VecPoint at;
    RecordOffset line = kNoRecord;  // a line end, else kNoRecord
    bool atLast = false;            // the line's last point
};

// Whether objects of a layer may be snapped to (visible and editable); empty: all
// layers the store shows.
using LayerFilter = std::function<bool(uint8_t layer)>;

// The nearest free end of a live, shown line within the snapping radius, else the
// nearest arc end, else the nearest point symbol.
SnapTarget FindSnapTarget(const VectorStore& store, VecPoint p, const LayerFilter& editable);

// Begins the buffer with p (snapped when asked; a snapped line end becomes the start
// join). `placed` receives the point as stored.
DigitizeResult StartLine(VectorStore& store, VecPoint p, SnapMode snap, const LayerFilter& editable,
                         VecPoint* placed = nullptr);
// Appends p (a snapped line end becomes the end join).
DigitizeResult AppendPoint(VectorStore& store, VecPoint p, SnapMode snap, const LayerFilter& editable,
                           VecPoint* placed = nullptr);
// Removes the last point; false when the buffer is empty.
bool UndoLastPoint(VectorStore& store);

}  // namespace kestrik
