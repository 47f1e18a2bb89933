// kestrik-cli trace SHEET --at X,Y[;X,Y...] [--mode stop|inertia|dashed|dotted|straight]
// [-o OUT.vec] [--json]: the workstation's tracing, click by click, on the sheet's
// skeleton (its thin file, or a fresh thinning when there is none), and the line the
// clicks built stored as Enter stores it. Each X,Y is a left click of the chosen trace
// at that sheet pixel (y from the top). The vectors are read from OUT.vec when it
// exists, else from the sheet's own vector file, and written to OUT.vec (by default the
// sheet's vector file), so that a script can close one gap after another.
//
// --thinned-rows traces instead on the thinned rows as the automatic vectorization keeps
// them in the skeleton buffer (pinholes filled and the thinning passes run, before the
// line-end joining and clean-up steps), where a dot of a dotted line is still a pixel of
// its own; the finished skeleton of the thin file has lost such dots.
//
// --dots-from-raster lets the dotted trace look for a dot the skeleton has lost in the
// sheet's own ink: where the skeleton offers no next dot, the small ink blob about one
// spacing ahead along the line is taken. Off by default, since it can carry a trace on
// past the point where the skeleton's search ends.
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "raster/thin_commands.h"
#include "raster/thin_input.h"
#include "raster/thin_passes.h"
#include "raster/thin_pinholes.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"
#include "vectorize/interactive_trace.h"
#include "view/digitizing_tools.h"

