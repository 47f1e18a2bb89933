// Vector clean-up on demand: the passes the operator runs over the whole store after
// vectorization or tracing. Deleting short lines, connecting broken lines and
// deleting characters are the automatic passes of the crossing joiner, started here
// with a threshold the operator confirmed; straightening and end-point joining exist
// only here.
//
// Thresholds are 16-bit values of the settings block. A typed value is checked before
// it is stored: anything that is not a number or does not fit the setting is refused
// with the form's "Input value error." message, and a value that asks for nothing
// (0 or less) changes nothing, so a wrapped or meaningless value never reaches the
// settings.
#pragma once

#include <cstdint>
#include <string_view>

#include "raster/bit_plane.h"
#include "vectorize/vectorize_settings.h"

namespace kestrik {

class Operator;
class RasterImage;
class VectorStore;

// Accepted range of the join scope of JoinEndPoints.
inline constexpr int kJoinScopeMin = 1;
inline constexpr int kJoinScopeMax = 100;
// Default join scope offered by the prompt.
inline constexpr int kJoinScopeDefault = 3;

enum class ThresholdCheck {
    Accepted,   // value holds the integer part
    NoEffect,   // a number, but outside the range that does something: nothing happens
    Invalid,    // not a number, or too large for the setting: "Input value error."
};

// Reads a typed threshold: its integer part must lie in [lo, hi] to be accepted;
// a number below lo gives NoEffect, anything else Invalid. With `tooLargeHasNoEffect`
// a number above hi is NoEffect too (the join scope, whose upper end is a limit of
// the pass, not of the stored setting).
ThresholdCheck CheckThreshold(std::string_view typed, int lo, int hi, int& value, bool tooLargeHasNoEffect = false);

// Counts of one clean-up run, for the reports of the commands.
struct CleanupCounts {
    long linesDeleted = 0;     // lines marked deleted by the pass
    long linesAdded = 0;       // connecting lines added
    long pointsRemoved = 0;    // vertices dropped by straightening
};

// The live lines of the store (for the before/after counts).
long CountLiveLines(const VectorStore& store);
// Free line ends: ends of live, visible lines that carry no node and meet no other
// line's end.
long CountFreeEnds(const VectorStore& store);

// The raster the joining may measure ink in: the document's raster when it is 1-bit,
// else an empty plane (the joining reads one bit per pixel).
BitPlane JoiningRaster(const RasterImage* raster);

// The crossing joiner's short-line deletion with `limit` (pixels, >= 1).
CleanupCounts DeleteShortLinesPass(VectorStore& store, const VectorizeSettings& settings, int limit);
// The crossing joiner's broken-line joining with the gap `maxGap` (>= 1; 1 joins only
// ends that coincide). `raster` is the document's binary raster (rows bottom-up) that
// the joining measures ink in; pass an empty plane when the raster is not 1-bit.
CleanupCounts ConnectBrokenLinesPass(VectorStore& store, const VectorizeSettings& settings, int maxGap,
                                     BitPlane raster, Operator* op);
// The crossing joiner's character deletion with `charSize` (pixels, >= 1).
CleanupCounts DeleteCharactersPass(VectorStore& store, const VectorizeSettings& settings, int charSize);

// Drops every interior vertex at which the line runs on within 4 degrees of straight
// (angle >= pi - 4 x 0.0174533), for every live, visible line of more than 2 points.
// The line's entries leave every tile list before it changes and it is registered
// again afterwards. After a removal the vertex before is examined again, so a second
// run removes nothing. First and last points always stay.
CleanupCounts Straighten(VectorStore& store);

// Ties clusters of at least 3 free line ends lying within `scope` pixels of each
// other to their centre with two-point connecting lines. Both ends of a line are
// examined under the same rule (a free end that no other line's end touches), and
// every end gathered into the cluster is connected.
CleanupCounts JoinEndPoints(VectorStore& store, int scope);

}  // namespace kestrik
