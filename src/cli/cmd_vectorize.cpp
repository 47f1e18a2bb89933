// kestrik-cli vectorize SHEET [options]: the automatic vectorization of a binary sheet
// with the settings given on the command line. The vector and index files go beside
// the raster (its path with the last three characters replaced by vec / idx) or to
// -o; progress goes to standard error with the status texts of the GUI, then one
// summary line: lines, points, nodes and time (with --json, one object on standard
// output instead).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "cli/cli_vectorize.h"
#include "raster/raster_codec.h"
#include "raster/raster_image.h"
#include "vector/vector_file.h"
#include "vectorize/vectorization_driver.h"
#include "vectorize/vectorize_presets.h"

namespace kestrik::cli {

namespace {

// Accepts only whole decimal text within lo..hi. "12" passes for 0..100, while "", "12px" and
// "101" fail and leave out untouched. An overflowing number saturates in strtol and then falls
// outside every range used here.
bool parseLong(const std::string& text, long lo, long hi, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Prints the reason and returns 2, the exit code for bad arguments.
int usage(const char* why) {
    std::fprintf(stderr, "kestrik-cli vectorize: %s\n", why);
    return 2;
}

// Returns the text after the last dot. It returns "" when there is no dot or when the last dot
// lies before the last '/': "maps.v2/sheet" gives "" and "in/a.tif" gives "tif". Only '/' counts
// as a separator.
std::string extensionOf(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot + 1);
}

// Every argument is read inside the try block, since Args throws runtime_error for an option
// without a value or an unknown "--" word. Those errors become usage errors with exit code 2,
// while loading and vectorizing failures return 1.
int runVectorize(const std::vector<std::string>& args) {
    Args a(args);
    CliOperator op;
    VectorizeDocument doc;
    VectorizeSettings& s = doc.settings;
    // Spur length used unless --spur-length is given.
    s.spurLength = 15;
    bool saveThin = false;
    bool json = false;
    std::string outPath;
    try {
        // One entry per integer switch, holding its name, allowed range and the settings field it
        // writes, so all of these switches share one parsing and message path.
        struct IntOption {
            const char* name;
            long lo, hi;
            int16_t* dest;
        };
        const IntOption ints[] = {{"--map-type", 0, 3, &s.mapType},
                                  {"--crossing", 0, 4, &s.crossingTreatment},
                                  {"--max-gap", 0, 100, &s.maxGap},
                                  {"--max-short-line", -32768, 32767, &s.maxShortLine},
                                  {"--char-size", -32768, 32767, &s.charSize},
                                  {"--spur-length", -32768, 32767, &s.spurLength}};
        for (const IntOption& o : ints) {
            if (const std::string* v = a.option(o.name)) {
                long n = 0;
                // An out-of-range value gets a message naming the range, e.g. "--max-gap wants an
                // integer from 0 to 100".
                if (!parseLong(*v, o.lo, o.hi, n))
                    return usage((std::string(o.name) + " wants an integer from " + std::to_string(o.lo) + " to " +
                                  std::to_string(o.hi))
                                     .c_str());
                *o.dest = static_cast<int16_t>(n);
            }
        }
        if (a.flag("--snap-hv")) s.snapHorizontalVertical = 1;
        // The preset first, so that single switches and values can adjust it.
        if (const std::string* v = a.option("--preset")) {
            // applyVectorizePreset reports an unknown name by returning false; the message lists
            // scan as the known preset.
            if (!applyVectorizePreset(*v, s)) return usage(("unknown preset " + *v + " (known: scan)").c_str());
        }
        // These switches only turn their step on; leaving them out keeps whatever the preset or
        // the defaults set.
        if (a.flag("--close-gaps")) s.closeContourGaps = true;
        if (a.flag("--remove-glyphs")) s.removeGlyphShapes = true;
        if (a.flag("--assemble-dashes")) s.assembleDashes = true;
        if (const std::string* v = a.option("--gap-fan")) {
            long n = 0;
            if (!parseLong(*v, 1, 89, n)) return usage("--gap-fan wants an angle in degrees from 1 to 89");
            // Parsed as a whole number of degrees but stored as a double.
            s.gapFanDegrees = static_cast<double>(n);
        }
        if (const std::string* v = a.option("--gap-distance")) {
            long n = 0;
            if (!parseLong(*v, 1, 100, n)) return usage("--gap-distance wants pixels from 1 to 100");
            s.gapCloseDistance = static_cast<int16_t>(n);
        }
        if (const std::string* v = a.option("--curve-change")) {
            char* end = nullptr;
            const double c = std::strtod(v->c_str(), &end);
            // The negated range test also rejects NaN, for which both comparisons are false, so
            // "nan" is refused along with "3" and "0.5x".
            if (v->empty() || *end != '\0' || !(c >= 0.0 && c <= 2.0))
                return usage("--curve-change wants a number from 0 to 2");
            s.curveChange = c;
        }
        // 0 without --keep-existing and 1 with it; --region below sets 2 and so overrides both.
        s.regionMode = a.flag("--keep-existing") ? 1 : 0;
        if (const std::string* v = a.option("--region")) {
            long c[4];
            size_t start = 0;
            for (int i = 0; i < 4; ++i) {
                // As with --gap in tile-stats, the last part runs to the end of the text and a
                // missing comma fails; each coordinate must lie in 0..2^30.
                const size_t comma = i < 3 ? v->find(',', start) : v->size();
                if (comma == std::string::npos || !parseLong(v->substr(start, comma - start), 0, 1 << 30, c[i]))
                    return usage("--region wants X0,Y0,X1,Y1 in pixels");
                start = comma + 1;
            }
            // Each corner pair must be ordered, so "10,20,5,30" fails because 10 > 5; equal values
            // are allowed.
            if (c[0] > c[2] || c[1] > c[3]) return usage("--region wants X0 <= X1 and Y0 <= Y1");
            s.selection = {static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1]), static_cast<uint32_t>(c[2]),
                           static_cast<uint32_t>(c[3])};
            // Marks the selection as set, so that VectorizeToFile receives it through
            // hasSelection.
            doc.hasSelection = true;
            s.regionMode = 2;
        }
        saveThin = a.flag("--save-thin");
        json = a.flag("--json");
        if (const std::string* v = a.option("-o")) outPath = *v;
        const auto pos = a.positionals();
        if (pos.size() != 1) return usage("one raster file expected");
        doc.rasterPath = pos[0];
    } catch (const std::runtime_error& e) {
        return usage(e.what());
    }
    // At least four characters are needed because the vector path replaces the last three.
    if (doc.rasterPath.size() < 4) return usage("the raster path is too short to name the vector file");

