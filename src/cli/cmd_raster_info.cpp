/*
 * Prints a summary of one raster sheet: its format, kind, size, row bytes, resolution, palette and
 * the share of ink. infoRaster picks the codec from the file name's extension and loads the image
 * through LibraryImage. It counts palette entries only for rasters of at most 8 bits, tests
 * whether every entry is gray, and gets the ink share from inkShare. kindName supplies the label
 * for the kind. The same values are then written either as one JSON object or as plain text lines
 * on standard output.
 */
#include "cli/cmd_raster_info.h"

#include <bit>
#include <cstdio>

#include "cli/cli_command.h"
#include "raster/raster_codec.h"
#include "raster/raster_document.h"

namespace kestrik::cli {

namespace {

// RasterKind::None falls through to the shared "none" return.
const char* kindName(RasterKind k) {
    switch (k) {
        case RasterKind::Binary:
            return "binary (1 bit)";
        case RasterKind::Colour16:
            return "16-colour (4 bits)";
        case RasterKind::Index256:
            return "256-index (8 bits)";
        case RasterKind::TrueColour:
            return "true colour (24 bits)";
        case RasterKind::None:
            break;
    }
    return "none";
}

// Share of ink: bit 0 in a binary raster, luminance below 128 otherwise.
double inkShare(const RasterImage& img) {
    const int32_t w = img.width(), h = img.height();
    uint64_t ink = 0;
    if (img.bitsPerPixel() == 1) {
        // Whole bytes hold 8 pixels each, and the ink pixels in them are the zero bits (8 −
        // popcount). The last partial byte is masked to its w & 7 leftmost bits. For example w =
        // 13 gives 0xFF00 >> 5 = 0x7F8, whose low byte 0xF8 keeps 5 bits; the zeros among them are
        // then counted through ~row.
        const int32_t full = w / 8;
        const uint8_t tailMask = static_cast<uint8_t>(0xFF00u >> (w & 7));
        for (int32_t r = 0; r < h; ++r) {
            const uint8_t* row = img.storedRow(r);
            for (int32_t i = 0; i < full; ++i) ink += 8 - std::popcount(static_cast<unsigned>(row[i]));
            if (w & 7) ink += std::popcount(static_cast<unsigned>(static_cast<uint8_t>(~row[full] & tailMask)));
        }
    } else {
        // Darkness is decided once for each of the 256 palette indices, so the pixel loop only
        // looks up an index instead of computing luminance per pixel.
        std::vector<bool> darkIndex(256, false);
        if (img.bitsPerPixel() <= 8)
            for (uint32_t i = 0; i < 256; ++i) darkIndex[i] = img.colour(i).luminance() < 128;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                ink += img.bitsPerPixel() == 24 ? img.pixelColour(x, y).luminance() < 128 : darkIndex[img.pixel(x, y)];
    }
    // The result is a percentage of all w × h pixels.
    return 100.0 * static_cast<double>(ink) / (static_cast<double>(w) * h);
}

}  // namespace

int infoRaster(const std::string& path, bool json) {
    ImageFormatCode code;
    if (!rasterFormatForPath(path, code)) {
        std::fprintf(stderr, "%s: not a raster file name\n", path.c_str());
        return 1;
    }
    LibraryImage image(path, code);
    if (!image.isValid()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), image.lastError().c_str());
        return 1;
    }
    const RasterImage& img = image.block();
    // Rasters above 8 bits report no palette, so the gray loop is skipped and the palette is
    // printed as null or "none".
    const uint32_t colours = img.bitsPerPixel() <= 8 ? img.colourCount() : 0;
    bool gray = true;
    // gray stays true only if every palette entry is gray.
    for (uint32_t i = 0; i < colours; ++i) gray = gray && img.colour(i).isGray();
    const double ink = inkShare(img);

    if (json) {
        std::string o = "{\n";
        o += "  \"file\": " + jsonString(path) + ",\n";
        o += "  \"format\": " + jsonString(formatName(code)) + ",\n";
        o += "  \"kind\": " + jsonString(kindName(img.kind())) + ",\n";
        o += "  \"bitsPerPixel\": " + std::to_string(img.bitsPerPixel()) + ",\n";
        o += "  \"width\": " + std::to_string(img.width()) + ", \"height\": " + std::to_string(img.height()) + ",\n";
        o += "  \"rowBytes\": " + std::to_string(img.rowBytes()) + ",\n";
        // Resolution is printed only when xDpi is positive. Otherwise JSON gets null and the text
        // form says unknown.
        o += "  \"dpi\": " +
             (img.xDpi() > 0 ? "[" + std::to_string(img.xDpi()) + ", " + std::to_string(img.yDpi()) + "]"
                             : std::string("null")) +
             ",\n";
        o += "  \"palette\": ";
        if (colours) {
            o += "{\"entries\": " + std::to_string(colours) + ", \"gray\": " + (gray ? "true" : "false") +
                 ", \"colours\": [";
            for (uint32_t i = 0; i < colours; ++i) {
                const Rgb c = img.colour(i);
                o += (i ? ", " : "") + std::string("[") + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
                     std::to_string(c.b) + "]";
            }
            o += "]}";
        } else {
            o += "null";
        }
        char share[32];
        // The ink share is formatted with four decimals in JSON and two in the text form.
        std::snprintf(share, sizeof share, "%.4f", ink);
        o += ",\n  \"inkSharePercent\": " + std::string(share) + "\n}\n";
        std::fputs(o.c_str(), stdout);
        return 0;
    }

    std::printf("file: %s\n", path.c_str());
    std::printf("format: %s\n", formatName(code));
    std::printf("kind: %s\n", kindName(img.kind()));
    std::printf("size: %d x %d pixels\n", img.width(), img.height());
    std::printf("row bytes: %u\n", img.rowBytes());
    if (img.xDpi() > 0)
        std::printf("dpi: %d x %d\n", img.xDpi(), img.yDpi());
    else
        std::printf("dpi: unknown\n");
    if (colours) {
        std::printf("palette: %u entries, %s", colours, gray ? "gray" : "colour");
        // The text form lists at most the first four entries. For example a 256-entry palette
        // prints entries 0 to 3 and then " ...".
        const uint32_t shown = std::min<uint32_t>(colours, 4);
        for (uint32_t i = 0; i < shown; ++i) {
            const Rgb c = img.colour(i);
            std::printf("%s%u=(%u,%u,%u)", i ? " " : "; ", i, c.r, c.g, c.b);
        }
        std::printf("%s\n", colours > shown ? " ..." : "");
    } else {
        std::printf("palette: none\n");
    }
    std::printf("ink share: %.2f%%\n", ink);
    return 0;
}

}  // namespace kestrik::cli
