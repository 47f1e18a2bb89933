/*
 * Renders the sheet to an off-screen canvas and writes that canvas as an image file. RenderOverlay
 * sizes the sheet from the larger of the raster and the vector sheet and clamps the requested
 * region to it. It checks the scale and the total pixel count, sets up a Viewport whose scale is
 * the inverse of the request, and paints with a SheetPainter as the view does. SaveOverlayImage
 * copies the canvas into a bottom-up 24-bit RasterImage and hands it to saveImage.
 */
#include "view/overlay_render.h"

#include <algorithm>
#include <cmath>

#include "raster/raster_codec.h"
#include "raster/raster_image.h"
#include "vector/vector_store.h"
#include "view/raster_display.h"

namespace kestrik {

std::unique_ptr<PixelCanvas> RenderOverlay(const RasterImage* raster, const VectorStore* store,
                                           const DisplayOptions& display, const SymbolSet& symbols,
                                           const OverlayRequest& request, std::string& error) {
    int w = 0, h = 0;
    if (raster) {
        w = raster->width();
        // The raster height may be negative; only its magnitude counts.
        h = std::abs(raster->height());
    }
    if (store) {
        w = std::max(w, static_cast<int>(store->sheetWidth()));
        h = std::max(h, static_cast<int>(store->sheetHeight()));
    }
    if (w <= 0 || h <= 0) {
        error = "nothing to draw: no raster and no vectors";
        return nullptr;
    }
    // Written as a negated range test so that a NaN scale is rejected too.
    if (!(request.scale >= 1.0 / kOverlayMaxScale && request.scale <= kOverlayMaxScale)) {
        error = "the scale must lie between 1/16 and 16";
        return nullptr;
    }
    // The region is clipped to the sheet. On a 300 x 200 sheet, (-20, -10, 500, 400) becomes (0,
    // 0, 300, 200).
    SheetRect r = request.region.empty() ? SheetRect{0, 0, w, h} : request.region;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, w);
    r.bottom = std::min(r.bottom, h);
    if (r.empty()) {
        error = "the region lies outside the sheet";
        return nullptr;
    }
    // Each side is rounded and kept at least one pixel. A 100 x 50 region at scale 1/16 gives 6.25
    // and 3.125, which become 6 x 3.
    const long long outW = std::max(1LL, std::llround((r.right - r.left) * request.scale));
    const long long outH = std::max(1LL, std::llround((r.bottom - r.top) * request.scale));
    // The product is taken in long long, so a large width times height cannot overflow int before
    // the check.
    if (outW * outH > kOverlayMaxPixels) {
        error = "the image would have " + std::to_string(outW) + " x " + std::to_string(outH) +
                " pixels; choose a smaller scale or region";
        return nullptr;
    }
    Viewport view;
    // The last argument is true only for a 1-bit raster.
    view.setSheetSize(w, h, raster && raster->bitsPerPixel() == 1);
    view.setClientSize(static_cast<int>(outW), static_cast<int>(outH));
    // The viewport scale is sheet pixels per output pixel, so a request of 4 becomes 0.25.
    view.setScale(static_cast<float>(1.0 / request.scale));
    view.setOrigin(r.left, r.top);
    auto canvas = std::make_unique<PixelCanvas>(static_cast<int>(outW), static_cast<int>(outH),
                                                display.backgroundBlack ? 0x000000 : 0xFFFFFF);
    RasterDisplay rasterDisplay;
    rasterDisplay.setRaster(raster);
    SheetPainter painter;
    painter.symbols = symbols;
    painter.paint(*canvas, view, store, raster ? &rasterDisplay : nullptr, display);
    return canvas;
}

bool SaveOverlayImage(const PixelCanvas& canvas, const std::string& path, std::string& error) {
    const auto dot = path.find_last_of('.');
    // The extension is compared in lower case, so "Map.TIF" is accepted as TIFF. A path without a
    // dot gives an empty extension, which is rejected.
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ImageFormatCode code;
    if (ext == "png")
        code = ImageFormatCode::Png;
    else if (ext == "tif" || ext == "tiff")
        code = ImageFormatCode::Tiff;
    else {
        error = "the overlay is written as PNG or TIFF: name the file .png, .tif or .tiff";
        return false;
    }
    RasterImage image;
    if (!image.create(canvas.width(), canvas.height(), 24, &error)) return false;
    // Canvas pixels are 0x00BBGGRR from the top row; the raster's rows are stored bottom-up.
    for (int y = 0; y < canvas.height(); ++y) {
        // Canvas row y goes to stored row height-1-y. Each pixel is written as blue, green, red
        // bytes, taken from bits 16, 8 and 0 of the canvas value.
        uint8_t* row = image.storedRow(canvas.height() - 1 - y);
        for (int x = 0; x < canvas.width(); ++x) {
            const uint32_t c = canvas.pixel(x, y);
            row[3 * x] = static_cast<uint8_t>(c >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(c);
        }
    }
    return saveImage(image, path, code, error);
}

}  // namespace kestrik
