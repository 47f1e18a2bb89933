// kestrik-cli clean SHEET.vec [options]: the clean-up passes of the Post-processing
// menu on a vector file, in the order the automatic chain runs them: delete
// characters, connect broken lines, delete short lines; then straighten and join end
// points. Thresholds are checked as the workstation's prompts check them.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "postproc/vector_cleanup.h"
#include "raster/thin_input.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace kestrik::cli {

namespace {

// By default a failure is a usage error (2). File and store errors pass 1.
int fail(const std::string& why, int code = 2) {
    std::fprintf(stderr, "kestrik-cli clean: %s\n", why.c_str());
    return code;
}

// A threshold option: refused with the prompt's message when it is not accepted.
bool takeThreshold(Args& a, const char* name, int lo, int hi, std::optional<int>& out, std::string& error) {
    // An absent option leaves `out` empty and succeeds, so that pass is skipped later.
    const std::string* v = a.option(name);
    if (!v) return true;
    int value = 0;
    if (CheckThreshold(*v, lo, hi, value) != ThresholdCheck::Accepted) {
        // The refusal message combines the option, the given value, the English input-error text
        // and the accepted range, for example "--delete-short 0: … (1 to 32767)".
        error = std::string(name) + " " + *v + ": " +
                std::string(MessageText(MessageId::InputValueError, Language::English)) + " (" +
                std::to_string(lo) + " to " + std::to_string(hi) + ")";
        return false;
    }
    out = value;
    return true;
}

int runClean(const std::vector<std::string>& args) {
    Args a(args);
    std::optional<int> chars, gap, shortLen, scope, mapType;
    bool zero = false, straighten = false, json = false;
    std::string outPath, rasterPath, vecPath;
    try {
        std::string error;
        // The `||` chain stops at the first refused threshold, so only that option's message is
        // shown.
        if (!takeThreshold(a, "--delete-chars", 1, 32767, chars, error) ||
            !takeThreshold(a, "--connect-gap", 1, 32767, gap, error) ||
            !takeThreshold(a, "--delete-short", 1, 32767, shortLen, error) ||
            !takeThreshold(a, "--join-ends", kJoinScopeMin, kJoinScopeMax, scope, error))
            return fail(error);
        if (const std::string* v = a.option("--map-type")) {
            int m = 0;
            // Besides the 0..3 range check, any value containing a decimal point, such as "2.0",
            // is refused.
            if (CheckThreshold(*v, 0, 3, m) != ThresholdCheck::Accepted || v->find('.') != std::string::npos)
                return fail("--map-type wants 0 (curves) to 3 (straight lines)");
            mapType = m;
        }
        zero = a.flag("--connect-zero");
        straighten = a.flag("--straighten");
        json = a.flag("--json");
        if (const std::string* v = a.option("-o")) outPath = *v;
        if (const std::string* v = a.option("--raster")) rasterPath = *v;
        const auto pos = a.positionals();
        if (pos.size() != 1) return fail("one vector file expected");
        vecPath = pos[0];
    } catch (const std::runtime_error& e) {
        return fail(e.what());
    }
    // The two options are checked against each other only after parsing, because the gap is stored
    // as an optional that either option could fill.
    if (zero && gap) return fail("--connect-gap and --connect-zero exclude each other");
    // --connect-zero runs the connecting pass with a gap of 1.
    if (zero) gap = 1;

    const auto t0 = std::chrono::steady_clock::now();
    CliOperator op;
    // The quiet setting is made before the store is opened, so it also covers the opening of the
    // file.
    op.setQuiet(json);
    auto store = VectorStore::Create(StoreEnvironment{}, vecPath, &op);
    if (store->error() != VecErrorCode::NoError)
        return fail(vecPath + ": " + std::string(vecErrorText(store->error())), 1);

    // The joining measures ink along the gaps in the sheet's raster, when it is binary.
    std::optional<BinarySheet> sheet;
    // Without --raster an empty plane is handed to the connecting pass.
    BitPlane raster{};
    if (!rasterPath.empty()) {
        std::string error;
        sheet = loadBinarySheet(rasterPath, error);
        // A raster that loadBinarySheet refuses stops the command with status 1 before any pass
        // runs.
        if (!sheet) return fail(rasterPath + ": " + error, 1);
        raster = sheet->plane();
    }

    VectorizeSettings settings;
    if (mapType) settings.mapType = static_cast<int16_t>(*mapType);
    // The counts are taken before any pass so the report can show the change.
    const long linesBefore = CountLiveLines(*store), freeBefore = CountFreeEnds(*store);
    JsonObject report;
    report.str("file", outPath.empty() ? vecPath : outPath);
    report.integer("lines_before", linesBefore).integer("free_ends_before", freeBefore);
    // The passes always run in this fixed order, whatever order the options were given in. Each
    // one runs only when its option is present.
    if (chars) report.integer("characters_deleted", DeleteCharactersPass(*store, settings, *chars).linesDeleted);
    if (gap) {
        const CleanupCounts c = ConnectBrokenLinesPass(*store, settings, *gap, raster, &op);
        report.integer("connecting_lines_added", c.linesAdded);
    }
    if (shortLen) report.integer("short_lines_deleted", DeleteShortLinesPass(*store, settings, *shortLen).linesDeleted);
    if (straighten) report.integer("vertices_removed", Straighten(*store).pointsRemoved);
    if (scope) report.integer("end_joins_added", JoinEndPoints(*store, *scope).linesAdded);
    // One store error check after all passes, so a pass that sets an error prevents the save.
    if (store->error() != VecErrorCode::NoError)
        return fail(std::string(vecErrorText(store->error())), 1);
    // With -o the result is saved under the new path and the input file is left unchanged. Without
    // -o the input file is overwritten.
    if (!outPath.empty()) store->setVectorPath(outPath);
    const VecErrorCode saved = store->Save();
    if (saved != VecErrorCode::NoError)
        return fail("cannot save " + store->vectorPath() + ": " + std::string(vecErrorText(saved)), 1);
    // The time measured covers opening, all passes and the save.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long linesAfter = CountLiveLines(*store), freeAfter = CountFreeEnds(*store);
    report.integer("lines_after", linesAfter).integer("free_ends_after", freeAfter).num("seconds", seconds);
    if (json) {
        std::fputs(report.text().c_str(), stdout);
    } else {
        // In text mode the summary goes to stderr, and the output starts with a blank line.
        std::fprintf(stderr, "\n%s: %ld -> %ld lines, %ld -> %ld free ends, %.3f s\n", store->vectorPath().c_str(),
                     linesBefore, linesAfter, freeBefore, freeAfter, seconds);
    }
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("clean",
                    "clean SHEET.vec [--raster SHEET] [--delete-chars N] [--connect-gap N | --connect-zero] "
                    "[--delete-short N] [--straighten] [--join-ends SCOPE] [--map-type 0-3] [-o OUT.vec] [--json]",
                    "the clean-up passes of the Post-processing menu on a vector file (thresholds 1..32767, "
                    "join scope 1..100; --map-type is the map type the joining assumes, default 0 curves)",
                    runClean);

}  // namespace kestrik::cli
