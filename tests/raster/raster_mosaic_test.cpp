// The raster mosaic: one drawn sheet cut into two overlapping parts, the second turned
// by half a degree through a known affine map, joined back together — at every depth
// the mosaic must give the sheet back. Plus the placement when the second sheet lies
// left of or above the first, the refusals, and what each depth writes.
#include "raster/raster_mosaic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "raster/synthetic_sheet.h"

namespace kestrik {
namespace {

// The sheet every case starts from, as a picture defined everywhere (a scanner samples
// it at pixel centres): smooth shading with soft-edged lines, as a blurred scan has
// them, a few pixels wide so that binary ink survives resampling.
double sheetLevel(double x, double y) {
    auto lineDistance = [](double u, double period) {
        const double m = std::fmod(std::fabs(u), period);
        return std::min(m, period - m);
    };
    const double d =
        std::min(lineDistance(x + 2 * y, 97) / std::sqrt(5.0), lineDistance(3 * x - y, 131) / std::sqrt(10.0));
    const double ink = 130 * std::exp(-d * d / (2 * 1.6 * 1.6));
    const double shade = 170 + 50 * std::sin(x * 0.05) * std::cos(y * 0.04);
    return shade - ink;
}
uint8_t sheetGray(int x, int y) { return static_cast<uint8_t>(sheetLevel(x, y)); }

RasterImage drawSheet(int w, int h, uint32_t bpp, const std::function<uint8_t(int, int)>& gray) {
    RasterImage img;
    EXPECT_TRUE(img.create(w, h, bpp));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t g = gray(x, y);
            if (bpp == 1)
                img.setPixel(x, y, g < 100 ? 0 : 1);
            else if (bpp == 8)
                img.setPixel(x, y, g);
            else
                img.setPixel(x, y, g | (uint32_t{static_cast<uint8_t>(g / 2)} << 8) | (uint32_t{255u - g} << 16));
        }
    return img;
}

AffineMap inverseOf(const AffineMap& m) {
    const double det = m.ax * m.by - m.bx * m.ay;
    AffineMap r;
    r.ax = m.by / det;
    r.bx = -m.bx / det;
    r.ay = -m.ay / det;
    r.by = m.ax / det;
    r.cx = -(r.ax * m.cx + r.bx * m.cy);
    r.cy = -(r.ay * m.cx + r.by * m.cy);
    return r;
}

// Second sheet pixel -> original pixel: a turn by `degrees` and a shift.
AffineMap turnAndShift(double degrees, double dx, double dy) {
    const double a = degrees * 3.14159265358979 / 180;
    return {std::cos(a), -std::sin(a), dx, std::sin(a), std::cos(a), dy};
}

// How far the combined raster is from the original sheet over the pixels that the
// current part or the inside of the second part cover: mean absolute difference of
// the gray channel (or of red for true colour) and the share of binary pixels that
// agree.
struct Agreement {
    double meanDiff = 0;
    double sameShare = 0;
    long compared = 0;
};

Agreement compare(const RasterImage& combined, const MosaicResult& r, int w, int h, int currentWidth,
                  const AffineMap& toSecond, int w2, int h2, uint32_t bpp) {
    Agreement a;
    double sum = 0;
    long same = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double X, Y;
            toSecond.apply(x, y, X, Y);
            const bool inSecond = X > 2 && Y > 2 && X < w2 - 3 && Y < h2 - 3;
            if (x >= currentWidth && !inSecond) continue;
            const uint8_t g = sheetGray(x, y);
            const uint32_t v = combined.pixel(x + r.offsetX, y + r.offsetY);
            ++a.compared;
            if (bpp == 1) {
                same += (v == 0) == (g < 100);
            } else {
                const int got = static_cast<int>(v & 0xFF);
                sum += std::abs(got - g);
            }
        }
    a.meanDiff = sum / static_cast<double>(a.compared);
    a.sameShare = static_cast<double>(same) / static_cast<double>(a.compared);
    return a;
}

struct Split {
    RasterImage current, second;
    AffineMap forward, inverse;  // second -> current, current -> second
};

// The original is W x H; the current part is its left `currentWidth` columns; the
// second part is the picture sampled through `secondToOriginal`.
Split split(int W, int H, int currentWidth, int w2, int h2, const AffineMap& secondToOriginal, uint32_t bpp) {
    Split s;
    s.current = drawSheet(currentWidth, H, bpp, sheetGray);
    s.second = drawSheet(w2, h2, bpp, [&](int X, int Y) {
        double x, y;
        secondToOriginal.apply(X, Y, x, y);
        if (x < 0 || y < 0 || x > W - 1 || y > H - 1) return uint8_t{255};
        return static_cast<uint8_t>(sheetLevel(x, y));
    });
    s.forward = secondToOriginal;  // the current part is the original's left part
    s.inverse = inverseOf(secondToOriginal);
    return s;
}

