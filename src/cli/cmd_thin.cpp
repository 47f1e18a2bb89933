// kestrik-cli thin: thin a binary sheet with the standard chain and write its thin
// file (by default beside the sheet, named like the workstation names it).
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "raster/thin_chain.h"
#include "raster/thin_commands.h"
#include "raster/thin_file.h"
#include "raster/thin_input.h"

namespace kestrik::cli {
namespace {

// Options are taken from Args before positionals(), since flag() and option() remove their words
// and positionals() rejects any leftover word starting with "--". Argument errors are thrown to
// the caller. A sheet that fails to load, or a thin file that fails to write, prints the reason
// and returns 1.
int runThin(const std::vector<std::string>& words) {
    Args args(words);
    ThinSettings settings;
    // Spur length used when --spur-length is not given.
    settings.spurLength = 15;
    if (const std::string* spur = args.option("--spur-length")) {
        size_t used = 0;
        double v = 0;
        try {
            v = std::stod(*spur, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // The whole text must be consumed: "12x" stops after two of its three characters, and text
        // that stod throws on leaves used at 0, so both are rejected. Accepted values are then
        // truncated and clamped, e.g. 7.9 gives 7, -3 gives 0 and 55 gives 40.
        if (used != spur->size()) throw std::runtime_error("bad --spur-length: " + *spur);
        // As the workstation takes it: truncated, and brought into 0..40.
        settings.spurLength = static_cast<int16_t>(v < 0 ? 0 : v > 40 ? 40 : v);
    }
    const std::string* out = args.option("-o");
    const bool quiet = args.flag("--quiet");
    const std::vector<std::string> rest = args.positionals();
    if (rest.size() != 1) throw std::runtime_error("give exactly one sheet");

    std::string error;
    std::optional<BinarySheet> sheet = loadBinarySheet(rest[0], error);
    if (!sheet) {
        std::fprintf(stderr, "kestrik-cli thin: %s\n", error.c_str());
        return 1;
    }
    CliOperator op;
    op.setQuiet(quiet);
    const BitPlane plane = sheet->plane();
    // Scratch marks for the chain, sized for this plane by thinBufferSize.
    std::vector<uint8_t> marks(thinBufferSize(plane));
    runThinChain(plane, marks, settings, &op);
    if (!quiet) std::fputc('\n', stderr);

    const std::string target = out ? *out : thinFilePath(rest[0]);
    // The plane written is the same one handed to runThinChain, paired with the sheet's header as
    // it was loaded.
    const ThinFileResult written = writeThinFile(target, plane, sheet->header);
    if (!written.ok()) {
        std::fprintf(stderr, "kestrik-cli thin: %s\n", written.detail.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("thin", "thin SHEET [--spur-length N] [-o OUT.thn] [--quiet]",
                    "thin a binary sheet to its skeleton and write the thin file", runThin);

}  // namespace kestrik::cli
