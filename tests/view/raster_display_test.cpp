#include "view/raster_display.h"

#include <gtest/gtest.h>

#include <random>

#include "common/ascii_raster.h"
#include "raster/raster_image.h"
#include "view/pixel_canvas.h"

namespace kestrik {
namespace {

using testing::AsciiRaster;

TEST(BinaryReduction, KeepsInkOfEveryBlock) {
    AsciiRaster src({
        "#.......#",
        "........#",
        "...#.....",
        ".........",
        "......#..",
    });
    OwnedBitPlane out;
    ReduceBinaryByTwo(src.plane(), out);
    EXPECT_EQ(AsciiRaster::toAscii(out.plane), (std::vector<std::string>{
                                                   "#...#",
                                                   ".#...",
                                                   "...#.",
                                               }));
}

TEST(BinaryReduction, FastFormMatchesTheReferenceOnRandomSheets) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 40; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 90), h = 1 + static_cast<int>(rng() % 30);
        AsciiRaster src(w, h);
        BitPlane p = src.plane();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.setInk(x, y, rng() % 7 == 0);
        // Ink in the padding bits must not leak into the last column.
        for (int y = 0; y < h; ++y)
            for (int i = (w + 7) / 8; i < p.stride; ++i) p.imageRow(y)[i] = 0;
        if (w % 8) {
            for (int y = 0; y < h; ++y) p.imageRow(y)[w / 8] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
        }
        OwnedBitPlane fast, ref;
        ReduceBinaryByTwo(p, fast);
        ReduceBinaryByTwoReference(p, ref);
        ASSERT_EQ(AsciiRaster::toAscii(fast.plane), AsciiRaster::toAscii(ref.plane)) << w << "x" << h;
    }
}

TEST(BinaryPyramid, LevelForScaleNeverSkipsPixels) {
    EXPECT_EQ(PyramidLevelFor(0.25f), 0);
    EXPECT_EQ(PyramidLevelFor(1.0f), 0);
    EXPECT_EQ(PyramidLevelFor(1.5f), 1);
    EXPECT_EQ(PyramidLevelFor(8.0f), 3);
    EXPECT_EQ(PyramidLevelFor(15.0f), 4);
    EXPECT_EQ(PyramidLevelFor(22.0f), 5);
}

// A one-pixel vertical line on a large binary sheet shown at scale 8 stays visible:
// plain sampling of every eighth column would miss it.
TEST(RasterDisplay, ThinLineSurvivesAReducedView) {
    RasterImage img;
    ASSERT_TRUE(img.create(4000, 800, 1));
    BitPlane p = img.bitPlane();
    for (int y = 0; y < 800; ++y) p.setInk(1203, y, true);  // column 1203: not a multiple of 8
    RasterDisplay display;
    display.setRaster(&img);
    Viewport v;
    v.setSheetSize(4000, 800, true);
    v.setClientSize(500, 100);
    v.setScale(8.0f);
    PixelCanvas canvas(500, 100, 0x123456);
    display.draw(canvas, v);
    int inkColumns = 0;
    for (int x = 0; x < 500; ++x) inkColumns += canvas.pixel(x, 50) == 0x000000;
    EXPECT_GE(inkColumns, 1);
    EXPECT_LE(inkColumns, 2);
    EXPECT_EQ(canvas.pixel(1203 / 8, 50), 0x000000u);
    EXPECT_EQ(canvas.pixel(10, 50), 0xFFFFFFu);
}

TEST(RasterDisplay, ReducedCopiesAreBuiltOnceAndDroppedWhenTheRasterChanges) {
    RasterImage img;
    ASSERT_TRUE(img.create(2000, 2000, 1));
    img.bitPlane().setInk(1999, 1999, true);
    RasterDisplay display;
    display.setRaster(&img);
    Viewport v;
    v.setSheetSize(2000, 2000, true);
    v.setClientSize(200, 200);
    v.setScale(4.0f);
    PixelCanvas canvas(200, 200);
    display.draw(canvas, v);
    EXPECT_EQ(display.builtLevels(), 2);
    const uint8_t* level2 = display.levelBits(2);
    v.setOrigin(400, 400);  // panning reuses the copies
    display.draw(canvas, v);
    EXPECT_EQ(display.builtLevels(), 2);
    EXPECT_EQ(display.levelBits(2), level2);
    v.setScale(8.0f);
    display.draw(canvas, v);
    EXPECT_EQ(display.builtLevels(), 3);
    display.rasterChanged();
    EXPECT_EQ(display.builtLevels(), 0);
}

}  // namespace
}  // namespace kestrik
