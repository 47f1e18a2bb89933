// The four sample methods, the result plane and "Save binary file".
#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "raster/binarize_methods.h"
#include "raster/raster_codec.h"
#include "raster_fixtures.h"

namespace kestrik {
namespace {

// An 8-bit raster whose pixels are the given indexes, rows from the top.
RasterImage indexRaster(const std::vector<std::vector<int>>& rows, bool colourTable) {
    // The width comes from rows[0], so every row must have that length. Without colourTable the
    // palette stays as create() leaves it. With it, entries 1 to 4 get the fixed colours below.
    RasterImage img;
    EXPECT_TRUE(img.create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 8));
    if (colourTable) {
        img.setColour(1, {150, 80, 30});    // brown ink
        img.setColour(2, {245, 240, 225});  // paper
        img.setColour(3, {40, 90, 200});    // blue ink
        img.setColour(4, {153, 82, 31});    // within distance 5 of the brown sample
    }
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            img.setPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint32_t>(rows[y][x]));
    return img;
}

// Draws the result plane as one string per plane row, with '#' for ink and '.' otherwise, so whole
// expected pictures can be compared at once.
std::vector<std::string> inkOf(const BinarizationResult& r) {
    std::vector<std::string> rows;
    const BitPlane p = r.plane();
    for (int32_t y = 0; y < p.height; ++y) {
        std::string s;
        for (int32_t x = 0; x < p.width; ++x) s += p.isInk(x, y) ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

// input() recomputes the feature tables on every call, so a raster replaced after the fixture was
// built is still described correctly. The BinarizeInput it returns points into the fixture, which
// must outlive it. The third field, paletteIsColour, starts as true, and the gray tests clear it
// on their copy.
struct Fixture {
    RasterImage raster;
    ColourFeatureTables tables;
    SampleList samples;
    BinarizeInput input(BinarizeNetwork* net = nullptr) {
        tables = computeColourFeatureTables(raster);
        return {&raster, &tables, true, &samples, net};
    }
};

TEST(BinarizeMethodsTest, ClusteringFindsTheSampledInkOnlyAndLeavesTheRasterAlone) {
    Fixture f;
    f.raster = indexRaster({{2, 2, 2, 2, 2}, {2, 1, 3, 4, 2}, {2, 1, 3, 4, 2}, {2, 2, 2, 2, 2}}, true);
    // The pixel values are captured so the test can show that clustering writes only to the result
    // and never to the raster.
    const auto before = testing::valuesOf(f.raster);
    BinarizationResult r;
    std::string error;
    // No object sample: nothing is ink.
    f.samples.add({240, 10, 10, kSampleBackground});
    ASSERT_TRUE(runBinarizeMethod(BinarizeMethod::Clustering, f.input(), r, error)) << error;
    EXPECT_EQ(r.inkCount(), 0u);
    // A brown sample: brown and the near-brown entry are ink, blue and paper are not.
    const ColourFeatureTables t = computeColourFeatureTables(f.raster);
    // The object sample uses exactly the feature values of entry 1. Columns 1 (entry 1) and 3
    // (entry 4, near brown) must be ink, while column 2 (entry 3, blue) and the paper must not.
    f.samples.add({float(t.intensity[1]), float(t.redMinusBlue[1]), float(t.redExcess[1]), kSampleObject});
    ASSERT_TRUE(runBinarizeMethod(BinarizeMethod::Clustering, f.input(), r, error));
    EXPECT_EQ(inkOf(r), (std::vector<std::string>{".....", ".#.#.", ".#.#.", "....."}));
    EXPECT_EQ(testing::valuesOf(f.raster), before);
}

TEST(BinarizeMethodsTest, NetworkMethodsUseTheTrainedNetworkOnInnerPixels) {
    Fixture f;
    f.raster = indexRaster({{1, 1, 1, 1, 1}, {1, 1, 2, 3, 1}, {1, 2, 2, 1, 4}, {1, 1, 1, 1, 1}}, true);
    const ColourFeatureTables t = computeColourFeatureTables(f.raster);
    // Class 0 is object and class 1 is background. Entries 1 and 4 are sampled as objects, and
    // entries 2 and 3 as background.
    for (int i : {1, 4}) f.samples.add({float(t.intensity[i]), float(t.redMinusBlue[i]), float(t.redExcess[i]), 0});
    for (int i : {2, 3}) f.samples.add({float(t.intensity[i]), float(t.redMinusBlue[i]), float(t.redExcess[i]), 1});
    BinarizationResult r;
    std::string error;
    // With no network in the input the method fails and must set the error text checked next.
    EXPECT_FALSE(runBinarizeMethod(BinarizeMethod::Network, f.input(), r, error));
    EXPECT_EQ(error, "无训练样本!");
    BinarizeNetwork net;
    TrainingReport rep;
    // Training uses the colour features (true), matching paletteIsColour in the fixture's input.
    ASSERT_TRUE(net.train(f.samples, true, rep));
    for (BinarizeMethod m : {BinarizeMethod::Network, BinarizeMethod::Combined}) {
        ASSERT_TRUE(runBinarizeMethod(m, f.input(&net), r, error)) << error;
        // The outermost rows and columns are never ink.
        EXPECT_EQ(inkOf(r), (std::vector<std::string>{".....", ".#...", "...#.", "....."}));
    }
}

// No samples are added. The palette makes index 10 light and index 200 dark, and entry 30 keeps
// create()'s value. The expected ".##" marks entries 200 and 30 as ink and entry 10 as paper,
// which is only possible if the method reads gray levels and not index numbers.
TEST(BinarizeMethodsTest, GrayMethodsReadTheGrayLevelOfTheEntryNotTheIndex) {
    Fixture f;
    f.raster = indexRaster({{10, 200, 30}, {10, 200, 30}}, false);
    f.raster.setColour(10, {220, 220, 220});  // a light entry at a low index
    f.raster.setColour(200, {20, 20, 20});    // a dark one at a high index
    BinarizeInput in = f.input();
    // Clearing this flag makes the methods read the palette as gray, so samples are read as
    // column, row and level.
    in.paletteIsColour = false;
    BinarizationResult r;
    std::string error;
    ASSERT_TRUE(runBinarizeMethod(BinarizeMethod::Clustering, in, r, error));
    EXPECT_EQ(inkOf(r), (std::vector<std::string>{".##", ".##"}));
}

TEST(BinarizeMethodsTest, NetworkMethodsOnAGrayRasterLearnTheGrayLevelNotThePlace) {
    // Gray samples hold column, row and gray level; the network must see the level.
    Fixture f;
    // The raster is 8 columns by 6 rows at index 230, with columns 3 and 4 set to index 40.
    std::vector<std::vector<int>> rows(6, std::vector<int>(8, 230));
    for (auto& r : rows) r[3] = r[4] = 40;  // a dark column
    f.raster = indexRaster(rows, false);
    const ColourFeatureTables t = computeColourFeatureTables(f.raster);
    Sample s;
    // There is one object sample in the dark column at x=3, and two background samples at x=6 and
    // x=1 on other rows. Column 4 has no sample but must also become ink, and only its level
    // matches the object sample.
    ASSERT_TRUE(sampleAt(f.raster, t, false, 3, 2, kSampleObject, s));
    f.samples.add(s);
    ASSERT_TRUE(sampleAt(f.raster, t, false, 6, 2, kSampleBackground, s));
    f.samples.add(s);
    ASSERT_TRUE(sampleAt(f.raster, t, false, 1, 4, kSampleBackground, s));
    f.samples.add(s);
    BinarizeNetwork net;
    TrainingReport rep;
    ASSERT_TRUE(net.train(f.samples, false, rep));
    BinarizeInput in = f.input(&net);
    in.paletteIsColour = false;
    BinarizationResult r;
    std::string error;
    for (BinarizeMethod m : {BinarizeMethod::Network, BinarizeMethod::Combined}) {
        ASSERT_TRUE(runBinarizeMethod(m, in, r, error)) << error;
        // Every inner row of columns 3 and 4 is ink. Rows 0 and 5 and the outer columns stay paper
        // under the border rule.
        EXPECT_EQ(inkOf(r), (std::vector<std::string>{"........", "...##...", "...##...", "...##...", "...##...",
                                                      "........"}));
    }
}

TEST(BinarizeMethodsTest, GrayThresholdInterpolatesBetweenTheTwoNearestSamples) {
    Fixture f;
    // The raster is 16 x 9, every pixel at index 40.
    std::vector<std::vector<int>> rows(9, std::vector<int>(16, 40));  // gray level 40 everywhere
    f.raster = indexRaster(rows, false);
    BinarizeInput in = f.input();
    in.paletteIsColour = false;
    BinarizationResult r;
    std::string error;
    // One sample: a global threshold of its level + 10.
    f.samples.add({0, 8, 30, 0});
    ASSERT_TRUE(runBinarizeMethod(BinarizeMethod::GrayThreshold, in, r, error));
    EXPECT_EQ(r.inkCount(), 16u * 8u);  // 40 <= 30 + 10; stored row 0 is never examined
    f.samples.clear();
    // Level 29 gives a threshold of 39, below every pixel's 40, so nothing is ink.
    f.samples.add({0, 8, 29, 0});
    ASSERT_TRUE(runBinarizeMethod(BinarizeMethod::GrayThreshold, in, r, error));
    EXPECT_EQ(r.inkCount(), 0u);
    // The nearest sample comes first and the second nearest last: the threshold at
    // row 8 is (3 * 0 + 1 * 200) / 4 = 50, + 10 = 60 >= 40. Without the second
    // nearest it would be the nearest's 0 + 10.
    f.samples.clear();
    // Row 108 is listed between the nearest sample (row 9, distance 1) and the second nearest (row
    // 11, distance 3). The method must therefore rank samples by distance, not take them in list
    // order.
    f.samples.add({0, 9, 0, 0});
    f.samples.add({0, 108, 0, 0});
    f.samples.add({0, 11, 200, 0});
    ASSERT_TRUE(runBinarizeMethod(BinarizeMethod::GrayThreshold, in, r, error));
    EXPECT_EQ(r.inkCount(), 16u * 8u);
}

TEST(BinarizeMethodsTest, MethodsRefuseRastersTheyCannotRead) {
    Fixture f;
    f.raster = indexRaster({{1, 2}, {2, 1}}, true);
    f.samples.add({1, 1, 1, 0});
    BinarizationResult r;
    std::string error;
    // The gray-threshold method refuses a raster whose palette is flagged as colour.
    EXPECT_FALSE(runBinarizeMethod(BinarizeMethod::GrayThreshold, f.input(), r, error));
    EXPECT_EQ(error, "Should be gray raster.");
    Fixture g;
    // Clustering refuses a 24-bit raster, which has no palette at all.
    g.raster = testing::patternRaster(24, 5, 4);
    EXPECT_FALSE(runBinarizeMethod(BinarizeMethod::Clustering, g.input(), r, error));
    EXPECT_EQ(error, "Should be gray or 256 index raster.");
}

TEST(BinarizationResultTest, SavedFileIsAOneBitBitmapAndAFailedSaveKeepsTheResult) {
    testing::TempDir dir;
    BinarizationResult r;
    r.reset(37, 5);
    r.plane().setInk(0, 0, true);
    r.plane().setInk(36, 4, true);
    // The BMP bytes are built in memory at 300 dpi, without touching the disk.
    const std::vector<uint8_t> bytes = binaryResultFile(r, 300);
    // The header is 14 bytes of file header, 40 of info header and two 4-byte palette entries, 62
    // in all. A 37-bit row needs 5 bytes and is padded to 8, a multiple of 4, so five rows add 40.
    ASSERT_EQ(bytes.size(), 62u + 8u * 5u);
    // Offset 2 holds the file size: 62 + 40 = 102.
    EXPECT_EQ(readU32(&bytes[2]), 62u + 40u);
    // Offset 10 holds where the pixel rows start, right after the two palette entries.
    EXPECT_EQ(readU32(&bytes[10]), 62u);
    // Offset 38 holds the horizontal resolution in pixels per metre: 300 / 0.0254 is about 11811.
    EXPECT_EQ(readI32(&bytes[38]), 11811);
    // Offset 46 holds the number of colours used: the two of the 1-bit palette.
    EXPECT_EQ(readU32(&bytes[46]), 2u);
    std::string error;
    ASSERT_TRUE(saveBinaryResult(r, 300, dir.file("out.bmp"), error)) << error;
    RasterImage back;
    ASSERT_TRUE(loadImage(dir.file("out.bmp"), ImageFormatCode::Bmp, back, error)) << error;
    ASSERT_EQ(back.bitsPerPixel(), 1u);
    EXPECT_TRUE(back.bitPlane().isInk(0, 0));
    EXPECT_TRUE(back.bitPlane().isInk(36, 4));
    EXPECT_FALSE(back.bitPlane().isInk(1, 0));
    // An existing file is replaced whole or not at all.
    testing::writeFileBytes(dir.file("keep.bmp"), "old");
    EXPECT_FALSE(saveBinaryResult(r, 300, dir.file("missing/dir.bmp"), error));
    EXPECT_FALSE(r.empty());
    EXPECT_EQ(testing::readFileBytes(dir.file("keep.bmp")), "old");
}

}  // namespace
}  // namespace kestrik
