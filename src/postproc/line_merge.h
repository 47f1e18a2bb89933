// The work of the line tools that build one line out of others.
//
// Merge vectors (32924): the operator picks existing lines one after another (and may
// put points between them); each picked line's points are appended to the point
// buffer in the direction that continues from the last buffered point. Finishing
// stores the buffer as one line, through the attribute-checked join once a second
// sheet has been joined, and deletes the merged lines when asked.
//
// Join two segments (33012): the nearest ends of two picked lines are connected by a
// new two-point line attached to both (through the checked join when a second sheet
// has been joined); ends that already coincide only share a node.
#pragma once

#include <vector>

#include "postproc/checked_join.h"
#include "vector/attribute_block.h"
#include "vector/line_record.h"
#include "vector/record_kind.h"

namespace kestrik {

class Operator;
class VectorStore;

// Appends the line's points to the store's point buffer, reversed when its last point
// is nearer to the last buffered point than its first; a point equal to the last
// buffered one is not repeated. False when the line is not a live line.
bool AppendLineToBuffer(VectorStore& store, RecordOffset line);

// Stores the point buffer as one open line; with `deleteMerged` the merged lines are
// deleted (restorably) once the new line is stored. The result of the checked join
// (Added when stored).
CheckedJoinResult StoreMergedLine(VectorStore& store, const std::vector<RecordOffset>& merged, bool deleteMerged,
                                  const JoinChecks& checks, const AttributeBlock& attributes, Operator* op);

// Connects the nearest ends of lines a and b. Added when a line was stored, NothingAdded
// when the ends coincided (they now share a node) or a line was not live.
CheckedJoinResult JoinTwoLines(VectorStore& store, RecordOffset a, RecordOffset b, const JoinChecks& checks,
                               Operator* op);

}  // namespace kestrik
