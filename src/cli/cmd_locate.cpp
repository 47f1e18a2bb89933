// kestrik-cli locate: locates a sheet's vector file from locating points or from its
// national sheet number and the pixel positions of its four frame corners, and saves
// the transformation in the vector file header.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "georef/sheet_number.h"
#include "georef/store_locating.h"
#include "georef/trans_coordinate.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace kestrik::cli {

namespace {

// Each set prints with its name padded to nine columns and four coefficients at %.12g.
void printSet(const char* name, const SheetTransform::Coefficients& c) {
    std::printf("%-9s %.12g %.12g %.12g %.12g\n", name, c[0], c[1], c[2], c[3]);
}

// jsonNumber formats each of the four coefficients, and they are joined into one JSON array.
std::string setJson(const SheetTransform::Coefficients& c) {
    return "[" + jsonNumber(c[0]) + ", " + jsonNumber(c[1]) + ", " + jsonNumber(c[2]) + ", " + jsonNumber(c[3]) + "]";
}

int runLocate(const std::vector<std::string>& argv) {
    Args args(argv);
    // options() collects every --point given, in order; each one is one locating point.
    const auto points = args.options("--point");
    const std::string* number = args.option("--sheet-number");
    const std::string* corners = args.option("--corner-pixels");
    const std::string* shift = args.option("--shift");
    const std::string* scale = args.option("--scale");
    const bool drawFrame = args.flag("--draw-frame");
    const bool json = args.flag("--json");
    const auto pos = args.positionals();
    const char* usage =
        "usage: kestrik-cli locate SHEET.vec --point PX,PY=X,Y (four or more) [--shift DX,DY] [--json]\n"
        "       kestrik-cli locate SHEET.vec --sheet-number NUMBER [--scale DENOMINATOR]\n"
        "                          --corner-pixels 'PX,PY;PX,PY;PX,PY;PX,PY' [--draw-frame] [--shift DX,DY] [--json]\n";
    // points.empty() == !number is true when both --point and --sheet-number are given, or when
    // neither is, so exactly one mode must be chosen. --corner-pixels must appear together with
    // --sheet-number and never without it.
    if (pos.size() != 1 || (points.empty() == !number) || (number && !corners) || (!number && corners)) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const std::string& path = pos[0];
    // The sheet is only test-opened for reading here, so a missing file gets a plain message
    // before the store is created.
    if (!std::ifstream(path, std::ios::binary)) {
        std::fprintf(stderr, "kestrik-cli locate: cannot open %s\n", path.c_str());
        return 1;
    }

    CliOperator op;
    double dx = 0, dy = 0;
    // The shift defaults to 0,0 when absent; a malformed one is a usage error with code 2.
    if (shift && !parsePair(*shift, dx, dy)) {
        std::fprintf(stderr, "kestrik-cli locate: --shift needs DX,DY, not '%s'\n", shift->c_str());
        return 2;
    }
    // The prompts below are answered in advance by their literal keys: the first with whether
    // --shift was given, then dx and dy, then the frame prompt with --draw-frame, and the save
    // prompt always with yes.
    op.setAnswer("矢量变换: 54<-->80 ?", shift ? "yes" : "no");
    op.setAnswer("dx", std::to_string(dx));
    op.setAnswer("dy", std::to_string(dy));
    op.setAnswer("绘制梯形图廓线?", drawFrame ? "yes" : "no");
    op.setAnswer(std::string(MessageText(MessageId::SaveVectorTrans)), "yes");

    LocatingPointTable table;
    SheetFrameEdges edges;
    std::vector<std::pair<double, double>> clicks;
    SheetLocation location;

    auto store = VectorStore::Create(StoreEnvironment{}, path, &op);
    if (store->error() != VecErrorCode::NoError) {
        std::fprintf(stderr, "kestrik-cli locate: %s: %s\n", path.c_str(),
                     std::string(vecErrorText(store->error())).c_str());
        return 1;
    }
    // The location starts from what the sheet's header already holds, so unset fields keep their
    // stored values.
    location = sheetLocationOf(*store);

    std::string sheetName, systemName;
    if (number) {
        double scaleDenominator = 0;
        // std::strtod gives 0 for text it cannot read, which is the same value passed when --scale
        // is absent.
        if (scale) scaleDenominator = std::strtod(scale->c_str(), nullptr);
        SheetEntryResult entry = enterSheetNumber(*number, scaleDenominator);
        // Every message from the sheet-number lookup is shown as an error; without an entry the
        // command exits with 1.
        for (const auto& m : entry.messages) op.message(m, MessageIcon::Error);
        if (!entry.entry) return 1;
        // The corners' map coordinates go to the header first, P1..P4 = NW, NE, SE, SW.
        for (size_t i = 0; i < 4; ++i) location.frameCornerMap[i] = entry.entry->frame.corners[i];
        edges.map = entry.entry->frame.edges;
        std::string rest = *corners;
        // Exactly four "PX,PY" items separated by ';' are read, for example
        // "10,20;900,22;905,700;12,698". With only three, the third has no ';' after it and i < 3,
        // so it fails; text after a fourth ';' is ignored.
        for (int i = 0; i < 4; ++i) {
            const size_t semi = rest.find(';');
            const std::string item = rest.substr(0, semi);
            double px = 0, py = 0;
            if (!parsePair(item, px, py)) {
                std::fprintf(stderr, "kestrik-cli locate: --corner-pixels needs four PX,PY separated by ';'\n");
                return 2;
            }
            clicks.emplace_back(px, py);
            rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
            if (semi == std::string::npos && i < 3) {
                std::fprintf(stderr, "kestrik-cli locate: --corner-pixels needs four PX,PY separated by ';'\n");
                return 2;
            }
        }
        table.locateMode = kSheetNumberCorners;
        // The table is filled from the location, whose frame-corner map coordinates were set just
        // above.
        table.reloadFromHeader(location, true);
        sheetName = entry.entry->number;
        systemName = kCoordinateSystemNames[entry.entry->coordinateSystem];
        if (!json) std::printf("sheet %s (%s), corners NW NE SE SW\n", sheetName.c_str(), systemName.c_str());
    } else {
        // The count must be between 4 and LocatingPointTable::kMaxPoints; the message gives that
        // maximum as 49.
        if (points.size() < 4 || points.size() > static_cast<size_t>(LocatingPointTable::kMaxPoints)) {
            std::fprintf(stderr, "kestrik-cli locate: give 4 to 49 --point PX,PY=X,Y options\n");
            return 2;
        }
        table.locateMode = kLocatePoints;
        for (const auto& p : points) {
            const size_t eq = p.find('=');
            double px = 0, py = 0, mx = 0, my = 0;
            if (eq == std::string::npos || !parsePair(p.substr(0, eq), px, py) ||
                !parsePair(p.substr(eq + 1), mx, my)) {
                std::fprintf(stderr, "kestrik-cli locate: --point needs PX,PY=X,Y, not '%s'\n", p.c_str());
                return 2;
            }
            // Map points are 1-based: the slot is clicks.size() + 1, taken before the click is
            // appended, so the first --point goes into slot 1.
            table.mapPoints[static_cast<size_t>(clicks.size()) + 1] = {mx, my};
            clicks.emplace_back(px, py);
        }
    }
    // Pixel points are 1-based too, because count is raised before each store; they go into slots
    // count + 1 onwards, after whatever the table already counts.
    for (const auto& [px, py] : clicks) {
        ++table.count;
        table.pixelPoints[static_cast<size_t>(table.count)] = {px, py};
    }

    // saved changes only inside the save callback and stays NoError when that callback never runs.
    VecErrorCode saved = VecErrorCode::NoError;
    // Both callbacks capture store, edges, op, location and table by reference. transCoordinate
    // calls the first to draw the frame and the second to write the location into the store and
    // save it.
    TransCoordinateContext ctx{table,
                               location,
                               op,
                               nullptr,
                               &edges,
                               [&] { drawSheetFrame(*store, edges, op); },
                               [&] {
                                   storeSheetLocation(*store, location, table);
                                   saved = store->Save();
                               }};
    const TransCoordinateResult r = transCoordinate(ctx);
    // Any outcome other than Computed exits with 1 and prints nothing more here.
    if (r != TransCoordinateResult::Computed) return 1;
    // A transformation can be computed and still fail to save; that case is reported separately
    // with the store's error text.
    if (saved != VecErrorCode::NoError) {
        std::fprintf(stderr, "kestrik-cli locate: cannot save %s: %s\n", path.c_str(),
                     std::string(vecErrorText(saved)).c_str());
        return 1;
    }
    if (json) {
        JsonObject o;
        o.str("file", path);
        // The sheet name and coordinate system are only known in sheet-number mode, so only that
        // mode adds them.
        if (number) o.str("sheet", sheetName).str("coordinateSystem", systemName);
        std::fputs(o.integer("points", location.locatePointCount)
                       .raw("toUserX", setJson(location.transform.toUserX))
                       .raw("toUserY", setJson(location.transform.toUserY))
                       .raw("toPixelX", setJson(location.transform.toPixelX))
                       .raw("toPixelY", setJson(location.transform.toPixelY))
                       .text()
                       .c_str(),
                   stdout);
        return 0;
    }
    // The text output gives the point count and the four coefficient sets, in the same order as
    // the JSON output.
    std::printf("located with %d points\n", location.locatePointCount);
    printSet("ToUserX", location.transform.toUserX);
    printSet("ToUserY", location.transform.toUserY);
    printSet("ToPixelX", location.transform.toPixelX);
    printSet("ToPixelY", location.transform.toPixelY);
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("locate",
                    "locate SHEET.vec --point PX,PY=X,Y ... | --sheet-number N --corner-pixels 'PX,PY;...' [--json]",
                    "locates a sheet from four or more points or from its sheet number and saves the transformation",
                    runLocate);

}  // namespace kestrik::cli
