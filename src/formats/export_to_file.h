// The export command skeleton shared by every export format, and the export
// commands themselves.
#pragma once

#include <string>

#include "formats/export_frame.h"

namespace kestrik {

class Operator;
class VectorStore;

// Labels of the export-frame questions (also the keys a CLI answers them by).
inline constexpr const char* kElevationOffsetLabel = "高程偏移量:";
inline constexpr const char* kSymbolCodeLabel = "符号码:";
inline constexpr const char* kVectorsExportedText = "矢量已导出!";

// Asks for the export frame (located sheet: the elevation offset; unlocated: x and y
// offsets, scale denominator and elevation offset), opens the output (mode 3 also
// the MID file: the path with its last character replaced by 'd'), writes the
// format's header, runs the export walk, writes the trailer and reports "矢量已导出!".
// The outputs are written beside their targets and renamed into place only when
// everything succeeded. 0 on success; nonzero on a cancelled frame dialog, a file
// that cannot be opened or a write error.
int exportToFile(VectorStore& store, Operator& op, const std::string& path, ExportMode mode,
                 const ExportOptions& options);

// A whole export command: for DXF the options dialog first, then the save-file
// dialog, exportToFile, and the mode's failure message. `options` receives the DXF
// layer-name choice.
void runExportCommand(VectorStore* store, Operator& op, ExportMode mode, ExportOptions& options);

// The save-file dialog of each mode: default extension and filter.
struct ExportFileKind {
    const char* extension;
    const char* filter;
};
ExportFileKind exportFileKind(ExportMode mode);

}  // namespace kestrik
