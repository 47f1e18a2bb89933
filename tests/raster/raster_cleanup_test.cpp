// Spots, holes and slits, background removal, Decolor Raster, and the raster eraser
// and pen edits.
#include <gtest/gtest.h>

#include "common/ascii_raster.h"
#include "common/temp_dir.h"
#include "raster/background_removal.h"
#include "raster/hole_filling.h"
#include "raster/raster_document.h"
#include "raster/raster_edit.h"
#include "raster/spot_removal.h"
#include "raster/synthetic_sheet.h"
#include "raster_fixtures.h"
#include "thin_test_support.h"

namespace kestrik {
namespace {

using testing::AsciiRaster;

// A blank sheet with a speck of `n` pixels in one row and a long line.
AsciiRaster speckSheet(int n) {
    // Eight rows of 40 columns; the speck starts at column 4 of row 3, and the line covers columns
    // 2..37 of row 6, 36 pixels, more than any limit used below.
    std::vector<std::string> rows(8, std::string(40, '.'));
    for (int i = 0; i < n; ++i) rows[3][static_cast<size_t>(4 + i)] = '#';
    for (int x = 2; x < 38; ++x) rows[6][static_cast<size_t>(x)] = '#';
    return AsciiRaster(rows);
}

// The limit is inclusive: a 5-pixel speck goes under limit 5 and a 6-pixel one stays. The last
// case shows a speck under the limit is erased too.
TEST(SpotRemovalTest, ComponentsUpToTheLimitGoAndLargerOnesStayWhole) {
    struct Case {
        int speck, limit;
        bool erased;
    } cases[] = {{5, 5, true}, {6, 5, false}, {1, 1, true}, {2, 1, false}, {20, 22, true}};
    for (const Case& c : cases) {
        AsciiRaster a = speckSheet(c.speck);
        const auto before = a.toAscii();
        eraseSpots(a.plane(), c.limit);
        const auto after = a.toAscii();
        // Row 3 must hold no ink exactly when the case expects erasure, and a kept speck must be
        // unchanged pixel for pixel.
        EXPECT_EQ(after[3].find('#') == std::string::npos, c.erased) << c.speck << " / " << c.limit;
        if (!c.erased) {
            EXPECT_EQ(after[3], before[3]);
        }
        EXPECT_EQ(after[6], before[6]);  // the line is never touched
    }
}

TEST(SpotRemovalTest, MeasuringLooksOnlyAndIgnoresLinesCrossingTheRectangle) {
    AsciiRaster a({
        "..........",
        "..##......",
        "..##..#...",
        "......#...",
        "#########.",
        "..........",
    });
    const auto before = a.toAscii();
    // The rectangle holds the 4-pixel speck, the 2-pixel one and a piece of the line.
    EXPECT_EQ(measureSpot(a.plane(), 0, 0, 8, 5), 4);
    EXPECT_EQ(a.toAscii(), before);
    // A speck touching the border lines is not counted.
    EXPECT_EQ(measureSpot(a.plane(), 2, 0, 5, 3), 0);
}

// The left box's hole is 2x2 = 4 pixels, within size 4, and is filled; the right box's hole is 3x2
// = 6 pixels and stays open.
TEST(HoleFillingTest, HolesUpToTheSizeAreFilledLargerOnesRestored) {
    AsciiRaster a({
        "..............",
        ".#####.#####..",
        ".#..##.#...#..",
        ".#..##.#...#..",
        ".#####.#####..",
        "..............",
        "..............",
    });
    fillHoles(a.plane(), 4);
    EXPECT_EQ(a.toAscii()[2], ".#####.#...#..");
    EXPECT_EQ(a.toAscii()[3], ".#####.#...#..");
}

TEST(HoleFillingTest, OnePixelSlitsBetweenStrokesAreClosed) {
    // A crack into a thick stroke, closed at its lower end, and a horizontal one.
    AsciiRaster a({
        "............",
        "............",
        "..###.##....",
        "..###.##....",
        "..###.##....",
        "..######....",
        "............",
        "..######....",
        "........#...",
        "..######....",
        "............",
        "............",
    });
    // The crack in column 5 runs through rows 2..4 and is closed below by row 5. Row 8 is a slit
    // between the strokes in rows 7 and 9.
    fillSlits(a.plane());
    const auto out = a.toAscii();
    for (int y = 2; y <= 5; ++y) EXPECT_EQ(out[static_cast<size_t>(y)], "..######....") << y;
    // Columns 2..7 of row 8 are inked between the strokes above and below, and the pixel already
    // at column 8 stays, giving seven inked pixels.
    EXPECT_EQ(out[8], "..#######...");
}

TEST(DecolorRasterTest, TwiceIsTheIdentityAndShortTablesStayInRange) {
    for (uint32_t bits : {1u, 4u, 8u}) {
        RasterImage img = testing::patternRaster(bits);
        const auto before = testing::valuesOf(img);
        ASSERT_TRUE(decolorRaster(img));
        // The first call must change something, so the identity check after the second call is not
        // met trivially.
        EXPECT_NE(testing::valuesOf(img), before);
        ASSERT_TRUE(decolorRaster(img));
        EXPECT_EQ(testing::valuesOf(img), before) << bits;
    }
    RasterImage shortTable;
    // An 8-bit raster whose colour table has only 16 entries.
    ASSERT_TRUE(shortTable.create(5, 2, 8, nullptr, 16));
    for (int x = 0; x < 5; ++x) shortTable.setPixel(x, 0, static_cast<uint32_t>(x));
    ASSERT_TRUE(decolorRaster(shortTable));
    // With 16 entries each index v becomes 15 - v (3 becomes 12), and row 1, never set, reads 15,
    // so results stay inside the short table.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(shortTable.pixel(x, 0), 15u - static_cast<uint32_t>(x));
    EXPECT_EQ(shortTable.pixel(0, 1), 15u);
}

TEST(BackgroundRemovalTest, SkeletonOnBackgroundInkGoesAndLinesOnlyTouchingItStay) {
    AsciiRaster bg({
        "................",
        "................",
        "................",
        "..########......",
        "................",
        "................",
        "................",
        "................",
    });
    AsciiRaster sk({
        "................",
        "................",
        "................",
        "...######.......",
        "............#...",
        "................",
        "................",
        "................",
    });
    int64_t removed = 0;
    // The count pointer is optional; the size-mismatch call below leaves it out.
    ASSERT_TRUE(removeBackground(bg.plane(), sk.plane(), &removed));
    // The walk eats the grid line from its end point; the isolated pixel on paper goes.
    EXPECT_EQ(sk.toAscii()[3], "................");
    EXPECT_EQ(sk.toAscii()[4], "................");
    AsciiRaster other(16, 9);
    // A 16x9 skeleton does not match the 16x8 background, so the call is refused.
    EXPECT_FALSE(removeBackground(bg.plane(), other.plane()));
}

TEST(BackgroundRemovalTest, WalksNearTheEdgeStayInsideAndMismatchedFilesAreRefused) {
    // A skeleton line on background ink from an end point in the scanned rows down to
    // the sheet's bottom edge: the walk reaches the last stored row and must stop there
    // (the sanitizers watch), and the line goes.
    AsciiRaster bg(16, 8), sk(16, 8);
    // Column 8 from row 4 to row 7, the last row, is inked in both planes.
    for (int y = 4; y < 8; ++y) {
        bg.plane().setInk(8, y, true);
        sk.plane().setInk(8, y, true);
    }
    int64_t removed = 0;
    EXPECT_TRUE(removeBackground(bg.plane(), sk.plane(), &removed));
    // The count is the skeleton pixels removed: one for each of the four rows.
    EXPECT_EQ(removed, 4);
    for (int y = 4; y < 8; ++y) EXPECT_FALSE(sk.plane().isInk(8, y)) << y;

    // A 20x8 thin file does not match the 16x8 background. The refusal names the file's size and
    // leaves its bytes unchanged.
    testing::TempDir dir;
    RasterImage thin;
    ASSERT_TRUE(thin.create(20, 8, 1));
    std::string error;
    ASSERT_TRUE(writeBitmapFile(thin, dir.file("a.thn"), error));
    const std::string bytes = testing::readFileBytes(dir.file("a.thn"));
    EXPECT_FALSE(removeBackgroundFromThinFile(bg.plane(), dir.file("a.thn"), error));
    EXPECT_NE(error.find("20 x 8"), std::string::npos) << error;
    EXPECT_EQ(testing::readFileBytes(dir.file("a.thn")), bytes);
    EXPECT_FALSE(removeBackgroundFromThinFile(bg.plane(), dir.file("none.thn"), error));
    EXPECT_EQ(error, "Open thin file error.");
}

TEST(RasterEditTest, EraserSquaresIncludeBothEndsAndReachEveryEdge) {
    RasterImage img;
    ASSERT_TRUE(img.create(6, 4, 1));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) img.setPixel(x, y, 0);  // all ink
    // Size 1: one pixel.
    PixelRect r = eraseRect(img, 2, 1, 2, 1);
    // In a 1-bit raster 0 is ink and 1 is erased, so equal corners erase exactly one pixel, and
    // the returned width of 1 shows that right is exclusive.
    EXPECT_EQ(img.pixel(2, 1), 1u);
    EXPECT_EQ(img.pixel(3, 1), 0u);
    EXPECT_EQ(r.right - r.left, 1);
    // The top row and the last column are reachable; the square is clipped both ways.
    r = eraseRect(img, 4, -1, 7, 0);
    EXPECT_EQ(img.pixel(5, 0), 1u);
    EXPECT_EQ(img.pixel(4, 0), 1u);
    EXPECT_EQ(r.right, 6);
    EXPECT_EQ(r.top, 0);
    // A 4-bit raster is erased in the raster itself, to its white entry.
    RasterImage four = testing::patternRaster(4, 9, 3);
    eraseRect(four, 0, 0, 8, 2);
    // The whole 9x3 raster is erased, and every pixel must show white.
    for (int x = 0; x < 9; ++x) EXPECT_EQ(four.pixelColour(x, 1), (Rgb{255, 255, 255}));
}

TEST(RasterEditTest, DraggedRectangleKeepsItsLeftRightAndTopEdges) {
    RasterImage img;
    ASSERT_TRUE(img.create(8, 8, 1));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) img.setPixel(x, y, 0);
    eraseDraggedRect(img, 1, 2, 5, 6);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // With corners (1, 2) and (5, 6), only columns 2..4 and rows 3..6 are cleared, so
            // columns 1 and 5 and row 2 keep their ink while row 6 is erased.
            const bool erased = x > 1 && x < 5 && y > 2 && y <= 6;
            EXPECT_EQ(img.pixel(x, y), erased ? 1u : 0u) << x << "," << y;
        }
}

