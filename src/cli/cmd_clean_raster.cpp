// kestrik-cli clean-raster IN OUT: the binary clean-up steps in batch, in this order:
//   --spots N        erase ink components of at most N pixels (8-connected)
//   --holes N        fill enclosed background of at most N pixels, then close slits
//   --background BG  IN is a thinned raster: remove what lies on the ink of the binary
//                    background layer BG (the same size)
#include <cstdio>
#include <stdexcept>

#include "cli/cli_command.h"
#include "raster/background_removal.h"
#include "raster/hole_filling.h"
#include "raster/raster_codec.h"
#include "raster/raster_document.h"
#include "raster/spot_removal.h"

namespace kestrik::cli {
namespace {

// Parses base 10 and needs the whole text to be a number from 1 to 1000000, so "0", "-3" and "5px"
// all throw.
int parseCount(const std::string& text, const char* what) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || v < 1 || v > 1000000)
        throw std::runtime_error(std::string(what) + " must be 1..1000000, not " + text);
    return static_cast<int>(v);
}

// Refuses, with a message in `error`, a name whose extension is not a raster format, a file that
// fails to load, or a raster that is not 1 bit per pixel.
bool loadBinary(const std::string& path, RasterImage& img, std::string& error) {
    ImageFormatCode code;
    if (!rasterFormatForPath(path, code)) {
        error = "not a raster file name";
        return false;
    }
    if (!loadImage(path, code, img, error)) return false;
    if (img.bitsPerPixel() != 1) {
        error = "Must be binary raster. (binarize it first: kestrik-cli binarize)";
        return false;
    }
    return true;
}

// Argument errors are thrown. Load, size and save errors are printed with the offending path and
// give status 1.
int runCleanRaster(const std::vector<std::string>& words) {
    Args args(words);
    const bool json = args.flag("--json");
    const std::string* spots = args.option("--spots");
    const std::string* holes = args.option("--holes");
    const std::string* background = args.option("--background");
    const auto pos = args.positionals();
    if (pos.size() != 2) throw std::runtime_error("usage: clean-raster IN OUT [--spots N] [--holes N] [--background BG]");
    if (!spots && !holes && !background) throw std::runtime_error("give at least one of --spots, --holes, --background");
    // A limit of 0 marks a step that was not asked for. parseCount never returns 0, so the `if`
    // tests below are exact.
    const int spotLimit = spots ? parseCount(*spots, "--spots") : 0;
    const int holeLimit = holes ? parseCount(*holes, "--holes") : 0;
    ImageFormatCode out;
    // The output format is checked before anything is loaded, so a bad OUT name fails without
    // doing any work.
    if (!rasterFormatForPath(pos[1], out) || out == ImageFormatCode::Metafile)
        throw std::runtime_error(pos[1] + ": cannot write a raster with this extension");
    RasterImage img;
    std::string error;
    if (!loadBinary(pos[0], img, error)) {
        std::fprintf(stderr, "%s: %s\n", pos[0].c_str(), error.c_str());
        return 1;
    }
    int64_t erased = 0, filled = 0, removed = 0;
    // Spot erasing runs before hole filling, and both change the loaded plane in place. The order
    // matters: a speck inside a hole is erased before that hole's size is measured.
    if (spotLimit) erased = eraseSpots(img.bitPlane(), spotLimit);
    if (holeLimit) filled = fillHoles(img.bitPlane(), holeLimit);
    // The background layer is loaded only when asked for, and it must also be binary.
    if (background) {
        RasterImage bg;
        if (!loadBinary(*background, bg, error)) {
            std::fprintf(stderr, "%s: %s\n", background->c_str(), error.c_str());
            return 1;
        }
        // A false return is reported as a size mismatch between the two rasters. In that case the
        // output file is not written.
        if (!removeBackground(bg.bitPlane(), img.bitPlane(), &removed)) {
            std::fprintf(stderr, "%s: the background is %d x %d pixels, the raster %d x %d\n", background->c_str(),
                         bg.width(), bg.height(), img.width(), img.height());
            return 1;
        }
    }
    // The cleaned raster is saved in the format taken from OUT's extension.
    if (!saveImage(img, pos[1], out, error)) {
        std::fprintf(stderr, "%s: %s\n", pos[1].c_str(), error.c_str());
        return 1;
    }
    if (json) {
        JsonObject o;
        o.str("input", pos[0]).str("output", pos[1]).integer("spot_pixels_erased", erased);
        o.integer("hole_pixels_filled", filled).integer("background_pixels_removed", removed);
        std::fputs(o.text().c_str(), stdout);
    } else {
        // Steps that were not requested are reported as 0 pixels.
        std::printf("%s: %lld spot pixels erased, %lld hole pixels filled, %lld background pixels removed\n",
                    pos[1].c_str(), static_cast<long long>(erased), static_cast<long long>(filled),
                    static_cast<long long>(removed));
    }
    return 0;
}

}  // namespace

// Registers "clean-raster" with its usage and description, so runCleanRaster is reached through
// the CLI's command table.
KESTRIK_CLI_COMMAND("clean-raster", "clean-raster IN OUT [--spots N] [--holes N] [--background BG] [--json]",
                    "clean a binary raster: erase specks up to N pixels, fill holes up to N pixels and close slits, "
                    "remove from a thinned raster what lies on the background layer BG",
                    runCleanRaster);

}  // namespace kestrik::cli
