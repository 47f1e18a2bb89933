// kestrik-cli convert and raster, run as a program (ctest passes its path in
// KESTRIK_CLI; run directly, these tests are skipped).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "common/temp_dir.h"
#include "raster/raster_codec.h"
#include "raster_fixtures.h"

namespace kestrik {
namespace {

// Runs the CLI through the shell with stderr discarded and returns its exit code, or −1 when it
// did not exit normally (e.g. killed by a signal). Callers must have checked KESTRIK_CLI first.
int runCli(const std::string& args) {
    const char* cli = std::getenv("KESTRIK_CLI");
    const std::string cmd = std::string("\"") + cli + "\" " + args + " 2>/dev/null";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Quotes a path so the shell keeps temporary paths with spaces as one argument.
std::string q(const std::string& path) { return "\"" + path + "\""; }

TEST(RasterCliTest, ConvertAndRasterCommandsWorkOnFiles) {
    if (!std::getenv("KESTRIK_CLI")) GTEST_SKIP() << "KESTRIK_CLI not set";
    testing::TempDir dir;
    std::string error;
    // A width of 45 is not a multiple of 32, so the binary rows carry padding through every
    // conversion.
    const RasterImage original = testing::patternRaster(1, 45, 17);
    ASSERT_TRUE(saveImage(original, dir.file("in.bmp"), ImageFormatCode::Bmp, error)) << error;

    ASSERT_EQ(runCli("convert " + q(dir.file("in.bmp")) + " " + q(dir.file("out.tif"))), 0);
    RasterImage back;
    ASSERT_TRUE(loadImage(dir.file("out.tif"), ImageFormatCode::Tiff, back, error)) << error;
    EXPECT_EQ(testing::valuesOf(back), testing::valuesOf(original));

    // The formats come from the extensions (TIFF in, PNG out); turning right swaps 45 × 17 to 17 ×
    // 45.
    ASSERT_EQ(runCli("raster rotate-right " + q(dir.file("out.tif")) + " " + q(dir.file("turned.png"))), 0);
    ASSERT_TRUE(loadImage(dir.file("turned.png"), ImageFormatCode::Png, back, error)) << error;
    EXPECT_EQ(back.width(), 17);
    EXPECT_EQ(back.height(), 45);

    // The width is 30 − 13 + 1 = 18, but binary rows start on a byte boundary, so output (0,0) is
    // input (8,2).
    ASSERT_EQ(runCli("raster clip " + q(dir.file("in.bmp")) + " " + q(dir.file("c.bmp")) + " --rect 13,2,30,9"), 0);
    ASSERT_TRUE(loadImage(dir.file("c.bmp"), ImageFormatCode::Bmp, back, error)) << error;
    EXPECT_EQ(back.width(), 18);
    EXPECT_EQ(back.pixel(0, 0), original.pixel(8, 2));

    // Refusals: a factor of 0, an unknown operation, an unknown extension.
    EXPECT_EQ(runCli("raster resample " + q(dir.file("in.bmp")) + " " + q(dir.file("r.bmp")) + " --factor 0"), 1);
    // An unknown operation exits with 2, while the refused inputs exit with 1.
    EXPECT_EQ(runCli("raster sharpen-more " + q(dir.file("in.bmp")) + " " + q(dir.file("r.bmp"))), 2);
    EXPECT_EQ(runCli("convert " + q(dir.file("in.bmp")) + " " + q(dir.file("r.xyz"))), 1);
    // None of the refused commands may have written an output file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("r.bmp")));
}

}  // namespace
}  // namespace kestrik
