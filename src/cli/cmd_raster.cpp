// kestrik-cli raster OP IN OUT [options]: one whole-raster command of the raster menu
// applied to a sheet, through the same document commands as the workstation.
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "raster/raster_document.h"

namespace kestrik::cli {

namespace {

// stod skips leading spaces, and the value counts only if every remaining character was used. For
// example "1.5x" uses 3 of 4 characters and is rejected. Exceptions from stod (no digits, out of
// range) are swallowed and end in the same "bad" error.
double number(const std::string& text, const char* what) {
    try {
        size_t used = 0;
        const double v = std::stod(text, &used);
        if (used == text.size()) return v;
    } catch (const std::exception&) {
    }
    throw std::runtime_error(std::string("bad ") + what + ": " + text);
}

void usage() {
    std::fprintf(stderr,
                 "usage: kestrik-cli raster OP IN OUT [options]\n"
                 "OP is one of:\n");
    // The menu commands are listed from kRasterCommands first, then the extra operations this
    // command handles itself.
    for (const auto& c : kRasterCommands) std::fprintf(stderr, "  %-14s %s\n", c.key, c.title);
    std::fprintf(stderr,
                 "  resample       影像拉伸(重采样)   --factor F\n"
                 "  rotate         任意角度旋转       --degrees D (clockwise, whole degrees)\n"
                 "  deskew         基于水平或垂直线的旋转 --degrees D (the measured skew; turned back by -D)\n"
                 "  clip           影像裁剪           --rect X0,Y0,X1,Y1 (inclusive, y from the top)\n"
                 "  decolor        影像反色\n"
                 "  gray-markers   灰度影像色彩归一化\n"
                 "options: --black-background (blue ink on black, as the workstation shows it)\n");
}

int rasterCommand(const std::vector<std::string>& args) {
    Args a(args);
    const bool blackBackground = a.flag("--black-background");
    const std::string* factor = a.option("--factor");
    const std::string* degrees = a.option("--degrees");
    const std::string* rect = a.option("--rect");
    const auto pos = a.positionals();
    if (pos.size() != 3) {
        usage();
        return 2;
    }
    const std::string& op = pos[0];
    CliOperator oper;
    RasterDocument doc;
    // Loading failures return 1 before the operation name is checked.
    if (!loadRasterCommand(doc, pos[1], blackBackground, oper)) return 1;
    bool done = false;
    bool known = false;
    // Keys from kRasterCommands take precedence. The operations below are tried only when no menu
    // key matched.
    for (const auto& c : kRasterCommands)
        if (op == c.key) {
            known = true;
            done = runRasterCommand(doc, c.command, blackBackground).done;
        }
    if (!known) {
        if (op == "resample") {
            if (!factor) throw std::runtime_error("resample needs --factor");
            done = resampleByFactor(doc, number(*factor, "factor"), blackBackground).done;
            if (!done) std::fprintf(stderr, "resample: the factor must be greater than 0\n");
        } else if (op == "rotate") {
            if (!degrees) throw std::runtime_error("rotate needs --degrees");
            done = rotateByAngle(doc, number(*degrees, "angle"), blackBackground).done;
        } else if (op == "deskew") {
            if (!degrees) throw std::runtime_error("deskew needs --degrees");
            // The measured skew in degrees is turned into radians (π/180 ≈ 0.0174533). For example
            // 2 degrees gives 0.0349 rad.
            done = deskewDocument(doc, number(*degrees, "angle") * 0.0174533, blackBackground).done;
            if (!done) std::fprintf(stderr, "deskew: not possible on a 16-colour raster\n");
        } else if (op == "clip") {
            if (!rect) throw std::runtime_error("clip needs --rect X0,Y0,X1,Y1");
            int x0, y0, x1, y1;
            char tail;
            // The trailing %c makes sscanf return 5 when anything follows the fourth number. So
            // exactly four comma-separated integers are required: "1,2,3,4x" gives 5 and "1,2,3"
            // gives 3, and both are rejected.
            if (std::sscanf(rect->c_str(), "%d,%d,%d,%d%c", &x0, &y0, &x1, &y1, &tail) != 4)
                throw std::runtime_error("bad rectangle: " + *rect);
            done = clipRaster(doc, x0, y0, x1, y1, blackBackground).done;
        } else if (op == "decolor") {
            // decolor works on the raster handle directly rather than through a document command.
            done = decolorRaster(*doc.rasterHandle());
            if (!done) std::fprintf(stderr, "decolor: only rasters of at most 8 bits per pixel\n");
        } else if (op == "gray-markers") {
            done = grayMapAddIndexColor(doc);
            if (!done) std::fprintf(stderr, "gray-markers: only 8-bit rasters\n");
        } else {
            std::fprintf(stderr, "unknown raster operation '%s'\n", op.c_str());
            usage();
            return 2;
        }
    }
    // A command that reports nothing done leaves OUT unwritten and returns 1.
    if (!done) {
        std::fprintf(stderr, "%s: nothing was changed\n", op.c_str());
        return 1;
    }
    // Exit status 0 only when the save succeeds.
    return saveRasterAs(doc, pos[2], 1, oper) ? 0 : 1;
}

}  // namespace

KESTRIK_CLI_COMMAND("raster", "raster OP IN OUT [--factor F|--degrees D|--rect X0,Y0,X1,Y1]",
                    "apply a raster menu command (filters, turns, mirrors, resample, rotate, deskew, clip, decolor)",
                    rasterCommand);

}  // namespace kestrik::cli
