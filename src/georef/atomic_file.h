// Small file helpers for the georeferencing reports and the grid file.
#pragma once

#include <string>
#include <string_view>

namespace kestrik {

// Writes `bytes` to a temporary file beside `path` and renames it into place, so a
// failed write leaves the previous file as it was. False on any failure.
bool writeFileAtomically(const std::string& path, std::string_view bytes);
// Reads a whole file; false when it cannot be opened or read. At most maxBytes are
// accepted (a larger file fails).
bool readWholeFile(const std::string& path, std::string& out, size_t maxBytes = 64u << 20);
// The file that belongs to a document: the last three characters of its path are
// replaced by `ext` (3 characters).
std::string replaceLastThree(const std::string& path, std::string_view ext);

}  // namespace kestrik
