// The overlay output: the raster with the vectors drawn over it, as the view shows
// them, painted at a chosen scale into an image of its own and written as PNG or TIFF.
#pragma once

#include <memory>
#include <string>

#include "view/pixel_canvas.h"
#include "view/sheet_painter.h"
#include "view/viewport.h"

namespace kestrik {

class RasterImage;
class VectorStore;

inline constexpr double kOverlayMaxScale = 16.0;            // output pixels per sheet pixel
inline constexpr long long kOverlayMaxPixels = 64'000'000;  // 256 MB of canvas

struct OverlayRequest {
    double scale = 1.0;  // output pixels per sheet pixel, 1/16 .. 16
    SheetRect region;    // sheet pixels; empty for the whole sheet
};

// Paints `region` of the sheet (raster and/or store may be null) into a new canvas of
// region size x scale. Null with a message in `error` for a scale out of range, a
// region outside the sheet or an image too large.
std::unique_ptr<PixelCanvas> RenderOverlay(const RasterImage* raster, const VectorStore* store,
                                           const DisplayOptions& display, const SymbolSet& symbols,
                                           const OverlayRequest& request, std::string& error);

// Writes the canvas as a 24-bit PNG or TIFF, chosen by the path's extension (png,
// tif, tiff), through a temporary file renamed into place.
bool SaveOverlayImage(const PixelCanvas& canvas, const std::string& path, std::string& error);

}  // namespace kestrik
