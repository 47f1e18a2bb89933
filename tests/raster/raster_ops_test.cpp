/*
 * Checks the raster transforms against tiny ASCII drawings and against each other at 1, 4, 8 and
 * 24 bits per pixel. drawing() turns '#' art into an image of the chosen depth, and art() reads an
 * image back by luminance, so every expected result is written as art and compared by appearance.
 * The parameterised suite pairs each operation with an input and an expected drawing. The plain
 * tests cover round trips, background fill after a free rotation, the light adjustment, refused
 * arguments leaving the image untouched, and the byte-wise 1-bit paths against the 8-bit per-pixel
 * results, including the state of row padding.
 */
#include "raster/raster_ops.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/ascii_raster.h"
#include "raster_fixtures.h"

namespace kestrik {
namespace {

// A raster of the given depth showing the ASCII drawing: '#' black ink on white.
RasterImage drawing(const std::vector<std::string>& art, uint32_t bits) {
    // The first row sets the width, so every row of the art must be as long as art[0].
    const int32_t w = static_cast<int32_t>(art[0].size()), h = static_cast<int32_t>(art.size());
    RasterImage img;
    EXPECT_TRUE(img.create(w, h, bits));
    if (bits == 4) {  // black at 0, white at 15 in the standard table
        img.setColour(0, {0, 0, 0});
        img.setColour(15, {255, 255, 255});
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool ink = art[y][x] == '#';
            uint32_t v;
            // Ink is always value 0 and paper is the largest value of the depth: 1, 15 or 255, and
            // 0xFFFFFF for 24 bits, the only other depth used here.
            switch (bits) {
                case 1:
                    v = ink ? 0 : 1;
                    break;
                case 4:
                    v = ink ? 0 : 15;
                    break;
                case 8:
                    v = ink ? 0 : 255;
                    break;
                default:
                    v = ink ? 0 : 0xFFFFFF;
            }
            img.setPixel(x, y, v);
        }
    return img;
}

// Back to ASCII: '#' where the pixel is dark.
std::vector<std::string> art(const RasterImage& img) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < img.height(); ++y) {
        std::string r;
        // Thresholding luminance at 128 makes the comparison independent of depth: a palette index
        // and a true-colour value that look alike give the same character, so one expected drawing
        // serves all four depths.
        for (int32_t x = 0; x < img.width(); ++x) r += img.pixelColour(x, y).luminance() < 128 ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

// Seven wide and four tall, with no symmetry, so each turn, mirror and flip below gives a
// different expected drawing.
const std::vector<std::string> kShape = {
    "##.....",
    "#......",
    "#...#..",
    ".......",
};

// The name becomes the test's name suffix; op returns false to report a refusal, which fails the
// case.
struct OpCase {
    const char* name;
    std::function<bool(RasterImage&)> op;
    std::vector<std::string> input;
    std::vector<std::string> expected;
};

// Holds no state; each OpCase below supplies the work. In the crop case the 4x3 result is columns
// 1 to 4 and rows 0 to 2 of kShape, so crop's third and fourth arguments are exclusive edges;
// dilate and erode with 2 move an ink boundary by one pixel in each direction.
class TransformEffect : public ::testing::TestWithParam<OpCase> {};

// Each transform's effect on a tiny drawing, the same at every depth.
TEST_P(TransformEffect, ShowsOnATinyRasterAtEveryDepth) {
    const OpCase& c = GetParam();
    for (uint32_t bits : {1u, 4u, 8u, 24u}) {
        SCOPED_TRACE(bits);
        RasterImage img = drawing(c.input, bits);
        ASSERT_TRUE(c.op(img));
        EXPECT_EQ(art(img), c.expected);
        EXPECT_EQ(img.bitsPerPixel(), bits);
    }
}

// RotateRight traced on kShape: the 7x4 image becomes 4x7 and old (x, y) lands at column 3 - y,
// row x, so the top row's ink at x 0 and 1 becomes column 3 of rows 0 and 1, and (4, 2) becomes
// column 1 of row 4. ResampleHalvesRoundingDown: 7x4 to 3x2 samples source column x * 7 / 3
// rounded down, giving 0, 2, 4, and source row y * 4 / 2, giving 0 and 2, so the ink in column 6
// is never read.
INSTANTIATE_TEST_SUITE_P(
    Transforms, TransformEffect,
    ::testing::Values(
        OpCase{"RotateRight",
               [](RasterImage& i) { return rotateRight(i); },
               kShape,
               {".###", "...#", "....", "....", ".#..", "....", "...."}},
        OpCase{"RotateLeft",
               [](RasterImage& i) { return rotateLeft(i); },
               kShape,
               {"....", "....", "..#.", "....", "....", "#...", "###."}},
        OpCase{"RotateByNinetyDegrees",
               [](RasterImage& i) { return rotateDegrees(i, 90); },
               kShape,
               {".###", "...#", "....", "....", ".#..", "....", "...."}},
        OpCase{
            "Mirror", [](RasterImage& i) { return mirror(i); }, kShape, {".....##", "......#", "..#...#", "......."}},
        OpCase{"Flip", [](RasterImage& i) { return flip(i); }, kShape, {".......", "#...#..", "#......", "##....."}},
        OpCase{"CropKeepsTheRectangle",
               [](RasterImage& i) { return crop(i, 1, 0, 5, 3); },
               kShape,
               {"#...", "....", "...#"}},
        OpCase{"DilateGrowsInk",
               [](RasterImage& i) { return dilate(i, 2); },
               {".....", ".....", "..#..", ".....", "....."},
               {".....", ".###.", ".###.", ".###.", "....."}},
        OpCase{"ErodeShrinksInk",
               [](RasterImage& i) { return erode(i, 2); },
               {".....", ".###.", ".###.", ".###.", "....."},
               {".....", ".....", "..#..", ".....", "....."}},
        OpCase{"MedianRemovesSpecksAndFillsPinholes",
               [](RasterImage& i) { return median(i, 3); },
               {"...#...", ".......", "#######", "###.###", "#######", "......."},
               {".......", ".......", "#######", "#######", "#######", "......."}},
        OpCase{"EdgeDetectOutlinesInkOnPaper",
               [](RasterImage& i) {
                   // The weights sum to zero, so the weighted sum over a uniform neighbourhood is
                   // zero; the expected outline keeps the one-pixel ring at the block's edge as
                   // ink and turns its interior to paper.
                   return convolve(i, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 3, 0, 0);
               },
               {".......", ".#####.", ".#####.", ".#####.", ".#####.", "......."},
               {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}},
        OpCase{"SmoothKeepsSolidAreas",
               [](RasterImage& i) {
                   // The weights total 16, the figure passed after the kernel size. At the
                   // boundary the centre weight 8 and the five same-side neighbours outweigh the
                   // three neighbours of the other colour, so neither side changes.
                   return convolve(i, {1, 1, 1, 1, 8, 1, 1, 1, 1}, 3, 16, 0);
               },
               {"####....", "####....", "####....", "####...."},
               {"####....", "####....", "####....", "####...."}},
        OpCase{"ResampleHalvesRoundingDown",
               [](RasterImage& i) { return resample(i, 3, 2, 0); },
               {"##..##.", "##..##.", "......#", "......#"},
               {"#.#", "..."}},
        OpCase{"ResampleDoublesByRepeating",
               [](RasterImage& i) { return resample(i, 4, 4, 0); },
               {"#.", ".."},
               {"##..", "##..", "....", "...."}}),
    [](const ::testing::TestParamInfo<OpCase>& info) { return std::string(info.param.name); });

// The odd sizes 37 and 11 keep rows from ending on a byte boundary at 1 and 4 bits, before and
// after a turn.
TEST(RasterOpsTest, QuarterTurnsAndMirrorsUndoThemselves) {
    for (uint32_t bits : {1u, 4u, 8u, 24u}) {
        SCOPED_TRACE(bits);
        const RasterImage original = testing::patternRaster(bits, 37, 11);
        RasterImage img = original;
        // Four right turns make a full circle and must restore every pixel value.
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(rotateRight(img));
        EXPECT_EQ(testing::valuesOf(img), testing::valuesOf(original));
        // A right turn followed by a left turn must cancel.
        ASSERT_TRUE(rotateRight(img));
        ASSERT_TRUE(rotateLeft(img));
        EXPECT_EQ(testing::valuesOf(img), testing::valuesOf(original));
        ASSERT_TRUE(mirror(img));
        ASSERT_TRUE(mirror(img));
        ASSERT_TRUE(flip(img));
        ASSERT_TRUE(flip(img));
        // Compared by block() rather than pixel values, so two mirrors and two flips must also
        // leave the stored data exactly as it was.
        EXPECT_EQ(img.block(), original.block());
    }
}

TEST(RasterOpsTest, RotationFillsUncoveredCornersWithBackground) {
    // A solid 3x3 square of ink at 1 bit, where drawing() uses 1 for paper.
    RasterImage img = drawing({"###", "###", "###"}, 1);
    ASSERT_TRUE(rotateDegrees(img, 45));
    EXPECT_EQ(img.width(), 4);  // 3 * (cos 45 + sin 45) = 4.24
    // The corner falls outside the turned square and must hold 1, the paper value.
    EXPECT_EQ(img.pixel(0, 0), 1u);
    // The centre stays inside the turned square and keeps its ink.
    EXPECT_EQ(img.pixel(img.width() / 2, img.height() / 2), 0u);
}

TEST(RasterOpsTest, LightChangesTheColourTableOrTheTrueColourPixels) {
    RasterImage gray;
    ASSERT_TRUE(gray.create(2, 1, 8));
    // At 8 bits the colour table changes: entry 0 gains 20 while entry 255 stays at 255, so the
    // addition saturates; 100 is a contrast factor of 1.0, as 120 is 1.2 below.
    ASSERT_TRUE(light(gray, 20, 100));
    EXPECT_EQ(gray.colour(0), (Rgb{20, 20, 20}));
    EXPECT_EQ(gray.colour(255), (Rgb{255, 255, 255}));
    RasterImage colour;
    ASSERT_TRUE(colour.create(1, 1, 24));
    colour.setPixel(0, 0, 0x00C86428u);  // r 40, g 100, b 200
    ASSERT_TRUE(light(colour, 0, 120));
    // Red traced: (40 - 128) * 1.2 = -105.6, truncated toward zero to -105, plus 128 gives 23,
    // where flooring the final value would give 22; green -33.6 becomes 95 and blue 86.4 becomes
    // 214.
    EXPECT_EQ(colour.pixelColour(0, 0), (Rgb{23, 95, 214}));  // (v - 128) * 1.2 + 128, truncated
}

TEST(RasterOpsTest, RefusesBadArgumentsWithoutChangingTheImage) {
    RasterImage img = testing::patternRaster(8);
    const auto before = img.block();
    // Four refusals: a zero target width, a crop whose left and right edges are both 10, a kernel
    // of two weights where size 3 needs nine, and a dilation of size 0.
    EXPECT_FALSE(resample(img, 0, 5));
    EXPECT_FALSE(crop(img, 10, 5, 10, 8));
    EXPECT_FALSE(convolve(img, {1, 2}, 3, 1, 0));
    EXPECT_FALSE(dilate(img, 0));
    // None of the refusals may touch the stored block.
    EXPECT_EQ(img.block(), before);
    RasterImage none;
    // An image never created has nothing to turn, so the turn reports false.
    EXPECT_FALSE(rotateRight(none));
}

// The whole-byte 1-bit morphology against the pixel-by-pixel form used for the other
// depths, on random pictures of awkward widths.
TEST(RasterOpsTest, BinaryMorphologyMatchesThePixelByPixelForm) {
    // A fixed seed gives the same pictures on every run; bits 16 and up of each step decide the
    // pixel, and about one in five pixels is ink.
    uint32_t seed = 12345;
    // Widths around one byte (7, 8, 9) and several bytes (31, 33, 70), plus a single pixel, so
    // every way a row can end inside or on a byte is met.
    for (int32_t w : {1, 7, 8, 9, 31, 33, 70}) {
        std::vector<std::string> pic;
        for (int y = 0; y < 13; ++y) {
            std::string row;
            for (int32_t x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                row += ((seed >> 16) % 5 == 0) ? '#' : '.';
            }
            pic.push_back(row);
        }
        for (int k : {1, 2, 3, 4, 5}) {
            for (bool grow : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "w " << w << " k " << k << (grow ? " dilate" : " erode"));
                RasterImage bin = drawing(pic, 1), gray = drawing(pic, 8);
                ASSERT_TRUE(grow ? dilate(bin, k) : erode(bin, k));
                ASSERT_TRUE(grow ? dilate(gray, k) : erode(gray, k));
                // The 1-bit result must look the same as the 8-bit one for every size k from 1 to
                // 5.
                EXPECT_EQ(art(bin), art(gray));
                // Padding stays background.
                const size_t used = (static_cast<size_t>(w) + 7) / 8;
                for (int32_t r = 0; r < bin.height(); ++r)
                    for (size_t i = used; i < bin.rowBytes(); ++i) ASSERT_EQ(bin.storedRow(r)[i], 0xFF);
            }
        }
    }
}

// The byte-wise 1-bit quarter turns and mirror against the pixel-by-pixel form.
TEST(RasterOpsTest, BinaryTurnsAndMirrorMatchThePixelByPixelForm) {
    uint32_t seed = 777;
    // Both sides include sizes that are not multiples of 8, since a quarter turn makes the old
    // height the new row width.
    for (auto [w, h] :
         {std::pair{1, 1}, std::pair{7, 3}, std::pair{8, 9}, std::pair{9, 17}, std::pair{33, 5}, std::pair{70, 13}}) {
        std::vector<std::string> pic;
        for (int y = 0; y < h; ++y) {
            std::string row;
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                // About one pixel in three is ink.
                row += ((seed >> 16) % 3 == 0) ? '#' : '.';
            }
            pic.push_back(row);
        }
        const std::pair<const char*, bool (*)(RasterImage&)> ops[] = {
            {"rotateRight", rotateRight}, {"rotateLeft", rotateLeft}, {"mirror", mirror}};
        for (const auto& [name, op] : ops) {
            SCOPED_TRACE(::testing::Message() << name << " " << w << " x " << h);
            RasterImage bin = drawing(pic, 1), gray = drawing(pic, 8);
            ASSERT_TRUE(op(bin));
            ASSERT_TRUE(op(gray));
            EXPECT_EQ(art(bin), art(gray));
            // Taken from the result, so after a turn it comes from the old height.
            const size_t used = (static_cast<size_t>(bin.width()) + 7) / 8;
            for (int32_t r = 0; r < bin.height(); ++r) {
                for (size_t i = used; i < bin.rowBytes(); ++i) ASSERT_EQ(bin.storedRow(r)[i], 0xFF);
                // The low bits of the last used byte after the final pixel must be set, like the
                // padding bytes; a width of 3 gives 0xFF >> 3 = 0x1F, five bits. When the width is
                // a multiple of 8 that byte is full and the check is skipped.
                const int tail = 0xFF >> (bin.width() % 8);
                if (bin.width() % 8) {
                    ASSERT_EQ(bin.storedRow(r)[used - 1] & tail, tail);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kestrik
