/*
 * Loads a binary raster for the thinning command line. It picks the codec from the file extension,
 * checks that the file opens and decodes it. It rejects any image that is not 1 bit per pixel,
 * then clears the row padding and copies the rows. The header is taken from the image only when it
 * is exactly 40 bytes long; otherwise a fresh one is built.
 */
#include "raster/thin_input.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "raster/raster_codec.h"
#include "raster/raster_image.h"

namespace kestrik {

std::optional<BinarySheet> loadBinarySheet(const std::string& path, std::string& error) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory name, so "maps.v2/sheet" has no extension
    // and is rejected as unknown.
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot + 1);
    ImageFormatCode code{};
    if (!formatForExtension(extension, code)) {
        error = path + ": unknown raster file extension";
        return std::nullopt;
    }
    // Probing the file first gives a plain "cannot open" message instead of a codec error.
    if (std::FILE* f = std::fopen(path.c_str(), "rb"))
        std::fclose(f);
    else {
        error = "cannot open " + path;
        return std::nullopt;
    }
    RasterImage image;
    std::string why;
    if (!loadImage(path, code, image, why)) {
        error = path + ": " + why;
        return std::nullopt;
    }
    if (image.bitsPerPixel() != 1) {
        error = path + ": not a binary raster (" + std::to_string(image.bitsPerPixel()) + " bits per pixel)";
        return std::nullopt;
    }
    // Padding is cleared before the copy, so the stored rows carry background bits beyond the
    // width.
    clearRowPadding(image);
    const BitPlane plane = image.bitPlane();
    BinarySheet sheet;
    sheet.width = plane.width;
    sheet.height = plane.height;
    try {
        sheet.pixels.assign(plane.bits, plane.bits + plane.byteSize());
    } catch (const std::bad_alloc&) {
        error = path + ": not enough memory for the pixel rows";
        return std::nullopt;
    }
    if (image.headerSize() == sheet.header.info.size()) {
        std::copy_n(image.header(), sheet.header.info.size(), sheet.header.info.begin());
        // The palette is read as the 8 bytes that directly follow the header.
        std::copy_n(image.header() + image.headerSize(), sheet.header.palette.size(), sheet.header.palette.begin());
    } else {
        sheet.header = oneBitBitmapHeader(sheet.width, sheet.height);
    }
    return sheet;
}

}  // namespace kestrik
