// kestrik-cli render: a generated and vectorized sheet is drawn with its vectors over
// it into PNG and TIFF images of the asked scale and region; bad options are refused
// with exit status 2, impossible renderings with 1, and nothing is written then.
// Run by ctest, which passes the program's path in KESTRIK_CLI.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/temp_dir.h"
#include "raster/raster_codec.h"
#include "raster/raster_image.h"

namespace kestrik {
namespace {

using testing::TempDir;

int Cli(const std::string& args) {
    const std::string cmd = std::string("\"") + std::getenv("KESTRIK_CLI") + "\" " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CliRender, DrawsTheSheetWithItsVectorsAtTheAskedScaleAndRegion) {
    if (!std::getenv("KESTRIK_CLI")) GTEST_SKIP() << "KESTRIK_CLI not set";
    TempDir dir;
    const std::string sheet = dir.file("s.bmp");
    ASSERT_EQ(Cli("generate-sheet '" + sheet + "' --kind mixed --size 400,300 --seed 3"), 0);
    ASSERT_EQ(Cli("vectorize '" + sheet + "'"), 0);

    struct Case {
        std::string args, out;
        int status, w, h;
    };
    const Case cases[] = {
        {"", "full.png", 0, 400, 300},
        {"--scale 0.5", "half.png", 0, 200, 150},
        {"--scale 2 --region 100,50,200,150", "part.tif", 0, 200, 200},
        {"--region 350,250,900,900", "edge.png", 0, 50, 50},  // clipped to the sheet
        {"--scale 40", "big.png", 1, 0, 0},
        {"--region 500,500,600,600", "off.png", 1, 0, 0},
        {"--region 1,2,3", "bad.png", 2, 0, 0},
        {"", "x.jpg", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args + " " + c.out);
        const std::string out = dir.file(c.out);
        EXPECT_EQ(Cli("render '" + sheet + "' -o '" + out + "' " + c.args), c.status);
        if (c.status != 0) {
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        RasterImage img;
        std::string error;
        ImageFormatCode code = c.out.ends_with(".png") ? ImageFormatCode::Png : ImageFormatCode::Tiff;
        ASSERT_TRUE(loadImage(out, code, img, error)) << error;
        EXPECT_EQ(img.width(), c.w);
        EXPECT_EQ(std::abs(img.height()), c.h);
    }
    // The vectors are drawn: the full image holds white vector pixels over the blue
    // ink, and without the vector file it holds none.
    auto whitePixels = [](const std::string& path) {
        RasterImage img;
        std::string error;
        if (!loadImage(path, ImageFormatCode::Png, img, error)) return -1;
        int n = 0;
        for (int y = 0; y < std::abs(img.height()); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixelColour(x, y) == Rgb{255, 255, 255};
        return n;
    };
    EXPECT_GT(whitePixels(dir.file("full.png")), 500);
    ASSERT_EQ(Cli("render '" + sheet + "' --vec '" + dir.file("none.vec") + "' -o '" + dir.file("bare.png") + "'"), 0);
    EXPECT_EQ(whitePixels(dir.file("bare.png")), 0);
}

}  // namespace
}  // namespace kestrik
