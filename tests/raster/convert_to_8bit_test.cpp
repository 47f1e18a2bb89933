// "转换为8位影像": lossless where it can be, else a palette that keeps ink colours apart.
#include <gtest/gtest.h>

#include <cstdlib>

#include "raster/convert_to_8bit.h"
#include "raster_fixtures.h"

namespace kestrik {
namespace {

// Each case goes through Auto mode and must come out 8-bit, be reported lossless and render to the
// same picture string as before.
TEST(ConvertTo8BitTest, LosslessCasesKeepThePicture) {
    struct Case {
        const char* what;
        RasterImage image;
    };
    RasterImage gray24;
    ASSERT_TRUE(gray24.create(30, 7, 24));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 30; ++x) {
            // g = x * 8 + y runs from 0 to 29 * 8 + 6 = 238, and since y stays below 8 every pixel
            // gets its own gray with three equal channels.
            const uint32_t g = static_cast<uint32_t>(x * 8 + y);
            gray24.setPixel(x, y, g | (g << 8) | (g << 16));
        }
    RasterImage few24;
    ASSERT_TRUE(few24.create(20, 9, 24));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 20; ++x) few24.setPixel(x, y, static_cast<uint32_t>((x % 5) * 0x203040 + (y % 3) * 0x10));
    Case cases[] = {{"1-bit", testing::patternRaster(1)}, {"4-bit", testing::patternRaster(4)},
                    {"gray 24-bit", gray24}, {"15 colours", few24}};
    for (Case& c : cases) {
        const std::string before = testing::pictureOf(c.image);
        std::string error;
        EightBitReport rep;
        ASSERT_TRUE(convertTo8Bit(c.image, EightBitMode::Auto, error, &rep)) << c.what << error;
        EXPECT_EQ(c.image.bitsPerPixel(), 8u) << c.what;
        EXPECT_TRUE(rep.lossless) << c.what;
        EXPECT_EQ(testing::pictureOf(c.image), before) << c.what;
    }
}

TEST(ConvertTo8BitTest, ManyColoursKeepSparseInkColoursApart) {
    // Paper in thousands of shades, and three inks of a few dozen pixels each.
    RasterImage img;
    ASSERT_TRUE(img.create(300, 200, 24));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            // The red, green and blue channels span 200..249, 195..244 and 170..229, which gives
            // thousands of paper shades and forces a lossy palette.
            const uint32_t r = 200 + static_cast<uint32_t>((x * 7 + y * 3) % 50), g = 195 + static_cast<uint32_t>((x * 5 + y) % 50),
                           b = 170 + static_cast<uint32_t>((x + y * 11) % 60);
            img.setPixel(x, y, r | (g << 8) | (b << 16));
        }
    const Rgb inks[] = {{150, 80, 30}, {40, 90, 200}, {30, 30, 30}};
    for (int k = 0; k < 3; ++k)
        for (int x = 10; x < 40; ++x) {
            const Rgb c = inks[k];
            // Each ink is a 30-pixel run in row 20, 50 or 80, a tiny share of the 60000 pixels.
            img.setPixel(x, 20 + 30 * k, c.r | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16));
        }
    std::string error;
    EightBitReport rep;
    ASSERT_TRUE(convertTo8Bit(img, EightBitMode::Auto, error, &rep)) << error;
    EXPECT_FALSE(rep.lossless);
    EXPECT_LE(rep.colours, 256);
    for (int k = 0; k < 3; ++k) {
        const Rgb c = img.pixelColour(25, 20 + 30 * k);
        // The sum of absolute channel differences must be at most 24, so each ink needs a palette
        // entry close to its own colour.
        EXPECT_LE(std::abs(c.r - inks[k].r) + std::abs(c.g - inks[k].g) + std::abs(c.b - inks[k].b), 24) << k;
    }
    // Paper stays paper.
    const Rgb p = img.pixelColour(150, 150);
    // Paper red is at least 200, so a value above 180 means the paper was not mapped to an ink.
    EXPECT_GT(p.r, 180);
}

TEST(ConvertTo8BitTest, GrayModeUsesTheLuminanceWeights) {
    RasterImage img;
    ASSERT_TRUE(img.create(2, 1, 24));
    // Red sits in the low byte; the exact weighted sum is 153.5, and the test expects 153.
    img.setPixel(0, 0, 100u | (200u << 8) | (50u << 16));  // 30 + 118 + 5.5 = 153.5
    img.setPixel(1, 0, 0xFFFFFFu);
    std::string error;
    ASSERT_TRUE(convertTo8Bit(img, EightBitMode::Gray, error)) << error;
    EXPECT_EQ(img.pixel(0, 0), 153u);
    EXPECT_EQ(img.pixel(1, 0), 255u);
    // In Gray mode index i means gray i, so index 153 shows as (153, 153, 153).
    EXPECT_EQ(img.colour(153), (Rgb{153, 153, 153}));
}

}  // namespace
}  // namespace kestrik
