// Georeferencing against the vector store: the locating data kept in the vector file
// header (and the two locating blocks after it), control points as point records,
// and the trapezoid sheet frame drawn as lines.
#pragma once

#include "base/operator.h"
#include <optional>
#include <string>

#include "georef/locating_grid.h"
#include "georef/locating_point_table.h"
#include "georef/registration.h"
#include "georef/sheet_location.h"
#include "georef/trans_coordinate.h"
#include "vector/vector_store.h"

namespace kestrik {

// The layer of the drawn sheet frame; Clear Locating Point deletes everything on it.
inline constexpr uint8_t kSheetFrameLayer = 79;

SheetLocation sheetLocationOf(const VectorStore& store);
// Writes the locating data into the header and, with more than 4 points, the table's
// first 25 entries into the two locating blocks saved after it.
void storeSheetLocation(VectorStore& store, const SheetLocation& location, const LocatingPointTable& table);
// The table as an opened file gives it (count from the header; corners, or the blocks
// when the count is above 4).
void loadTableFromStore(const VectorStore& store, LocatingPointTable& table);

// Live point records whose descriptor holds a point number, in storage order (at
// most 200).
ControlPointList controlPointsOf(const VectorStore& store);
// A control point: a point record at (x, y) whose descriptor is the number in
// decimal, on the current layer with its colour.
VecErrorCode addControlPoint(VectorStore& store, int number, double x, double y);

// Adds every pixel frame edge with at least 2 vertices as a line on layer 79, red,
// without elevation. "梯形图廓线不对!" when the south or east edge is missing.
bool drawSheetFrame(VectorStore& store, const SheetFrameEdges& edges, Operator& op);
// Marks every record on the frame layer deleted (Clear Locating Point).
void deleteSheetFrame(VectorStore& store);

// Clear Locating Point on an open sheet: the table and the header as
// clearLocatingPoints leaves them, the grid and frame edges freed, the drawn frame
// deleted. The caller repaints.
void clearLocatingPointsOnStore(VectorStore& store, LocatingPointTable& table, LocatingGrid* grid,
                                SheetFrameEdges* edges, Operator& op);

// The control points of another vector file, read into a store of its own. nullopt
// (after telling the operator) when the file cannot be read.
std::optional<ControlPointList> loadMatchedControlPoints(const std::string& path, Operator& op);

// Open Matched Vector File: the operator picks the vector file, the registration
// parameters are read back from the document's report, and the chosen file is opened
// into the store. nullopt when cancelled or when the report is missing or damaged
// (the store is then left as it was).
std::optional<RegistrationReadBack> openMatchedVectorFile(VectorStore& store, const std::string& documentPath,
                                                          Operator& op);

}  // namespace kestrik
