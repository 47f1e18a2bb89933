// The vectorization settings of the document: what the "Auto Vectorizing" dialog
// edits and the tracker, the crossing treatment and the joining read.
#pragma once

#include <cstdint>

#include "raster/thin_settings.h"

namespace kestrik {

struct VectorizeSettings {
    // 0 delete all vectors, then the whole raster; 1 whole raster, keep existing
    // vectors; 2 only the selected rectangle.
    int16_t regionMode = 0;
    // 0 curves, 1 dense curves, 2 simulated curves, 3 straight lines.
    int16_t mapType = 0;
    // 0 break crossings, 1 join through by inertia, 2 join without crossing,
    // 3 keep crossing points and join piecewise, 4 keep crossing points, join by inertia.
    int16_t crossingTreatment = 1;
    int16_t maxGap = 16;        // largest gap bridged when joining broken lines, pixels
    int16_t maxShortLine = 10;  // lines shorter than this (pixels) are deleted
    int16_t charSize = 0;       // largest character width and height deleted; 0 none
    int16_t spurLength = 0;     // longest spur trimmed after thinning, pixels
    int32_t snapHorizontalVertical = 0;
    int32_t snapRightAngles = 0;  // kept with the settings; no step reads it
    double curveChange = 1.0;     // simplification tolerance override (0 < v < 2)
    // The selected rectangle (pixels, y from the top), used when regionMode is 2.
    SelectionRect selection{};

    // Steps for worn sheets and real scans, added to the chain above. All are off by
    // default (a fresh dialog runs the classic chain unchanged); the "扫描图 worn/real
    // scan" preset turns them on. They are not part of the stored settings block.
    //
    // Contour gap closing: after broken lines are joined, free ends that face each
    // other across a gap of at most gapCloseDistance pixels, each pointing at the
    // other within gapFanDegrees, are joined; pieces that meet end to end become one
    // line, and a line that comes back to its start is closed.
    bool closeContourGaps = false;
    double gapFanDegrees = 30.0;
    int16_t gapCloseDistance = 12;
    // Glyph removal by shape: before thinning, connected ink components no larger
    // than charSize in width and height and not a straight bar (letters, digits,
    // with or without loops and crossings) are removed from the working copy.
    bool removeGlyphShapes = false;
    // Dash assembly: after tracking, runs of at least three short straight strokes on
    // one line with regular gaps are joined into one line before characters and
    // short lines are deleted.
    bool assembleDashes = false;
};

// Stored-row range [r0, r1) that the tracker and the knot scan examine: rows 3 to
// h - 4, or in local mode the selected rows limited the same way.
struct TrackRowRange {
    int32_t r0 = 0;
    int32_t r1 = 0;
};
TrackRowRange trackRowRange(int32_t height, const VectorizeSettings& s);

}  // namespace kestrik
