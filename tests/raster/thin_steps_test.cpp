// The sequential thinning steps: small fixtures for their rules, and the production
// steps against the plain reference forms on generated sheets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ascii_raster.h"
#include "raster/synthetic_sheet.h"
#include "raster/thin_chain.h"
#include "raster/thin_clean_skeleton.h"
#include "raster/thin_join_line_ends.h"
#include "raster/thin_passes.h"
#include "raster/thin_pinholes.h"
#include "raster/thin_trim_spurs.h"
#include "thin_reference.h"
#include "thin_test_support.h"

namespace kestrik {
namespace {

using testing::AsciiRaster;
using Art = std::vector<std::string>;

// Places small art in the middle of a 48 x 48 background raster (clear of every
// step's margins) and returns the raster.
AsciiRaster centred(const Art& art) {
    // Art character (x, y) becomes pixel (x + 16, y + 16), and any character other than '#' is
    // background.
    AsciiRaster a(48, 48);
    BitPlane p = a.plane();
    for (size_t y = 0; y < art.size(); ++y)
        for (size_t x = 0; x < art[y].size(); ++x)
            if (art[y][x] == '#') p.setInk(static_cast<int32_t>(x) + 16, static_cast<int32_t>(y) + 16, true);
    return a;
}

// The middle part of the raster again, in the art's own frame.
Art crop(AsciiRaster& a, const Art& like) {
    Art out;
    const Art all = a.toAscii();
    // Every row is cut to the width of the first art row.
    for (size_t y = 0; y < like.size(); ++y) out.push_back(all[y + 16].substr(16, like[0].size()));
    return out;
}

// Runs the step on the centred art, then rebuilds a raster from the cropped result alone. Any byte
// difference means ink appeared or vanished outside the art's window.
Art runStep(const Art& in, const std::function<void(const BitPlane&)>& step) {
    AsciiRaster a = centred(in);
    step(a.plane());
    // Nothing may change outside the art's frame in these fixtures.
    AsciiRaster again = centred(crop(a, in));
    EXPECT_EQ(again.bytes(), a.bytes()) << "ink changed outside the fixture";
    return crop(a, in);
}

// A pixel is filled only when there is ink to its left, right, above and below. The notch has no
// ink below, and the two-wide gap has no ink two columns on.
TEST(FillPinholes, FillsOnlyHolesWithInkOnFourSides) {
    struct Case {
        const char* name;
        Art in;
        Art out;
    } cases[] = {
        {"hole", {"###", "#.#", "###"}, {"###", "###", "###"}},
        {"hole_with_diagonals_open", {".#.", "#.#", ".#."}, {".#.", "###", ".#."}},
        {"notch_open_below", {"###", "#.#", "#.#"}, {"###", "#.#", "#.#"}},
        {"two_wide_gap", {"####", "#..#", "####"}, {"####", "#..#", "####"}},
    };
    for (const auto& c : cases) EXPECT_EQ(runStep(c.in, FillPinholes), c.out) << c.name;
}

// In the diagonal case the ends (1, 1) and (3, 3) hang from (0, 0) and (4, 4), so (2, 2) is drawn.
// In the fork both top ends hang from the same middle pixel, so they stay apart.
TEST(BridgeGaps, JoinsEndsOfDifferentLinesButNotAFork) {
    struct Case {
        const char* name;
        Art in;
        Art out;
    } cases[] = {
        {"collinear_gap", {"####.####"}, {"#########"}},
        {"diagonal_gap", {"#....", ".#...", ".....", "...#.", "....#"},
         {"#....", ".#...", "..#..", "...#.", "....#"}},
        {"small_fork", {"#.#", ".#.", ".#.", ".#."}, {"#.#", ".#.", ".#.", ".#."}},
    };
    for (const auto& c : cases) EXPECT_EQ(runStep(c.in, BridgeGaps), c.out) << c.name;
}

// The ends are five rows apart, so only radius 5 reaches. Each stroke runs away from the gap,
// giving a cosine of -1, below 0.707. The gap pixels touch ink only at the two ends, so the path
// test accepts the join.
TEST(JoinLineEnds, BridgesAGapInALine) {
    // A vertical line broken by four background pixels: joined at radius 5.
    Art in;
    for (int i = 0; i < 14; ++i) in.push_back(i >= 5 && i < 9 ? "." : "#");
    Art out(14, "#");
    EXPECT_EQ(runStep(in, [](const BitPlane& p) { JoinLineEnds(p, {}); }), out);
}

TEST(JoinLineEnds, LeavesParallelEndsApart) {
    // Two parallel lines end side by side, three pixels apart: their directions agree
    // (cosine 1), so they are not joined; at radius 2 nothing is in reach.
    const Art in = {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#"};
    EXPECT_EQ(runStep(in, [](const BitPlane& p) { JoinLineEnds(p, {}); }), in);
}

TEST(JoinLineEnds, JoinsEndsFacingEachOtherAcrossADiagonalGap) {
    // Two strokes whose ends face each other three columns and two rows apart.
    const Art in = {"#.......", ".#......", "..#.....", ".....#..", "......#.", ".......#"};
    const Art out = runStep(in, [](const BitPlane& p) { JoinLineEnds(p, {}); });
    // Only closure of the gap is checked, not which pixels the path takes.
    EXPECT_NE(out, in);
    // Every row now has ink: the gap is closed.
    for (const auto& row : out) EXPECT_NE(row.find('#'), std::string::npos);
}

// Isolated ink and the L corner are erased; straight lines and diagonals keep every pixel.
TEST(CleanSkeleton, ErasesIsolatedPixelsAndStepCorners) {
    struct Case {
        const char* name;
        Art in;
        Art out;
    } cases[] = {
        {"isolated", {"...", ".#.", "..."}, {"...", "...", "..."}},
        {"l_step", {"#...", "###."}, {"#...", ".##."}},
        {"straight_line_kept", {"#####"}, {"#####"}},
        {"diagonal_kept", {"#..", ".#.", "..#"}, {"#..", ".#.", "..#"}},
    };
    for (const auto& c : cases) EXPECT_EQ(runStep(c.in, CleanSkeleton), c.out) << c.name;
}

// A horizontal line of 30 pixels with a vertical spur of `spur` pixels rising from its
// middle.
Art lineWithSpur(int spur) {
    Art art(static_cast<size_t>(spur) + 1, std::string(30, '.'));
    art.back() = std::string(30, '#');
    for (int i = 0; i < spur; ++i) art[static_cast<size_t>(i)][15] = '#';
    return art;
}

// Only spurLength is set, so the knot opening also runs on these fixtures.
TEST(TrimSpursAndOpenKnots, RemovesASpurOfExactlyTheSpurLength) {
    for (int16_t length : {3, 5, 8}) {
        ThinSettings s;
        s.spurLength = length;
        // With length 3, the walk from the spur tip erases three pixels and lands on the line
        // pixel. Its E and W neighbours give T = 4, a junction, so the erasure stands.
        const Art trimmed = runStep(lineWithSpur(length), [&](const BitPlane& p) { TrimSpursAndOpenKnots(p, s); });
        Art expected(static_cast<size_t>(length) + 1, std::string(30, '.'));
        expected.back() = std::string(30, '#');
        EXPECT_EQ(trimmed, expected) << "spur length " << length;

        // One pixel longer: the spur stays. Its foot is then a junction, which the
        // knot opening takes apart, but the spur's tip is still there.
        const Art kept = runStep(lineWithSpur(length + 1), [&](const BitPlane& p) { TrimSpursAndOpenKnots(p, s); });
        // Only rows 0 to length - 2 are checked, because the knot opening may clear the spur
        // pixels nearest the foot.
        for (int i = 0; i < length - 1; ++i) EXPECT_EQ(kept[static_cast<size_t>(i)][15], '#') << "length " << length;
    }
}

// The centre has four neighbours in four runs (T = 8), so its eight neighbours are cleared. The
// arm pixels two away are then left with one neighbour each and survive. A spurLength of 2 is too
// short to reach the centre from an arm end.
TEST(TrimSpursAndOpenKnots, OpensACrossingAndKeepsItsCentre) {
    Art in(11, std::string(11, '.'));
    for (size_t i = 0; i < 11; ++i) in[5][i] = '#', in[i][5] = '#';
    ThinSettings s;
    s.spurLength = 2;
    const Art out = runStep(in, [&](const BitPlane& p) { TrimSpursAndOpenKnots(p, s); });
    EXPECT_EQ(out[5][5], '#');
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx || dy) {
                EXPECT_EQ(out[static_cast<size_t>(5 + dy)][static_cast<size_t>(5 + dx)], '.');
            }
        }
    // The four arms still reach the edge of the fixture.
    EXPECT_EQ(out[5][0], '#');
    EXPECT_EQ(out[0][5], '#');
}

TEST(TrimSpursAndOpenKnots, ErasesASolidBlobAndStepCorners) {
    ThinSettings s;
    // A spur length of 0 turns the trimming walk off, so only the knot opening acts.
    s.spurLength = 0;
    struct Case {
        const char* name;
        Art in;
        Art out;
    } cases[] = {
        {"blob_missing_one_corner", {"##.", "###", "###"}, {"...", "...", "..."}},
        {"l_step", {"#...", "###."}, {"#...", ".##."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runStep(c.in, [&](const BitPlane& p) { TrimSpursAndOpenKnots(p, s); }), c.out) << c.name;
}

// Map type 2 returns before the cap, so 45 stays; map type 0 caps it to 39.
TEST(TrimSpursAndOpenKnots, DoesNothingForSimulatedCurvesAndCapsTheLength) {
    ThinSettings s;
    s.mapType = 2;
    s.spurLength = 45;
    const Art in = lineWithSpur(3);
    EXPECT_EQ(runStep(in, [&](const BitPlane& p) { TrimSpursAndOpenKnots(p, s); }), in);
    EXPECT_EQ(s.spurLength, 45);
    s.mapType = 0;
    runStep(in, [&](const BitPlane& p) { TrimSpursAndOpenKnots(p, s); });
    EXPECT_EQ(s.spurLength, 39);
}

// The production steps against the reference forms, each from the same input: the
// generated sheets are thinned first, since joining and trimming work on skeletons.
struct StepPair {
    // Each step in its two forms, with settings passed by reference so that any change a step
    // makes to them can be compared.
    const char* name;
    std::function<void(const BitPlane&, ThinSettings&)> fast;
    std::function<void(const BitPlane&, ThinSettings&)> ref;
};

// ThinPasses is not in this list; it is compared through the whole chain in ThinChain.
std::vector<StepPair> stepPairs() {
    return {
        {"FillPinholes", [](const BitPlane& p, ThinSettings&) { FillPinholes(p); },
         [](const BitPlane& p, ThinSettings&) { testing::refFillPinholes(p); }},
        {"BridgeGaps", [](const BitPlane& p, ThinSettings&) { BridgeGaps(p); },
         [](const BitPlane& p, ThinSettings&) { testing::refBridgeGaps(p); }},
        {"JoinLineEnds", [](const BitPlane& p, ThinSettings& s) { JoinLineEnds(p, s); },
         [](const BitPlane& p, ThinSettings& s) { testing::refJoinLineEnds(p, s); }},
        {"CleanSkeleton", [](const BitPlane& p, ThinSettings&) { CleanSkeleton(p); },
         [](const BitPlane& p, ThinSettings&) { testing::refCleanSkeleton(p); }},
        {"TrimSpursAndOpenKnots", [](const BitPlane& p, ThinSettings& s) { TrimSpursAndOpenKnots(p, s); },
         [](const BitPlane& p, ThinSettings& s) { testing::refTrimSpursAndOpenKnots(p, s); }},
    };
}

// Every step starts from its own copy of the same input and settings, so a difference is pinned to
// one step and not carried down the chain. spurLength is compared as well, because trimming may
// cap it.
void expectStepsMatch(std::vector<uint8_t> input, int32_t width, int32_t height, ThinSettings settings,
                      const std::string& what) {
    for (const StepPair& step : stepPairs()) {
        std::vector<uint8_t> fast = input, ref = input;
        ThinSettings sf = settings, sr = settings;
        step.fast(testing::planeOf(fast, width, height), sf);
        step.ref(testing::planeOf(ref, width, height), sr);
        EXPECT_EQ(fast, ref) << what << ": " << step.name << " first differs at "
                             << testing::firstDifference(testing::planeOf(fast, width, height),
                                                         testing::planeOf(ref, width, height));
        EXPECT_EQ(sf.spurLength, sr.spurLength);
    }
}

// The odd size 517 x 389 leaves padding in each row. Each sheet is compared raw, then again after
// ThinPasses has run on it, with spurLength 15.
TEST(ThinSteps, MatchReferenceOnGeneratedSheets) {
    for (SheetKind kind : {SheetKind::Contour, SheetKind::Parcel, SheetKind::Mixed})
        for (bool noise : {false, true}) {
            SyntheticSheetOptions o;
            o.width = 517;
            o.height = 389;
            o.kind = kind;
            o.noise = noise;
            o.seed = 11;
            SyntheticSheet sheet = generateSyntheticSheet(o);
            const std::string what = "kind " + std::to_string(static_cast<int>(kind)) + (noise ? " noisy" : "");
            expectStepsMatch(sheet.bits, o.width, o.height, {}, what + " raw");
            std::vector<uint8_t> marks(sheet.bits.size() + 10);
            ThinPasses(sheet.plane(), marks, kStandardPassLimit, {}, nullptr);
            ThinSettings s;
            s.spurLength = 15;
            expectStepsMatch(sheet.bits, o.width, o.height, s, what + " thinned");
        }
}

TEST(ThinSteps, MatchReferenceOnRandomSkeletons) {
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        // Widths run from 157 to 206 in steps of 7 and spurLength runs from 6 to 13, so the
        // padding and trimming reach vary from seed to seed.
        const int32_t w = 150 + static_cast<int32_t>(seed) * 7, h = 90;
        std::vector<uint8_t> bits = testing::randomRaster(w, h, 0.45, seed, true);
        std::vector<uint8_t> marks(bits.size() + 10);
        ThinPasses(testing::planeOf(bits, w, h), marks, kStandardPassLimit, {}, nullptr);
        ThinSettings s;
        s.spurLength = static_cast<int16_t>(5 + seed);
        expectStepsMatch(bits, w, h, s, "seed " + std::to_string(seed));
    }
}

// Unthinned random strokes with widths from 120 to 156 and spurLength from 0 to 11; at 0 the
// trimming walk does nothing.
TEST(ThinSteps, MatchReferenceOnRandomStrokes) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        const int32_t w = 120 + static_cast<int32_t>(seed % 5) * 9, h = 100;
        ThinSettings s;
        s.spurLength = static_cast<int16_t>(seed % 12);
        expectStepsMatch(testing::randomStrokes(w, h, 40 + static_cast<int>(seed % 4) * 30, seed), w, h, s,
                         "seed " + std::to_string(seed));
    }
}

// Runs the whole chain in both forms, for region mode 0 and for mode 2 with the selection
// rectangle, so the row and byte-column limits derived from the rectangle must agree.
TEST(ThinChain, MatchesReferenceIncludingLocalMode) {
    SyntheticSheetOptions o;
    o.width = 700;
    o.height = 500;
    o.kind = SheetKind::Mixed;
    o.noise = true;
    o.seed = 5;
    for (int16_t region : {int16_t{0}, int16_t{2}}) {
        SyntheticSheet fast = generateSyntheticSheet(o);
        SyntheticSheet ref = fast;
        ThinSettings sf;
        sf.regionMode = region;
        sf.selectionRect = {120, 90, 520, 400};
        ThinSettings sr = sf;
        std::vector<uint8_t> marks(fast.bits.size() + 10);
        runThinChain(fast.plane(), marks, sf, nullptr);
        testing::refThinChain(ref.plane(), sr);
        EXPECT_EQ(fast.bits, ref.bits) << "region mode " << region << " first differs at "
                                       << testing::firstDifference(fast.plane(), ref.plane());
    }
}

}  // namespace
}  // namespace kestrik
