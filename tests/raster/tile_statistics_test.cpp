// Colour statistics of TIFF tiles: the values and first positions on a tile small
// enough to work out by hand, the gaps, the two files a batch appends to, and a batch
// over a directory with a gray tile and a damaged one.
#include "raster/tile_statistics.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "raster/raster_codec.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;

// Red goes in the low byte, green in the next and blue above it.
uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return r | (uint32_t{g} << 8) | (uint32_t{b} << 16); }

// Rows from the top; the scan visits the bottom row first.
//   y=0: (10,200,5) (20,100,5) (30,100,7) (40, 50,9)
//   y=1: (10,  0,5) ( 5,100,3) (60,100,7) (10, 80,9)
RasterImage handTile() {
    RasterImage t;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(t.create(4, 2, 24));
    const uint32_t px[2][4] = {{rgb(10, 200, 5), rgb(20, 100, 5), rgb(30, 100, 7), rgb(40, 50, 9)},
                               {rgb(10, 0, 5), rgb(5, 100, 3), rgb(60, 100, 7), rgb(10, 80, 9)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) t.setPixel(x, y, px[y][x]);
    return t;
}

std::string summary(const ChannelStatistics& c) {
    char buf[96];
    // Prints min, median and max as "value@x,y" in that order.
    std::snprintf(buf, sizeof buf, "%u@%u,%u %u@%u,%u %u@%u,%u", c.min, c.minAt.x, c.minAt.y, c.median, c.medianAt.x,
                  c.medianAt.y, c.max, c.maxAt.x, c.maxAt.y);
    return buf;
}

TEST(TileStatistics, ValuesAndFirstPositionsOfAHandTile) {
    TileStatistics s;
    ASSERT_TRUE(computeTileStatistics(handTile(), {}, s));
    // With no gaps all eight pixels are examined.
    EXPECT_EQ(s.examined, 8u);
    // Red sorted: 5 10 10 10 20 30 40 60: the cumulative count reaches 4 at 10, first
    // met at (0,1) because the bottom row is scanned first.
    EXPECT_EQ(summary(s.channel[0]), "5@1,1 10@0,1 60@2,1");
    // Green sorted is 0 50 80 100 100 100 100 200, so the median is 100, first met at (1,1) in the
    // bottom row.
    EXPECT_EQ(summary(s.channel[1]), "0@0,1 100@1,1 200@0,0");
    // Blue sorted is 3 5 5 5 7 7 9 9; 5 is first met at (0,1) and 9 at (3,1), both in the bottom
    // row.
    EXPECT_EQ(summary(s.channel[2]), "3@1,1 5@0,1 9@3,1");
    EXPECT_EQ(s.channel[1].histogram[100], 4u);
    // lastAt keeps the final scan position of a value: the top row, scanned after the bottom, ends
    // its run of 100s at x=2.
    EXPECT_EQ(s.channel[1].lastAt[100].x, 2u);  // last in scan order: (2,0)
    EXPECT_EQ(s.channel[1].lastAt[100].y, 0u);
}

TEST(TileStatistics, GapsShrinkTheAreaAndAreClamped) {
    struct Case {
        TileGaps gaps;
        bool expected;
        std::string red;  // summary of the red channel when expected
    };
    // Gaps are left, right, top, bottom, the order the failure message prints. With one column cut
    // from each side, red keeps 5 20 30 60; the median is the value where the count reaches two,
    // 20, first met at (1,0) after the bottom row's 5 and 60.
    const Case cases[] = {
        {{1, 1, 0, 0}, true, "5@1,1 20@1,0 60@2,1"},      // middle two columns: 5 20 30 60
        {{0, 0, 1, 0}, true, "5@1,1 10@0,1 60@2,1"},      // top gap: the bottom row only
        {{-5, -5, -5, -5}, true, "5@1,1 10@0,1 60@2,1"},  // negative gaps count as none
        {{3, 0, 1, 0}, false, ""},                        // one pixel left
        {{0, 9, 0, 0}, false, ""},                        // wider than the tile
        {{0, 0, 1, 1}, false, ""},                        // no rows left
    };
    for (const Case& c : cases) {
        TileStatistics s;
        // For the rejected cases only the return value is checked.
        EXPECT_EQ(computeTileStatistics(handTile(), c.gaps, s), c.expected)
            << c.gaps.left << "," << c.gaps.right << "," << c.gaps.top << "," << c.gaps.bottom;
        if (c.expected) {
            EXPECT_EQ(summary(s.channel[0]), c.red);
        }
    }
    RasterImage gray;
    ASSERT_TRUE(gray.create(4, 2, 8));
    TileStatistics s;
    // An 8-bit tile of the same size is refused.
    EXPECT_FALSE(computeTileStatistics(gray, {}, s));
}

TEST(TileStatistics, LinesHaveTheFileLayout) {
    TileStatistics s;
    ASSERT_TRUE(computeTileStatistics(handTile(), {}, s));
    // The values line is an empty field, the right-aligned name, another empty field, then min,
    // median and max for red, green and blue, ended by CR LF.
    EXPECT_EQ(tileValuesLine("t1", s),
              ",               t1,,       5,    10,    60,        0,   100,   200,        3,     5,     9\r\n");
    // The positions line is the name, then the x and y of min, median and max for each channel:
    // the same positions that summary() shows.
    EXPECT_EQ(tilePositionsLine("t1", s),
              "               t1,         1,      1,       0,        1,         2,       1,         0,        1,  "
              "      1,        1,        0,        0,           1,        1,        0,        1,        3,        1"
              "\r\n");
}

struct TileDir {
    TempDir dir;
    // In a void helper ASSERT returns only from the helper; the test carries on with the file
    // missing.
    void tiff(const std::string& name, const RasterImage& img) {
        std::string error;
        ASSERT_TRUE(saveImage(img, dir.file(name), ImageFormatCode::Tiff, error)) << error;
    }
    std::string read(const std::string& name) const { return testing::readFileBytes(dir.file(name)); }
};

TEST(TileStatistics, BatchAppendsToBothFilesListsFailuresAndTouchesNothingElse) {
    TileDir d;
    d.tiff("t1.tif", handTile());
    RasterImage second = handTile();
    second.setPixel(0, 0, rgb(255, 255, 255));
    d.tiff("T2.TIFF", second);
    RasterImage gray;
    ASSERT_TRUE(gray.create(4, 2, 8));
    d.tiff("g.tif", gray);
    // Has a TIFF byte-order mark but no valid content, so loading it fails.
    testing::writeFileBytes(d.dir.file("bad.tif"), "II*\0not really a tiff");
    testing::writeFileBytes(d.dir.file("notes.txt"), "not a tile");
    const auto cwd = std::filesystem::current_path();

    TileBatchOptions o;
    o.directory = d.dir.path().string();
    o.outputName = "stats";
    ScriptedOperator op;
    TileBatchReport r = runTileStatistics(o, op);
    // Both .tif and .TIFF are processed, with "T2.TIFF" expected before "t1.tif" as in byte-wise
    // name order; notes.txt appears in no list.
    EXPECT_EQ(r.written, (std::vector<std::string>{"T2.TIFF", "t1.tif"}));
    // The gray tile counts as skipped, not failed.
    EXPECT_EQ(r.skipped, (std::vector<std::string>{"g.tif"}));
    ASSERT_EQ(r.failed.size(), 1u);
    // A failure entry starts with the file name and ": ", followed by a reason.
    EXPECT_EQ(r.failed[0].rfind("bad.tif: ", 0), 0u);
    EXPECT_FALSE(r.outputFailed);
    // The batch must leave the working directory as it found it.
    EXPECT_EQ(std::filesystem::current_path(), cwd);
    ASSERT_FALSE(op.messages.empty());
    // The last message is the summary; its start is fixed, and it must name the failed file.
    EXPECT_EQ(op.messages.back().text.rfind("Finished! ----- Processing 2 tif tile.\n1 skipped", 0), 0u)
        << op.messages.back().text;
    EXPECT_NE(op.messages.back().text.find("bad.tif"), std::string::npos);

    TileStatistics s1;
    ASSERT_TRUE(computeTileStatistics(handTile(), {}, s1));
    // "stats" gets the value lines and "stats_xy" the position lines, each beginning with its
    // header.
    const std::string once = d.read("stats");
    EXPECT_EQ(once.rfind(tileValuesHeader(), 0), 0u);
    EXPECT_NE(once.find(tileValuesLine("t1", s1)), std::string::npos);
    // Lines name a tile without its extension and keep the case of the file name.
    EXPECT_NE(once.find(",               T2,,"), std::string::npos);
    EXPECT_EQ(d.read("stats_xy").rfind(tilePositionsHeader(), 0), 0u);

    // A second run appends its lines without a second header.
    r = runTileStatistics(o, op);
    EXPECT_EQ(r.written.size(), 2u);
    const std::string twice = d.read("stats");
    // The second run adds exactly the first run's lines after the header, so an existing file gets
    // no second header.
    EXPECT_EQ(twice, once + once.substr(tileValuesHeader().size()));
}

TEST(TileStatistics, AnOutputThatCannotBeWrittenEndsTheBatch) {
    TileDir d;
    d.tiff("a.tif", handTile());
    d.tiff("b.tif", handTile());
    TileBatchOptions o;
    o.directory = d.dir.path().string();
    // The named subfolder does not exist, so the output files cannot be created.
    o.outputName = "no-such-folder/stats";
    ScriptedOperator op;
    const TileBatchReport r = runTileStatistics(o, op);
    EXPECT_TRUE(r.outputFailed);
    // Both tiles are valid, yet none is reported written once the output fails.
    EXPECT_TRUE(r.written.empty());
    EXPECT_TRUE(op.saw("Create file error!"));
}

TEST(TileStatistics, AMissingDirectoryIsSaid) {
    TileBatchOptions o;
    o.directory = "/no/such/tile/directory";
    ScriptedOperator op;
    const TileBatchReport r = runTileStatistics(o, op);
    EXPECT_TRUE(r.written.empty());
    // A missing directory gives exactly one message, shown as an error.
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].icon, MessageIcon::Error);
}

}  // namespace
}  // namespace kestrik
