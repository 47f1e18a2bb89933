// kestrik-cli edge-match MAIN.vec [options]: the edge-matching commands on a located
// sheet, in the order an operator runs them: extend line ends to the frame, clip back
// to the frame, load the sheet to the right or below, join across the seam, and save
// both sheets. Every check (fit, names, margins) runs before anything is written.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "georef/store_locating.h"
#include "postproc/edge_match.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace kestrik::cli {

namespace {

// Prints the reason under the command's name and returns the code. The default 2 marks argument
// errors; callers pass 1 for file, store and edge-matching failures.
int fail(const std::string& why, int code = 2) {
    std::fprintf(stderr, "kestrik-cli edge-match: %s\n", why.c_str());
    return code;
}

// Looks up the English text of a shared message id, so this command's errors use the MessageText
// table.
std::string english(MessageId id) { return std::string(MessageText(id, Language::English)); }

// "left,right", "lr", "all" -> the side mask; 0 on anything else.
unsigned parseSides(const std::string& s) {
    // For anything but "all", each comma-separated word adds its side. For example, "l,top" gives
    // kSideLeft | kSideTop, and a repeated side just sets the same bit again.
    if (s == "all") return kSideLeft | kSideRight | kSideTop | kSideBottom;
    unsigned mask = 0;
    size_t at = 0;
    // Looping while at <= size makes a trailing comma produce an empty last word. That word, like
    // an empty string, matches no side and returns 0.
    while (at <= s.size()) {
        const size_t comma = s.find(',', at);
        const std::string w = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (w == "left" || w == "l") mask |= kSideLeft;
        else if (w == "right" || w == "r") mask |= kSideRight;
        else if (w == "top" || w == "t") mask |= kSideTop;
        else if (w == "bottom" || w == "b") mask |= kSideBottom;
        else return 0;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return mask;
}

// The whole string must parse. Trailing text, empty text, or an infinite or NaN value returns
// false and leaves out unchanged.
bool parseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Parses and cross-checks the options, then opens the main sheet. It runs extend, clip,
// second-sheet loading and the seam join in that order on the store in memory, and finally saves
// the main sheet, then the second. Argument errors exit with 2, later failures with 1, and success
// with 0.
int runEdgeMatch(const std::vector<std::string>& args) {
    Args a(args);
    bool json = false, force = false, down = false;
    JoinChecks checks;
    ClipMargins margins;
    double extendDist = 0, maxOffset = 20;
    unsigned extendSides = 0, clipSides = 0;
    std::string mainPath, secondPath, mainOut, secondOut;
    try {
        json = a.flag("--json");
        force = a.flag("--force");
        checks.sameLayer = a.flag("--same-layer");
        checks.sameDescriptor = a.flag("--same-descriptor");
        checks.sameElevation = a.flag("--same-elevation");
        if (const std::string* v = a.option("--margin")) {
            double dx = 0, dy = 0;
            if (!parsePair(*v, dx, dy) || !std::isfinite(dx) || !std::isfinite(dy) || dx < 0 || dy < 0)
                return fail("--margin wants DX,DY (pixels, 0 or more)");
            margins = {static_cast<float>(dx), static_cast<float>(dy)};
        }
        if (const std::string* v = a.option("--extend")) {
            if (!parseNumber(*v, extendDist) || extendDist <= 0) return fail("--extend wants a distance above 0");
        }
        if (const std::string* v = a.option("--extend-sides")) {
            extendSides = parseSides(*v);
            if (!extendSides) return fail("--extend-sides wants sides: left,right,top,bottom (or l,r,t,b, all)");
        }
        if (const std::string* v = a.option("--clip")) {
            clipSides = parseSides(*v);
            if (!clipSides) return fail("--clip wants sides: left,right,top,bottom (or l,r,t,b, all)");
        }
        const std::string* right = a.option("--right");
        const std::string* below = a.option("--down");
        if (right && below) return fail("give --right or --down, not both");
        if (right) secondPath = *right;
        // The comma operator sets both the path and the direction flag.
        if (below) secondPath = *below, down = true;
        if (const std::string* v = a.option("--max-offset")) {
            if (!parseNumber(*v, maxOffset) || maxOffset <= 0) return fail("--max-offset wants a value above 0");
        }
        if (const std::string* v = a.option("-o")) mainOut = *v;
        if (const std::string* v = a.option("--second-out")) secondOut = *v;
        const auto pos = a.positionals();
        if (pos.size() != 1) return fail("one main vector file expected");
        mainPath = pos[0];
    } catch (const std::runtime_error& e) {
        return fail(e.what());
    }
    // --extend and --extend-sides only work as a pair; either one alone is refused.
    if (extendDist > 0 && !extendSides) return fail("--extend needs --extend-sides");
    if (extendSides && !(extendDist > 0)) return fail("--extend-sides needs --extend DIST");
    if (!secondOut.empty() && secondPath.empty()) return fail("--second-out needs --right or --down");
    // Without -o the main sheet is saved in place, and likewise the second sheet without
    // --second-out.
    if (mainOut.empty()) mainOut = mainPath;
    if (!secondPath.empty() && secondOut.empty()) secondOut = secondPath;
    // Both the inputs and the outputs are compared with SameFile. The second sheet can neither be
    // the main sheet nor be written over the main output.
    if (!secondPath.empty() && SameFile(secondPath, mainPath)) return fail(english(MessageId::SecondVectorFileNameError));
    if (!secondPath.empty() && SameFile(secondOut, mainOut)) return fail(english(MessageId::SecondVectorFileNameError));

    const auto t0 = std::chrono::steady_clock::now();
    CliOperator op;
    op.setQuiet(json);
    if (!std::filesystem::is_regular_file(mainPath)) return fail(mainPath + ": " + english(MessageId::OpenVectorFileError), 1);
    auto store = VectorStore::Create(StoreEnvironment{}, mainPath, &op);
    if (store->error() != VecErrorCode::NoError)
        return fail(mainPath + ": " + std::string(vecErrorText(store->error())), 1);
    // A read-only main sheet is refused before any edit, since the run ends by saving it.
    if (store->openedReadOnly()) return fail(mainPath + ": " + kVectorReadOnlyText, 1);
    const bool located = sheetLocationOf(*store).located();
    // Extending and loading a second sheet need a located main sheet; clipping alone does not.
    if ((extendSides || !secondPath.empty()) && !located)
        return fail(mainPath + ": " + english(MessageId::MapIsNotLocated), 1);
    // Checked before any edit, so margins that leave no frame exit with 2 and change nothing.
    if (clipSides && !MarginsUsable(*store, margins.dx, margins.dy))
        return fail("--margin leaves nothing of the sheet inside the clip frame");

    JsonObject report;
    report.str("main", mainOut);
    // Keys are added only for the steps that ran, so the report shows which ones did.
    if (extendSides) report.integer("ends_extended", ExtendLines(*store, extendSides, static_cast<float>(extendDist)));
    if (clipSides) {
        const auto c = ClipVector(*store, clipSides, margins);
        // An empty result from ClipVector is reported as out of memory.
        if (!c) return fail(english(MessageId::NoMemory), 1);
        report.integer("lines_cut", c->linesCut).integer("lines_dropped", c->linesDropped);
        report.integer("pieces_added", c->piecesAdded);
    }
    std::optional<SecondSheet> second;
    if (!secondPath.empty()) {
        LoadSecondResult r = LoadSecondSheet(*store, secondPath, down, force);
        switch (r.status) {
            case LoadSecondStatus::Loaded:
                break;
            case LoadSecondStatus::MainNotLocated:
                return fail(english(MessageId::MapIsNotLocated), 1);
            case LoadSecondStatus::NotLocated:
                return fail(secondPath + ": " + english(MessageId::SecondVectorNoLocated), 1);
            // With --force, LoadSecondSheet loads a sheet whose corners do not meet; without it,
            // this case stops the run before anything is written.
            case LoadSecondStatus::DoesNotFit:
                return fail(secondPath + ": " +
                                english(down ? MessageId::SecondFileIsNotDownMap : MessageId::SecondFileIsNotRightMap) +
                                " (--force loads it anyway; nothing written)",
                            1);
            case LoadSecondStatus::StoreError:
                return fail(secondPath + ": " + std::string(vecErrorText(r.error)), 1);
            case LoadSecondStatus::OpenError:
            // An already loaded second sheet gets the same message as an open failure.
            case LoadSecondStatus::AlreadyLoaded:
                return fail(secondPath + ": " + english(MessageId::OpenSecondVectorFileError), 1);
        }
        second = std::move(r.sheet);
        // "fits" is recomputed from both locations, so under --force the report still tells
        // whether the sheets meet.
        report.str("second", secondOut).boolean("fits", SecondSheetFits(second->mainLocation, second->location, down));
        // Joins line ends across the common edge within maxOffset. The --same-* checks make pairs
        // that disagree count as refused instead of joined.
        const SeamJoinCounts c = SeamJoin(*store, *second, checks, maxOffset, margins);
        report.integer("joined", c.joined).integer("refused", c.refused);
    }
    // Any error the store recorded during the edits stops the run before either file is written.
    if (store->error() != VecErrorCode::NoError) return fail(std::string(vecErrorText(store->error())), 1);

    // The main sheet is saved first, with the second sheet passed along when one was loaded. If
    // this save fails, the second output is never touched.
    const VecErrorCode saved = SaveMainSheet(*store, second ? &*second : nullptr, mainOut);
    if (saved != VecErrorCode::NoError) return fail("cannot save " + mainOut + ": " + std::string(vecErrorText(saved)), 1);
    if (second) {
        std::error_code ec;
        // A new output file starts as a copy of the second sheet's file: its header
        // and locating blocks are the ones written back.
        if (!std::filesystem::exists(secondOut, ec) &&
            !std::filesystem::copy_file(secondPath, secondOut, ec))
            return fail("cannot create " + secondOut + ": " + ec.message(), 1);
        // Filled by SaveSecondSheet and read only to word the WriteError message.
        VecErrorCode e = VecErrorCode::NoError;
        switch (SaveSecondSheet(*store, *second, secondOut, mainOut, &e)) {
            case SaveSecondStatus::Saved:
                break;
            case SaveSecondStatus::SameAsMain:
                return fail(english(MessageId::SecondVectorFileNameError), 1);
            case SaveSecondStatus::Missing:
                return fail(secondOut + ": " + english(MessageId::OpenSecondVectorError), 1);
            case SaveSecondStatus::BadHeader:
                return fail(secondOut + ": " + english(MessageId::OpenSecondVectorFileError), 1);
            case SaveSecondStatus::WriteError:
                return fail("cannot save " + secondOut + ": " + std::string(vecErrorText(e)), 1);
        }
    }
    // t0 is taken after argument checking, so the time covers opening, editing and saving both
    // sheets.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    report.num("seconds", seconds);
    // With --json the report goes to standard output. Otherwise only a timing line goes to
    // standard error.
    if (json)
        std::fputs(report.text().c_str(), stdout);
    else
        std::fprintf(stderr, "%s: %.3f s\n", mainOut.c_str(), seconds);
    return 0;
}

}  // namespace

// Registers "edge-match" with its usage line and its help text.
KESTRIK_CLI_COMMAND("edge-match",
                    "edge-match MAIN.vec [--margin DX,DY] [--extend DIST --extend-sides SIDES] [--clip SIDES] "
                    "[--right|--down SECOND.vec] [--max-offset N] [--same-layer] [--same-descriptor] "
                    "[--same-elevation] [--force] [-o MAIN_OUT.vec] [--second-out SECOND_OUT.vec] [--json]",
                    "edge matching of a located sheet: extend line ends to the frame (--extend, reach DIST pixels "
                    "past the chosen sides), clip back to the frame (--clip, margins DX,DY default 10,10), load the "
                    "sheet to the right or below, join line ends across the common edge (--max-offset, default 20; "
                    "--same-* join only lines that agree), save both sheets (each in place unless -o/--second-out). "
                    "SIDES: left,right,top,bottom, l,r,t,b or all. A second sheet whose corners do not meet the "
                    "main sheet's is refused, and nothing written, unless --force",
                    runEdgeMatch);

}  // namespace kestrik::cli