namespace kestrik::cli {
namespace {

int usage(const std::string& why) {
    std::fprintf(stderr, "kestrik-cli trace: %s\n", why.c_str());
    return 2;
}

bool fileExists(const std::string& path) {
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

std::optional<std::vector<VecPoint>> parseClicks(const std::string& text) {
    std::vector<VecPoint> clicks;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t semi = text.find(';', start);
        const std::string one = text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        double x = 0, y = 0;
        if (!parsePair(one, x, y) || !(x >= 0 && y >= 0 && x < 1e9 && y < 1e9)) return std::nullopt;
        clicks.push_back({static_cast<float>(x), static_cast<float>(y)});
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    if (clicks.empty()) return std::nullopt;
    return clicks;
}

int runTrace(const std::vector<std::string>& words) {
    Args args(words);
    std::string modeName = "stop";
    std::vector<VecPoint> clicks;
    std::string outPath;
    bool json = false;
    bool thinnedRows = false;
    bool dotsFromRaster = false;
    std::string sheetPath;
    try {
        const std::string* at = args.option("--at");
        if (!at) return usage("--at X,Y[;X,Y...] is required");
        const auto parsed = parseClicks(*at);
        if (!parsed) return usage("--at wants X,Y pairs of sheet pixels separated by ';', e.g. 120,40;180,42");
        clicks = *parsed;
        if (const std::string* m = args.option("--mode")) modeName = *m;
        if (const std::string* o = args.option("-o")) outPath = *o;
        json = args.flag("--json");
        thinnedRows = args.flag("--thinned-rows");
        dotsFromRaster = args.flag("--dots-from-raster");
        const auto rest = args.positionals();
        if (rest.size() != 1) return usage("give exactly one sheet");
        sheetPath = rest[0];
    } catch (const std::runtime_error& e) {
        return usage(e.what());
    }
    enum class Kind { Curve, Dashed, Dotted };
    Kind kind = Kind::Curve;
    TraceMode mode = TraceMode::StopAtCrossings;
    if (modeName == "inertia")
        mode = TraceMode::Inertial;
    else if (modeName == "straight")
        mode = TraceMode::Straight;
    else if (modeName == "dashed")
        kind = Kind::Dashed;
    else if (modeName == "dotted")
        kind = Kind::Dotted;
    else if (modeName != "stop")
        return usage("--mode is one of stop, inertia, dashed, dotted, straight");
    if (sheetPath.size() < 4) return usage("the sheet path is too short to name its vector file");

    std::string error;
    std::optional<BinarySheet> sheet = loadBinarySheet(sheetPath, error);
    if (!sheet) {
        std::fprintf(stderr, "kestrik-cli trace: %s\n", error.c_str());
        return 1;
    }
    CliOperator op;
    op.setQuiet(json);
    op.setDefaultYes(true);  // "Thin raster?" when the sheet has no thin file

    // The skeleton, as the tracing tools make sure of it. The sheet's pixels stay as
    // they were loaded.
    ThinRasterTarget target;
    target.path = sheetPath;
    target.bitsPerPixel = 1;
    target.pixels = sheet->plane();
    target.header = sheet->header;
    std::vector<uint8_t> thinBuffer;
    ThinSettings thinSettings;
    if (thinnedRows) {
        thinBuffer = sheet->pixels;
        const BitPlane rows{thinBuffer.data(), sheet->width, sheet->height, BitPlane::strideFor(sheet->width)};
        std::vector<uint8_t> marks(thinBufferSize(rows));
        FillPinholes(rows);
        ThinPasses(rows, marks, kStandardPassLimit, thinSettings, json ? nullptr : &op);
        if (!json) std::fputc('\n', stderr);
    } else if (!ensureThinned(op, &target, thinBuffer, thinSettings)) {
        std::fprintf(stderr, "kestrik-cli trace: no skeleton for %s\n", sheetPath.c_str());
        return 1;
    }
    const BitPlane skeleton{thinBuffer.data(), sheet->width, sheet->height, BitPlane::strideFor(sheet->width)};

    const std::string sheetVec = replaceExtension3(sheetPath, "vec");
    if (outPath.empty()) outPath = sheetVec;
    const std::string inPath = fileExists(outPath) ? outPath : sheetVec;
    StoreEnvironment env;
    env.rasterWidth = static_cast<uint32_t>(sheet->width);
    env.rasterHeight = static_cast<uint32_t>(sheet->height);
    std::unique_ptr<VectorStore> store = VectorStore::Create(env, inPath, &op);
    if (store->error() != VecErrorCode::NoError) {
        std::fprintf(stderr, "kestrik-cli trace: %s: %s\n", inPath.c_str(),
                     std::string(vecErrorText(store->error())).c_str());
        return 1;
    }
    store->pointBuffer().clear();

    const BitPlane sheetInk = sheet->plane();
    InteractiveTracer tracer(*store, skeleton, TraceSettings{}, dotsFromRaster ? &sheetInk : nullptr);
    DashState dashes;
    int traced = 0;
    for (const VecPoint& click : clicks) {
        VecPoint p = click;
        TraceOutcome outcome = TraceOutcome::NothingThere;
        if (p.x < static_cast<float>(sheet->width) && p.y < static_cast<float>(sheet->height)) {
            if (kind == Kind::Dashed)
                outcome = tracer.DashedTrace(p, dashes);
            else if (kind == Kind::Dotted)
                outcome = tracer.DottedTrace(p, dashes);
            else
                outcome = tracer.InteractiveTrace(p, mode);
        }
        if (outcome == TraceOutcome::Traced) {
            ++traced;
        } else if (!json) {
            std::fprintf(stderr, "kestrik-cli trace: click %g,%g: %s\n", double(click.x), double(click.y),
                         outcome == TraceOutcome::NoRoom ? "the line is full" : "nothing to trace there");
        }
    }
    const int points = store->pointBuffer().count();
    ToolContext ctx;
    ctx.store = store.get();
    ctx.op = &op;
    const bool stored = points >= 2 && StoreDigitizedLine(ctx, false);
    RecordOffset line = stored ? store->lastAdded() : kNoRecord;
    if (stored) {
        store->setVectorPath(outPath);
        const VecErrorCode saved = store->Save();
        if (saved != VecErrorCode::NoError) {
            std::fprintf(stderr, "kestrik-cli trace: %s: %s\n", outPath.c_str(),
                         std::string(vecErrorText(saved)).c_str());
            return 1;
        }
    }
    const int stored_points = stored ? store->lineAt(line)->pointCount() : 0;
    if (json) {
        JsonObject o;
        o.str("sheet", sheetPath).str("mode", modeName).integer("clicks", static_cast<long long>(clicks.size()));
        o.integer("traced", traced).boolean("stored", stored).integer("points", stored_points);
        o.str("output", stored ? outPath : "");
        std::fputs(o.text().c_str(), stdout);
    } else if (stored) {
        std::printf("traced %d of %zu clicks; stored a line of %d points in %s\n", traced, clicks.size(), stored_points,
                    outPath.c_str());
    }
    if (!stored) {
        if (!json) std::fprintf(stderr, "kestrik-cli trace: no line was stored\n");
        return 1;
    }
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("trace",
                    "trace SHEET --at X,Y[;X,Y...] [--mode stop|inertia|dashed|dotted|straight] [-o OUT.vec] "
                    "[--thinned-rows] [--dots-from-raster] [--json]",
                    "trace a line on the sheet's skeleton from clicks and store it in the vector file; "
                    "--dots-from-raster (off by default): where the skeleton has lost a dot of a dotted line, "
                    "the dotted trace takes it from the sheet's ink",
                    runTrace);

}  // namespace kestrik::cli
