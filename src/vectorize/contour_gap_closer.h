// Contour gap closing for worn sheets: joins the pieces of a broken line into one
// line. On a worn sheet a contour comes back from tracking and joining as a row of
// pieces: some already meet end to end (joined across a gap or at a knot, but still
// separate lines), others end free, facing each other across a gap in the ink that
// the ink test of the classic joining refuses. This step
//   1. pairs free ends that face each other: at most `distance` pixels apart, each
//      pointing at the other within the fan angle (so the line continues smoothly);
//   2. follows pieces that meet end to end (exactly two ends at one point, or the
//      two ends of a point that share a node number) and writes each run as one
//      line; a run that comes back to its start is closed, and so is a run (at
//      least four gap distances long) whose two free ends lie within a quarter of
//      the gap distance, whatever their directions (ends that overshoot a little).
// Junctions of three or more lines are left as they are.
#pragma once

#include <cstdint>

namespace kestrik {

class VectorStore;

struct GapCloseOptions {
    double fanDegrees = 30.0;  // largest angle between an end's direction and the gap
    double distance = 12.0;    // largest gap, pixels
};

struct GapCloseResult {
    int gapsJoined = 0;    // facing free ends paired
    int linesMerged = 0;   // lines written in place of two or more pieces
    int ringsClosed = 0;   // lines that now end where they start
};

// Works on every live, visible line of the store. Pieces that are merged are marked
// deleted for good (3); the merged lines are appended with default attributes.
GapCloseResult CloseContourGaps(VectorStore& store, const GapCloseOptions& options);

}  // namespace kestrik
