// The chain of a contour: the line records that continue one another head to tail at
// shared nodes. A contour is usually stored as several records (the tracker breaks it
// at crossings, the operator extends it piece by piece); an elevation is given to the
// whole chain, and a drag that meets one chain twice has met one contour twice.
//
// Two records continue one another when the end of one and the start of the other lie
// at exactly the same sheet position and carry the same nonzero node number. Node 0 is
// a free end and never joins anything. A node where more than two live line ends meet
// is a junction (a contour touching the frame or another line): a contour does not
// branch, so a chain never continues through it.
#pragma once

#include <cstddef>
#include <vector>

#include "vector/record_kind.h"

namespace kestrik {

class VectorStore;

// The records of the chain of `line` in walking order (the backward part first, then
// `line` and the forward part). Every record appears once, so a ring ends when it
// comes back to a record already taken. A walk stops at a record that is deleted or
// marked (deleted byte nonzero). Empty when `line` is not a live line.
std::vector<RecordOffset> ChainOf(const VectorStore& store, RecordOffset line);

// The next record of the chain from `line` (forward: continuing from its last point;
// else from its first point), or kNoRecord when the chain ends there.
RecordOffset NextInChain(const VectorStore& store, RecordOffset line, bool forward);

}  // namespace kestrik
