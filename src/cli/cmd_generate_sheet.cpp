// kestrik-cli generate-sheet: a synthetic binary map sheet as a 1-bit bitmap, for
// demonstrations, benchmarks and trying the thinning and vectorizing commands.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "raster/colour_sheet.h"
#include "raster/raster_codec.h"
#include "raster/raster_document.h"
#include "raster/synthetic_sheet.h"

namespace kestrik::cli {
namespace {

// A value is accepted only when std::stoi consumes all of the text. For example, "12x" reads 12
// with used = 2, which differs from size 3, so it throws "bad width: 12x". When stoi throws, used
// is set to 0. Empty text then matches its size of 0 and gives 0, which the later --size range
// check refuses.
int parseInt(const std::string& text, const char* what) {
    size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size()) throw std::runtime_error(std::string("bad ") + what + ": " + text);
    return v;
}

// --kind colour: a true-colour sheet, written in the format of OUT's extension, with
// one truth mask per ink beside it (OUT's base name + "-truth-<ink>.bmp").
int runColourSheet(Args& args, int32_t width, int32_t height, uint64_t seed, int dpi) {
    // --from makes the command print an existing binary sheet instead of generating new content.
    const std::string* from = args.option("--from");
    ColourSheetOptions o;
    o.width = width;
    o.height = height;
    o.seed = seed;
    if (const std::string* shade = args.option("--shade")) {
        char* end = nullptr;
        // The negated range test also refuses NaN, since every comparison with NaN is false. The
        // end-pointer checks refuse empty text and trailing characters, such as "0.5x".
        o.shade = std::strtod(shade->c_str(), &end);
        if (end == shade->c_str() || *end != '\0' || !(o.shade >= 0 && o.shade <= 0.8))
            throw std::runtime_error("--shade must be 0..0.8, not " + *shade);
    }
    const std::vector<std::string> rest = args.positionals();
    if (rest.size() != 1) throw std::runtime_error("give exactly one output file");
    ImageFormatCode code;
    // The output format comes from OUT's extension; Metafile and Wbmp are refused because they
    // cannot hold a true-colour raster.
    if (!rasterFormatForPath(rest[0], code) || code == ImageFormatCode::Metafile || code == ImageFormatCode::Wbmp)
        throw std::runtime_error(rest[0] + ": cannot hold a true-colour raster (use bmp, png, tif, jpg)");
    ColourSheet sheet;
    if (from) {
        // A true-colour print of an existing binary sheet.
        RasterImage source;
        std::string why;
        ImageFormatCode fromCode;
        // When the name alone is not a raster name, why stays empty and the generic text is used;
        // otherwise the loader's own reason is shown.
        if (!rasterFormatForPath(*from, fromCode) || !loadImage(*from, fromCode, source, why))
            throw std::runtime_error(*from + ": " + (why.empty() ? "not a raster file name" : why));
        // Only a 1-bit source is accepted, because bitPlane() is what gets printed.
        if (source.bitsPerPixel() != 1) throw std::runtime_error(*from + ": should be a binary raster");
        sheet = printBinarySheet(source.bitPlane(), o);
        // When no --dpi was given (0), the print takes the source sheet's horizontal resolution.
        if (dpi <= 0) dpi = source.xDpi();
    } else {
        sheet = generateColourSheet(o);
    }
    // When dpi is still 0 here, the image keeps whatever resolution it was produced with.
    if (dpi > 0) sheet.image.setDpi(dpi, dpi);
    std::string error;
    // The colour image is written before any mask; if it fails, no masks are written.
    if (!saveImage(sheet.image, rest[0], code, error)) {
        std::fprintf(stderr, "kestrik-cli generate-sheet: %s: %s\n", rest[0].c_str(), error.c_str());
        return 1;
    }
    const size_t dot = rest[0].find_last_of('.');
    // The extension is stripped only when the last dot is not followed by a '/'. For example,
    // "out/sheet.png" gives "out/sheet", but "my.dir/sheet" is kept whole, so its masks become
    // "my.dir/sheet-truth-<ink>.bmp".
    const std::string base = dot == std::string::npos || rest[0].find('/', dot) != std::string::npos ? rest[0] : rest[0].substr(0, dot);
    for (ColourSheetInk& ink : sheet.inks) {
        const std::string path = base + "-truth-" + ink.name + ".bmp";
        // The sheet's own size: a print of an existing sheet has that sheet's size.
        const int32_t w = sheet.image.width(), h = sheet.image.height();
        // Each truth buffer is taken as a packed 1-bit plane of the sheet's size, with a row
        // stride from BitPlane::strideFor(w).
        const BitPlane plane{ink.truth.data(), w, h, BitPlane::strideFor(w)};
        // The first mask that fails to write stops the loop with code 1; masks already written
        // stay on disk.
        if (!writeSheetBitmap(path, plane, error, dpi)) {
            std::fprintf(stderr, "kestrik-cli generate-sheet: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}

// Bad options throw std::runtime_error instead of returning a code, because there is no try block
// here. The sheet defaults to 2000 x 1500 pixels.
int runGenerateSheet(const std::vector<std::string>& words) {
    Args args(words);
    SyntheticSheetOptions o;
    o.width = 2000;
    o.height = 1500;
    bool colour = false;
    if (const std::string* kind = args.option("--kind")) {
        // "colour" and "color" both select the colour path. parseSheetKind is still asked, and a
        // kind it recognises is kept in o.kind.
        colour = *kind == "colour" || *kind == "color";
        const auto k = parseSheetKind(*kind);
        if (!k && !colour) throw std::runtime_error("--kind must be contour, parcel, mixed or colour, not " + *kind);
        if (k) o.kind = *k;
    }
    if (const std::string* size = args.option("--size")) {
        // The text is split at the first comma. For example, "800,600" gives 800 and 600, while
        // "800,600,1" leaves "600,1" for the height, which parseInt refuses.
        const size_t comma = size->find(',');
        if (comma == std::string::npos) throw std::runtime_error("--size needs W,H, not " + *size);
        o.width = parseInt(size->substr(0, comma), "width");
        o.height = parseInt(size->substr(comma + 1), "height");
    }
    // std::stoull throws when no number can be read, and the exception leaves this function.
    if (const std::string* seed = args.option("--seed")) o.seed = static_cast<uint64_t>(std::stoull(*seed));
    o.noise = args.flag("--noise");
    int dpi = 0;
    if (const std::string* d = args.option("--dpi")) {
        dpi = parseInt(*d, "dpi");
        // 0, the default, means no resolution is written; anything outside 0..100000 is refused.
        if (dpi < 0 || dpi > 100000) throw std::runtime_error("--dpi must be 0..100000, not " + *d);
    }
    if (colour) {
        // The size is checked here because runColourSheet does not check it again; the limits
        // match the binary path below.
        if (o.width <= 0 || o.height <= 0 || o.width > 65536 || o.height > 65536)
            throw std::runtime_error("--size must be 1..65536 pixels a side");
        return runColourSheet(args, o.width, o.height, o.seed, dpi);
    }
    // The binary path takes its single output name only after the colour branch has returned.
    const std::vector<std::string> rest = args.positionals();
    if (rest.size() != 1) throw std::runtime_error("give exactly one output file");
    if (o.width <= 0 || o.height <= 0 || o.width > 65536 || o.height > 65536)
        throw std::runtime_error("--size must be 1..65536 pixels a side");

    SyntheticSheet sheet = generateSyntheticSheet(o);
    std::string error;
    // The bitmap is written with the given dpi; when dpi is 0 the help text calls the resolution
    // unknown.
    if (!writeSheetBitmap(rest[0], sheet.plane(), error, dpi)) {
        std::fprintf(stderr, "kestrik-cli generate-sheet: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("generate-sheet",
                    "generate-sheet OUT.bmp [--kind contour|parcel|mixed|colour] [--size W,H] [--seed N] [--noise] [--dpi N] "
                    "[--shade F] [--from BINARY.bmp]",
                    "write a synthetic binary map sheet as a 1-bit bitmap (resolution unknown unless --dpi is given); "
                    "--kind colour: a blurred true-colour sheet in brown, blue and black on textured paper (--shade "
                    "0..0.8 darkens it towards the right) with a truth mask per ink beside it (OUT-truth-INK.bmp); --from prints an existing binary sheet in one ink",
                    runGenerateSheet);

}  // namespace kestrik::cli
