/*
 * Compares the fast ThinPasses with a reference implementation bit for bit on random rasters of
 * many widths and densities, with and without a local region, and on generated sheets, then checks
 * its behaviour on small ASCII drawings. Each comparison gives both the same pixels and a mark
 * buffer, and both must end with the same pixels, the same pass count and the same mark buffer.
 * The drawing tests cover two-pixel lines thinning to one, the pass limit and its progress text,
 * stopping after a pass that marks nothing, ink cleared near the borders, and refusing a mark
 * buffer smaller than the raster.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "common/ascii_raster.h"
#include "common/scripted_operator.h"
#include "raster/synthetic_sheet.h"
#include "raster/thin_passes.h"
#include "thin_reference.h"
#include "thin_test_support.h"

namespace kestrik {
namespace {

using testing::AsciiRaster;
using testing::planeOf;

struct PassCase {
    const char* name;
    int32_t width;
    int32_t height;
    // The share of pixels that are ink, from 0 to 1.
    double density;
    bool blobby;
    int passLimit;
    int16_t regionMode;
    SelectionRect rect;
    // Seeds 1 to this number are each run; most cases use 6.
    uint64_t seeds = 6;
};

// Lets the test framework print a case by its name alone.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class ThinPassesMatchReference : public ::testing::TestWithParam<PassCase> {};

TEST_P(ThinPassesMatchReference, BitForBit) {
    const PassCase& c = GetParam();
    ThinSettings settings;
    settings.regionMode = c.regionMode;
    settings.selectionRect = c.rect;
    for (uint64_t seed = 1; seed <= c.seeds; ++seed) {
        std::vector<uint8_t> fast = testing::randomRaster(c.width, c.height, c.density, seed, c.blobby);
        std::vector<uint8_t> ref = fast;
        // The fast marks start as 0xAB and the reference marks as 0, so ending with equal buffers
        // needs the fast passes to leave no trace of the starting bytes.
        std::vector<uint8_t> fastMarks(fast.size() + 10, 0xAB), refMarks(fast.size() + 10);
        const int fastPasses = ThinPasses(planeOf(fast, c.width, c.height), fastMarks, c.passLimit, settings, nullptr);
        const int refPasses = testing::refThinPasses(planeOf(ref, c.width, c.height), refMarks, c.passLimit, settings);
        EXPECT_EQ(fastPasses, refPasses) << "seed " << seed;
        // ASSERT ends the seed loop at the first pixel mismatch, and firstDifference names where
        // it lies.
        ASSERT_EQ(fast, ref) << "seed " << seed << " first difference at "
                             << testing::firstDifference(planeOf(fast, c.width, c.height),
                                                         planeOf(ref, c.width, c.height));
        EXPECT_EQ(fastMarks, refMarks) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rasters, ThinPassesMatchReference,
    ::testing::Values(PassCase{"blobs_odd_width", 101, 67, 0.55, true, 11, 0, {}},
                      PassCase{"blobs_one_word", 64, 40, 0.5, true, 11, 0, {}},
                      PassCase{"blobs_wide", 300, 90, 0.6, true, 11, 0, {}},
                      PassCase{"noise_sparse", 133, 50, 0.3, false, 11, 0, {}},
                      PassCase{"noise_dense", 133, 50, 0.75, false, 11, 0, {}},
                      PassCase{"dense_blobs_many_passes", 250, 120, 0.7, true, 40, 0, {}},
                      PassCase{"single_pass", 97, 45, 0.6, true, 1, 0, {}},
                      // Many words per row: after the first passes only the words near
                      // still-thinning strokes are examined again.
                      PassCase{"wide_many_words_many_passes", 700, 90, 0.65, true, 40, 0, {}, 4},
                      PassCase{"local_rect_many_passes", 700, 90, 0.7, true, 40, 2, {77, 5, 600, 70}, 3},
                      PassCase{"tiny", 9, 7, 0.6, false, 11, 0, {}},
                      PassCase{"local_rect", 260, 100, 0.6, true, 11, 2, {37, 11, 190, 80}},
                      PassCase{"local_rect_past_edges", 130, 60, 0.6, true, 11, 2, {0, 0, 5000, 5000}},
                      PassCase{"region_one_is_whole", 130, 60, 0.6, true, 11, 1, {40, 10, 60, 20}},
                      // Small sparse blobs: about one seed in thirty keeps a pixel only
                      // because all eight neighbours are already marked, a rule that
                      // reads marks made earlier in the same pass.
                      PassCase{"small_blobs_all_marked_rule", 40, 30, 0.4, true, 11, 0, {}, 400}),
    [](const auto& info) { return std::string(info.param.name); });

// Large odd-sized sheets of each kind, with noise, under default settings and the standard pass
// limit.
TEST(ThinPasses, MatchesReferenceOnGeneratedSheets) {
    for (SheetKind kind : {SheetKind::Contour, SheetKind::Parcel, SheetKind::Mixed}) {
        SyntheticSheetOptions o;
        o.width = 611;
        o.height = 437;
        o.kind = kind;
        o.seed = 7;
        o.noise = true;
        SyntheticSheet fast = generateSyntheticSheet(o);
        SyntheticSheet ref = fast;
        std::vector<uint8_t> m1(fast.bits.size() + 10), m2(m1.size());
        ThinPasses(fast.plane(), m1, kStandardPassLimit, {}, nullptr);
        testing::refThinPasses(ref.plane(), m2, kStandardPassLimit, {});
        ASSERT_EQ(fast.bits, ref.bits) << "kind " << static_cast<int>(kind) << " at "
                                       << testing::firstDifference(fast.plane(), ref.plane());
    }
}

// Takes the drawing by value and returns its thinned form; op receives progress text and passes
// the count of passes run.
std::vector<std::string> thin(std::vector<std::string> art, int passLimit = kStandardPassLimit,
                              testing::ScriptedOperator* op = nullptr, int* passes = nullptr) {
    AsciiRaster a(art);
    std::vector<uint8_t> marks(a.bytes().size() + 10);
    const int n = ThinPasses(a.plane(), marks, passLimit, {}, op);
    if (passes) *passes = n;
    return a.toAscii();
}

TEST(ThinPasses, TwoPixelThickHorizontalLineKeepsOneRow) {
    std::vector<std::string> art(16, std::string(40, '.'));
    art[7] = "..........####################..........";
    art[8] = "..........####################..........";
    // A 20-pixel line two rows thick.
    const auto out = thin(art);
    int rowsWithInk = 0;
    for (const auto& row : out) rowsWithInk += row.find('#') != std::string::npos;
    EXPECT_EQ(rowsWithInk, 1);
    // Only the line's two ends may have been shortened.
    for (const auto& row : out) {
        if (row.find('#') != std::string::npos) {
            EXPECT_GE(std::count(row.begin(), row.end(), '#'), 18);
        }
    }
}

TEST(ThinPasses, TwoPixelThickVerticalLineKeepsOneColumn) {
    std::vector<std::string> art(40, std::string(24, '.'));
    for (int y = 10; y < 30; ++y) art[static_cast<size_t>(y)] = "..........##............";
    const auto out = thin(art);
    int columnsWithInk = 0, ink = 0;
    for (size_t x = 0; x < 24; ++x) {
        bool any = false;
        for (const auto& row : out) any = any || row[x] == '#', ink += row[x] == '#';
        columnsWithInk += any;
    }
    EXPECT_EQ(columnsWithInk, 1);
    // At least 18 of the 20 pixels must survive.
    EXPECT_GE(ink, 18);
}

TEST(ThinPasses, ThickStrokeStopsAfterPassLimit) {
    // A 40-pixel-wide bar loses at most one layer a side per pass.
    std::vector<std::string> art(60, std::string(120, '.'));
    for (int y = 10; y < 50; ++y)
        for (int x = 20; x < 100; ++x) art[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    testing::ScriptedOperator op;
    int passes = 0;
    const auto out = thin(art, kStandardPassLimit, &op, &passes);
    // The standard limit ends the run at 11 passes, each writing one status line from 0% up to
    // 100%.
    EXPECT_EQ(passes, 11);
    ASSERT_EQ(op.status[3].size(), 11u);
    EXPECT_EQ(op.status[3].front(), "Thinning: 0%");
    EXPECT_EQ(op.status[3].back(), "Thinning: 100%");
    int thickness = 0;
    // Column 60 lies in the middle of the bar, away from its thinned ends.
    for (const auto& row : out) thickness += row[60] == '#';
    EXPECT_GE(thickness, 10);
    EXPECT_LT(thickness, 40);
}

TEST(ThinPasses, StopsAfterAPassThatMarkedNothing) {
    std::vector<std::string> art(20, std::string(40, '.'));
    // A line already one pixel thick, 22 long.
    art[10] = "..........######################........";
    testing::ScriptedOperator op;
    int passes = 0;
    const auto out = thin(art, kStandardPassLimit, &op, &passes);
    // The first pass marks nothing, so the run ends there with a single status line and the
    // drawing unchanged.
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(op.status[3], std::vector<std::string>{"Thinning: 0%"});
    EXPECT_EQ(out, art);
}

TEST(ThinPasses, BorderPreparationErasesInkAtTheEdges) {
    // 48 x 20: ink everywhere the border preparation reaches, as single pixels that
    // the passes themselves would keep (isolated).
    AsciiRaster a(48, 20);
    BitPlane p = a.plane();
    // Besides the top and bottom three rows set by the loop, ink sits at columns 0 and 7 on the
    // left and columns 45 and 47 on the right; all of it must be cleared, leaving only (20, 10).
    const int32_t h = 20, w = 48;
    for (int32_t r : {0, 1, 2, h - 3, h - 2, h - 1}) p.setInk(20, h - 1 - r, true);  // y = h - 1 - r
    p.setInk(0, 10, true);
    p.setInk(7, 5, true);
    p.setInk(w - 1, 8, true);
    p.setInk(w - 3, 12, true);
    p.setInk(20, 10, true);  // inside: survives
    std::vector<uint8_t> marks(a.bytes().size() + 10);
    ThinPasses(p, marks, kStandardPassLimit, {}, nullptr);
    EXPECT_EQ(testing::inkCount(p), 1);
    EXPECT_TRUE(p.isInk(20, 10));
}

TEST(ThinPasses, RejectsASmallMarkBuffer) {
    AsciiRaster a(40, 20);
    // One byte short of the raster's own size throws; every other test passes that size plus ten.
    std::vector<uint8_t> marks(a.bytes().size() - 1);
    EXPECT_THROW(ThinPasses(a.plane(), marks, 11, {}, nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace kestrik