// Gray and true colour; binary sheets are checked on a generated sheet below (this
// drawing is far denser in line edges than a map sheet).
TEST(RasterMosaic, TwoTurnedHalvesGiveTheSheetBack) {
    const int W = 320, H = 200;
    const AffineMap secondToOriginal = turnAndShift(0.5, 150, -1.5);
    for (uint32_t bpp : {8u, 24u}) {
        SCOPED_TRACE(bpp);
        const Split s = split(W, H, 200, 172, 204, secondToOriginal, bpp);
        RasterImage combined;
        const MosaicResult r =
            buildMosaic(s.current, s.second, s.forward, s.inverse, MosaicFrame::wholeRaster(172, 204), 0, combined);
        ASSERT_EQ(r.status, MosaicStatus::Done);
        EXPECT_GE(combined.width(), W);
        EXPECT_EQ(combined.bitsPerPixel(), bpp);
        const Agreement a = compare(combined, r, W, H, 200, s.inverse, 172, 204, bpp);
        EXPECT_GT(a.compared, W * H * 9 / 10);
        EXPECT_LE(a.meanDiff, 2.0);
    }
}

TEST(RasterMosaic, ASecondSheetLeftOfAndAboveTheFirstMovesTheFirst) {
    // The original is 260 x 180; the current part is its right part from column 93 and
    // row 37 (so its pixel (0,0) is the original's (93,37)); the second part is the
    // original's top-left 120 x 100. A binary offset of 93 is not a whole byte.
    const int W = 260, H = 180, cx = 93, cy = 37;
    for (uint32_t bpp : {1u, 8u, 24u}) {
        SCOPED_TRACE(bpp);
        RasterImage current = drawSheet(W - cx, H - cy, bpp, [&](int x, int y) { return sheetGray(x + cx, y + cy); });
        RasterImage second = drawSheet(120, 100, bpp, sheetGray);
        const AffineMap forward{1, 0, -cx, 0, 1, -cy};  // second (= original) -> current
        const AffineMap inverse = inverseOf(forward);
        RasterImage combined;
        const MosaicResult r =
            buildMosaic(current, second, forward, inverse, MosaicFrame::wholeRaster(120, 100), 0, combined);
        ASSERT_EQ(r.status, MosaicStatus::Done);
        EXPECT_EQ(r.offsetX, cx);
        EXPECT_EQ(r.offsetY, cy);
        EXPECT_EQ(combined.width(), W);
        EXPECT_EQ(combined.height(), H);
        long wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool covered = (x >= cx && y >= cy) || (x < 119 && y < 99);
                if (!covered) continue;
                const RasterImage expected = drawSheet(1, 1, bpp, [&](int, int) { return sheetGray(x, y); });
                wrong += combined.pixel(x, y) != expected.pixel(0, 0);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(RasterMosaic, RefusalsLeaveTheTargetAlone) {
    RasterImage eight, one, four;
    ASSERT_TRUE(eight.create(20, 10, 8));
    ASSERT_TRUE(one.create(20, 10, 1));
    ASSERT_TRUE(four.create(20, 10, 4));
    RasterImage target;
    ASSERT_TRUE(target.create(3, 3, 8));
    const std::vector<uint8_t> before = target.block();
    const AffineMap id;
    const MosaicFrame f = MosaicFrame::wholeRaster(20, 10);
    EXPECT_EQ(buildMosaic(eight, one, id, id, f, 0, target).status, MosaicStatus::NotSameType);
    EXPECT_EQ(buildMosaic(four, four, id, id, f, 0, target).status, MosaicStatus::Colour16);
    const AffineMap huge{1e9, 0, 0, 0, 1, 0};
    EXPECT_EQ(buildMosaic(eight, eight, huge, id, f, 0, target).status, MosaicStatus::NoMemory);
    EXPECT_EQ(target.block(), before);
}

TEST(RasterMosaic, PaletteRastersTakeTheNearestColourOfTheCurrentTable) {
    // The second sheet stores the same grays through a reversed table: its indexes must
    // not be interpolated or copied, but mapped to the current table's colours.
    RasterImage current = drawSheet(40, 30, 8, sheetGray);
    RasterImage second;
    ASSERT_TRUE(second.create(40, 30, 8));
    for (uint32_t i = 0; i < 256; ++i) second.setColour(i, {uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i)});
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) second.setPixel(x, y, 255u - sheetGray(x + 30, y));
    const AffineMap forward{1, 0, 30, 0, 1, 0};
    RasterImage combined;
    const MosaicResult r =
        buildMosaic(current, second, forward, inverseOf(forward), MosaicFrame::wholeRaster(40, 30), 0, combined);
    ASSERT_EQ(r.status, MosaicStatus::Done);
    EXPECT_EQ(combined.width(), 70);
    long wrong = 0;
    for (int y = 1; y < 29; ++y)
        for (int x = 31; x < 69; ++x) wrong += combined.pixel(x, y) != sheetGray(x, y);
    EXPECT_EQ(wrong, 0);
}

