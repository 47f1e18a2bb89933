// "Delete background of Binary_map": the open binary raster is a background layer (for
// example the grid or the contours of a second colour) and a thin file holds the
// skeleton of the whole map; what of the skeleton lies on the background's ink is
// removed, and the thin file is rewritten. The open raster is not changed.
//
// An isolated skeleton pixel on background paper is dropped. From every skeleton end
// point on background ink a walk of at most 7 pixels follows the skeleton, erasing
// what it visits; when fewer than 80 % of the visited pixels lie on background ink the
// walk is undone (the line only touched the background).
#pragma once

#include <cstdint>
#include <string>

#include "raster/bit_plane.h"

namespace kestrik {

// Works on planes of the same size; false (nothing changed) otherwise. Returns the
// number of skeleton pixels removed in `removed`.
bool removeBackground(const BitPlane& background, BitPlane skeleton, int64_t* removed = nullptr);

// The file form: reads the thin file, removes the background and writes the file back
// through a temporary file. "Open thin file error." when it cannot be read or is not a
// 1-bit raster; a size that differs from the background's is refused with a message
// naming both sizes, and the file is left alone.
bool removeBackgroundFromThinFile(const BitPlane& background, const std::string& thinPath, std::string& error,
                                  int64_t* removed = nullptr);

}  // namespace kestrik
