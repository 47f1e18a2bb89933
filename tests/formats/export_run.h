// Runs one export of a store into a temporary directory with scripted answers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "formats/export_frame.h"
#include "vector/vector_store.h"

namespace kestrik::testing {

struct ExportAnswers {
    // Unlocated sheets: offset x, offset y, scale denominator, elevation offset.
    std::string offsetX = "0", offsetY = "0", denominator = "1", elevationOffset = "0";
    std::string symbolCode = "0";  // boundary and check points
};

struct ExportResult {
    int code = -1;
    std::string bytes;     // the output file ("" when absent)
    std::string midBytes;  // MIF only
    ScriptedOperator op;
};

// Exports into dir/name and reads the result back.
void runExport(VectorStore& store, ExportMode mode, const TempDir& dir, const std::string& name,
               const ExportAnswers& answers, const ExportOptions& options, ExportResult& result);

// Runs a shell command; returns its exit status and fills `output` with stdout+stderr.
int runCommand(const std::string& command, std::string& output);
bool haveProgram(const std::string& name);

}  // namespace kestrik::testing
