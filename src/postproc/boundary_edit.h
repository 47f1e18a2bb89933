// The two boundary tools: extend a line to a boundary line (32791) and cut a line at
// a boundary line (33006). Both act on the end of the line nearer to the click.
#pragma once

#include "vector/line_record.h"
#include "vector/record_kind.h"

namespace kestrik {

class VectorStore;

// Moves the line's end nearer to `click` along its last segment's direction to the
// nearest point where that ray meets the boundary line. False (nothing changed) when
// the ray does not meet it. The line is re-indexed.
bool ExtendToBoundary(VectorStore& store, RecordOffset boundary, RecordOffset line, VecPoint click);

// Cuts the line where it first crosses the boundary line, seen from its end nearer to
// `click`, and drops the part between that end and the crossing (the overhang the
// click points at); that end's node is freed. False when the line does not cross.
bool CutAtBoundary(VectorStore& store, RecordOffset boundary, RecordOffset line, VecPoint click);

}  // namespace kestrik
