// The sample list, its file, the small network and its weight file.
#include <gtest/gtest.h>

#include <cmath>

#include "common/temp_dir.h"
#include "raster/binarize_network.h"
#include "raster/sample_list.h"

namespace kestrik {
namespace {

SampleList listOf(std::initializer_list<Sample> s) {
    SampleList l;
    for (const Sample& x : s) l.add(x);
    return l;
}

TEST(SampleListTest, ClearingTheLastSampleKeepsTheOthersAndTheListIsBounded) {
    SampleList l = listOf({{1, 2, 3, 0}, {4, 5, 6, 1}, {7, 8, 9, 0}});
    // Removing the last sample leaves the first two, so index 1 is still the sample with featureX
    // 4.
    l.removeLast();
    ASSERT_EQ(l.count(), 2);
    EXPECT_EQ(l[1].featureX, 4);
    // Two hundred empty samples overfill the list, which stops at kMaxSamples. An add on a full
    // list returns false.
    for (int i = 0; i < 200; ++i) l.add({});
    EXPECT_EQ(l.count(), kMaxSamples);
    EXPECT_FALSE(l.add({}));
}

TEST(SampleListTest, GraySamplesTakeTheGrayLevelOfTheEntryAndTheClickedClass) {
    RasterImage img;
    ASSERT_TRUE(img.create(4, 3, 8));
    // A gray table that is not a ramp: index 10 is light.
    img.setColour(10, {220, 220, 220});
    img.setPixel(2, 0, 10);
    ColourFeatureTables t = computeColourFeatureTables(img);
    Sample s;
    // false selects gray features: column, row and the entry's level.
    ASSERT_TRUE(sampleAt(img, t, false, 2, 0, kSampleBackground, s));
    EXPECT_EQ(s.featureX, 2);
    // The 3-row raster stores its top row last, so image row 0 becomes stored row 3 - 1 - 0 = 2.
    EXPECT_EQ(s.featureY, 2);  // stored row of the top image row
    EXPECT_EQ(s.featureZ, 220);
    EXPECT_EQ(s.sampleClass, kSampleBackground);
    // x=4 is past the right edge of the 4-wide raster and y=-1 is above the top, so both must be
    // refused.
    EXPECT_FALSE(sampleAt(img, t, false, 4, 0, kSampleObject, s));
    EXPECT_FALSE(sampleAt(img, t, false, 0, -1, kSampleObject, s));
}

TEST(SampleListTest, ColourSamplesAreSmoothedWithTheFourNeighbours) {
    RasterImage img;
    ASSERT_TRUE(img.create(3, 3, 8));
    img.setColour(1, {200, 100, 0});
    img.setColour(2, {0, 0, 0});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) img.setPixel(x, y, 2);
    img.setPixel(0, 0, 1);  // corner: two neighbours outside count as the pixel itself
    ColourFeatureTables t = computeColourFeatureTables(img);
    Sample s;
    ASSERT_TRUE(sampleAt(img, t, true, 0, 0, kSampleObject, s));
    // Entry 2 is black, so its intensity, red-minus-blue and red excess are all 0. Each smoothed
    // feature is therefore a share of entry 1's value, and the test expects 0.8 of it.
    EXPECT_NEAR(s.featureX, 0.8 * 100, 1e-3);   // intensity (200+100+0)/3 = 100
    EXPECT_NEAR(s.featureY, 0.8 * 200, 1e-3);   // red minus blue
    EXPECT_NEAR(s.featureZ, 0.8 * 150, 1e-3);   // red excess (400 - 0 - 100) / 2
}

TEST(SampleFileTest, RoundTripKeepsThreeDecimals) {
    testing::TempDir dir;
    SampleList l = listOf({{1.23456f, -2.5f, 300.0f, 0}, {0.0004f, 7.0f, 8.0f, 1}});
    std::string error;
    ASSERT_TRUE(writeSampleFile(dir.file("a.spl"), l, error)) << error;
    // The file is the count on one line, then one line per sample with four values to three
    // decimals. The class is written as a decimal too.
    EXPECT_EQ(testing::readFileBytes(dir.file("a.spl")), "2\n1.235 -2.500 300.000 0.000\n0.000 7.000 8.000 1.000\n");
    SampleList back;
    ASSERT_TRUE(readSampleFile(dir.file("a.spl"), back, error)) << error;
    ASSERT_EQ(back.count(), 2);
    // 1.23456 is rounded to 1.235 on writing, so that is what is read back.
    EXPECT_FLOAT_EQ(back[0].featureX, 1.235f);
    EXPECT_EQ(back[1].sampleClass, kSampleBackground);
}

TEST(SampleFileTest, FaultyFilesLeaveTheListAsItWas) {
    testing::TempDir dir;
    const SampleList before = listOf({{1, 2, 3, 0}});
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"3\n1 2 3 0\n4 5 6 1\n", "short: fewer lines than the count"},
        {"0\n", "count below 1"},
        {"101\n", "count above 100"},
        {"1\n1 2 x 0\n", "a word that is no number"},
        {"1\n1 2 nan 0\n", "a value that is not finite"},
        {"", "empty"},
    };
    for (const Case& c : cases) {
        testing::writeFileBytes(dir.file("bad.spl"), c.text);
        // Each case reads into a copy of a one-sample list, and the copy must come out unchanged.
        SampleList l = before;
        std::string error;
        EXPECT_FALSE(readSampleFile(dir.file("bad.spl"), l, error)) << c.why;
        // Every faulty file, whatever its fault, gives this same text.
        EXPECT_EQ(error, "训练样本不对!") << c.why;
        ASSERT_EQ(l.count(), 1) << c.why;
        EXPECT_EQ(l[0].featureZ, 3) << c.why;
    }
    SampleList l;
    std::string error;
    // A missing file gives a different text from a faulty one. An empty list is refused for
    // writing with that same text.
    EXPECT_FALSE(readSampleFile(dir.file("missing.spl"), l, error));
    EXPECT_EQ(error, "无训练样本!");
    EXPECT_FALSE(writeSampleFile(dir.file("none.spl"), SampleList{}, error));
    EXPECT_EQ(error, "无训练样本!");
    EXPECT_FALSE(writeSampleFile(dir.file("no/such/dir/a.spl"), before, error));
    // The open-failure message is only checked to contain this phrase, since the path is appended
    // to it.
    EXPECT_NE(error.find("Unable to open sample file for output:"), std::string::npos);
}

