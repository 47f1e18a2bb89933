// kestrik-cli digitize: a generated colour scan goes to vectors and exports in one run,
// its vectors lie on the drawn lines' truth mask, and bad options are refused before
// anything is written. Run by ctest, which passes the program in KESTRIK_CLI.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/cli_runner.h"
#include "common/temp_dir.h"
#include "raster/raster_codec.h"
#include "vector/vector_store.h"

namespace kestrik {
namespace {

using testing::Quoted;
using testing::TempDir;

// Thin wrappers keep each test line short: run gives the output and exit status, and q
// single-quotes a path for the shell.
std::pair<std::string, int> run(const std::string& args) { return testing::RunCli(args); }
std::string q(const std::string& s) { return Quoted(s); }

TEST(CliDigitize, AColourScanBecomesVectorsOnItsInkAndExports) {
    if (!testing::HaveCli()) GTEST_SKIP() << "KESTRIK_CLI not set";
    TempDir dir;
    const std::string scan = dir.file("scan.png");
    ASSERT_EQ(run("generate-sheet " + q(scan) + " --kind colour --size 600,450 --shade 0.4").second, 0);
    const auto [out, rc] = run("digitize " + q(scan) + " --export dxf --export mif --save-binary " +
                               q(dir.file("binary.bmp")) + " --json");
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("\"file\": "), std::string::npos) << out;
    // The vectors land beside the scan as scan.vec with scan.idx, each export takes the scan's
    // stem, MIF brings its .mid table, and the binary image goes where --save-binary named.
    for (const char* name : {"scan.vec", "scan.idx", "scan.dxf", "scan.mif", "scan.mid", "binary.bmp"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;

    // Every vertex lies on or near ink of one of the truth masks (any ink colour).
    std::vector<RasterImage> truth;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // rfind from position 0 can only match at the start, so this keeps just the names with the
        // scan-truth- prefix.
        if (name.rfind("scan-truth-", 0) != 0) continue;
        RasterImage t;
        std::string error;
        ASSERT_TRUE(loadImage(entry.path().string(), ImageFormatCode::Bmp, t, error)) << error;
        truth.push_back(std::move(t));
    }
    ASSERT_FALSE(truth.empty());
    // Looks in a 7 by 7 window around the truncated vertex in every mask, with pixel value 0 as
    // ink; a vertex at (10.7, 20.2) checks x 7 to 13 and y 17 to 23.
    auto nearInk = [&](float x, float y) {
        for (const RasterImage& t : truth)
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    const int px = static_cast<int>(x) + dx, py = static_cast<int>(y) + dy;
                    if (px >= 0 && py >= 0 && px < t.width() && py < t.height() && t.pixel(px, py) == 0) return true;
                }
        return false;
    };
    // The environment gives the raster size the sheet was generated at, 600 by 450.
    StoreEnvironment env;
    env.rasterWidth = 600;
    env.rasterHeight = 450;
    auto store = VectorStore::Create(env, dir.file("scan.vec"), nullptr);
    long vertices = 0, onInk = 0, lines = 0;
    // Walks records by offset until firstRecord or nextRecord gives an empty result, skipping
    // unreadable and non-live lines.
    for (auto off = store->firstRecord(); off; off = store->nextRecord(*off)) {
        auto l = store->lineAt(*off);
        if (!l || !l->live()) continue;
        ++lines;
        // The bool from nearInk adds 0 or 1, and every usable point counts toward vertices.
        for (size_t i = 0; i < l->usablePointCount(); ++i, ++vertices) onInk += nearInk(l->x(i), l->y(i));
    }
    EXPECT_GT(lines, 5);
    // At least 97% of vertices must be on ink: with 1000 vertices, 970 of them.
    EXPECT_GE(static_cast<double>(onInk), 0.97 * static_cast<double>(vertices));
}

TEST(CliDigitize, BadOptionsAreRefusedBeforeAnythingIsWritten) {
    if (!testing::HaveCli()) GTEST_SKIP() << "KESTRIK_CLI not set";
    TempDir dir;
    const std::string scan = dir.file("scan.png");
    ASSERT_EQ(run("generate-sheet " + q(scan) + " --kind colour --size 200,150").second, 0);
    // Each refused option must exit with status 2, unlike the 1 expected below for a missing
    // input.
    for (const char* bad : {"--export svg", "--preset worn", "--k 2", "--window 1", "--map-type 9"})
        EXPECT_EQ(run("digitize " + q(scan) + " " + bad).second, 2) << bad;
    // Checked after all five runs, so none of them may have written the store.
    EXPECT_FALSE(std::filesystem::exists(dir.file("scan.vec")));
    EXPECT_EQ(run("digitize " + q(dir.file("missing.png"))).second, 1);
}

}  // namespace
}  // namespace kestrik
