// kestrik-cli convert-8bit IN OUT: "转换为8位影像" as a command: lossless where it can
// be, else a 256-colour palette by median cut; --gray makes a gray ramp by luminance.
#include <cstdio>
#include <stdexcept>

#include "cli/cli_command.h"
#include "raster/convert_to_8bit.h"
#include "raster/raster_codec.h"
#include "raster/raster_document.h"

namespace kestrik::cli {
namespace {

// Loads IN, converts it to 8 bits in memory, saves it to OUT and reports. Argument errors are
// thrown as runtime_error for the caller to handle. Load, conversion and save failures instead
// print to standard error and return 1.
int runConvert8Bit(const std::vector<std::string>& words) {
    Args args(words);
    const bool json = args.flag("--json");
    const bool gray = args.flag("--gray");
    const auto pos = args.positionals();
    if (pos.size() != 2) throw std::runtime_error("usage: convert-8bit IN OUT [--gray] [--json]");
    ImageFormatCode in, out;
    if (!rasterFormatForPath(pos[0], in)) throw std::runtime_error(pos[0] + ": not a raster file name");
    // The output format must be able to hold a palette raster, so metafile, WBMP and JPEG names
    // are refused before anything is read.
    if (!rasterFormatForPath(pos[1], out) || out == ImageFormatCode::Metafile || out == ImageFormatCode::Wbmp ||
        out == ImageFormatCode::Jpeg)
        throw std::runtime_error(pos[1] + ": cannot hold an 8-bit palette raster (use bmp, png, tif, gif, pcx, tga)");
    std::string error;
    RasterImage img;
    if (!loadImage(pos[0], in, img, error)) {
        std::fprintf(stderr, "%s: %s\n", pos[0].c_str(), error.c_str());
        return 1;
    }
    // Taken before conversion because convertTo8Bit rewrites img, which is what gets saved, and
    // the report needs the original depth.
    const uint32_t bitsBefore = img.bitsPerPixel();
    EightBitReport rep;
    if (!convertTo8Bit(img, gray ? EightBitMode::Gray : EightBitMode::Auto, error, &rep)) {
        std::fprintf(stderr, "%s: %s\n", pos[0].c_str(), error.c_str());
        return 1;
    }
    if (!saveImage(img, pos[1], out, error)) {
        std::fprintf(stderr, "%s: %s\n", pos[1].c_str(), error.c_str());
        return 1;
    }
    if (json) {
        JsonObject o;
        o.str("input", pos[0]).str("output", pos[1]).integer("bits_before", bitsBefore).boolean("lossless", rep.lossless);
        o.integer("colours", rep.colours).str("mode", gray ? "gray" : "auto");
        std::fputs(o.text().c_str(), stdout);
    } else {
        // The wording is "lossless" when the report says so; otherwise it names the mode that was
        // used.
        std::printf("%s: %d-bit to 8-bit, %d colours, %s\n", pos[1].c_str(), static_cast<int>(bitsBefore), rep.colours,
                    rep.lossless ? "lossless" : gray ? "gray by luminance" : "median cut");
    }
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("convert-8bit", "convert-8bit IN OUT [--gray] [--json]",
                    "convert a 1-, 4- or 24-bit raster to 8 bits (lossless where possible, else median cut; --gray: "
                    "gray by luminance)",
                    runConvert8Bit);

}  // namespace kestrik::cli