TEST(BinarizeNetworkTest, StartingWeightsComeFromAFifteenBitGenerator) {
    Rand15 r(1);
    // The classic generator's first values from seed 1.
    EXPECT_EQ(r.next(), 16838);
    EXPECT_EQ(r.next(), 5758);
    const BinarizeNetwork net;
    // Every starting weight of the fresh network (w, v and u) must lie in [0, 0.25).
    for (int j = 0; j < BinarizeNetwork::kHidden; ++j) {
        for (double w : net.w[static_cast<size_t>(j)]) EXPECT_TRUE(w >= 0 && w < 0.25) << w;
        EXPECT_TRUE(net.v[static_cast<size_t>(j)] >= 0 && net.v[static_cast<size_t>(j)] < 0.25);
    }
    EXPECT_TRUE(net.u >= 0 && net.u < 0.25);
}

TEST(BinarizeNetworkTest, TrainingSeparatesInkFromPaperAndStopsOnTheAbsoluteError) {
    // Dark brown ink against light paper and a black of another layer; the fresh
    // network says "ink" (output near 1) for everything, so only the background samples'
    // negative errors can keep training going.
    SampleList l = listOf({{60, 90, 80, 0}, {65, 85, 75, 0}, {235, 20, 10, 1}, {240, 15, 12, 1}, {30, 0, 0, 1}});
    BinarizeNetwork net;
    TrainingReport rep;
    ASSERT_TRUE(net.train(l, true, rep));
    // Training must stop before the epoch cap, with the largest error under kTolerance.
    EXPECT_LT(rep.epochs, BinarizeNetwork::kMaxEpochs);
    EXPECT_LT(rep.maxError, BinarizeNetwork::kTolerance);
    for (const Sample& s : l.samples()) {
        // inputsOf turns the three features into network inputs, and decide must give ink exactly
        // for the class-0 samples.
        const bool ink = net.decide(BinarizeNetwork::inputsOf(s.featureX, s.featureY, s.featureZ));
        EXPECT_EQ(ink, s.sampleClass == kSampleObject) << s.featureX;
    }
    // Several object samples and one background sample near them: the objects reach
    // their target first. Training may only claim convergence when every sample,
    // background ones included, is within tolerance (an epoch that changes nothing).
    for (float gap : {20.0f, 40.0f, 140.0f}) {
        BinarizeNetwork hard;
        SampleList close = listOf({{100, 50, 40, 0}, {101, 50, 40, 0}, {102, 50, 40, 0}, {100 + gap, 50, 40, 1}});
        ASSERT_TRUE(hard.train(close, true, rep));
        // A run that reaches the epoch cap claims no convergence, so nothing more is checked for
        // that gap.
        if (rep.epochs == BinarizeNetwork::kMaxEpochs) continue;
        EXPECT_LT(rep.maxError, BinarizeNetwork::kTolerance);
        for (const Sample& s : close.samples()) {
            // The output is compared with a target of 1 for object samples and 0 for background
            // ones.
            const double o = hard.forward(BinarizeNetwork::inputsOf(s.featureX, s.featureY, s.featureZ));
            EXPECT_LT(std::fabs((s.sampleClass == kSampleObject ? 1.0 : 0.0) - o), BinarizeNetwork::kTolerance) << gap;
        }
    }
    // rfind at position 0 is a prefix test: the report text must begin with this header.
    EXPECT_EQ(trainingReportText(rep).rfind("权值训练:\n迭代数=", 0), 0u);
    EXPECT_FALSE(net.train(SampleList{}, true, rep));
}

