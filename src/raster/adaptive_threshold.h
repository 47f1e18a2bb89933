// The automatic binarizer, for scans nobody clicks samples on: Sauvola's local
// threshold on the luminance trunc(0.3 R + 0.59 G + 0.11 B). A pixel is ink when its
// luminance is at most m (1 + k (s / 128 - 1)), m and s the mean and standard
// deviation of the luminance in the window x window square around it (cut at the
// raster's edges). The threshold follows the paper where it darkens or yellows, which
// one global threshold cannot.
//
// Window sums are kept as running column sums over the window's rows, so the cost per
// pixel does not depend on the window, and memory is one luminance byte per pixel
// plus a few rows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>
#include <functional>
#include <string>

#include "raster/binarization_result.h"
#include "raster/raster_image.h"

namespace kestrik {

struct AutoBinarizeOptions {
    int window = 41;  // odd, at least 3; an even value is widened by one
    double k = 0.2;   // 0..1: larger keeps less of faint ink
};

// Any raster depth (1, 4, 8 or 24 bits). False with `error` set for an empty raster,
// a window below 3 or a k outside 0..1.
bool binarizeAuto(const RasterImage& scan, const AutoBinarizeOptions& options, BinarizationResult& out,
                  std::string& error, const std::function<void(int percent)>& progress = {});

// The same on luminance rows produced on demand: `luminanceRow(r, row)` fills stored
// row r (width bytes) when it enters the window, so only the window's rows are held.
void sauvolaThreshold(int32_t width, int32_t height, const std::function<void(int32_t, uint8_t*)>& luminanceRow,
                      int window, double k, BitPlane out, const std::function<void(int percent)>& progress = {});

// The luminance of one stored row, through `table` (luminanceTable) for palette rasters.
std::array<uint8_t, 256> luminanceTable(const RasterImage& scan);
void luminanceRow(const RasterImage& scan, const std::array<uint8_t, 256>& table, int32_t r, uint8_t* row);

// One global threshold by Otsu's method on the luminance (ink at or below it), for
// comparison: it fails where the paper is shaded.
bool binarizeOtsu(const RasterImage& scan, BinarizationResult& out, std::string& error);

// The luminance plane of a raster of any depth, stored rows as in the raster.
std::vector<uint8_t> luminancePlane(const RasterImage& scan);

}  // namespace kestrik
