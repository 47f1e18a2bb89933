// Check points: the check-point report, the registration accuracy from raster and
// map check points, and loading check points back from the report for display.
#pragma once

#include <string>

#include "base/operator.h"
#include "georef/locating_point_table.h"
#include "georef/sheet_location.h"

namespace kestrik {

// Selecting a check-point mode: the locating tool with the given mode and an empty
// table. In LocateMode 0 this marks the table as holding check points, so adding
// them does not relocate the sheet.
void selectCheckPointMode(LocatingPointTable& table, uint32_t mode);

// "中误差": writes the check-point report beside the document (.txt) and shows the
// error. False when nothing was computed.
bool writeCheckPointReport(const std::string& documentPath, const SheetLocation& sheet,
                           const LocatingPointTable& table, Operator& op);

// "套合中误差": rewrites the report after its "粗差点号" line with the errors between
// the map check points (pixelPoints) and their raster measurements (mapPoints).
bool writeRegistrationAccuracy(const std::string& documentPath, const SheetLocation& sheet,
                               const LocatingPointTable& table, Operator& op);

// "显示检查点": when the table is empty, reads the check points back from the report
// (converted to pixels). True when the check-point display is to be switched on.
bool loadCheckPointsFromReport(const std::string& documentPath, const SheetLocation& sheet,
                               LocatingPointTable& table, Operator& op);
// The parsing half of it, on stored report bytes. On failure `message` is set.
bool parseCheckPointsFromReport(std::string_view bytes, const SheetLocation& sheet, LocatingPointTable& table,
                                std::string& message);

}  // namespace kestrik
