// kestrik-cli sheet: what a national sheet number stands for.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "georef/sheet_number.h"

namespace {

using namespace kestrik;
using kestrik::cli::jsonString;

// Factor for turning the extent's radians into degrees.
constexpr double kRadToDeg = 180.0 / 3.141592653589793;

int runSheet(const std::vector<std::string>& argv) {
    cli::Args args(argv);
    const bool json = args.flag("--json");
    double scaleHint = 0;
    if (const std::string* s = args.option("--scale")) {
        char* end = nullptr;
        scaleHint = std::strtod(s->c_str(), &end);
        // !(scaleHint >= 0) rejects negative numbers and NaN alike. Without --scale the hint stays
        // 0.
        if (end == s->c_str() || *end != '\0' || !(scaleHint >= 0)) {
            std::fprintf(stderr, "kestrik-cli sheet: --scale needs a scale denominator, not '%s'\n", s->c_str());
            return 2;
        }
    }
    auto pos = args.positionals();
    if (pos.size() != 1) {
        std::fprintf(stderr, "usage: kestrik-cli sheet NUMBER [--scale DENOMINATOR] [--json]\n");
        return 2;
    }
    SheetEntryResult r = enterSheetNumber(pos[0], scaleHint);
    // Messages are printed even when an entry is found. The exit status is 1 only when no entry
    // came back.
    for (const auto& m : r.messages) std::fprintf(stderr, "error: %s\n", m.c_str());
    if (!r.entry) return 1;
    const SheetEntry& e = *r.entry;
    // The scale row is looked up by the entry's scale index. Its latitude and longitude extents
    // are divided by 60 below, so an extent of 30 adds 0.5 degrees.
    const SheetScale& s = SheetScaleTable[static_cast<size_t>(e.extent.scaleIndex)];
    const double north = e.extent.northLatitude * kRadToDeg;
    const double west = e.extent.westLongitude * kRadToDeg;
    const double south = north - s.latitudeExtent / 60.0;
    const double east = west + s.longitudeExtent / 60.0;
    // Any coordinate system other than kSystem1954 is reported as 1980.
    const int year = e.coordinateSystem == kSystem1954 ? 1954 : 1980;
    // The names follow the order of frame.corners. In JSON, corners 1 and 2 (NE, SE) take the east
    // longitude and corners 0 and 1 take the north latitude.
    const char* names[4] = {"NW", "NE", "SE", "SW"};

    if (json) {
        std::printf("{\n  \"input\": %s,\n  \"number\": %s,\n", jsonString(pos[0]).c_str(), jsonString(e.number).c_str());
        std::printf("  \"coordinateSystem\": %d,\n  \"coordinateSystemName\": %s,\n", year,
                    jsonString(kCoordinateSystemNames[e.coordinateSystem]).c_str());
        std::printf("  \"scale\": %ld,\n  \"scaleIndex\": %d,\n", s.scale, e.extent.scaleIndex);
        std::printf("  \"extent\": {\"north\": %.10g, \"south\": %.10g, \"west\": %.10g, \"east\": %.10g},\n", north,
                    south, west, east);
        std::printf("  \"centralMeridian\": %.0f,\n  \"corners\": {\n", e.extent.centralMeridian);
        // Only the last corner is written without a trailing comma, so the JSON object stays
        // valid.
        for (int i = 0; i < 4; ++i)
            std::printf("    \"%s\": {\"longitude\": %.10g, \"latitude\": %.10g, \"x\": %.4f, \"y\": %.4f}%s\n", names[i],
                        i == 1 || i == 2 ? east : west, i < 2 ? north : south, e.frame.corners[static_cast<size_t>(i)].x,
                        e.frame.corners[static_cast<size_t>(i)].y, i < 3 ? "," : "");
        std::printf("  }\n}\n");
        return 0;
    }
    std::printf("sheet             %s\n", e.number.c_str());
    std::printf("coordinate system %d (%s)\n", year, kCoordinateSystemNames[e.coordinateSystem]);
    std::printf("scale             1:%ld\n", s.scale);
    std::printf("latitude          %.6f .. %.6f degrees N\n", south, north);
    std::printf("longitude         %.6f .. %.6f degrees E\n", west, east);
    std::printf("central meridian  %.0f\n", e.extent.centralMeridian);
    std::printf("corners (Gauss-Krueger, false easting 500000 m):\n");
    for (int i = 0; i < 4; ++i)
        std::printf("  %s  x=%14.4f  y=%14.4f\n", names[i], e.frame.corners[static_cast<size_t>(i)].x,
                    e.frame.corners[static_cast<size_t>(i)].y);
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("sheet", "sheet NUMBER [--scale DENOMINATOR] [--json]",
                    "extent, scale, central meridian and projected corners of a national sheet number", runSheet);
