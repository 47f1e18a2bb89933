// DXF (Release 12) import into a new vector file.
//
// The drawing is placed on a virtual raster of 254 dots per inch (10 pixels per
// millimetre) that covers the sheet: the operator gives the map scale, the map
// coordinates of the sheet's lower-left corner and the sheet size in metres. POINT,
// LINE, POLYLINE, TEXT, CIRCLE and ARC entities become records of the vector file;
// everything else is passed over. The reader is line oriented and expects the group
// codes of each entity in the order AutoCAD writes them: it is not a general DXF
// parser, but no input makes it read or write out of bounds.
#pragma once

#include <cstdint>
#include <string>

namespace kestrik {

class Operator;

inline constexpr const char* kTransformErrorText = "Transform Error!";

// The sheet the drawing is placed on.
struct DxfImportSheet {
    double x0 = 0;  // map coordinates of the lower-left corner
    double y0 = 0;
    double k = 1;        // pixels per map unit
    uint32_t width = 0;  // virtual raster size in pixels
    uint32_t height = 0;
};

// The sheet for scale 1:S and a sheet size W x H metres (0: the scale's default
// size). false when the values cannot make a sheet.
bool dxfImportSheet(double x0, double y0, double scale, double widthMetres, double heightMetres, DxfImportSheet& sheet);

// What one import did (for the caller's report).
struct DxfImportStats {
    long points = 0;
    long lines = 0;
    long texts = 0;
    long circles = 0;
    long arcs = 0;
    long polylinesCut = 0;  // polylines longer than the 10,000-vertex buffer, cut there
};

// Asks for the sheet (form "输入:"), converts the DXF file into a new vector file and
// returns 0 when the end of the DXF file was reached, 1 on failure (after a message:
// "DXF file error.", "Vector file error.", "Input value error." or "Memory alloc
// error!"). The vector file is written beside its target and renamed into place
// only on success; its index file is not written (it is rebuilt on open).
int importDxf(const std::string& dxfPath, const std::string& vectorPath, Operator& op, DxfImportStats* stats = nullptr);

// The command: open-file and save-file dialogs, importDxf, "Transform Error!" on a
// nonzero result.
void runDxfImportCommand(Operator& op);

}  // namespace kestrik
