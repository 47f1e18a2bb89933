// kestrik-cli export SHEET.vec --format FMT -o OUT [options]: the export commands
// without dialogs; every field of the export dialogs has an option.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/config_paths.h"
#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "formats/export_to_file.h"
#include "vector/vector_store.h"
#include "symbols/symbol_line_library.h"
#include "symbols/symbol_point_library.h"

namespace kestrik::cli {

namespace {

// Options are read first and checked afterwards, so one bad option cannot hide another's usage
// message. Missing input, format or output exits with 2, an unreadable sheet or failed write with
// 1, and success with 0.
int runExport(const std::vector<std::string>& args) {
    // The lookup is exact and case-sensitive, so "DXF" is refused as an unknown format; "e00" and
    // "e00d" pick two different modes.
    static const std::map<std::string, ExportMode> kFormats = {
        {"dxf", ExportMode::Dxf},         {"e00", ExportMode::E00Single}, {"e00d", ExportMode::E00Double},
        {"dat", ExportMode::Dat},         {"mif", ExportMode::Mif},       {"dot", ExportMode::BoundaryPoints},
        {"chk", ExportMode::CheckPoints}, {"szt", ExportMode::Szt}};
    try {
        Args a(args);
        const std::string* format = a.option("--format");
        const std::string* out = a.option("-o");
        // -o wins when both spellings are given; --output is looked at only when -o is absent.
        if (!out) out = a.option("--output");
        const bool layerFromCode = a.flag("--layer-from-code");
        const bool symbolized = a.flag("--symbolized");
        const std::string* offset = a.option("--offset");
        const std::string* denominator = a.option("--scale-denominator");
        const std::string* elevation = a.option("--elevation-offset");
        const std::string* symbolCode = a.option("--symbol-code");
        const std::string* mapScale = a.option("--map-scale");
        const bool quiet = a.flag("--quiet");
        const auto pos = a.positionals();
        // Exactly one positional, the sheet, is allowed, and both --format and an output are
        // required; any of these missing gives the usage text and code 2.
        if (pos.size() != 1 || !format || !out) {
            std::fprintf(stderr,
                         "usage: kestrik-cli export SHEET.vec --format dxf|e00|e00d|dat|mif|dot|chk|szt -o OUT\n");
            return 2;
        }
        const auto it = kFormats.find(*format);
        if (it == kFormats.end()) {
            std::fprintf(stderr, "kestrik-cli export: unknown format '%s'\n", format->c_str());
            return 2;
        }
        // Checking for a regular file first means a directory or missing path gets this plain
        // message instead of a store error code.
        if (!std::filesystem::is_regular_file(pos[0])) {
            std::fprintf(stderr, "kestrik-cli export: no vector file %s\n", pos[0].c_str());
            return 1;
        }
        // The options become preset answers on the operator, looked up by key. They are all set
        // before VectorStore::Create and exportToFile, which are both given this operator.
        CliOperator op;
        op.setQuiet(quiet);
        if (offset) {
            std::string x, y;
            // splitPair only splits the text at the comma; the two halves are stored as text and
            // not checked as numbers here.
            if (!splitPair(*offset, x, y)) {
                std::fprintf(stderr, "kestrik-cli export: --offset takes X,Y\n");
                return 2;
            }
            op.setAnswer("offsetX", x);
            op.setAnswer("offsetY", y);
        }
        if (denominator) op.setAnswer("scaleDenominator", *denominator);
        // The elevation is stored under both the plain key and kElevationOffsetLabel, so a prompt
        // asking by either key gets the same value.
        if (elevation) {
            op.setAnswer("elevationOffset", *elevation);
            op.setAnswer(kElevationOffsetLabel, *elevation);
        }
        if (symbolCode) op.setAnswer(kSymbolCodeLabel, *symbolCode);

        // The store is opened with the operator, so any question it asks while loading is answered
        // from the options set above.
        auto store = VectorStore::Create(StoreEnvironment{}, pos[0], &op);
        if (store->error() != VecErrorCode::NoError) {
            std::fprintf(stderr, "kestrik-cli export: %s: %s\n", pos[0].c_str(),
                         std::string(vecErrorText(store->error())).c_str());
            return 1;
        }
        ExportOptions options;
        options.dxfLayerFromCode = layerFromCode;
        options.symbolizedDisplay = symbolized;
        // Symbolized output draws with the installed symbol libraries; the line
        // library is the one of the map scale (0..7, default 1).
        std::optional<PointSymbolLibrary> points;
        // The libraries live in these optionals so that the raw pointers put into options.symbols
        // stay valid for the whole exportToFile call.
        std::optional<LineSymbolLibrary> lines;
        if (symbolized) {
            const ConfigPaths paths = ConfigPaths::FromEnvironment();
            points = LoadPointSymbols(paths, op);
            // std::atoi gives 0 for text that is not a number, so "--map-scale x" selects scale 0,
            // not the default 1. The 0..7 range is not checked here.
            lines = LoadLineSymbols(paths, mapScale ? std::atoi(mapScale->c_str()) : 1, op);
            // A library that fails to load leaves its pointer unset and the export still goes
            // ahead.
            if (points) options.symbols.points = &*points;
            if (lines) options.symbols.lines = &*lines;
        }
        // Any non-zero result from exportToFile is reported as a write failure on the output path,
        // with exit code 1.
        if (exportToFile(*store, op, *out, it->second, options) != 0) {
            std::fprintf(stderr, "kestrik-cli export: cannot write %s\n", out->c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrik-cli export: %s\n", e.what());
        return 2;
    }
}

}  // namespace

KESTRIK_CLI_COMMAND(
    "export",
    "export SHEET.vec --format dxf|e00|e00d|dat|mif|dot|chk|szt -o OUT [--layer-from-code] "
    "[--offset X,Y] [--scale-denominator N] [--elevation-offset Z] [--symbol-code N] [--symbolized [--map-scale 0..7]]",
    "export the sheet's vectors to DXF, E00, MIF/MID or a text format", runExport);

}  // namespace kestrik::cli
