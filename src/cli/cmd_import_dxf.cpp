// kestrik-cli import-dxf IN.dxf OUT.vec --lower-left X,Y --scale N [--size W,H]:
// converts a DXF drawing into a new vector file on a 254-dpi virtual raster.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "formats/dxf_import.h"

namespace kestrik::cli {

namespace {

// The drawing is converted entirely by importDxf. This function turns the options into operator
// answers and then reports the counts it returns.
int runImportDxf(const std::vector<std::string>& args) {
    try {
        Args a(args);
        const std::string* lowerLeft = a.option("--lower-left");
        const std::string* scale = a.option("--scale");
        const std::string* size = a.option("--size");
        const bool json = a.flag("--json");
        const auto pos = a.positionals();
        // These strings are filled only by splitPair. Because of the short-circuit in the test
        // below, w and h stay empty when --size is absent.
        std::string x0, y0, w, h;
        // Two positionals (input DXF, output vector file), a lower-left corner and a scale are
        // required, and any given pair must split at a comma; otherwise code 2.
        if (pos.size() != 2 || !lowerLeft || !scale || !splitPair(*lowerLeft, x0, y0) ||
            (size && !splitPair(*size, w, h))) {
            std::fprintf(
                stderr,
                "usage: kestrik-cli import-dxf IN.dxf OUT.vec --lower-left X,Y --scale N [--size W,H] [--json]\n");
            return 2;
        }
        CliOperator op;
        // The keys x0, y0, scale, width and height are the answers importDxf finds on the
        // operator. Width and height are only set when --size is given.
        op.setAnswer("x0", x0);
        op.setAnswer("y0", y0);
        op.setAnswer("scale", *scale);
        if (size) {
            op.setAnswer("width", w);
            op.setAnswer("height", h);
        }
        DxfImportStats stats;
        // importDxf fills stats as it converts; a non-zero result is reported through the operator
        // with kTransformErrorText and code 1.
        if (importDxf(pos[0], pos[1], op, &stats) != 0) {
            op.message(kTransformErrorText, MessageIcon::Error);
            return 1;
        }
        if (json) {
            // JSON mode prints one object with the output name and every count, including
            // polylinesCut even when it is 0.
            std::fputs(JsonObject()
                           .str("file", pos[1])
                           .integer("points", stats.points)
                           .integer("lines", stats.lines)
                           .integer("texts", stats.texts)
                           .integer("circles", stats.circles)
                           .integer("arcs", stats.arcs)
                           .integer("polylinesCut", stats.polylinesCut)
                           .text()
                           .c_str(),
                       stdout);
            return 0;
        }
        // The %ld conversions take the DxfImportStats counts as long values.
        std::printf("%s: %ld points, %ld lines, %ld texts, %ld circles, %ld arcs", pos[1].c_str(), stats.points,
                    stats.lines, stats.texts, stats.circles, stats.arcs);
        // The cut count is mentioned only when it is non-zero; the text gives the cut length as
        // 10000 vertices.
        if (stats.polylinesCut) std::printf(" (%ld polylines cut at 10000 vertices)", stats.polylinesCut);
        std::printf("\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrik-cli import-dxf: %s\n", e.what());
        return 2;
    }
}

}  // namespace

KESTRIK_CLI_COMMAND("import-dxf", "import-dxf IN.dxf OUT.vec --lower-left X,Y --scale N [--size W,H] [--json]",
                    "convert a DXF drawing into a new vector file", runImportDxf);

}  // namespace kestrik::cli
