// The file commands of the Vector and File menus: the eight exports, the DXF and
// point imports, deleting the vectors in memory or a vector file on disk, and saving
// the open vectors under another name, as they are or packed.
#pragma once

#include <cstddef>
#include <string>

#include "vector/vec_error.h"

namespace kestrik {

class CommandRegistry;
class VectorStore;

// Registers 32923, 32776, 32946, 32780, 32878, 32947, 32926, 32995 (exports), 32962
// and 32974 (imports), 32839 and 32840 (delete), 32869 and 32932 (save as).
void AddFileCommands(CommandRegistry& registry);

// The confirmation of "Delete Current Vector".
inline constexpr const char* kDeleteCurrentVectorQuestion = "删除内存所有矢量图形?";

// A save dialog's answer with the default extension added when the chosen file name
// has none ("sheet" -> "sheet.dxf"), as a save dialog with a default extension does.
std::string WithDefaultExtension(const std::string& path, const char* extension);

// What PackVector kept and dropped.
struct PackStats {
    size_t kept = 0;     // records written
    size_t dropped = 0;  // deleted records left out
    size_t bytesBefore = 0;
    size_t bytesAfter = 0;
};

// Writes the store as a vector file at `path` (and its index file beside it) without
// the deleted records: lines deleted by the user (mark 1) or for good (mark 3),
// deleted points, texts, circles and arcs. Line records are shortened to the points
// in use, and on a sheet located by its frame lines (locatePointCount 4) the header's
// two frame-line offsets move with their records (-1 when the record was dropped).
// The open store is not changed: its records keep their offsets for the life of the
// sheet. Both files are written beside their targets and renamed into place. Codes
// as SaveVector; 8 when the packed copy cannot be had.
VecErrorCode PackVector(const VectorStore& store, const std::string& path, PackStats* stats = nullptr);

}  // namespace kestrik
