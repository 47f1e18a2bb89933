// The export, import-dxf and import-points subcommands of kestrik-cli, end to end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/temp_dir.h"
#include "export_run.h"

namespace kestrik::testing {
namespace {

// Returns an empty string when the variable is unset, so the test skips.
std::string cli() {
    const char* p = std::getenv("KESTRIK_CLI");
    return p ? p : "";
}

TEST(CliFormats, ExportsEveryFormatAndImportsBack) {
    if (cli().empty() || !std::filesystem::exists(cli())) GTEST_SKIP() << "KESTRIK_CLI is not set (run through ctest)";
    TempDir dir;
    std::string out;
    ASSERT_EQ(runCommand(cli() + " make-sample " + dir.file("s.vec"), out), 0) << out;
    // Pairs of a format name and an output file. e00d and chk write under their own names, so they
    // do not overwrite the e00 and dot outputs.
    const std::pair<const char*, const char*> formats[] = {{"dxf", "s.dxf"}, {"e00", "s.e00"}, {"e00d", "d.e00"},
                                                           {"dat", "s.dat"}, {"mif", "s.mif"}, {"dot", "s.dot"},
                                                           {"chk", "c.dot"}, {"szt", "s.szt"}};
    for (auto [format, file] : formats) {
        // Every format gets the same offset, scale, elevation offset 5 and symbol code.
        ASSERT_EQ(runCommand(cli() + " export " + dir.file("s.vec") + " --format " + format + " -o " + dir.file(file) +
                                 " --offset 100,200 --scale-denominator 1 --elevation-offset 5 --symbol-code 7101",
                             out),
                  0)
            << format << ": " << out;
        EXPECT_TRUE(std::filesystem::exists(dir.file(file))) << format;
    }
    // The mif export also writes its companion s.mid beside s.mif.
    EXPECT_TRUE(std::filesystem::exists(dir.file("s.mid")));
    // The contour of the sample (elevation 125) with the elevation offset 5.
    EXPECT_NE(readFileBytes(dir.file("s.dat")).find(" 130.000\r\n"), std::string::npos);

    ASSERT_EQ(runCommand(cli() + " import-dxf " + dir.file("s.dxf") + " " + dir.file("back.vec") +
                             " --lower-left 0,0 --scale 5000 --size 3000,3000",
                         out),
              0)
        << out;
    EXPECT_NE(out.find("2 points, 2 lines, 1 texts, 1 circles, 1 arcs"), std::string::npos) << out;

    // One comma-separated pair, one space-separated pair and a line that is not a point: only the
    // first two may be added.
    writeFileBytes(dir.file("p.txt"), "10,20\n30 40\nnot a point\n");
    ASSERT_EQ(runCommand(cli() + " import-points " + dir.file("p.txt") + " " + dir.file("back.vec"), out), 0) << out;
    EXPECT_NE(out.find("2 points added"), std::string::npos) << out;

    // An unknown format name must give a nonzero exit code.
    EXPECT_NE(runCommand(cli() + " export " + dir.file("s.vec") + " --format xyz -o " + dir.file("x"), out), 0);
    EXPECT_NE(runCommand(cli() + " import-dxf " + dir.file("missing.dxf") + " " + dir.file("m.vec") +
                             " --lower-left 0,0 --scale 500",
                         out),
              0);
    // A missing DXF fails, and the output must carry the transform error message.
    EXPECT_NE(out.find("Transform Error!"), std::string::npos) << out;
}

}  // namespace
}  // namespace kestrik::testing
