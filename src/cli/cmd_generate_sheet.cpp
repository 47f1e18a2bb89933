// kestrik-cli generate-sheet: a synthetic binary map sheet as a 1-bit bitmap, for
// demonstrations, benchmarks and trying the thinning and vectorizing commands.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "raster/synthetic_sheet.h"

namespace kestrik::cli {
namespace {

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

int runGenerateSheet(const std::vector<std::string>& words) {
    Args args(words);
    SyntheticSheetOptions o;
    o.width = 2000;
    o.height = 1500;
    if (const std::string* kind = args.option("--kind")) {
        const auto k = parseSheetKind(*kind);
        if (!k) throw std::runtime_error("--kind must be contour, parcel or mixed, not " + *kind);
        o.kind = *k;
    }
    if (const std::string* size = args.option("--size")) {
        const size_t comma = size->find(',');
        if (comma == std::string::npos) throw std::runtime_error("--size needs W,H, not " + *size);
        o.width = parseInt(size->substr(0, comma), "width");
        o.height = parseInt(size->substr(comma + 1), "height");
    }
    if (const std::string* seed = args.option("--seed")) o.seed = static_cast<uint64_t>(std::stoull(*seed));
    o.noise = args.flag("--noise");
    int dpi = 0;
    if (const std::string* d = args.option("--dpi")) {
        dpi = parseInt(*d, "dpi");
        if (dpi < 0 || dpi > 100000) throw std::runtime_error("--dpi must be 0..100000, not " + *d);
    }
    const std::vector<std::string> rest = args.positionals();
    if (rest.size() != 1) throw std::runtime_error("give exactly one output file");
    if (o.width <= 0 || o.height <= 0 || o.width > 65536 || o.height > 65536)
        throw std::runtime_error("--size must be 1..65536 pixels a side");

    SyntheticSheet sheet = generateSyntheticSheet(o);
    std::string error;
    if (!writeSheetBitmap(rest[0], sheet.plane(), error, dpi)) {
        std::fprintf(stderr, "kestrik-cli generate-sheet: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("generate-sheet",
                    "generate-sheet OUT.bmp [--kind contour|parcel|mixed] [--size W,H] [--seed N] [--noise] [--dpi N]",
                    "write a synthetic binary map sheet as a 1-bit bitmap (resolution unknown unless --dpi is given)",
                    runGenerateSheet);

}  // namespace kestrik::cli
