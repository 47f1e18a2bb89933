// What one export run needs besides the store: the export mode, the frame the
// operator entered (offsets, scale, elevation offset, symbol code) and the document
// options that shape the output.
#pragma once

#include <cstdint>
#include <string>

namespace kestrik {

struct LocatingGrid;

class PointSymbolLibrary;
struct LineSymbolLibrary;

// The symbol libraries for symbolized output; either may be absent.
struct ExportSymbols {
    const PointSymbolLibrary* points = nullptr;
    const LineSymbolLibrary* lines = nullptr;
};

// The output format of one export run.
enum class ExportMode : int {
    E00Single = 0,
    Dxf = 1,
    Dat = 2,
    Mif = 3,
    BoundaryPoints = 4,  // *.dot
    E00Double = 5,
    CheckPoints = 6,
    Szt = 7,  // surveying-system file
};

// The export frame: set by the frame dialog before each export, read by every writer.
struct ExportFrame {
    float exportScale = 1.0f;  // 1 / scale denominator for an unlocated sheet
    double offsetX = 0;        // added to the scaled x and y of an unlocated sheet
    double offsetY = 0;
    double elevationOffset = 0;      // added to every assigned elevation
    int16_t selectedSymbolCode = 0;  // boundary and check points
};

// Document options read by the exports.
struct ExportOptions {
    // DXF layer names: object codes (true) or layer numbers (false).
    bool dxfLayerFromCode = false;
    // Write point and line symbols as geometry (DXF only).
    bool symbolizedDisplay = false;
    // The symbol libraries for symbolized output.
    ExportSymbols symbols;
    // Directory in which the E00 export makes its private work directory; empty:
    // the system's temporary directory.
    std::string workDirectoryBase;
    // The sheet's locating grid (null when none is loaded): a located sheet maps
    // through it while it is active.
    const LocatingGrid* grid = nullptr;
};

}  // namespace kestrik
