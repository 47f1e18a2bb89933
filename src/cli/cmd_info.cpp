// kestrik-cli info FILE [--json]: what a file holds. Vector files (.vec) report their
// header, georeferencing, record counts, tile-index statistics and every
// inconsistency found; other kinds are not recognised yet.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cmd_raster_info.h"
#include "vector/vector_file_check.h"

namespace kestrik::cli {

namespace {

// "%.17g" prints enough digits to read the same double back; 0.1, for example, prints as
// 0.10000000000000001.
std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The names are indexed by record kind code. Slots 2 and 5 are empty because kKinds never selects
// them.
const char* kKindNames[7] = {"points", "lines", "", "texts", "circles", "", "arcs"};
// These are the record kind codes that get reported: 0 points, 1 lines, 3 texts, 4 circles and 6
// arcs, in that output order.
constexpr int kKinds[5] = {0, 1, 3, 4, 6};

std::string coeffJson(const SheetTransform::Coefficients& c) {
    return "[" + num(c[0]) + ", " + num(c[1]) + ", " + num(c[2]) + ", " + num(c[3]) + "]";
}

// The whole JSON document is built in one string and written with a single fputs. The transform
// coefficients are included even for an unlocated sheet.
void printJson(const std::string& path, const VectorFileReport& r) {
    const VectorFileHeader& h = r.header;
    std::string o = "{\n";
    o += "  \"file\": " + jsonString(path) + ",\n";
    o += "  \"fileSize\": " + std::to_string(r.fileSize) + ",\n";
    o += "  \"openCode\": " + std::to_string(static_cast<int>(r.openCode)) + ",\n";
    o += "  \"header\": {\"width\": " + std::to_string(h.width()) + ", \"height\": " + std::to_string(h.height()) +
         ", \"resolution\": " + std::to_string(h.resolution()) +
         ", \"locatePointCount\": " + std::to_string(h.locatePointCount()) + ", \"sheetFlag\": " + num(h.sheetFlag()) +
         ", \"firstFrameLine\": " + std::to_string(h.firstFrameLine()) +
         ", \"secondFrameLine\": " + std::to_string(h.secondFrameLine()) + "},\n";
    o += "  \"georeferencing\": {\"located\": " + std::string(r.located ? "true" : "false") +
         ", \"locateCount\": " + std::to_string(r.documentLocateCount) +
         ", \"locatingBlocks\": " + (r.hasLocatingBlocks ? "true" : "false") + ", \"pixelCorners\": [";
    // The header holds four pixel corners and four matching corner values, written as [x, y]
    // pairs.
    for (int s = 0; s < 4; ++s)
        o += (s ? ", " : "") + std::string("[") + num(h.pixelCorner(s).x) + ", " + num(h.pixelCorner(s).y) + "]";
    o += "], \"cornerValues\": [";
    for (int s = 0; s < 4; ++s)
        o += (s ? ", " : "") + std::string("[") + num(h.cornerValue(s).x) + ", " + num(h.cornerValue(s).y) + "]";
    o += "], \"ToUserX\": " + coeffJson(r.transform.toUserX) + ", \"ToUserY\": " + coeffJson(r.transform.toUserY) +
         ", \"ToPixelX\": " + coeffJson(r.transform.toPixelX) + ", \"ToPixelY\": " + coeffJson(r.transform.toPixelY) +
         "},\n";
    o += "  \"recordBlock\": {\"offset\": " + std::to_string(r.blockOffset) +
         ", \"size\": " + std::to_string(r.blockSize) + ", \"records\": " + std::to_string(r.records) +
         ", \"walkedBytes\": " + std::to_string(r.walkedBytes) +
         ", \"recordsLoaded\": " + std::to_string(r.recordsLoaded) +
         ", \"linePoints\": " + std::to_string(r.linePoints) + ", \"byKind\": {";
    for (int i = 0; i < 5; ++i) {
        // Each kind's counts are indexed by the kind code itself, not by i. The five columns
        // c[0]..c[4] are written as live, deleted1, mark2, deleted3 and otherMark.
        const auto& c = r.counts[static_cast<size_t>(kKinds[i])];
        o += (i ? ", " : "") + jsonString(kKindNames[kKinds[i]]) + ": {\"live\": " + std::to_string(c[0]) +
             ", \"deleted1\": " + std::to_string(c[1]) + ", \"mark2\": " + std::to_string(c[2]) +
             ", \"deleted3\": " + std::to_string(c[3]) + ", \"otherMark\": " + std::to_string(c[4]) + "}";
    }
    o += "}},\n";
    o += "  \"index\": {\"filePresent\": " + std::string(r.indexFilePresent ? "true" : "false") +
         ", \"fileSize\": " + std::to_string(r.indexFileSize) +
         ", \"rebuilt\": " + (r.indexRebuilt ? "true" : "false") + ", \"problem\": " + jsonString(r.indexProblem) +
         ", \"code\": " + std::to_string(static_cast<int>(r.indexCode)) +
         ", \"tileColumns\": " + std::to_string(r.tileColumns) + ", \"tileRows\": " + std::to_string(r.tileRows) +
         ", \"slots\": " + std::to_string(r.slots) + ", \"usedSize\": " + std::to_string(r.indexUsedSize) +
         ", \"entries\": " + std::to_string(r.entries) + ", \"objectEntries\": " + std::to_string(r.objectEntries) +
         ", \"longestList\": " + std::to_string(r.maxEntries) + ", \"grownLists\": " + std::to_string(r.grownLists) +
         ", \"abandonedBytes\": " + std::to_string(r.abandonedBytes) + "},\n";
    o += "  \"problems\": [";
    for (size_t i = 0; i < r.problems.size(); ++i) o += (i ? ", " : "") + jsonString(r.problems[i]);
    o += "]\n}\n";
    std::fputs(o.c_str(), stdout);
}

// The text report has the same content as the JSON one, except that the transform appears only for
// a located sheet and the frame lines only with four locate points.
void printText(const std::string& path, const VectorFileReport& r) {
    const VectorFileHeader& h = r.header;
    std::printf("vector file   %s (%" PRIu64 " bytes)\n", path.c_str(), r.fileSize);
    std::printf("sheet         %u x %u pixels, %u dpi, sheet flag %g\n", h.width(), h.height(), h.resolution(),
                static_cast<double>(h.sheetFlag()));
    std::printf("located       %s (locatePointCount %d%s)\n", r.located ? "yes" : "no", h.locatePointCount(),
                r.hasLocatingBlocks ? ", two locating blocks follow the header" : "");
    if (r.located) {
        const auto& t = r.transform;
        std::printf("ToUserX       %.10g %.10g %.10g %.10g\n", t.toUserX[0], t.toUserX[1], t.toUserX[2], t.toUserX[3]);
        std::printf("ToUserY       %.10g %.10g %.10g %.10g\n", t.toUserY[0], t.toUserY[1], t.toUserY[2], t.toUserY[3]);
        std::printf("ToPixelX      %.10g %.10g %.10g %.10g\n", t.toPixelX[0], t.toPixelX[1], t.toPixelX[2],
                    t.toPixelX[3]);
        std::printf("ToPixelY      %.10g %.10g %.10g %.10g\n", t.toPixelY[0], t.toPixelY[1], t.toPixelY[2],
                    t.toPixelY[3]);
    }
    // The frame lines are shown only when the header has exactly four locate points.
    if (h.locatePointCount() == 4) std::printf("frame lines   %d, %d\n", h.firstFrameLine(), h.secondFrameLine());
    std::printf("record block  %" PRIu64 " bytes at offset %" PRIu64 ", %" PRIu64 " records (%" PRIu64
                " loaded), %" PRIu64 " line points\n",
                r.blockSize, r.blockOffset, r.records, r.recordsLoaded, r.linePoints);
    // These headings label the same five count columns that JSON calls live, deleted1, mark2,
    // deleted3 and otherMark.
    std::printf("              %-8s %8s %8s %8s %8s %8s\n", "kind", "live", "deleted", "mark 2", "removed", "other");
    for (int k : kKinds) {
        const auto& c = r.counts[static_cast<size_t>(k)];
        std::printf("              %-8s %8" PRIu64 " %8" PRIu64 " %8" PRIu64 " %8" PRIu64 " %8" PRIu64 "\n",
                    kKindNames[k], c[0], c[1], c[2], c[3], c[4]);
    }
    std::printf("index file    %s", r.indexFilePresent ? "present" : "missing");
    if (r.indexFilePresent) std::printf(" (%" PRIu64 " bytes)", r.indexFileSize);
    // Either this note or an empty string ends the index line, so the newline is always printed.
    std::printf("%s\n", r.indexRebuilt ? ", index rebuilt from the records" : "");
    std::printf("tile index    %u x %u tiles, %" PRIu64 " slots, %" PRIu64 " bytes used, %" PRIu64 " entries (%" PRIu64
                " objects), longest list %" PRIu64 ", %" PRIu64 " lists grown, %" PRIu64 " bytes abandoned\n",
                r.tileColumns, r.tileRows, r.slots, r.indexUsedSize, r.entries, r.objectEntries, r.maxEntries,
                r.grownLists, r.abandonedBytes);
    if (r.problems.empty()) {
        std::printf("problems      none\n");
    } else {
        std::printf("problems      %zu\n", r.problems.size());
        for (const auto& p : r.problems) std::printf("  - %s\n", p.c_str());
    }
}

// Only s is lower-cased, one ASCII letter at a time, so the suffix must be given in lower case.
// For example, "SHEET.VEC" matches ".vec".
bool endsWith(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = s[s.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

// The vector part of `info`: 0 when the file was read (problems are listed, not
// fatal), 1 when it cannot be read at all.
int infoVector(const std::string& path, bool json) {
    // checkVectorFile does all the reading and checking. Inconsistencies come back in r.problems,
    // and only an unreadable file stops the report.
    const VectorFileReport r = checkVectorFile(path);
    if (!r.readable) {
        std::fprintf(stderr, "kestrik-cli info: %s\n", r.readError.c_str());
        return 1;
    }
    if (json)
        printJson(path, r);
    else
        printText(path, r);
    return 0;
}

namespace {

// JSON or text is chosen by --json, and exactly one file name is required, otherwise code 2.
int runInfo(const std::vector<std::string>& args) {
    Args a(args);
    const bool json = a.flag("--json");
    const auto pos = a.positionals();
    if (pos.size() != 1) {
        std::fprintf(stderr, "usage: kestrik-cli info FILE [--json]\n");
        return 2;
    }
    // The choice goes only by the ".vec" suffix, in any case, and never by the file's content.
    if (endsWith(pos[0], ".vec")) return infoVector(pos[0], json);
    // Everything else is taken for a raster sheet; the raster reader says clearly
    // when it is not one.
    return infoRaster(pos[0], json);
}

}  // namespace

KESTRIK_CLI_COMMAND("info", "info FILE.vec|SHEET [--json]",
                    "vector file: header, georeferencing, record counts, tile index, inconsistencies; raster sheet: "
                    "kind, size, dpi, palette, ink share",
                    runInfo);

}  // namespace kestrik::cli
