// The quality report of a contour sheet: what a reviewer looks for before the sheet is
// delivered, in one pass and without stopping:
//   - contour contradictions: the line check and the point check run to the end, each
//     contradiction once per pair of contours (or per spot height) at the first place
//     it was seen;
//   - contours without elevation (one item per chain);
//   - free line ends that are not on the sheet frame;
//   - very short lines (chains shorter than a few pixels: specks and letters that were
//     vectorized);
//   - ink of the raster, when given, that no vector passes within 2 pixels of (missed
//     line work), as connected areas.
// Positions are sheet pixels, x the column and y the row from the top.
//
// The sheet frame is the bounding box of the live line work (on a scanned sheet the
// outermost lines are the frame); lines that run along it are frame lines, neither
// contours nor short lines, and ends within `frameTolerance` of it are on the frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/bit_plane.h"
#include "vector/line_record.h"
#include "vector/record_kind.h"

namespace kestrik {

class VectorStore;

struct SheetQualityOptions {
    double contourInterval = 10.0;
    double secondInterval = 10.0;
    int checkStep = 10;            // pixels between the scan lines of the line check
    double frameTolerance = 10.0;  // pixels: an end this close to the frame is on it
    double shortLength = 20.0;     // pixels: a chain shorter than this is a short line
    int inkTolerance = 2;          // pixels: ink this close to a vector is covered
    int minInkArea = 10;           // pixels: smaller uncovered areas are counted, not listed
};

enum class QualityIssue { LineContradiction, PointContradiction, Unelevated, FreeEnd, ShortLine, UncoveredInk };

// The name of an issue kind as the report writes it ("contradiction", ...).
const char* QualityIssueName(QualityIssue kind);

struct QualityItem {
    QualityIssue kind = QualityIssue::LineContradiction;
    VecPoint at;                     // where to look
    VecPoint other;                  // contradictions: the second place
    double elevation = 0;            // contradictions: the elevation at `at`
    double otherElevation = 0;       // contradictions: the elevation at `other`
    RecordOffset record = kNoRecord; // the line (chain's first record) or point concerned
    RecordOffset otherRecord = kNoRecord;
    size_t count = 1;                // contradictions: scan lines that saw it; ink: pixels
    double length = 0;               // short lines: the chain's length in pixels
};

struct SheetQualityReport {
    std::vector<QualityItem> items;                  // in the order of QualityIssue, then as found
    std::array<size_t, 6> counts{};                  // items per QualityIssue
    size_t lines = 0;                                // live visible line records
    size_t contours = 0;                             // chains that are not frame lines
    size_t elevatedContours = 0;
    size_t spotHeights = 0;                          // live visible points with an elevation
    bool rasterChecked = false;
    size_t inkPixels = 0;                            // raster ink
    size_t uncoveredInkPixels = 0;                   // of which no vector is near
    float frame[4] = {0, 0, 0, 0};                   // left, top, right, bottom

    size_t problems() const;
    // One line: "clean: ..." or "N problems: ...".
    std::string verdict() const;
};

// Builds the report. `raster` (may be null) is the sheet's binary raster, the same
// size as the sheet.
SheetQualityReport CheckSheetQuality(const VectorStore& store, const BitPlane* raster,
                                     const SheetQualityOptions& options);

}  // namespace kestrik