TEST(BinarizeNetworkTest, WeightFilesRoundTripAndAShortFileChangesNothing) {
    testing::TempDir dir;
    BinarizeNetwork net;
    TrainingReport rep;
    // The result of train is ignored; the test only needs weights that differ from the starting
    // ones.
    net.train(listOf({{60, 90, 80, 0}, {235, 20, 10, 1}}), true, rep);
    std::string error;
    ASSERT_TRUE(writeWeightFile(dir.file("n.wgt"), net, error)) << error;
    const std::string text = testing::readFileBytes(dir.file("n.wgt"));
    // The weight file is expected to hold exactly 11 lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
    BinarizeNetwork back;
    ASSERT_TRUE(readWeightFile(dir.file("n.wgt"), back, error)) << error;
    // A tolerance of 1e-15 requires the doubles to be written with nearly full precision.
    EXPECT_NEAR(back.w[3][1], net.w[3][1], 1e-15);
    EXPECT_NEAR(back.u, net.u, 1e-15);

    testing::writeFileBytes(dir.file("short.wgt"), text.substr(0, text.size() / 2));
    BinarizeNetwork untouched;
    // Loading half a file must change no weight. The fresh network is also compared with another
    // new one, since every network starts from the same weights.
    const double before = untouched.w[7][2];
    EXPECT_FALSE(readWeightFile(dir.file("short.wgt"), untouched, error));
    EXPECT_EQ(untouched.w[7][2], before);
    EXPECT_EQ(untouched.w[0][0], BinarizeNetwork().w[0][0]);
    EXPECT_FALSE(readWeightFile(dir.file("missing.wgt"), untouched, error));
    EXPECT_EQ(error, "Unable to open weight file");
    EXPECT_FALSE(writeWeightFile(dir.file("no/dir/n.wgt"), net, error));
    EXPECT_EQ(error, "Unable to open weight file for output.");
}

}  // namespace
}  // namespace kestrik
