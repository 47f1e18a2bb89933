// kestrik-cli check SHEET.vec [--raster SHEET] [--interval N] [--second-interval N]
// [--step N] [--json]: the quality report of a contour sheet before delivery. It runs
// the line and point checks of the contour elevations to the end without stopping and
// adds what else a reviewer looks for: contours without elevation, free line ends off
// the sheet frame, very short lines and (with the binary raster) ink that no vector
// passes within 2 pixels of. It prints the counts, every position, and a one-line
// verdict. Exit status: 0 clean, 3 problems found, 1 a file could not be read, 2 a
// usage error.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "contour/sheet_quality.h"
#include "raster/raster_codec.h"
#include "raster/raster_image.h"
#include "symbols/symbol_text.h"
#include "vector/vector_store.h"

namespace kestrik::cli {

namespace {

// The same usage text is printed by usage() and registered with the command below.
constexpr const char* kUsage =
    "check SHEET.vec [--raster SHEET] [--interval N] [--second-interval N] [--step N] [--frame-tolerance PX] "
    "[--short-length PX] [--json]";

// Status 2 is this command's usage-error exit code. It is used for bad options, a wrong number of
// files and an unknown raster extension.
int usage(const std::string& why) {
    std::fprintf(stderr, "kestrik-cli check: %s\nusage: kestrik-cli %s\n", why.c_str(), kUsage);
    return 2;
}

// `!(*v > 0)` refuses zero, negatives and also NaN, because every comparison with NaN is false.
double positive(const std::string& text, const char* what) {
    const auto v = symbol_text::parseReal(text);
    if (!v || !(*v > 0)) throw std::runtime_error(std::string(what) + " wants a number above 0, not " + text);
    return *v;
}

// A dot counts only when it comes after the last '/', so "maps.v2/sheet" gives "" and
// "out/sheet.tif" gives "tif". Backslashes are not treated as separators.
std::string extensionOf(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot + 1);
}

// Formats a position with one decimal, for example (12.0, 340.5).
std::string point(VecPoint p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", double{p.x}, double{p.y});
    return buf;
}

// Writes one human-readable line for each issue kind, using only the fields that kind fills.
// snprintf cuts anything beyond 255 characters.
std::string itemText(const QualityItem& it) {
    char buf[256];
    switch (it.kind) {
        case QualityIssue::LineContradiction:
            // "line" gets an "s" unless the contradiction was seen on exactly one scan line.
            std::snprintf(buf, sizeof buf, "%g  %g at %s and %s, seen on %zu scan line%s", it.elevation,
                          it.otherElevation, point(it.at).c_str(), point(it.other).c_str(), it.count,
                          it.count == 1 ? "" : "s");
            break;
        case QualityIssue::PointContradiction:
            std::snprintf(buf, sizeof buf, "spot height %g at %s against contour %g at %s", it.elevation,
                          point(it.at).c_str(), it.otherElevation, point(it.other).c_str());
            break;
        case QualityIssue::Unelevated:
            std::snprintf(buf, sizeof buf, "%s, %.0f px long", point(it.at).c_str(), it.length);
            break;
        case QualityIssue::ShortLine:
            std::snprintf(buf, sizeof buf, "%s, %.1f px long", point(it.at).c_str(), it.length);
            break;
        case QualityIssue::UncoveredInk:
            std::snprintf(buf, sizeof buf, "%zu px around %s", it.count, point(it.at).c_str());
            break;
        case QualityIssue::FreeEnd:
            std::snprintf(buf, sizeof buf, "%s", point(it.at).c_str());
            break;
    }
    return buf;
}

// Every item carries kind, position and record. The switch then adds the fields that belong to its
// kind: both contradiction kinds share one set, and free ends add nothing.
std::string itemJson(const QualityItem& it) {
    std::string o = "{\"kind\": " + jsonString(QualityIssueName(it.kind)) + ", \"x\": " + jsonNumber(it.at.x) +
                    ", \"y\": " + jsonNumber(it.at.y) + ", \"record\": " + std::to_string(it.record);
    switch (it.kind) {
        case QualityIssue::LineContradiction:
        case QualityIssue::PointContradiction:
            o += ", \"elevation\": " + jsonNumber(it.elevation) + ", \"otherElevation\": " + jsonNumber(it.otherElevation) +
                 ", \"otherX\": " + jsonNumber(it.other.x) + ", \"otherY\": " + jsonNumber(it.other.y) +
                 ", \"otherRecord\": " + std::to_string(it.otherRecord) + ", \"count\": " + std::to_string(it.count);
            break;
        case QualityIssue::Unelevated:
        case QualityIssue::ShortLine:
            o += ", \"length\": " + jsonNumber(it.length);
            break;
        case QualityIssue::UncoveredInk:
            o += ", \"pixels\": " + std::to_string(it.count);
            break;
        case QualityIssue::FreeEnd:
            break;
    }
    return o + "}";
}

// Index k of both tables names r.counts[k]. The text output also relies on this order to walk
// r.items, and index 5 is the raster-only count.
constexpr const char* kCountKeys[6] = {"contradictions", "spotHeightContradictions", "unelevatedContours",
                                       "freeEnds",       "shortLines",               "uncoveredInkAreas"};
constexpr const char* kCountLabels[6] = {"contradictions", "spot height contradictions", "contours without elevation",
                                         "free ends off the frame", "short lines", "ink areas without vector"};

// Option errors inside the try become usage errors with status 2. A missing or unreadable file
// gives 1, problems found give 3, and a clean sheet gives 0.
int runCheck(const std::vector<std::string>& words) {
    Args a(words);
    SheetQualityOptions o;
    bool json = false;
    std::string path, rasterPath;
    try {
        json = a.flag("--json");
        if (const std::string* v = a.option("--raster")) rasterPath = *v;
        bool secondGiven = false;
        if (const std::string* v = a.option("--interval")) o.contourInterval = positive(*v, "--interval");
        if (const std::string* v = a.option("--second-interval")) {
            o.secondInterval = positive(*v, "--second-interval");
            secondGiven = true;
        }
        // When --second-interval is absent it follows the contour interval. That is the value from
        // --interval if given, otherwise the options' default.
        if (!secondGiven) o.secondInterval = o.contourInterval;
        if (const std::string* v = a.option("--step")) {
            // The step must be a whole number from 1 to 100000, so "2.5" or "0" is refused.
            const auto s = symbol_text::parseInteger(*v, 1, 100000);
            if (!s) throw std::runtime_error("--step wants whole pixels from 1 to 100000, not " + *v);
            o.checkStep = static_cast<int>(*s);
        }
        if (const std::string* v = a.option("--frame-tolerance")) o.frameTolerance = positive(*v, "--frame-tolerance");
        if (const std::string* v = a.option("--short-length")) o.shortLength = positive(*v, "--short-length");
        const auto pos = a.positionals();
        if (pos.size() != 1) return usage("one vector file expected");
        path = pos[0];
    } catch (const std::runtime_error& e) {
        return usage(e.what());
    }
    // Checked before opening the store, so a missing path gives status 1 with a plain message.
    if (!std::filesystem::is_regular_file(path)) {
        std::fprintf(stderr, "kestrik-cli check: no vector file %s\n", path.c_str());
        return 1;
    }
    CliOperator op;
    auto store = VectorStore::Create(StoreEnvironment{}, path, &op);
    // A store that opens with an error is reported through vecErrorText, with status 1.
    if (store->error() != VecErrorCode::NoError) {
        std::fprintf(stderr, "kestrik-cli check: %s: %s\n", path.c_str(), std::string(vecErrorText(store->error())).c_str());
        return 1;
    }
    RasterImage image;
    BitPlane plane;
    if (!rasterPath.empty()) {
        ImageFormatCode format{};
        // An unknown raster extension is treated as a usage error (2), while a raster that fails
        // to load is a file error (1).
        if (!formatForExtension(extensionOf(rasterPath), format)) return usage("unknown raster file extension: " + rasterPath);
        std::string error;
        if (!loadImage(rasterPath, format, image, error)) {
            std::fprintf(stderr, "kestrik-cli check: %s: %s\n", rasterPath.c_str(), error.c_str());
            return 1;
        }
        // Uncovered ink is measured on a 1-bit plane, so any other depth is refused rather than
        // converted.
        if (image.bitsPerPixel() != 1) {
            std::fprintf(stderr, "kestrik-cli check: %s: the raster must be binary (1 bit per pixel), not %u\n",
                         rasterPath.c_str(), image.bitsPerPixel());
            return 1;
        }
        // The raster must match the sheet pixel for pixel, because ink positions are compared
        // directly with vector coordinates.
        if (static_cast<uint32_t>(image.width()) != store->sheetWidth() ||
            static_cast<uint32_t>(image.height()) != store->sheetHeight()) {
            std::fprintf(stderr, "kestrik-cli check: %s is %d x %d pixels, the vector sheet %u x %u\n",
                         rasterPath.c_str(), image.width(), image.height(), store->sheetWidth(), store->sheetHeight());
            return 1;
        }
        plane = image.bitPlane();
    }
    // Without --raster the plane has no bits, so a null plane is passed and the raster check is
    // skipped.
    const SheetQualityReport r = CheckSheetQuality(*store, plane.bits ? &plane : nullptr, o);
    // Any counted problem makes the status 3, whatever its kind.
    const int status = r.problems() == 0 ? 0 : 3;

    if (json) {
        JsonObject counts;
        for (size_t k = 0; k < 6; ++k) counts.integer(kCountKeys[k], static_cast<long long>(r.counts[k]));
        std::string items = "[";
        // The items are joined one per line with indentation, so a JSON array with n items spans n
        // + 2 lines.
        for (size_t i = 0; i < r.items.size(); ++i) items += (i ? ",\n    " : "\n    ") + itemJson(r.items[i]);
        // No items gives "[]" on one line.
        items += r.items.empty() ? "]" : "\n  ]";
        std::string frame = "[" + jsonNumber(r.frame[0]) + ", " + jsonNumber(r.frame[1]) + ", " + jsonNumber(r.frame[2]) +
                            ", " + jsonNumber(r.frame[3]) + "]";
        std::fputs(JsonObject()
                       .str("file", path)
                       .integer("width", store->sheetWidth())
                       .integer("height", store->sheetHeight())
                       .integer("lines", static_cast<long long>(r.lines))
                       .integer("contours", static_cast<long long>(r.contours))
                       .integer("elevatedContours", static_cast<long long>(r.elevatedContours))
                       .integer("spotHeights", static_cast<long long>(r.spotHeights))
                       .num("interval", o.contourInterval)
                       .num("secondInterval", o.secondInterval)
                       .integer("step", o.checkStep)
                       .raw("frame", frame)
                       .boolean("rasterChecked", r.rasterChecked)
                       .integer("inkPixels", static_cast<long long>(r.inkPixels))
                       .integer("uncoveredInkPixels", static_cast<long long>(r.uncoveredInkPixels))
                       .raw("counts", counts.text().substr(0, counts.text().size() - 1))
                       .integer("problems", static_cast<long long>(r.problems()))
                       .raw("items", items)
                       .str("verdict", r.verdict())
                       .text()
                       .c_str(),
                   stdout);
        return status;
    }
    // The text report prints the sheet and settings lines first, then each count followed by its
    // items, then the verdict.
    std::printf("sheet      %s, %u x %u pixels, %zu lines, %zu contours (%zu with elevation), %zu spot heights\n",
                path.c_str(), store->sheetWidth(), store->sheetHeight(), r.lines, r.contours, r.elevatedContours,
                r.spotHeights);
    std::printf("checked    interval %g (second %g), scan lines every %d px, frame (%.0f, %.0f)-(%.0f, %.0f)\n",
                o.contourInterval, o.secondInterval, o.checkStep, double{r.frame[0]}, double{r.frame[1]},
                double{r.frame[2]}, double{r.frame[3]});
    // The raster line appears only when a raster was loaded and checked.
    if (r.rasterChecked)
        std::printf("raster     %s, %zu ink pixels, %zu of them more than %d px from any vector\n", rasterPath.c_str(),
                    r.inkPixels, r.uncoveredInkPixels, o.inkTolerance);
    // `next` is the running offset into r.items. It assumes the items are grouped kind by kind in
    // the order of r.counts. For example, counts 2, 0, 1 put the third group's item at index 2.
    size_t next = 0;
    for (size_t k = 0; k < 6; ++k) {
        // Without a raster the uncovered-ink row is left out entirely instead of being printed as
        // 0.
        if (k == 5 && !r.rasterChecked) break;
        std::printf("%-27s %zu\n", kCountLabels[k], r.counts[k]);
        for (size_t i = 0; i < r.counts[k]; ++i) std::printf("  %s\n", itemText(r.items[next + i]).c_str());
        next += r.counts[k];
    }
    std::printf("verdict    %s\n", r.verdict().c_str());
    return status;
}

}  // namespace

// The help text states the exit statuses so that scripts can tell a clean sheet (0) from one with
// problems (3).
KESTRIK_CLI_COMMAND("check", kUsage,
                    "quality report of a contour sheet: elevation contradictions, contours without elevation, free ends "
                    "off the frame, short lines, raster ink without vector; exit 0 clean, 3 problems found",
                    runCheck);

}  // namespace kestrik::cli
