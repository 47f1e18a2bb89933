// kestrik-cli tile-stats DIR [--gap L,T,R,B] [-o NAME] [--json]: per-channel colour
// statistics of every TIFF tile in a directory, appended to NAME and NAME_xy there
// (NAME defaults to "output").
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "raster/tile_statistics.h"

namespace kestrik::cli {

namespace {

// Builds a JSON array of jsonString-quoted items separated by ", ", e.g. {"a", "b"} gives ["a",
// "b"], and an empty list gives [].
std::string jsonList(const std::vector<std::string>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + jsonString(v[i]);
    return s + "]";
}

int runTileStats(const std::vector<std::string>& words) {
    Args args(words);
    TileBatchOptions o;
    if (const std::string* gap = args.option("--gap")) {
        long g[4];
        size_t start = 0;
        for (int i = 0; i < 4; ++i) {
            // The first three parts end at the next comma and the fourth runs to the end of the
            // text, so "1,2,3,4,5" fails: its last part "4,5" leaves strtol stopped at a comma. A
            // missing comma yields an empty part, which is rejected before start is advanced past
            // npos.
            const size_t comma = i < 3 ? gap->find(',', start) : gap->size();
            char* end = nullptr;
            const std::string part = comma == std::string::npos ? "" : gap->substr(start, comma - start);
            g[i] = std::strtol(part.c_str(), &end, 10);
            if (part.empty() || *end != '\0' || g[i] < 0 || g[i] > 1000000)
                throw std::runtime_error("--gap wants L,T,R,B: four whole numbers of pixels, not " + *gap);
            start = comma + 1;
        }
        // Stored in L, R, T, B order although given as L,T,R,B, so "1,2,3,4" becomes {1, 3, 2, 4}.
        o.gaps = {static_cast<int32_t>(g[0]), static_cast<int32_t>(g[2]), static_cast<int32_t>(g[1]),
                  static_cast<int32_t>(g[3])};
    }
    if (const std::string* name = args.option("-o")) o.outputName = *name;
    const bool json = args.flag("--json");
    const auto pos = args.positionals();
    // An empty -o value is refused here too, with the same message.
    if (pos.size() != 1 || o.outputName.empty()) throw std::runtime_error("give exactly one tile directory");
    o.directory = pos[0];

    CliOperator op;
    // --json quiets the operator so that standard output holds only the JSON object.
    op.setQuiet(json);
    const TileBatchReport r = runTileStatistics(o, op);
    if (json)
        std::fputs(JsonObject()
                       .str("values", r.valuesPath)
                       .str("positions", r.positionsPath)
                       .raw("written", jsonList(r.written))
                       .raw("skipped", jsonList(r.skipped))
                       .raw("failed", jsonList(r.failed))
                       .boolean("outputFailed", r.outputFailed)
                       .text()
                       .c_str(),
                   stdout);
    // Exit 1 when the output files failed or the operator counted any error; skipped tiles alone
    // leave the exit code at 0.
    return r.outputFailed || op.errorCount() ? 1 : 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("tile-stats", "tile-stats DIR [--gap L,T,R,B] [-o NAME] [--json]",
                    "per-channel min, median and max of every TIFF tile of a directory, appended to NAME and NAME_xy",
                    runTileStats);

}  // namespace kestrik::cli
