// Hand editing of a line's geometry in the store: deleting a segment or a vertex,
// inserting and moving a vertex, and releasing the joins at a line's ends.
//
// Coordinates are sheet pixels (y from the top). A line keeps its own attribute
// block, symbol, width and closed kind through every edit; pieces split off a line
// take them too. Whenever an end of a line disappears, the line joined there (same
// node number, same end point) gets a free end (node 0), so no node number is left
// pointing at nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "vector/line_record.h"
#include "vector/record_kind.h"

namespace kestrik {

class VectorStore;

// Frees the end of the other live line that meets `line` at its first (last) point
// with the same node number. Nothing happens for a free end or an end off the sheet.
void ReleaseStartNeighbour(VectorStore& store, RecordOffset line);
void ReleaseEndNeighbour(VectorStore& store, RecordOffset line);

// Removes segment s (points s and s + 1 no longer connected): the record keeps
// points 0..s with a free end, points s + 1.. become a new line that keeps the old
// end node. A side left with a single point is dropped (the record is deleted with
// value 3 when it is its side) and the neighbour at that end released. False (no
// change) unless 0 <= s and s + 1 < pointCount.
bool DeleteSegment(VectorStore& store, RecordOffset line, int s);

// Removes vertex i. A line of fewer than 3 points is deleted (value 3) with both
// neighbours released. Removing the first or the last vertex frees that end. A closed
// line (first point = last point) stays closed. False for an index out of range.
bool DeleteVertex(VectorStore& store, RecordOffset line, int i);

// Inserts p between points s and s + 1. The line is written again as a new record
// (the old one gets deleted = 3) with its nodes, closed kind and label point; the new
// record's offset is returned. Refused (nullopt) for s out of range, a point off the
// sheet or a line that cannot grow.
std::optional<RecordOffset> InsertVertex(VectorStore& store, VecPoint p, RecordOffset line, int s);

struct NearestVertex {
    int index = -1;
    VecPoint previous{-1.0f, -1.0f};  // x = -1 when there is none
    VecPoint next{-1.0f, -1.0f};
};

// The vertex of `line` nearest to p: the smallest distance truncated to whole
// pixels, the first of equals; none when that distance exceeds 10.
std::optional<NearestVertex> FindNearestVertex(const VectorStore& store, RecordOffset line, VecPoint p);

// Moves vertex i to p and registers the line again. The line joined at a moved end
// moves its end along, and a closed line moves its first and last point together.
// False for an index out of range or a point off the sheet.
bool MoveVertex(VectorStore& store, RecordOffset line, int i, VecPoint p);

}  // namespace kestrik