    // Timing starts before the raster is loaded, so the reported seconds include loading,
    // vectorizing and writing.
    const auto t0 = std::chrono::steady_clock::now();
    ImageFormatCode format{};
    // The decoder is chosen from the file extension alone.
    if (!formatForExtension(extensionOf(doc.rasterPath), format)) return usage("unknown raster file extension");
    RasterImage image;
    std::string error;
    if (!loadImage(doc.rasterPath, format, image, error)) {
        std::fprintf(stderr, "kestrik-cli vectorize: %s: %s\n", doc.rasterPath.c_str(), error.c_str());
        return 1;
    }
    if (outPath.empty()) outPath = replaceExtension3(doc.rasterPath, "vec");
    VectorizeSummary summary;
    // VectorizeToFile is passed the command prefix for its own messages; here a failure only
    // returns 1.
    if (!VectorizeToFile(image, doc.rasterPath, s, doc.hasSelection, saveThin, outPath, op, "kestrik-cli vectorize",
                         summary))
        return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Narrowed to long for the %ld format and the JSON integers.
    const long lines = summary.lines, points = summary.points;
    if (json) {
        std::fputs(JsonObject()
                       .str("file", outPath)
                       .integer("lines", lines)
                       .integer("points", points)
                       .integer("nodes", static_cast<long long>(summary.nodes))
                       .num("seconds", seconds)
                       .text()
                       .c_str(),
                   stdout);
        // With --json only the object is printed, and the text summary on standard error is
        // skipped.
        return 0;
    }
    std::fprintf(stderr, "%s: %ld lines, %ld points, %zu nodes, %.3f s\n", outPath.c_str(), lines, points,
                 summary.nodes, seconds);
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("vectorize",
                    "vectorize SHEET [--map-type 0-3] [--crossing 0-4] [--max-gap N] [--max-short-line N] "
                    "[--char-size N] [--spur-length N] [--snap-hv] [--curve-change X] [--region X0,Y0,X1,Y1] "
                    "[--keep-existing] [--save-thin] [--preset scan] [--close-gaps] [--gap-fan DEG] "
                    "[--gap-distance N] [--remove-glyphs] [--assemble-dashes] [-o OUT.vec] [--json]",
                    "automatic vectorization of a binary raster into a vector file\n"
                    "      For worn sheets and real scans (all off unless asked for):\n"
                    "      --preset scan      the \"扫描图 worn/real scan\" preset: the three steps below, and a\n"
                    "                         character size of 15 when none is given\n"
                    "      --close-gaps       join free ends that face each other across a gap (at most\n"
                    "                         --gap-distance pixels, default 12, each pointing at the other\n"
                    "                         within --gap-fan degrees, default 30); pieces that meet end to\n"
                    "                         end become one line, rings are closed\n"
                    "      --remove-glyphs    before thinning, remove ink components no larger than the\n"
                    "                         character size that are not straight bars (letters and digits\n"
                    "                         with or without loops; specks are left alone)\n"
                    "      --assemble-dashes  join runs of three or more short straight strokes on one line\n"
                    "                         in a regular rhythm into one line before characters are deleted",
                    runVectorize);

}  // namespace kestrik::cli
