// Binarization against the truth of generated colour sheets: each sample method finds
// the sampled ink along the middle of every line and marks little else; the automatic
// threshold finds all inks on paper that darkens strongly from left to right, where one
// global threshold does not.
#include <gtest/gtest.h>

#include <cstdio>

#include "raster/adaptive_threshold.h"
#include "raster/binarize_methods.h"
#include "raster/colour_sheet.h"
#include "raster/convert_to_8bit.h"
#include "raster/thin_passes.h"

namespace kestrik {
namespace {

struct Score {
    double recall = 0;     // truth skeleton pixels found
    double precision = 0;  // result ink within one pixel of the truth
};

// Ink is bit 0, so a bitwise AND of the masks keeps a pixel as ink if any mask has it. Starting
// from 0xFF means starting from all paper. Every mask must be as long as the first.
std::vector<uint8_t> unionOf(const std::vector<const std::vector<uint8_t>*>& masks) {
    std::vector<uint8_t> u(masks[0]->size(), 0xFF);
    for (const auto* m : masks)
        for (size_t i = 0; i < u.size(); ++i) u[i] &= (*m)[i];
    return u;
}

// The truth is taken by value because ThinPasses runs on a plane over its bytes. Precision is
// counted before that call, against the full strokes. Recall is counted after it, over whatever
// the plane then holds.
Score score(const BinarizationResult& result, std::vector<uint8_t> truth) {
    const int32_t w = result.width, h = result.height, stride = BitPlane::strideFor(w);
    const BitPlane t{truth.data(), w, h, stride};
    const BitPlane r = result.plane();
    int64_t near = 0, ink = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (!r.isInk(x, y)) continue;
            ++ink;
            bool ok = false;
            for (int dy = -1; dy <= 1 && !ok; ++dy)
                for (int dx = -1; dx <= 1 && !ok; ++dx) ok = t.contains(x + dx, y + dy) && t.isInk(x + dx, y + dy);
            near += ok;
        }
    std::vector<uint8_t> marks(truth.size());
    ThinSettings s;
    ThinPasses(t, marks, 40, s, nullptr);
    int64_t skeleton = 0, found = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (t.isInk(x, y)) {
                ++skeleton;
                found += r.isInk(x, y);
            }
    Score sc;
    // No truth ink counts as full recall, and a result with no ink counts as full precision.
    sc.recall = skeleton ? static_cast<double>(found) / static_cast<double>(skeleton) : 1.0;
    sc.precision = ink ? static_cast<double>(near) / static_cast<double>(ink) : 1.0;
    return sc;
}

// Samples on the middle of one ink's lines (object) and on paper and the other inks
// (background), taken from the 8-bit sheet as the sampling tool takes them.
SampleList samplesFor(const RasterImage& raster, const ColourFeatureTables& tables, const ColourSheet& sheet,
                      size_t inkIndex) {
    // The marks vector is scratch space for ThinPasses, sized like the truth bytes.
    SampleList l;
    const int32_t w = raster.width(), h = raster.height();
    for (size_t k = 0; k < sheet.inks.size(); ++k) {
        std::vector<uint8_t> truth = sheet.inks[k].truth;
        const BitPlane t{truth.data(), w, h, BitPlane::strideFor(w)};
        std::vector<uint8_t> marks(truth.size());
        ThinPasses(t, marks, 40, ThinSettings{}, nullptr);
        // The chosen ink gets 12 object samples and every other ink 4 background samples.
        const int wanted = k == inkIndex ? 12 : 4;
        int taken = 0;
        for (int32_t i = 0; taken < wanted && i < w * h; ++i) {
            // A fixed arithmetic scatter spreads the candidate pixels over the sheet, so every run
            // picks the same samples. The loop stops after the wanted count or after w * h
            // candidates, whichever comes first, so an ink with few stroke pixels can yield fewer.
            const int32_t x = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % w), y = static_cast<int32_t>((static_cast<int64_t>(i) * 104729 / w) % h);
            if (!t.isInk(x, y)) continue;
            Sample s;
            // Only samples that sampleAt accepts are added and counted towards the wanted number.
            if (sampleAt(raster, tables, true, x, y, k == inkIndex ? kSampleObject : kSampleBackground, s)) {
                l.add(s);
                ++taken;
            }
        }
    }
    // Six paper samples are taken on row 3, at x = 5 + i * (w - 10) / 6. For w = 900 that gives 5,
    // 153, 301, 450, 598 and 746.
    for (int i = 0; i < 6; ++i) {
        Sample s;
        // Paper between the lines.
        const int32_t x = 5 + i * (w - 10) / 6, y = 3;
        if (sampleAt(raster, tables, true, x, y, kSampleBackground, s)) l.add(s);
    }
    return l;
}

