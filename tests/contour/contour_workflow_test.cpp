// The reviewer's road on a vectorized contour sheet: vectorize a generated slope, give
// every contour its elevation with one drag, check it clean; then put one contour one
// interval off and see exactly that contour reported, where it is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/temp_dir.h"
#include "contour/contour_assign.h"
#include "contour/sheet_quality.h"
#include "contour_fixtures.h"
#include "gen/contour_gen.h"
#include "raster/synthetic_sheet.h"
#include "vectorize/vectorization_driver.h"

namespace kestrik {
namespace {

using testing::MakeStore;
using testing::TempDir;

// Builds a generated contour slope, draws it to bits, wraps those as a plane and makes a store of
// the same size, and the constructor vectorizes the plane into the store. The members rely on
// declaration order: bits, plane and store all read slope, so slope must stay declared first.
struct VectorizedSlope {
    TempDir dir;
    bench::ContourSlope slope = bench::makeContourSlope(bench::ContourSlopeOptions{});
    std::vector<uint8_t> bits = bench::drawContourSlope(slope);
    BitPlane plane = bench::slopePlane(slope, bits);
    std::unique_ptr<VectorStore> store = MakeStore(static_cast<uint32_t>(slope.width), static_cast<uint32_t>(slope.height));
    VectorizedSlope() {
        VectorizeDocument doc;
        doc.raster = plane;
        doc.store = store.get();
        doc.rasterPath = dir.file("slope.bmp");
        doc.settings.spurLength = 15;
        RunVectorization(doc, false, nullptr);
    }
    // Distance of a place from the true centreline of line i.
    double offLine(size_t i, VecPoint p) const { return std::fabs(p.y - slope.yAt(i, p.x)); }
};

// With both intervals at 5, neighbouring contours must carry equal elevations or elevations
// exactly 5 apart.
SheetQualityOptions Interval5() {
    SheetQualityOptions o;
    o.contourInterval = o.secondInterval = 5;
    return o;
}

TEST(ContourWorkflow, OneDragThenCleanThenOneContourOffIsReportedWhereItIs) {
    VectorizedSlope s;
    const size_t n = s.slope.lines.size();
    ASSERT_GE(n, 10u);

    AttributeBlock t = AttributeBlock::defaults(1, 0);
    t.elevation = 100;
    CrossingList list;
    const DragAssignment d =
        AssignAlongSegment(*s.store, 600, s.slope.height - 5, 600, 5, t, 5, 0, list);  // from the low side up
    ASSERT_EQ(d.outcome, DragAssignment::Outcome::Assigned);
    EXPECT_EQ(d.crossed, n);
    // A spot height half way between the fourth and fifth contours.
    const float px = 400, py = static_cast<float>((s.slope.yAt(3, 400) + s.slope.yAt(4, 400)) / 2);
    testing::AddSpotHeight(*s.store, px, py, 117.5);

    const SheetQualityReport clean = CheckSheetQuality(*s.store, &s.plane, Interval5());
    EXPECT_EQ(clean.problems(), 0u) << clean.verdict();
    EXPECT_EQ(clean.contours, n);
    EXPECT_EQ(clean.elevatedContours, n);
    EXPECT_EQ(clean.spotHeights, 1u);
    // `rfind` at position 0 tests that the verdict starts with "clean".
    EXPECT_EQ(clean.verdict().rfind("clean", 0), 0u);

    // The sixth contour one interval too high: a short drag across it alone.
    const size_t k = 5;
    // The drag spans 20 pixels either side of contour k at x = 300, close enough to meet only that
    // contour. For example, with neighbours 120, 125, 130, contour k becomes 130: equal to k + 1,
    // which passes, but 10 above k - 1, which gives the one contradiction.
    const double yk = s.slope.yAt(k, 300);
    t.elevation = s.slope.elevations[k] + 5;
    const DragAssignment one = AssignAlongSegment(*s.store, 300, yk + 20, 300, yk - 20, t, 5, 0, list);
    ASSERT_EQ(one.crossed, 1u);

    const SheetQualityReport off = CheckSheetQuality(*s.store, &s.plane, Interval5());
    // `counts` is indexed by the issue kind cast to an index.
    ASSERT_EQ(off.counts[static_cast<size_t>(QualityIssue::LineContradiction)], 1u) << off.verdict();
    EXPECT_EQ(off.problems(), 1u) << off.verdict();
    const QualityItem& item = off.items[0];
    // The report must land within 3 pixels of the raised contour's true centreline, not on its
    // lower neighbour.
    EXPECT_LE(s.offLine(k, item.at), 3.0) << "reported on the changed contour at (" << item.at.x << ", " << item.at.y
                                          << ")";
    EXPECT_EQ(item.elevation, s.slope.elevations[k] + 5);
    EXPECT_EQ(item.otherElevation, s.slope.elevations[k - 1]);
}

// kestrik-cli on the same road: vectorize, contours --drag, check --raster.
std::string Cli() {
    // Returns an empty string when the variable is unset; the CLI test then skips.
    const char* p = std::getenv("KESTRIK_CLI");
    return p ? p : "";
}

// Merges stderr into the captured output and reads it in 4096-byte chunks until end of file. It
// returns the exit code, or -1 if the pipe cannot be opened or the process did not exit normally.
int RunCli(const std::string& command, std::string& out) {
    out.clear();
    FILE* f = popen((command + " 2>&1").c_str(), "r");
    if (!f) return -1;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, got);
    const int status = pclose(f);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ContourCli, ContoursAndCheckOnAVectorizedSlope) {
    if (Cli().empty() || !std::filesystem::exists(Cli())) GTEST_SKIP() << "KESTRIK_CLI is not set (run through ctest)";
    TempDir dir;
    bench::ContourSlope slope = bench::makeContourSlope(bench::ContourSlopeOptions{});
    std::vector<uint8_t> bits = bench::drawContourSlope(slope);
    std::string error, out;
    const std::string bmp = dir.file("slope.bmp"), vec = dir.file("slope.vec");
    ASSERT_TRUE(writeSheetBitmap(bmp, bench::slopePlane(slope, bits), error)) << error;
    // The later commands rely on vectorize writing slope.vec beside the bitmap.
    ASSERT_EQ(RunCli(Cli() + " vectorize " + bmp, out), 0) << out;
    // Exit code 3 marks a sheet with problems: right after vectorizing, every contour lacks an
    // elevation.
    ASSERT_EQ(RunCli(Cli() + " check " + vec + " --raster " + bmp + " --interval 5", out), 3) << out;
    EXPECT_NE(out.find("contours without elevation  " + std::to_string(slope.lines.size())), std::string::npos) << out;

    ASSERT_EQ(RunCli(Cli() + " contours " + vec + " --drag 600,895:600,5 --elevation 100 --step 5", out), 0) << out;
    EXPECT_NE(out.find(std::to_string(slope.lines.size()) + " contours assigned, 100 .. "), std::string::npos) << out;
    ASSERT_EQ(RunCli(Cli() + " check " + vec + " --raster " + bmp + " --interval 5", out), 0) << out;
    EXPECT_NE(out.find("verdict    clean"), std::string::npos) << out;

    // Drags across the third contour at x = 800, 20 pixels either side, and gives it 105.
    const int y = static_cast<int>(slope.yAt(2, 800));
    ASSERT_EQ(RunCli(Cli() + " contours " + vec + " --drag 800," + std::to_string(y + 20) + ":800," + std::to_string(y - 20) +
                      " --elevation 105",
                  out),
              0)
        << out;
    // This run omits --raster and checks the vectors only; the JSON output must report exactly one
    // contradiction.
    ASSERT_EQ(RunCli(Cli() + " check " + vec + " --interval 5 --json", out), 3) << out;
    EXPECT_NE(out.find("\"contradictions\": 1,"), std::string::npos) << out;
    EXPECT_NE(out.find("\"problems\": 1,"), std::string::npos) << out;

    // Refusals: a drag that meets nothing twice is fine, bad words are not.
    EXPECT_EQ(RunCli(Cli() + " contours " + vec + " --drag 600,895 --elevation 100", out), 2) << out;
    // Usage errors exit with 2: a drag starting outside the sheet or a zero interval. Unreadable
    // files exit with 1.
    EXPECT_EQ(RunCli(Cli() + " contours " + vec + " --drag 5000,10:600,5 --elevation 100", out), 2) << out;
    EXPECT_EQ(RunCli(Cli() + " check " + vec + " --interval 0", out), 2) << out;
    EXPECT_EQ(RunCli(Cli() + " check " + dir.file("missing.vec"), out), 1) << out;
    EXPECT_EQ(RunCli(Cli() + " check " + vec + " --raster " + dir.file("missing.bmp"), out), 1) << out;
}

}  // namespace
}  // namespace kestrik