TEST(RasterEditTest, PenInksASquareAlongTheLineClippedAtEveryEdge) {
    RasterImage img;
    ASSERT_TRUE(img.create(10, 6, 1));
    // A width-3 pen from (1, 1) to (9, 5) reaches the bottom-right corner, so its dirty rectangle
    // is clipped to the raster's 10 x 6 size.
    PixelRect r = drawPenLine(img, 1, 1, 9, 5, 3, {255, 0, 0});
    EXPECT_EQ(img.pixel(9, 5), 0u);
    EXPECT_EQ(img.pixel(5, 3), 0u);
    EXPECT_EQ(img.pixel(0, 5), 1u);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 6);
    RasterImage eight = testing::patternRaster(8, 6, 6);
    drawPenLine(eight, 0, 0, 5, 0, 1, {0, 255, 0});
    // On an 8-bit raster the pen writes the palette index nearest its colour.
    EXPECT_EQ(eight.pixel(3, 0), nearestPaletteIndex(eight, {0, 255, 0}));
    RasterImage four = testing::patternRaster(4, 6, 6);
    // A 4-bit raster takes no pen stroke, and an empty rectangle is returned.
    EXPECT_TRUE(drawPenLine(four, 0, 0, 5, 0, 1, {0, 0, 0}).empty());
}

}  // namespace
}  // namespace kestrik

