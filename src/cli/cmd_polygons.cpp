// kestrik-cli polygons SHEET.vec [options]: the polygon commands of the
// Post-processing menu on a vector file, in the order an operator runs them: create
// overlay points, construct polygons, then boundary points on the polyline vertices
// or at the crossings of the sheet's skeleton (the thin file beside the raster, or a
// skeleton thinned from it).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "postproc/polygons.h"
#include "postproc/vector_cleanup.h"
#include "raster/thin_chain.h"
#include "raster/thin_commands.h"
#include "raster/thin_file.h"
#include "raster/thin_input.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace kestrik::cli {

namespace {

// Argument errors use the default exit code 2, and callers pass 1 for file, store or save
// failures.
int fail(const std::string& why, int code = 2) {
    std::fprintf(stderr, "kestrik-cli polygons: %s\n", why.c_str());
    return code;
}

// strtoll stops at the first non-digit, so any trailing text, an empty string or a value outside
// [lo, hi] fails. For example "256" with the layer range 0..255 returns false. A number too large
// for long long is clamped by strtoll and then fails the range test.
bool parseInt(const std::string& s, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The standard input-value message is appended in English after the offending option and value.
std::string inputValueError(const std::string& what) {
    return what + ": " + std::string(MessageText(MessageId::InputValueError, Language::English));
}

int runPolygons(const std::vector<std::string>& args) {
    Args a(args);
    bool overlay = false, build = false, json = false, split = false;
    std::string boundary, outPath, rasterPath, vecPath;
    PolygonOptions options;
    // Any runtime_error thrown while the options are read ends the command with exit 2 and that
    // error's message.
    try {
        overlay = a.flag("--overlay-points");
        split = a.flag("--split-crossings");
        build = a.flag("--build");
        json = a.flag("--json");
        if (const std::string* v = a.option("--boundary-points")) {
            boundary = *v;
            if (boundary != "vertices" && boundary != "crossings")
                return fail("--boundary-points wants vertices or crossings");
        }
        long long n = 0;
        if (const std::string* v = a.option("--layer")) {
            if (!parseInt(*v, 0, 255, n)) return fail(inputValueError("--layer " + *v) + " (0 to 255)");
            options.attributes.layer = static_cast<uint8_t>(n);
        }
        if (const std::string* v = a.option("--code")) {
            if (!parseInt(*v, -2147483648LL, 2147483647LL, n)) return fail(inputValueError("--code " + *v));
            options.attributes.code = static_cast<int32_t>(n);
        }
        if (const std::string* v = a.option("-o")) outPath = *v;
        if (const std::string* v = a.option("--raster")) rasterPath = *v;
        const auto pos = a.positionals();
        if (pos.size() != 1) return fail("one vector file expected");
        vecPath = pos[0];
    } catch (const std::runtime_error& e) {
        return fail(e.what());
    }
    // At least one action is required. The actions then run in the fixed order below (overlay,
    // split, build, boundary points), whatever order the flags were given in.
    if (!overlay && !build && !split && boundary.empty()) return fail("nothing to do: give --overlay-points, --build or --boundary-points");
    if (boundary == "crossings" && rasterPath.empty()) return fail("--boundary-points crossings needs --raster SHEET");

    const auto t0 = std::chrono::steady_clock::now();
    CliOperator op;
    // With --json, progress output is silenced and null is passed as the progress operator to the
    // steps, so stdout carries only the report.
    op.setQuiet(json);
    auto store = VectorStore::Create(StoreEnvironment{}, vecPath, &op);
    if (store->error() != VecErrorCode::NoError)
        return fail(vecPath + ": " + std::string(vecErrorText(store->error())), 1);

    JsonObject report;
    // The report names the file that will be written: the -o path if given, otherwise the input
    // path.
    report.str("file", outPath.empty() ? vecPath : outPath);
    // Loose ends are tied first, then the line work is noded: tying moves ends onto
    // lines, and the noding makes every meeting exact for the ring walk.
    if (overlay) {
        const OverlayCounts c = CreateOverlayPoints(*store);
        report.integer("ends_tied", c.endsTied).integer("lines_split", c.linesSplit);
        report.integer("degenerate_lines_deleted", c.linesDeleted);
    }
    if (split) report.integer("crossings_split", SplitAtCrossings(*store, json ? nullptr : &op));
    if (build) {
        const PolygonCounts c = ConstructPolygons(*store, options, json ? nullptr : &op);
        report.integer("polygons_added", c.added).integer("rings_already_stored", c.duplicates);
        report.integer("rings_touching_themselves", c.notSimple);
    }
    // Boundary points in both modes use one template: layer 0, colour 0xFFFFFF.
    const AttributeBlock pointTemplate = AttributeBlock::defaults(0, 0xFFFFFF);
    if (boundary == "vertices") report.integer("boundary_points_added", BoundaryPointsOnLines(*store, pointTemplate));
    if (boundary == "crossings") {
        std::string error;
        std::optional<BinarySheet> sheet = loadBinarySheet(rasterPath, error);
        if (!sheet) return fail(rasterPath + ": " + error, 1);
        const BitPlane plane = sheet->plane();
        // The sheet's bits are copied into a separate buffer of stride × height bytes. Reading the
        // thin file or thinning then writes into the copy, which thinned describes with the same
        // width, height and stride as the loaded plane.
        std::vector<uint8_t> skeleton(plane.bits, plane.bits + static_cast<size_t>(plane.stride) * plane.height);
        const BitPlane thinned{skeleton.data(), plane.width, plane.height, plane.stride};
        const std::string thn = thinFilePath(rasterPath);
        bool haveThin = false;
        // A thin file next to the raster is used only if it exists and reads back ok. If it is
        // missing or fails, the copy is thinned here with a spur length of 10, using a marks
        // buffer of the size thinBufferSize asks for.
        if (std::filesystem::is_regular_file(thn)) haveThin = readThinFile(thn, thinned).ok();
        if (!haveThin) {
            ThinSettings ts;
            ts.spurLength = 10;
            std::vector<uint8_t> marks(thinBufferSize(thinned));
            runThinChain(thinned, marks, ts, json ? nullptr : &op);
        }
        report.integer("boundary_points_added",
                       BoundaryPointsAtCrossings(*store, thinned, pointTemplate, nullptr, json ? nullptr : &op));
    }
    // Store errors are checked once, after every step, so a failing step still lets the later
    // steps run before nothing is saved.
    if (store->error() != VecErrorCode::NoError) return fail(std::string(vecErrorText(store->error())), 1);
    // With -o the store is redirected before Save. Without it, Save writes to the store's current
    // vector path.
    if (!outPath.empty()) store->setVectorPath(outPath);
    const VecErrorCode saved = store->Save();
    if (saved != VecErrorCode::NoError)
        return fail("cannot save " + store->vectorPath() + ": " + std::string(vecErrorText(saved)), 1);
    // The timing covers opening the store, every step and the save.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    report.num("seconds", seconds);
    if (json)
        std::fputs(report.text().c_str(), stdout);
    else
        std::fprintf(stderr, "\n%s: %.3f s\n", store->vectorPath().c_str(), seconds);
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("polygons",
                    "polygons SHEET.vec [--split-crossings] [--overlay-points] [--build] [--boundary-points vertices|crossings] "
                    "[--raster SHEET] [--layer N] [--code N] [-o OUT.vec] [--json]",
                    "overlay points, polygons and boundary points on a vector file; --split-crossings (after the overlay "
                    "points) splits lines wherever they cross, touch or share a vertex, as vectorized line work needs "
                    "before rings close; crossings need the sheet's raster, whose thin file is used when present",
                    runPolygons);

}  // namespace kestrik::cli
