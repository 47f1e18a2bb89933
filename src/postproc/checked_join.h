// The attribute-checked join: how a finished digitized line is stored once a second
// sheet has been joined to this one (the vector file header's sheet flag is 1.0e-6
// or less). When the new line is attached at both ends, the two lines it would join
// must agree on what the join checks ask (layer, elevation, descriptor); otherwise
// the join is refused with a message and nothing is added.
//
// The tracing tools' Enter key and the edge matching call AddCheckedDigitizedLine.
#pragma once

#include "vector/attribute_block.h"

namespace kestrik {

class Operator;
class VectorStore;

// The three join checks of the join attributes form (dialog 209).
struct JoinChecks {
    bool sameLayer = false;
    bool sameDescriptor = false;
    bool sameElevation = false;
};

enum class CheckedJoinResult {
    Added,             // the line was stored
    NothingAdded,      // the point list was too short to make a line (store unchanged)
    LayerDiffers,      // refused: "Layer No. is different."
    ElevationDiffers,  // refused: "Contour is different."
    DescriptorDiffers, // refused: "UserID is different."
    StoreError,        // the store refused the append (its sticky error code is set)
};

bool IsRefusal(CheckedJoinResult r);

// Checks the lines of the store's join context (start record A, end record B) when
// both are set, in the order layer, elevation, descriptor. A refusal is reported
// through `op` (when not null) with the check's message, leaves the store unchanged,
// and empties the point buffer and the join context so that the next line starts
// clean. An accepted line is added with AddDigitizedLine (open), and takes the
// attribute block of A (of B when only the end is attached); `attributes` is used
// when neither end is attached.
CheckedJoinResult AddCheckedDigitizedLine(VectorStore& store, const JoinChecks& checks,
                                          const AttributeBlock& attributes, Operator* op);

// The sheet flag of the vector file header says a second sheet has been joined (the
// flag is 1.0e-6 or less): digitized lines then go through the checked join.
bool SecondSheetJoined(const VectorStore& store);

// The join attributes form (dialog 209): caption "接边线的属性要求:", check boxes
// "两线的层号要一致", "两线的UserID码要一致", "两线的高程要一致" with the current values.
// Returns false when cancelled (checks untouched).
bool EditJoinChecks(Operator& op, JoinChecks& checks);

}  // namespace kestrik
