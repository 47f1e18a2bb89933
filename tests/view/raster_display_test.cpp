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

// Colour and gray reduction: each output pixel is the rounded average of its block,
// a block cut by the right or bottom edge averaging the pixels it has.
TEST(ColourReduction, AveragesEachBlock) {
    RasterImage img;
    ASSERT_TRUE(img.create(3, 3, 24));
    img.setPixel(0, 0, 0x0000FF);  // red
    img.setPixel(1, 0, 0x00FF00);  // green
    img.setPixel(0, 1, 0xFF0000);  // blue
    img.setPixel(1, 1, 0xFFFFFF);
    img.setPixel(2, 0, 0x101010);
    img.setPixel(2, 1, 0x202020);
    img.setPixel(0, 2, 0x030303);
    img.setPixel(2, 2, 0x777777);
    const CanvasBitmap src{img.pixels(), 3, 3, 24, static_cast<int>(img.rowBytes()), nullptr};
    OwnedColourLevel out;
    ReduceColourByTwo(src, false, out);
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 2);
    ASSERT_EQ(out.bitsPerPixel, 24);
    const CanvasBitmap lv{out.bytes.data(), 2, 2, 24, out.stride, nullptr};
    PixelCanvas canvas(2, 2);
    canvas.blit(lv, 0, 0, 2, 2, 0, 0, 2, 2);
    EXPECT_EQ(canvas.pixel(0, 0), 0x808080u);  // (255 + 0 + 0 + 255) / 4 per channel, rounded
    EXPECT_EQ(canvas.pixel(1, 0), 0x181818u);  // (0x10 + 0x20) / 2
    EXPECT_EQ(canvas.pixel(0, 1), 0x020202u);  // (3 + 0) / 2, rounded up
    EXPECT_EQ(canvas.pixel(1, 1), 0x777777u);  // the corner pixel alone
}

TEST(ColourReduction, GrayRampStaysEightBitAndOtherPalettesBecomeColour) {
    RasterImage gray;
    ASSERT_TRUE(gray.create(2, 1, 8));
    gray.setPixel(0, 0, 10);
    gray.setPixel(1, 0, 21);
    std::vector<uint32_t> ramp(256);
    for (uint32_t i = 0; i < 256; ++i) ramp[i] = i * 0x010101u;
    OwnedColourLevel out;
    ReduceColourByTwo({gray.pixels(), 2, 1, 8, static_cast<int>(gray.rowBytes()), ramp.data()}, true, out);
    ASSERT_EQ(out.bitsPerPixel, 8);
    EXPECT_EQ(out.bytes[0], 16);  // (10 + 21) / 2, rounded
    std::vector<uint32_t> palette(256, 0);
    palette[10] = 0x0000FF;
    palette[21] = 0x00FF00;
    ReduceColourByTwo({gray.pixels(), 2, 1, 8, static_cast<int>(gray.rowBytes()), palette.data()}, false, out);
    ASSERT_EQ(out.bitsPerPixel, 24);
    EXPECT_EQ(out.bytes[0], 0);     // blue
    EXPECT_EQ(out.bytes[1], 0x80);  // green
    EXPECT_EQ(out.bytes[2], 0x80);  // red
}

// A whole-sheet view of a colour or gray sheet draws from a reduced copy that is
// reused while panning and dropped when the raster changes; the picture matches the
// block averages.
TEST(RasterDisplay, ColourAndGrayReducedCopiesAreReusedAndDropped) {
    for (uint32_t bits : {8u, 24u}) {
        SCOPED_TRACE(bits);
        RasterImage img;
        ASSERT_TRUE(img.create(1600, 1200, bits));
        // Left half dark, right half light.
        for (int y = 0; y < 1200; ++y)
            for (int x = 800; x < 1600; ++x) img.setPixel(x, y, bits == 8 ? 200u : 0xC8C8C8u);
        RasterDisplay display;
        display.setRaster(&img);
        Viewport v;
        v.setSheetSize(1600, 1200, false);
        v.setClientSize(200, 150);
        v.setScale(8.0f);
        PixelCanvas canvas(200, 150, 0x123456);
        display.draw(canvas, v);
        EXPECT_EQ(display.builtLevels(), 3);
        EXPECT_EQ(canvas.pixel(50, 70), 0x000000u);
        EXPECT_EQ(canvas.pixel(150, 70), 0xC8C8C8u);
        const uint8_t* level3 = display.levelBits(3);
        ASSERT_NE(level3, nullptr);
        v.setScale(4.0f);
        v.setOrigin(400, 400);
        display.draw(canvas, v);  // a finer level already built: reused
        EXPECT_EQ(display.builtLevels(), 3);
        EXPECT_EQ(display.levelBits(3), level3);
        EXPECT_EQ(canvas.pixel(199, 0), 0xC8C8C8u);
        // The pixels change: the copies go, and the next paint shows the new pixels.
        for (int y = 0; y < 1200; ++y)
            for (int x = 800; x < 1600; ++x) img.setPixel(x, y, 0);
        display.rasterChanged();
        EXPECT_EQ(display.builtLevels(), 0);
        display.draw(canvas, v);
        EXPECT_EQ(canvas.pixel(199, 0), 0x000000u);
    }
}

}  // namespace
}  // namespace kestrik