TEST(BinarizeQualityTest, EachSampleMethodFindsTheSampledInk) {
    ColourSheetOptions o;
    o.width = 900;
    o.height = 700;
    o.seed = 3;
    const ColourSheet sheet = generateColourSheet(o);
    RasterImage raster = sheet.image;
    std::string error;
    // The methods accept only gray or 256-index rasters, so the generated 24-bit sheet is first
    // reduced to 8 bits.
    ASSERT_TRUE(convertTo8Bit(raster, EightBitMode::Auto, error)) << error;
    const ColourFeatureTables tables = computeColourFeatureTables(raster);
    for (size_t ink = 0; ink < sheet.inks.size(); ++ink) {
        const SampleList samples = samplesFor(raster, tables, sheet, ink);
        BinarizeNetwork net;
        TrainingReport rep;
        ASSERT_TRUE(net.train(samples, true, rep));
        for (BinarizeMethod m : {BinarizeMethod::Clustering, BinarizeMethod::Network, BinarizeMethod::Combined}) {
            // All three methods share the same tables, samples and trained network, so their
            // scores differ only by method.
            BinarizeInput in{&raster, &tables, true, &samples, &net};
            BinarizationResult result;
            ASSERT_TRUE(runBinarizeMethod(m, in, result, error)) << error;
            const Score s = score(result, sheet.inks[ink].truth);
            // Printing the scores lets the margin above 0.97 be read even when the test passes.
            std::printf("%s method %d: recall %.4f precision %.4f\n", sheet.inks[ink].name.c_str(), static_cast<int>(m),
                        s.recall, s.precision);
            EXPECT_GE(s.recall, 0.97) << sheet.inks[ink].name << " method " << static_cast<int>(m);
            EXPECT_GE(s.precision, 0.97) << sheet.inks[ink].name << " method " << static_cast<int>(m);
        }
    }
}

TEST(BinarizeQualityTest, AutomaticThresholdFollowsShadedPaperWhereOneGlobalThresholdFails) {
    ColourSheetOptions o;
    o.width = 1200;
    o.height = 800;
    o.seed = 5;
    o.shade = 0.6;
    const ColourSheet sheet = generateColourSheet(o);
    // The union covers the first three inks, so the sheet must have at least three.
    const std::vector<uint8_t> all = unionOf({&sheet.inks[0].truth, &sheet.inks[1].truth, &sheet.inks[2].truth});
    BinarizationResult result;
    std::string error;
    ASSERT_TRUE(binarizeAuto(sheet.image, AutoBinarizeOptions{}, result, error)) << error;
    const Score a = score(result, all);
    std::printf("auto: recall %.4f precision %.4f\n", a.recall, a.precision);
    EXPECT_GE(a.recall, 0.97);
    EXPECT_GE(a.precision, 0.97);
    ASSERT_TRUE(binarizeOtsu(sheet.image, result, error));
    const Score g = score(result, all);
    std::printf("otsu: recall %.4f precision %.4f\n", g.recall, g.precision);
    // Otsu must fall below 0.97 in recall, precision or both on the shaded paper.
    EXPECT_TRUE(g.recall < 0.97 || g.precision < 0.97);
}

}  // namespace
}  // namespace kestrik