namespace kestrik {
namespace {

// The components of more than `limit` pixels (8-connected), by a plain flood fill.
std::vector<uint8_t> largeComponents(const BitPlane& p, int limit) {
    // Every byte starts at 0xFF, and only components over the limit are inked through o, so out is
    // the plane expected after spot removal.
    std::vector<uint8_t> out(p.byteSize(), 0xFF);
    const BitPlane o{out.data(), p.width, p.height, p.stride};
    // One flag per pixel, indexed y * width + x, kept apart from the plane's stride-padded bytes.
    std::vector<uint8_t> seen(static_cast<size_t>(p.width) * static_cast<size_t>(p.height), 0);
    std::vector<std::pair<int, int>> comp;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (!p.isInk(x, y) || seen[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)]) continue;
            comp.assign(1, {x, y});
            seen[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] = 1;
            // comp is both the breadth-first queue and the finished component; it is walked by
            // index because emplace_back can reallocate it.
            for (size_t i = 0; i < comp.size(); ++i)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = comp[i].first + dx, ny = comp[i].second + dy;
                        if (!p.contains(nx, ny) || !p.isInk(nx, ny)) continue;
                        uint8_t& s = seen[static_cast<size_t>(ny) * static_cast<size_t>(p.width) + static_cast<size_t>(nx)];
                        if (s) continue;
                        s = 1;
                        comp.emplace_back(nx, ny);
                    }
            // Strictly more than the limit is kept, which matches the eraser's inclusive limit.
            if (comp.size() > static_cast<size_t>(limit))
                for (const auto& [cx, cy] : comp) o.setInk(cx, cy, true);
        }
    return out;
}

