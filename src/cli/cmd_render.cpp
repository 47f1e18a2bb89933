// kestrik-cli render SHEET [--vec SHEET.vec] -o OUT.png [--scale S]
// [--region X0,Y0,X1,Y1] [--json]: the sheet's raster with its vectors drawn over it,
// as the workstation's overlay output writes it, into a PNG or TIFF image.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "raster/raster_codec.h"
#include "raster/raster_image.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"
#include "view/overlay_render.h"

namespace kestrik::cli {
namespace {

// Every argument error returns exit code 2 after printing the reason and the usage line.
int usage(const std::string& why) {
    std::fprintf(stderr,
                 "kestrik-cli render: %s\nusage: kestrik-cli render SHEET [--vec SHEET.vec] -o OUT.png [--scale S] "
                 "[--region X0,Y0,X1,Y1] [--json]\n",
                 why.c_str());
    return 2;
}

int runRender(const std::vector<std::string>& words) {
    Args args(words);
    std::string sheetPath, vecPath, outPath;
    OverlayRequest request;
    bool json = false;
    try {
        if (const std::string* v = args.option("--vec")) vecPath = *v;
        if (const std::string* o = args.option("-o")) outPath = *o;
        if (const std::string* s = args.option("--scale")) {
            char* end = nullptr;
            request.scale = std::strtod(s->c_str(), &end);
            // The scale is rejected only if strtod read no characters or left trailing text.
            if (end == s->c_str() || *end != '\0') return usage("--scale needs a number");
        }
        if (const std::string* r = args.option("--region")) {
            double v[4];
            // The region is read as four numbers and reordered with min/max, so corners may come
            // in either order. For example "500,400,100,50" becomes (100,50)-(500,400). The casts
            // truncate fractions.
            if (std::sscanf(r->c_str(), "%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3]) != 4)
                return usage("--region is X0,Y0,X1,Y1 in sheet pixels");
            request.region = {static_cast<int>(std::min(v[0], v[2])), static_cast<int>(std::min(v[1], v[3])),
                              static_cast<int>(std::max(v[0], v[2])), static_cast<int>(std::max(v[1], v[3]))};
            if (request.region.empty()) return usage("the region is empty");
        }
        json = args.flag("--json");
        const auto rest = args.positionals();
        if (rest.size() != 1) return usage("give exactly one sheet");
        sheetPath = rest[0];
    } catch (const std::runtime_error& e) {
        return usage(e.what());
    }
    if (outPath.empty()) return usage("name the output image with -o");

    std::string error;
    RasterImage raster;
    ImageFormatCode code;
    // The codec is chosen from the text after the last dot. A name with no dot, or an extension
    // formatForExtension does not know, is refused before loading.
    const auto dot = sheetPath.find_last_of('.');
    if (dot == std::string::npos || !formatForExtension(sheetPath.substr(dot + 1), code)) {
        std::fprintf(stderr, "kestrik-cli render: %s is not a raster file this program reads\n", sheetPath.c_str());
        return 1;
    }
    if (!loadImage(sheetPath, code, raster, error)) {
        std::fprintf(stderr, "kestrik-cli render: %s: %s\n", sheetPath.c_str(), error.c_str());
        return 1;
    }
    // Without --vec the sheet's own vec name is tried, but only for names of at least four
    // characters. If that file does not exist, store stays null and only the raster is drawn.
    if (vecPath.empty() && sheetPath.size() >= 4) vecPath = replaceExtension3(sheetPath, "vec");
    std::unique_ptr<VectorStore> store;
    CliOperator op;
    op.setQuiet(true);
    if (!vecPath.empty() && std::filesystem::exists(vecPath)) {
        StoreEnvironment env;
        env.rasterWidth = static_cast<uint32_t>(raster.width());
        // std::abs gives the store a positive height even if the raster reports a negative one.
        env.rasterHeight = static_cast<uint32_t>(std::abs(raster.height()));
        store = VectorStore::Create(env, vecPath, &op);
        if (store->error() != VecErrorCode::NoError) {
            std::fprintf(stderr, "kestrik-cli render: %s: %s\n", vecPath.c_str(),
                         std::string(vecErrorText(store->error())).c_str());
            return 1;
        }
    }
    // As the workstation shows the sheet: a 1-bit raster in blue on black, the vectors
    // in their own colours (white by default) over it.
    DisplayOptions display;
    // A null store draws the raster alone, and SymbolSet{} is an empty default symbol set.
    const auto canvas = RenderOverlay(&raster, store.get(), display, SymbolSet{}, request, error);
    // A null canvas or a failed save both report the error text and return 1.
    if (!canvas || !SaveOverlayImage(*canvas, outPath, error)) {
        std::fprintf(stderr, "kestrik-cli render: %s\n", error.c_str());
        return 1;
    }
    if (json)
        std::fputs(JsonObject()
                       .str("output", outPath)
                       .integer("width", canvas->width())
                       .integer("height", canvas->height())
                       .boolean("vectors", store != nullptr)
                       .text()
                       .c_str(),
                   stdout);
    else
        std::fprintf(stderr, "kestrik-cli render: %s, %d x %d pixels\n", outPath.c_str(), canvas->width(),
                     canvas->height());
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("render", "render SHEET [--vec SHEET.vec] -o OUT.png [--scale S] [--region X0,Y0,X1,Y1] [--json]",
                    "draw the sheet's raster with its vectors over it into a PNG or TIFF image", runRender);

}  // namespace kestrik::cli
