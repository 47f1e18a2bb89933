// Dash assembly, for sheets with dashed lines: after tracking, every dash of a dashed
// line is a short straight line with two free ends, the size of a character, and
// the character deletion would remove it. This step finds runs of such strokes that
// lie on one line in a regular rhythm and writes each run as one line (the gaps
// bridged), before characters and short lines are deleted.
//
// A stroke qualifies when it is straight (every point within 1.5 pixels of its
// chord), 2 to 2 x charSize pixels long and free at both ends. Two strokes follow
// each other when an end of one faces the near end of the other across a gap of at
// most charSize pixels, both run in the same direction (within 12 degrees) and the
// gap continues that direction (within 15 degrees, at most 2.5 pixels off the line);
// each stroke takes its nearest follower on each side, and only mutual choices
// count. A run needs three strokes or more whose gaps and lengths are regular: the
// longest gap at most twice the shortest + 3 pixels, the longest stroke at most three
// times the shortest + 3 pixels.
#pragma once

namespace kestrik {

class VectorStore;

// charSize <= 0 takes 15 pixels. Returns the number of lines written (one per run);
// the strokes of a run are marked deleted for good (3).
int AssembleDashes(VectorStore& store, int charSize);

}  // namespace kestrik