TEST(SpotRemovalTest, ANoisySheetLosesEverySpeckAndNoLinePixel) {
    SyntheticSheetOptions o;
    o.width = 1400;
    o.height = 1000;
    o.kind = SheetKind::Mixed;
    o.seed = 9;
    SyntheticSheet sheet = generateSyntheticSheet(o);
    BitPlane p = sheet.plane();
    constexpr int kLimit = 8;
    // Specks of 1..kLimit pixels on clear paper (nothing within two pixels).
    uint64_t z = 99;
    int placed = 0;
    for (int i = 0; i < 4000; ++i) {
        // z steps as a 64-bit linear congruential generator, and separate bit ranges of it give x,
        // y and the speck size.
        z = z * 6364136223846793005ull + 1442695040888963407ull;
        // x falls in 20..1369 and y in 20..969, so the check window below stays inside the
        // 1400x1000 sheet.
        const int x = 20 + static_cast<int>((z >> 33) % 1350), y = 20 + static_cast<int>((z >> 13) % 950);
        const int size = 1 + static_cast<int>((z >> 50) % kLimit);
        bool clear = true;
        for (int dy = -2; dy <= 3 && clear; ++dy)
            for (int dx = -2; dx <= size + 2 && clear; ++dx) clear = !p.isInk(x + dx, y + dy);
        if (!clear) continue;
        // k / 2 and k % 2 fill two rows column by column: size 5 gives (x, y), (x, y+1), (x+1, y),
        // (x+1, y+1), (x+2, y), one 8-connected component of exactly size pixels.
        for (int k = 0; k < size; ++k) p.setInk(x + k / 2, y + k % 2, true);
        ++placed;
    }
    ASSERT_GT(placed, 1000);
    // The reference is taken from the same plane before erasing, so any small components from the
    // generator are expected to go as well.
    const std::vector<uint8_t> expected = largeComponents(p, kLimit);
    eraseSpots(p, kLimit);
    std::vector<uint8_t> want = expected;
    // firstDifference returns an empty string when the two planes match pixel for pixel.
    EXPECT_EQ(testing::firstDifference(p, testing::planeOf(want, p.width, p.height)), "");
}

}  // namespace
}  // namespace kestrik
