// The commands that start locating: Locate (points with typed coordinates) and
// locating by sheet number (four corner clicks on preset map coordinates).
#pragma once

#include "base/operator.h"
#include "georef/locating_point_table.h"
#include "georef/sheet_location.h"
#include "georef/sheet_number.h"
#include "georef/trans_coordinate.h"

namespace kestrik {

// Locate: LocateMode 0, preset corners off, the table reloaded from the header.
void startLocating(LocatingPointTable& table, const SheetLocation& location);

enum class SheetLocatingNext {
    ClickCorners,    // "Please location.": the tool waits for NW, NE, SE, SW
    EdgesConverted,  // already located: the new frame edges were converted to pixels
    Nothing,         // already located and no complete edge lists
};

// After the map parameter dialog accepted a sheet: its corners become the header's
// frameCornerMap (P1..P4 = NW, NE, SE, SW) and its edges the frame edge lists. With
// fewer than 4 points in the table the locating tool takes the corners next
// (LocateMode 7, table reloaded with preset corners).
SheetLocatingNext startSheetNumberLocating(const SheetEntry& entry, SheetLocation& location,
                                           LocatingPointTable& table, SheetFrameEdges& edges, Operator& op);

}  // namespace kestrik
