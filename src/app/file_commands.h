// The file commands of the Vector and File menus: the eight exports, the DXF and
// point imports, deleting the vectors in memory or a vector file on disk, and saving
// the open vectors under another name, as they are or packed.
#pragma once

#include <string>

namespace kestrik {

class CommandRegistry;

// Registers 32923, 32776, 32946, 32780, 32878, 32947, 32926, 32995 (exports), 32962
// and 32974 (imports), 32839 and 32840 (delete), 32869 and 32932 (save as).
void AddFileCommands(CommandRegistry& registry);

// The confirmation of "Delete Current Vector".
inline constexpr const char* kDeleteCurrentVectorQuestion = "删除内存所有矢量图形?";

// A save dialog's answer with the default extension added when the chosen file name
// has none ("sheet" -> "sheet.dxf"), as a save dialog with a default extension does.
std::string WithDefaultExtension(const std::string& path, const char* extension);

}  // namespace kestrik
