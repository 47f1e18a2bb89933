// Synthetic binary map sheets for tests, benchmarks and demonstrations.
//
// A sheet is drawn deterministically from a seed: a map frame, and inside it
//   - contour: smooth contour lines 2-5 pixels wide (index contours thicker), closed
//     rings around hills and hollows and open lines that end on the frame;
//   - parcel: straight parcel boundaries on a jittered grid with X, T and Y crossings,
//     some of them dashed or dotted, and small text-like labels;
//   - mixed: both, with labels.
// Noise, when asked for, adds specks, pinholes in thick lines and small gaps.
// Storage is the raster block's: rows bottom-up, 4-byte padded rows, bit 0 ink, the
// padding bits background.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "raster/bit_plane.h"

namespace kestrik {

enum class SheetKind { Contour, Parcel, Mixed };

std::optional<SheetKind> parseSheetKind(std::string_view name);

struct SyntheticSheetOptions {
    int32_t width = 1000;
    int32_t height = 800;
    SheetKind kind = SheetKind::Contour;
    uint64_t seed = 1;
    bool noise = false;
};

struct SyntheticSheet {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;  // BitPlane::strideFor(width) * height bytes

    BitPlane plane() { return {bits.data(), width, height, BitPlane::strideFor(width)}; }
};

// Throws std::invalid_argument for a size that is not positive or above 2^16 a side.
SyntheticSheet generateSyntheticSheet(const SyntheticSheetOptions& options);

// Writes the sheet as a 1-bit bottom-up bitmap file, palette black then white (the
// same bytes a thin file of it would hold), with `dpi` as its resolution (0: unknown).
// False with `error` set on failure.
bool writeSheetBitmap(const std::string& path, const BitPlane& sheet, std::string& error, int32_t dpi = 0);

}  // namespace kestrik
