// kestrik-cli transform SHEET.vec --to-map X,Y | --to-pixel X,Y: a coordinate through
// the sheet's locating transformation as its vector file header keeps it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "georef/sheet_location.h"
#include "vector/vector_file_header.h"

namespace kestrik::cli {

namespace {

// All --to-map values are converted and printed first, then all --to-pixel values, whatever their
// order on the command line. Each text line holds only the converted X and Y with four decimals,
// so a caller matches outputs to inputs by position.
int runTransform(const std::vector<std::string>& argv) {
    Args args(argv);
    // options() takes every occurrence of the switch, in command-line order.
    const auto toMap = args.options("--to-map");
    const auto toPixel = args.options("--to-pixel");
    const bool json = args.flag("--json");
    const auto pos = args.positionals();
    if (pos.size() != 1 || (toMap.empty() && toPixel.empty())) {
        std::fprintf(stderr, "usage: kestrik-cli transform SHEET.vec --to-map X,Y | --to-pixel X,Y ... [--json]\n");
        return 2;
    }
    std::ifstream in(pos[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kestrik-cli transform: cannot open %s\n", pos[0].c_str());
        return 1;
    }
    // Only the header at the start of the file is read; the location comes from those bytes alone.
    uint8_t header[kVectorHeaderSize];
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (in.gcount() != static_cast<std::streamsize>(sizeof header)) {
        std::fprintf(stderr, "kestrik-cli transform: %s is shorter than a vector file header (%zu bytes)\n",
                     pos[0].c_str(), sizeof header);
        return 1;
    }
    const SheetLocation location = readSheetLocation(header);
    // An unlocated sheet is not an error: the conversions still run and the exit code stays 0.
    if (!location.located())
        std::fprintf(stderr, "warning: %s is not located; coordinates pass unchanged\n", pos[0].c_str());
    std::string mapped, unmapped;  // JSON arrays of [in, out] pairs
    // Formats one conversion as {"in": [x, y], "out": [x, y]} through jsonNumber, so a non-finite
    // value appears as null.
    auto pairJson = [](double ix, double iy, double ox, double oy) {
        return "{\"in\": [" + jsonNumber(ix) + ", " + jsonNumber(iy) + "], \"out\": [" + jsonNumber(ox) + ", " +
               jsonNumber(oy) + "]}";
    };
    for (const auto& v : toMap) {
        double x = 0, y = 0;
        // A malformed pair exits with 2 at once, after any lines already printed for earlier
        // values.
        if (!parsePair(v, x, y)) {
            std::fprintf(stderr, "kestrik-cli transform: --to-map needs X,Y, not '%s'\n", v.c_str());
            return 2;
        }
        // The input is copied because pixelToMap overwrites x and y in place; mapToPixel below
        // does the same.
        const double px = x, py = y;
        pixelToMap(location, nullptr, x, y);
        // Items are joined with ", " here and wrapped in brackets only when the object is written.
        if (json)
            mapped += (mapped.empty() ? "" : ", ") + pairJson(px, py, x, y);
        else
            std::printf("%.4f %.4f\n", x, y);
    }
    for (const auto& v : toPixel) {
        double x = 0, y = 0;
        if (!parsePair(v, x, y)) {
            std::fprintf(stderr, "kestrik-cli transform: --to-pixel needs X,Y, not '%s'\n", v.c_str());
            return 2;
        }
        const double mx = x, my = y;
        mapToPixel(location, x, y);
        if (json)
            unmapped += (unmapped.empty() ? "" : ", ") + pairJson(mx, my, x, y);
        else
            std::printf("%.4f %.4f\n", x, y);
    }
    if (json)
        std::fputs(JsonObject()
                       .str("file", pos[0])
                       .boolean("located", location.located())
                       .raw("toMap", "[" + mapped + "]")
                       .raw("toPixel", "[" + unmapped + "]")
                       .text()
                       .c_str(),
                   stdout);
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("transform", "transform SHEET.vec --to-map PX,PY | --to-pixel X,Y [--json]",
                    "pixel to map coordinates (or back) through the sheet's locating transformation", runTransform);

}  // namespace kestrik::cli
