/*
 * Runs one export through exportToFile with scripted operator answers, then reads the written
 * file, and for MIF its .mid sibling, back into an ExportResult. The answers are queued according
 * to what the sheet will ask: a located sheet gets one elevation-offset prompt, and any other
 * sheet gets a four-field frame form. Boundary and check points get an extra symbol-code prompt.
 * runCommand and haveProgram run shell commands and collect their combined output.
 */
#include "export_run.h"

#include <cstdio>
#include <filesystem>

#include "formats/export_to_file.h"
#include "formats/sheet_georef.h"

namespace kestrik::testing {

void runExport(VectorStore& store, ExportMode mode, const TempDir& dir, const std::string& name,
               const ExportAnswers& answers, const ExportOptions& options, ExportResult& result) {
    ScriptedOperator& op = result.op;
    // The header's georeference decides which dialog the export shows, so the matching kind of
    // answer must be queued.
    if (SheetGeoref(store.header().bytes().data()).located()) {
        op.promptAnswers.push_back(answers.elevationOffset);
    } else {
        op.formAnswers.push_back(
            std::vector<std::pair<std::string, std::string>>{{"offsetX", answers.offsetX},
                                                             {"offsetY", answers.offsetY},
                                                             {"scaleDenominator", answers.denominator},
                                                             {"elevationOffset", answers.elevationOffset}});
    }
    // The symbol code is queued after any elevation-offset prompt answer.
    if (mode == ExportMode::BoundaryPoints || mode == ExportMode::CheckPoints)
        op.promptAnswers.push_back(answers.symbolCode);
    const std::string path = dir.file(name);
    result.code = exportToFile(store, op, path, mode, options);
    // A missing output gives an empty string, so failure tests can compare it directly.
    result.bytes = std::filesystem::exists(path) ? readFileBytes(path) : "";
    if (mode == ExportMode::Mif) {
        std::string mid = path;
        // Replaces the last character of the path, turning s.mif into s.mid.
        mid.back() = 'd';
        result.midBytes = std::filesystem::exists(mid) ? readFileBytes(mid) : "";
    }
}

int runCommand(const std::string& command, std::string& output) {
    output.clear();
    // Stderr is redirected into the pipe, so output holds both streams.
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    const int status = pclose(p);
    // A command killed by a signal, or a failed pclose, gives −1 rather than an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveProgram(const std::string& name) {
    std::string out;
    // command -v exits 0 only when the shell finds the name.
    return runCommand("command -v " + name, out) == 0;
}

}  // namespace kestrik::testing
