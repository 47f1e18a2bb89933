// The export walk: visits every visible record of the store once, in tile order,
// joins connected line pieces into whole lines and hands each object to a writer.
//
// Order: pass 1 walks the tiles column by column, and each column row by row; in each
// tile's list only a record's home entry counts (segment index 0). Points are written
// as found; a line starts a chain unless another line ends exactly at its first point
// (then it is reached from its head). Pass 2 starts the chains still unvisited (rings
// whose every piece continues another), pass 3 clears the visited marks. Then the
// texts, circles and arcs of list 0 follow, when the format carries them.
//
// Chains follow node numbers through the tile that holds the joint: a piece continues
// the chain when its startNode equals the chain's endNode and its first point equals
// the chain's last point exactly. The visited mark is the value 2 in the record's
// deleted byte (always cleared again before the walk returns); the walk also clears
// the startNode of a chain head that no line leads into.
#pragma once

#include "formats/export_writer.h"

namespace kestrik {

class VectorStore;

// Result: 0 success; 1 a writer reported an output error in a pass; otherwise the
// writer's prepare() or complete() result.
int exportVectors(VectorStore& store, ExportWriter& writer);

}  // namespace kestrik