TEST(RasterMosaic, WhatTheSecondSheetWritesOverTheFirst) {
    // Current: ink everywhere (binary) or dark red (true colour). Second: background
    // or white everywhere, placed over the middle.
    struct Case {
        uint32_t bpp;
        int joinType;
        bool firstKept;
    };
    const Case cases[] = {
        {1, 0, false},  // the second sheet's background covers the first's ink
        {1, 9, true},   // see-through join: the first sheet's ink shows
        {24, 0, true},  // white is never written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp * 100 + c.joinType);
        RasterImage current = drawSheet(30, 20, c.bpp, [](int, int) { return uint8_t{10}; });
        RasterImage second = drawSheet(10, 10, c.bpp, [](int, int) { return uint8_t{255}; });
        if (c.bpp == 24)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) second.setPixel(x, y, 0xFFFFFF);
        const AffineMap forward{1, 0, 10, 0, 1, 5};
        RasterImage combined;
        ASSERT_EQ(buildMosaic(current, second, forward, inverseOf(forward), MosaicFrame::wholeRaster(10, 10),
                              c.joinType, combined)
                      .status,
                  MosaicStatus::Done);
        EXPECT_EQ(combined.pixel(15, 10) == current.pixel(15, 10), c.firstKept);
    }
}

TEST(RasterMosaic, AFrameWithEdgesClipsTheSecondSheet) {
    // A second sheet all ink, whose map face is a slanted quadrilateral inside it: only
    // pixels inside the face are written; the face's bounding box alone is not enough.
    RasterImage current = drawSheet(60, 60, 1, [](int, int) { return uint8_t{255}; });
    RasterImage second = drawSheet(60, 60, 1, [](int, int) { return uint8_t{0}; });
    MosaicFrame f;
    f.left = 5;
    f.top = 5;
    f.right = 55;
    f.bottom = 55;
    f.hasEdges = true;
    f.topEdge = {0.2, 5};      // y = 0.2 x + 5
    f.bottomEdge = {0, 55};    // y = 55
    f.leftEdge = {0, 5};       // x = 5
    f.rightEdge = {-0.2, 55};  // x = -0.2 y + 55
    const AffineMap id;
    for (int joinType : {0, 8}) {
        RasterImage combined;
        ASSERT_EQ(buildMosaic(current, second, id, id, f, joinType, combined).status, MosaicStatus::Done);
        const bool insideFace = combined.pixel(30, 20) == 0;
        const bool aboveTheSlantedTop = combined.pixel(50, 12) == 0;  // y 12 < 0.2*50+5 = 15
        EXPECT_TRUE(insideFace);
        EXPECT_EQ(aboveTheSlantedTop, joinType == 8) << joinType;  // centre joins keep only the box
        EXPECT_EQ(combined.pixel(2, 30), 1u);                      // left of the box: never
    }
}

}  // namespace
}  // namespace kestrik

namespace kestrik {
namespace {

TEST(RasterMosaic, AGeneratedBinarySheetCutTurnedAndJoinedAgrees) {
    // A generated contour sheet; the second part is a 0.5-degree turned copy of its
    // right part taken at the nearest pixel, as a binary scan of it would be.
    SyntheticSheetOptions o;
    o.width = 600;
    o.height = 400;
    SyntheticSheet sheet = generateSyntheticSheet(o);
    const BitPlane plane = sheet.plane();
    const int W = 600, H = 400, currentWidth = 380, w2 = 300, h2 = 410;
    const AffineMap secondToOriginal = turnAndShift(0.5, 290, -3.5);
    RasterImage current, second;
    ASSERT_TRUE(current.create(currentWidth, H, 1));
    ASSERT_TRUE(second.create(w2, h2, 1));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < currentWidth; ++x) current.setPixel(x, y, plane.isInk(x, y) ? 0 : 1);
    for (int Y = 0; Y < h2; ++Y)
        for (int X = 0; X < w2; ++X) {
            double x, y;
            secondToOriginal.apply(X, Y, x, y);
            const int nx = static_cast<int>(std::lround(x)), ny = static_cast<int>(std::lround(y));
            const bool ink = nx >= 0 && ny >= 0 && nx < W && ny < H && plane.isInk(nx, ny);
            second.setPixel(X, Y, ink ? 0 : 1);
        }
    const AffineMap inverse = inverseOf(secondToOriginal);
    RasterImage combined;
    const MosaicResult r =
        buildMosaic(current, second, secondToOriginal, inverse, MosaicFrame::wholeRaster(w2, h2), 0, combined);
    ASSERT_EQ(r.status, MosaicStatus::Done);
    long same = 0, compared = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double X, Y;
            inverse.apply(x, y, X, Y);
            if (x >= currentWidth && !(X > 2 && Y > 2 && X < w2 - 3 && Y < h2 - 3)) continue;
            ++compared;
            same += (combined.pixel(x + r.offsetX, y + r.offsetY) == 0) == plane.isInk(x, y);
        }
    EXPECT_GT(compared, W * H * 9 / 10);
    EXPECT_GE(static_cast<double>(same) / compared, 0.99);
}

}  // namespace
}  // namespace kestrik
