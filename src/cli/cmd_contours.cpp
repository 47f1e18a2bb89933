// kestrik-cli contours SHEET.vec --drag X0,Y0:X1,Y1 --elevation E [--step D] [--json]:
// the line-attribute tool's right-button drag for scripts and tests. Every contour the
// drag crosses gets its elevation, E for the first one met from the drag's start, then
// E + D, E + 2D, ... (the whole chain of each contour); the sheet is saved. A drag
// that meets one contour twice, or more than 300 contours, assigns nothing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "contour/contour_assign.h"
#include "symbols/symbol_text.h"
#include "vector/vector_store.h"

namespace kestrik::cli {

namespace {

// Also printed by usage() and registered as the command's usage text, so the two always agree.
constexpr const char* kUsage = "contours SHEET.vec --drag X0,Y0:X1,Y1 --elevation E [--step D] [--json]";

// Prints the reason and the usage line to standard error and returns 2, the exit code every
// argument error in this command gives. Callers return its value directly.
int usage(const std::string& why) {
    std::fprintf(stderr, "kestrik-cli contours: %s\nusage: kestrik-cli %s\n", why.c_str(), kUsage);
    return 2;
}

// Parses with symbol_text::parseReal. A null text (the option was absent) or text that does not
// parse throws runtime_error naming the option, which runContours catches and turns into a usage
// error with exit code 2.
double number(const std::string* text, const char* what) {
    const auto v = text ? symbol_text::parseReal(*text) : std::nullopt;
    if (!v) throw std::runtime_error(std::string(what) + " wants a number");
    return *v;
}

// Parses and checks the arguments, opens the store, and keeps the drag's end on the sheet. It then
// runs AssignAlongSegment with a template attribute block, saves only when something was crossed,
// and reports. Exit codes are 2 for bad arguments or a start off the sheet, 1 for file, store,
// assignment or save failures, and 0 otherwise.
int runContours(const std::vector<std::string>& words) {
    Args a(words);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, elevation = 0, step = 0;
    bool json = false;
    std::string path;
    try {
        json = a.flag("--json");
        const std::string* drag = a.option("--drag");
        if (!drag) return usage("--drag X0,Y0:X1,Y1 is required");
        // The drag splits at the first colon, and each half must be an X,Y pair read by parsePair,
        // so "10,20:300,40" gives x0=10, y0=20, x1=300, y1=40.
        const size_t colon = drag->find(':');
        if (colon == std::string::npos || !parsePair(drag->substr(0, colon), x0, y0) ||
            !parsePair(drag->substr(colon + 1), x1, y1))
            return usage("--drag wants X0,Y0:X1,Y1 in sheet pixels, not " + *drag);
        const std::string* e = a.option("--elevation");
        if (!e) return usage("--elevation E is required");
        elevation = number(e, "--elevation");
        // --step is optional; without it D stays 0.
        if (const std::string* s = a.option("--step")) step = number(s, "--step");
        const auto pos = a.positionals();
        if (pos.size() != 1) return usage("one vector file expected");
        path = pos[0];
    } catch (const std::runtime_error& err) {
        return usage(err.what());
    }
    // Written with negations so that a NaN elevation fails both comparisons and is refused.
    // kNoElevation itself and anything above it are refused, and so is anything at or below -1e9.
    if (!(elevation < kNoElevation) || !(elevation > -1e9)) return usage("--elevation must be below 9999 (9999 means none)");
    // Infinite or NaN coordinates and steps are refused here, before any file is touched.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(step))
        return usage("--drag and --step want finite numbers");
    // A missing path or a directory exits with 1 before any store is created.
    if (!std::filesystem::is_regular_file(path)) {
        std::fprintf(stderr, "kestrik-cli contours: no vector file %s\n", path.c_str());
        return 1;
    }
    CliOperator op;
    auto store = VectorStore::Create(StoreEnvironment{}, path, &op);
    if (store->error() != VecErrorCode::NoError) {
        std::fprintf(stderr, "kestrik-cli contours: %s: %s\n", path.c_str(), std::string(vecErrorText(store->error())).c_str());
        return 1;
    }
    const double w = store->sheetWidth(), h = store->sheetHeight();
    // Only the start must lie on the sheet. For a 1000 x 800 sheet, x0 must be in [0, 1000) and y0
    // in [0, 800). A start off the sheet is treated as an argument error and exits with 2.
    if (!(x0 >= 0 && y0 >= 0 && x0 < w && y0 < h)) {
        std::fprintf(stderr, "kestrik-cli contours: the drag starts at (%g, %g), outside the %g x %g sheet\n", x0, y0, w, h);
        return 2;
    }
    // As the tool does: the end is kept on the sheet.
    x1 = std::clamp(x1, 0.0, std::max(0.0, w - 1));
    // With w = 1000, x1 = 1500 becomes 999 and x1 = -5 becomes 0. max(0, w - 1) keeps the upper
    // bound from dropping below the lower one on an empty sheet, which std::clamp requires.
    y1 = std::clamp(y1, 0.0, std::max(0.0, h - 1));

    const StoreEnvironment& env = store->environment();
    // The template takes the current layer and that layer's colour from the defaults, and only its
    // elevation is set from E. After the call, tmpl.elevation is what both reports print as the
    // next elevation.
    AttributeBlock tmpl = AttributeBlock::defaults(env.currentLayer, env.layerColour(env.currentLayer));
    tmpl.elevation = elevation;
    // Filled by AssignAlongSegment. The reports read list[i].at as the place of r.lines[i], so
    // they rely on the two lining up by index.
    CrossingList list;
    const DragAssignment r = AssignAlongSegment(*store, x0, y0, x1, y1, tmpl, step, env.currentLineSymbol, list);
    // The refusal prints the two places where the drag met the same contour, r.places[0] and
    // r.places[1]. It exits with 1 and never saves.
    if (r.outcome == DragAssignment::Outcome::SameContourTwice) {
        std::fprintf(stderr, "kestrik-cli contours: %s (at %.1f, %.1f and %.1f, %.1f); nothing assigned\n",
                     std::string(MessageText(MessageId::SameLineIsAssignedDifferentContour, Language::English)).c_str(),
                     double{r.places[0].at.x}, double{r.places[0].at.y}, double{r.places[1].at.x},
                     double{r.places[1].at.y});
        return 1;
    }
    if (r.outcome == DragAssignment::Outcome::TooManyCrossings) {
        std::fprintf(stderr, "kestrik-cli contours: the drag crosses more than %zu contours; nothing assigned\n",
                     CrossingList::kMaxCrossings);
        return 1;
    }
    // A drag that crosses nothing leaves the file unwritten, though the report still prints with a
    // count of 0.
    if (r.crossed > 0) {
        const VecErrorCode saved = store->Save();
        if (saved != VecErrorCode::NoError) {
            std::fprintf(stderr, "kestrik-cli contours: %s: %s\n", path.c_str(), std::string(vecErrorText(saved)).c_str());
            return 1;
        }
    }
    // The contours array is built by hand. Each entry is a JsonObject rendered to text with its
    // trailing newlines stripped, then spliced in with raw().
    if (json) {
        std::string lines = "[";
        for (size_t i = 0; i < r.lines.size(); ++i) {
            lines += (i ? ", " : "") + JsonObject()
                                           .integer("record", r.lines[i])
                                           .num("elevation", r.elevations[i])
                                           .num("x", list[i].at.x)
                                           .num("y", list[i].at.y)
                                           .text();
            while (!lines.empty() && (lines.back() == '\n')) lines.pop_back();
        }
        lines += "]";
        std::fputs(JsonObject()
                       .str("file", path)
                       .integer("crossed", static_cast<long long>(r.crossed))
                       .raw("contours", lines)
                       .num("nextElevation", tmpl.elevation)
                       .text()
                       .c_str(),
                   stdout);
        return 0;
    }
    std::printf("%s: %zu contour%s assigned", path.c_str(), r.crossed, r.crossed == 1 ? "" : "s");
    // front() and back() are read only when something was crossed, so an empty elevation list is
    // never touched.
    if (r.crossed > 0) std::printf(", %g .. %g (next %g)", r.elevations.front(), r.elevations.back(), tmpl.elevation);
    std::printf("\n");
    for (size_t i = 0; i < r.lines.size(); ++i)
        std::printf("  %g at (%.1f, %.1f), record %d\n", r.elevations[i], double{list[i].at.x}, double{list[i].at.y},
                    static_cast<int>(r.lines[i]));
    return 0;
}

}  // namespace

// Registers the command under the name "contours" with its usage and help text.
KESTRIK_CLI_COMMAND("contours", kUsage,
                    "give the contours a drag crosses rising elevations E, E+D, ... (the line-attribute tool's right-button drag) and save",
                    runContours);

}  // namespace kestrik::cli
