// kestrik-cli trace, run as a program (ctest passes its path in KESTRIK_CLI; run
// directly, these tests are skipped): clicks on a dashed line drawn into a sheet.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "common/ascii_raster.h"
#include "common/temp_dir.h"
#include "raster/thin_file.h"
#include "vectorize_fixtures.h"

namespace kestrik::testing {
namespace {

int runCli(const std::string& args) {
    const std::string cmd = std::string("\"") + std::getenv("KESTRIK_CLI") + "\" " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string q(const std::string& path) { return "\"" + path + "\""; }

TEST(TraceCli, TwoClicksOnADashedLineStoreItWholeAndBadInputIsRefused) {
    if (!std::getenv("KESTRIK_CLI")) GTEST_SKIP() << "KESTRIK_CLI not set";
    TempDir dir;
    AsciiRaster sheet(400, 80);
    // Dashes of 12 pixels, 3 pixels thick, with gaps of 6.
    for (int i = 0; i < 16; ++i)
        for (int x = 40 + 18 * i; x < 52 + 18 * i; ++x)
            for (int y = 39; y <= 41; ++y) sheet.plane().setInk(x, y, true);
    const std::string bmp = dir.file("dashes.bmp");
    ASSERT_TRUE(writeThinFile(bmp, sheet.plane(), oneBitBitmapHeader(400, 80)).ok());
    const std::string out = dir.file("out.vec");

    ASSERT_EQ(runCli("trace " + q(bmp) + " --at '46,40;64,40' --mode dashed -o " + q(out)), 0);
    StoreEnvironment env;
    env.rasterWidth = 400;
    env.rasterHeight = 80;
    auto store = VectorStore::Create(env, out, nullptr);
    ASSERT_EQ(store->error(), VecErrorCode::NoError);
    auto lines = liveLines(*store);
    ASSERT_EQ(lines.size(), 1u);
    float lo = 1e9f, hi = -1e9f;
    for (const VecPoint& p : lines[0].points) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    EXPECT_LE(lo, 42);
    EXPECT_GE(hi, 40 + 18 * 15 + 9);

    // A second run adds to the same file.
    ASSERT_EQ(runCli("trace " + q(bmp) + " --at 100,40 --mode stop -o " + q(out)), 0);
    store = VectorStore::Create(env, out, nullptr);
    EXPECT_EQ(liveLines(*store).size(), 2u);

    EXPECT_EQ(runCli("trace " + q(bmp) + " --at 100,40 --mode wavy -o " + q(out)), 2);
    EXPECT_EQ(runCli("trace " + q(bmp) + " --at 100 -o " + q(out)), 2);
    EXPECT_EQ(runCli("trace " + q(bmp) + " -o " + q(out)), 2);
    // Nothing under the click: nothing stored, no file written.
    EXPECT_EQ(runCli("trace " + q(bmp) + " --at 200,10 -o " + q(dir.file("none.vec"))), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.vec")));
    EXPECT_EQ(runCli("trace " + q(dir.file("missing.bmp")) + " --at 1,1"), 1);
}

TEST(TraceCli, DotsFromRasterTracesADottedLineWhoseDotsTheThinningErased) {
    if (!std::getenv("KESTRIK_CLI")) GTEST_SKIP() << "KESTRIK_CLI not set";
    TempDir dir;
    AsciiRaster sheet(300, 80);
    // 20 dots of 3 x 3 pixels, 10 pixels apart, centres (40 + 10i, 40).
    for (int i = 0; i < 20; ++i)
        for (int x = 39 + 10 * i; x <= 41 + 10 * i; ++x)
            for (int y = 39; y <= 41; ++y) sheet.plane().setInk(x, y, true);
    const std::string bmp = dir.file("dots.bmp");
    ASSERT_TRUE(writeThinFile(bmp, sheet.plane(), oneBitBitmapHeader(300, 80)).ok());
    StoreEnvironment env;
    env.rasterWidth = 300;
    env.rasterHeight = 80;
    auto traced = [&](const std::string& name, const std::string& extra) {
        const std::string out = dir.file(name);
        runCli("trace " + q(bmp) + " --at '40,40;50,40' --mode dotted -o " + q(out) + extra);
        auto store = VectorStore::Create(env, out, nullptr);
        auto lines = liveLines(*store);
        return lines.empty() ? std::vector<VecPoint>{} : lines[0].points;
    };
    // The skeleton has lost the dots: without the switch the trace goes no further
    // than the clicks.
    EXPECT_LE(traced("plain.vec", "").size(), 2u);
    const auto pts = traced("ink.vec", " --dots-from-raster");
    ASSERT_EQ(pts.size(), 20u);
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(pts[i], (VecPoint{40.0f + 10.0f * float(i), 40})) << i;
}

}  // namespace
}  // namespace kestrik::testing
