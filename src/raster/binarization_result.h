// The result of a binarization: a 1-bit plane of the raster's size, kept apart from the
// raster (which it must never overwrite) and from the skeleton buffer (which tracing
// would follow). Bit 0 is ink, rows bottom-up, as in every binary raster.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/bit_plane.h"
#include "raster/raster_image.h"

namespace kestrik {

struct BinarizationResult {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;

    bool empty() const { return bits.empty(); }
    // All background at the given size.
    void reset(int32_t w, int32_t h);
    void clear() { std::vector<uint8_t>().swap(bits), width = height = 0; }
    BitPlane plane() { return {bits.data(), width, height, BitPlane::strideFor(width)}; }
    BitPlane plane() const { return {const_cast<uint8_t*>(bits.data()), width, height, BitPlane::strideFor(width)}; }
    size_t inkCount() const;
};

// Marks as ink, in the 1-bit row `row` of `width` pixels, every pixel whose byte in
// `ink` is 1 (8 pixels per step); other pixels are left as they are.
void markInkRow(const uint8_t* ink, int32_t width, uint8_t* row);

// The bitmap file of a result: a 14-byte file header, a 40-byte information header
// (1 bit, 2 colours, resolution from `dpi`), black then white, then the rows.
std::vector<uint8_t> binaryResultFile(const BinarizationResult& result, int32_t dpi);
// "Save binary file": writes it through a temporary file renamed into place. False with
// `error` set when it cannot be written; the result is left as it is.
bool saveBinaryResult(const BinarizationResult& result, int32_t dpi, const std::string& path, std::string& error);
// The result as a 1-bit raster (black ink on white), for saving in other formats.
RasterImage resultAsRaster(const BinarizationResult& result, int32_t dpi);

}  // namespace kestrik
