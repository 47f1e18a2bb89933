// The thinned-raster file (*.thn): the skeleton kept beside its raster so that it
// need not be computed again.
//
// It is an ordinary 1-bit bitmap file, little-endian:
//   0   2  "BM"
//   2   4  u32 size of the raster block (info header + colour table + pixel rows) + 14
//   6   4  two u16 reserved words, 0
//   10  4  u32 offset of the pixel rows, always 62
//   14  40 the raster's bitmap information header
//   54  8  the raster's two colour-table entries
//   62  rowBytes x height  the skeleton's pixel rows, bottom-up, as in memory
//
// The reader looks at nothing but the length: everything after the first 62 bytes
// is the skeleton, which must be exactly the raster's pixel rows in size.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "raster/bit_plane.h"

namespace kestrik {

// Offset of the pixel rows in a thin file (file header + information header + two
// colour-table entries).
inline constexpr size_t kThinFilePixelOffset = 62;

// The bitmap information header and colour table of the raster, copied into the thin
// file as they are.
struct BitmapHeaderBytes {
    std::array<uint8_t, 40> info{};
    std::array<uint8_t, 8> palette{};
};

// The header of a 1-bit bottom-up bitmap of the given size with the palette black
// (index 0, ink) then white (index 1, background). For rasters that come without a
// header of their own, and for the synthetic sheets.
BitmapHeaderBytes oneBitBitmapHeader(int32_t width, int32_t height, int32_t dpi = 0);

// The raster's path with its last three characters replaced by "thn"
// ("sheet.tif" -> "sheet.thn", "sheet.tiff" -> "sheet.tthn").
std::string thinFilePath(std::string_view rasterPath);

enum class ThinFileStatus {
    Ok,
    CannotOpen,    // the file does not exist or cannot be opened
    Truncated,     // shorter than the 62-byte header
    SizeMismatch,  // the pixel data is not the size of the raster's pixel rows
    ReadError,     // fewer bytes arrived than the file's length promised
    TooLarge,      // the raster does not fit the 32-bit size field
    WriteError,
};

struct ThinFileResult {
    ThinFileStatus status = ThinFileStatus::Ok;
    std::string detail;  // what went wrong, for logs and the command line
    bool ok() const { return status == ThinFileStatus::Ok; }
};

// Writes the skeleton's pixel rows with the raster's header to `path`, through a
// temporary file beside it that is renamed into place.
ThinFileResult writeThinFile(const std::string& path, const BitPlane& skeleton, const BitmapHeaderBytes& header);

// Reads the pixel rows of a thin file into dest (whose width, height and stride are
// the raster's). On an error dest may hold part of the file and must not be used.
ThinFileResult readThinFile(const std::string& path, const BitPlane& dest);

// The same from bytes already in memory.
ThinFileResult decodeThinFile(std::span<const uint8_t> file, const BitPlane& dest);

}  // namespace kestrik
