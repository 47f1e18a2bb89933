// Loading a binary sheet for the thinning command line: any raster file the codecs
// read, as long as it is binary (1 bit per pixel), with the ink convention applied
// (bit 0 is the darker colour) and the row padding cleared to background.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "raster/bit_plane.h"
#include "raster/thin_file.h"

namespace kestrik {

struct BinarySheet {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // stride x height bytes, rows bottom-up, bit 0 ink
    BitmapHeaderBytes header;

    BitPlane plane() { return {pixels.data(), width, height, BitPlane::strideFor(width)}; }
};

// The sheet in `path`, or nullopt with `error` set.
std::optional<BinarySheet> loadBinarySheet(const std::string& path, std::string& error);

}  // namespace kestrik
