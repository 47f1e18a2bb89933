// kestrik-cli mosaic FIRST SECOND -o OUT --join-type N [--json]: joins the second
// sheet's raster into the first through the numbered control points both sheets'
// vector files carry, and writes the combined raster to OUT. When the first sheet has
// vectors they are written beside OUT (OUT's vec/idx names), moved with the raster.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/mosaic_commands.h"
#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "raster/raster_codec.h"
#include "raster/raster_document.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace kestrik::cli {

namespace {

// Bad arguments are thrown as runtime_error, while load, mosaic and save failures print to stderr
// and return 1. The first raster and its vector store are changed in memory by MosaicSheets and
// then written under OUT's names.
int runMosaic(const std::vector<std::string>& words) {
    Args args(words);
    const std::string* out = args.option("-o");
    const std::string* type = args.option("--join-type");
    const bool json = args.flag("--json");
    const auto pos = args.positionals();
    if (pos.size() != 2 || !out) throw std::runtime_error("give FIRST and SECOND and -o OUT");
    int joinType = 0;
    if (type) {
        char* end = nullptr;
        const long v = std::strtol(type->c_str(), &end, 10);
        // The join type must be all digits and lie in [0, kMosaicJoinTypeCount). For example "3x"
        // leaves end at 'x' and is rejected, and an empty option fails the empty() test before the
        // number is looked at.
        if (type->empty() || *end != '\0' || v < 0 || v >= kMosaicJoinTypeCount)
            throw std::runtime_error("--join-type wants 0..9, not " + *type);
        joinType = static_cast<int>(v);
    }
    ImageFormatCode inFormat{}, outFormat{};
    // Both names are checked before anything is loaded, so a bad output name fails before any work
    // is done. Names shorter than four characters are refused because replaceExtension3 later
    // derives the vec names from them.
    if (!rasterFormatForPath(pos[0], inFormat)) throw std::runtime_error("not a raster file name: " + pos[0]);
    if (!rasterFormatForPath(*out, outFormat)) throw std::runtime_error("not a raster file name: " + *out);
    if (pos[0].size() < 4 || out->size() < 4) throw std::runtime_error("file names too short to name vector files");

    RasterImage first;
    std::string error;
    if (!loadImage(pos[0], inFormat, first, error)) {
        std::fprintf(stderr, "kestrik-cli mosaic: %s: %s\n", pos[0].c_str(), error.c_str());
        return 1;
    }
    const std::string firstVector = replaceExtension3(pos[0], "vec");
    // The error_code overload keeps a filesystem error from throwing. Such an error makes
    // is_regular_file return false, so it is reported as a missing vector file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(firstVector, ec)) {
        std::fprintf(stderr, "kestrik-cli mosaic: %s: the first sheet has no vector file with its control points\n",
                     firstVector.c_str());
        return 1;
    }
    CliOperator op;
    // The store's environment takes the first raster's pixel size before the control points are
    // read from its vector file.
    StoreEnvironment env;
    env.rasterWidth = static_cast<uint32_t>(first.width());
    env.rasterHeight = static_cast<uint32_t>(first.height());
    std::unique_ptr<VectorStore> store = VectorStore::Create(env, firstVector, &op);
    if (store->error() != VecErrorCode::NoError) {
        std::fprintf(stderr, "kestrik-cli mosaic: %s: %s\n", firstVector.c_str(),
                     std::string(vecErrorText(store->error())).c_str());
        return 1;
    }
    // If MosaicSheets reports it is not done, the command returns 1 and nothing is written. The
    // outcome also carries the offset the first sheet moved by and the number of control point
    // pairs used.
    const MosaicOutcome m = MosaicSheets(first, *store, pos[1], joinType, op);
    if (!m.done) return 1;
    // The raster is saved before the vectors. If the vector save then fails, OUT's raster file has
    // already been written.
    if (!saveImage(first, *out, outFormat, error)) {
        std::fprintf(stderr, "kestrik-cli mosaic: %s: %s\n", out->c_str(), error.c_str());
        return 1;
    }
    const std::string outVector = replaceExtension3(*out, "vec");
    const VecErrorCode saved = SaveVectorAndIndex(*store, outVector);
    if (saved != VecErrorCode::NoError) {
        std::fprintf(stderr, "kestrik-cli mosaic: %s: %s\n", outVector.c_str(),
                     std::string(vecErrorText(saved)).c_str());
        return 1;
    }
    // JSON goes to stdout only with --json. Otherwise the one-line summary goes to stderr, so
    // stdout stays empty.
    if (json)
        std::fputs(JsonObject()
                       .str("raster", *out)
                       .str("vectors", outVector)
                       .integer("width", first.width())
                       .integer("height", first.height())
                       .integer("offsetX", m.offsetX)
                       .integer("offsetY", m.offsetY)
                       .integer("controlPoints", static_cast<long long>(m.pairs))
                       .text()
                       .c_str(),
                   stdout);
    else
        std::fprintf(stderr, "%s: %d x %d pixels, first sheet moved by (%d, %d), %zu control points\n", out->c_str(),
                     first.width(), first.height(), m.offsetX, m.offsetY, m.pairs);
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("mosaic", "mosaic FIRST SECOND -o OUT [--join-type 0-9] [--json]",
                    "join the second sheet's raster into the first through the control points of both vector files",
                    runMosaic);

}  // namespace kestrik::cli
