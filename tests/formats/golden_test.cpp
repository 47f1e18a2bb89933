// Byte-for-byte golden files of every export format, from the sample sheet of
// export_sheet.h. Regenerate after a reviewed change with
//   KESTRIK_UPDATE_GOLDEN=1 build/bin/test_formats --gtest_filter='Golden*'
// and review the diff of tests/fixtures/formats/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "export_run.h"
#include "export_sheet.h"

namespace kestrik::testing {
namespace {

// One parameterized case: the output name, the format, whether the sheet is located, whether DXF
// layers come from codes, and the five answers given to the export.
struct GoldenCase {
    const char* file;  // golden file name (MIF: the .mid beside it too)
    ExportMode mode;
    bool located;
    bool layerFromCode;
    ExportAnswers answers;
};

// KESTRIK_FIXTURES_DIR is a compile-time definition, so golden files are read from the source tree
// and not from the build directory.
std::string goldenPath(const std::string& name) { return std::string(KESTRIK_FIXTURES_DIR) + "/formats/" + name; }

// The first line where two texts differ, for a readable failure.
std::string firstDifference(const std::string& want, const std::string& got) {
    std::istringstream a(want), b(got);
    std::string la, lb;
    for (int n = 1;; ++n) {
        const bool ea = !std::getline(a, la), eb = !std::getline(b, lb);
        if (ea && eb) return "same lines (line ends differ?)";
        // Either one text ended first or a line differs. The report gives the 1-based line number
        // and shows <eof> for the side that ended.
        if (ea || eb || la != lb)
            return "line " + std::to_string(n) + ": want [" + (ea ? "<eof>" : la) + "] got [" + (eb ? "<eof>" : lb) +
                   "]";
    }
}

void checkGolden(const std::string& name, const std::string& got) {
    const std::string path = goldenPath(name);
    // With the variable set to any value, the golden file is overwritten and nothing is compared,
    // so the case always passes in this mode.
    if (std::getenv("KESTRIK_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFileBytes(path, got);
        return;
    }
    // A missing golden fails the case instead of being created silently.
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " missing; run with KESTRIK_UPDATE_GOLDEN=1";
    const std::string want = readFileBytes(path);
    // Compared byte for byte, so a change in line ends or a trailing newline also fails;
    // firstDifference only explains where.
    EXPECT_TRUE(want == got) << name << ": " << firstDifference(want, got);
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, MatchesTheReviewedFile) {
    const GoldenCase& c = GetParam();
    auto store = makeExportSheet(c.located);
    TempDir dir;
    ExportOptions options;
    options.dxfLayerFromCode = c.layerFromCode;
    options.workDirectoryBase = dir.path().string();
    ExportResult r;
    runExport(*store, c.mode, dir, c.file, c.answers, options, r);
    ASSERT_EQ(r.code, 0);
    checkGolden(c.file, r.bytes);
    // MIF also writes a .mid file. Its golden name swaps the last letter, so sheet.mif becomes
    // sheet.mid.
    if (c.mode == ExportMode::Mif) {
        std::string mid = c.file;
        mid.back() = 'd';
        checkGolden(mid, r.midBytes);
    }
}

// Most cases use one of these two answer sets; the .dot cases pass 5 and 3 as the last answer, as
// their file names show.
const ExportAnswers kShifted{"1000", "2000", "1", "100", "0"};
const ExportAnswers kPlain{"0", "0", "1", "0", "0"};

INSTANTIATE_TEST_SUITE_P(
    Formats, Golden,
    ::testing::Values(
        GoldenCase{"sheet.dxf", ExportMode::Dxf, false, false, kShifted},
        GoldenCase{"sheet_located_code.dxf", ExportMode::Dxf, true, true, kPlain},
        GoldenCase{"sheet_single.e00", ExportMode::E00Single, false, false, kShifted},
        GoldenCase{"sheet_double.e00", ExportMode::E00Double, false, false, kShifted},
        GoldenCase{"sheet_located_single.e00", ExportMode::E00Single, true, false, kPlain},
        GoldenCase{"sheet.mif", ExportMode::Mif, false, false, kShifted},
        GoldenCase{"sheet.dat", ExportMode::Dat, false, false, kShifted},
        GoldenCase{"sheet_code5.dot", ExportMode::BoundaryPoints, false, false, ExportAnswers{"0", "0", "1", "0", "5"}},
        GoldenCase{"sheet_check3.dot", ExportMode::CheckPoints, true, false, ExportAnswers{"0", "0", "1", "0", "3"}},
        GoldenCase{"sheet.szt", ExportMode::Szt, false, false, kShifted}),
    [](const auto& info) {
        // The case name is the file name with every non-alphanumeric byte turned into '_', e.g.
        // sheet.dxf becomes sheet_dxf; gtest only accepts letters, digits and underscores.
        std::string n = info.param.file;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace
}  // namespace kestrik::testing
