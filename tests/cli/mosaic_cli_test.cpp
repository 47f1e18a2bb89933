// kestrik-cli mosaic and tile-stats on files: the combined raster and the first
// sheet's vectors written beside it, a refused join that writes nothing, and a tile
// batch reported as JSON. Run by ctest, which passes the program in KESTRIK_CLI.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/cli_runner.h"
#include "common/temp_dir.h"
#include "georef/store_locating.h"
#include "raster/raster_codec.h"
#include "vector/vector_store.h"

namespace kestrik {
namespace {

using testing::Quoted;
using testing::TempDir;

std::pair<std::string, int> run(const std::string& args) { return testing::RunCli(args); }
std::string q(const std::string& s) { return Quoted(s); }

void sheet(const TempDir& dir, const std::string& name, int w, int h, double dx, double dy, bool withPoints) {
    RasterImage img;
    ASSERT_TRUE(img.create(w, h, 8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, static_cast<uint32_t>((x + dx + 2 * (y + dy))) & 255u);
    std::string error;
    ASSERT_TRUE(saveImage(img, dir.file(name + ".bmp"), ImageFormatCode::Bmp, error)) << error;
    StoreEnvironment env;
    env.rasterWidth = static_cast<uint32_t>(w);
    env.rasterHeight = static_cast<uint32_t>(h);
    auto store = VectorStore::Create(env, dir.file(name + ".vec"), nullptr);
    for (int i = 1; withPoints && i <= 5; ++i) {
        ASSERT_EQ(addControlPoint(*store, i, 40 + 7 * i - dx, 10 + 6 * i * (i % 2 ? 1 : 2) - dy),
                  VecErrorCode::NoError);
    }
    ASSERT_EQ(store->Save(), VecErrorCode::NoError);
}

TEST(CliMosaic, JoinsTwoSheetsAndWritesTheCombinedSheet) {
    if (!testing::HaveCli()) GTEST_SKIP() << "KESTRIK_CLI not set";
    TempDir dir;
    sheet(dir, "a", 100, 80, 0, 0, true);
    sheet(dir, "b", 100, 80, 30, 0, true);  // b's pixel (x, y) is a's (x + 30, y)
    const auto [out, rc] = run("mosaic " + q(dir.file("a.bmp")) + " " + q(dir.file("b.bmp")) + " -o " +
                               q(dir.file("ab.png")) + " --join-type 8 --json");
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("\"width\": 130"), std::string::npos) << out;
    EXPECT_NE(out.find("\"controlPoints\": 5"), std::string::npos) << out;
    RasterImage ab;
    std::string error;
    ASSERT_TRUE(loadImage(dir.file("ab.png"), ImageFormatCode::Png, ab, error)) << error;
    EXPECT_EQ(ab.width(), 130);
    // From b only; interpolation truncates, and the fitted map is exact to rounding.
    EXPECT_NEAR(static_cast<int>(ab.pixel(120, 40)), 200, 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("ab.vec")));

    // A second sheet without control points: refused, nothing written.
    sheet(dir, "c", 100, 80, 30, 0, false);
    EXPECT_EQ(
        run("mosaic " + q(dir.file("a.bmp")) + " " + q(dir.file("c.bmp")) + " -o " + q(dir.file("ac.png"))).second, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("ac.png")));
    EXPECT_EQ(run("mosaic " + q(dir.file("a.bmp")) + " " + q(dir.file("b.bmp")) + " -o " + q(dir.file("x.png")) +
                  " --join-type 12")
                  .second,
              2);
}

TEST(CliMosaic, TileStatisticsReportTheBatch) {
    if (!testing::HaveCli()) GTEST_SKIP() << "KESTRIK_CLI not set";
    TempDir dir;
    RasterImage tile;
    ASSERT_TRUE(tile.create(6, 5, 24));
    std::string error;
    ASSERT_TRUE(saveImage(tile, dir.file("t.tif"), ImageFormatCode::Tiff, error)) << error;
    testing::writeFileBytes(dir.file("broken.TIF"), "MM\0*broken");
    const auto [out, rc] = run("tile-stats " + q(dir.path().string()) + " --gap 1,1,1,1 -o rgb --json");
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("\"written\": [\"t.tif\"]"), std::string::npos) << out;
    EXPECT_NE(out.find("\"failed\": [\"broken.TIF: "), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("rgb_xy")));
    EXPECT_EQ(run("tile-stats " + q(dir.path().string()) + " --gap 1,2").second, 2);
}

}  // namespace
}  // namespace kestrik
