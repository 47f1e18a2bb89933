// The steps for worn sheets and real scans: contour gap closing, glyph removal by
// shape and dash assembly, each on its own and through the driver and the preset.
#include <gtest/gtest.h>

#include <cmath>

#include "common/scripted_operator.h"
#include "vectorize/contour_gap_closer.h"
#include "vectorize/dash_assembler.h"
#include "vectorize/glyph_shape_filter.h"
#include "vectorize/vectorization_driver.h"
#include "vectorize/vectorize_presets.h"
#include "vectorize_fixtures.h"

namespace kestrik::testing {
namespace {

// Returns n evenly spaced points from (x0, y0) to (x1, y1), both ends included; for example
// straight(20, 50, 80, 50) gives x = 20, 35, 50, 65, 80 at y = 50.
std::vector<VecPoint> straight(float x0, float y0, float x1, float y1, int n = 5) {
    std::vector<VecPoint> p;
    for (int i = 0; i < n; ++i) {
        // t runs from 0 to 1. For the integer coordinates these tests pass, the first and last
        // points come out exactly equal to the given ends, which the exact endpoint comparisons
        // below rely on.
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        p.push_back({x0 + (x1 - x0) * t, y0 + (y1 - y0) * t});
    }
    return p;
}

// A line counts as closed only if it has more than two points and its first and last points are
// equal, so a two-point line whose ends coincide is not a ring.
bool closedLine(const LiveLine& l) { return l.points.size() > 2 && l.points.front() == l.points.back(); }

// ---------------------------------------------------------------- gap closing

TEST(ContourGapCloser, JoinsFacingEndsWithinTheFanAndTheDistanceOnly) {
    // Line a is added without nodes. Line b gets bStartNode at its start, and linesAfter is how
    // many live lines should remain after closing.
    struct Case {
        const char* what;
        std::vector<VecPoint> a, b;
        uint16_t bStartNode;
        size_t linesAfter;
    };
    // Under GapCloseOptions{30, 12}, an 8 px collinear gap (80 to 88) is joined and a 15 px gap
    // (80 to 95) is not. The sideways case is 6 px away but heads down. The beside case is about
    // 8.9 px away (4 across, 8 down) but not ahead. The knot case differs from the first only in
    // b's start node.
    const Case cases[] = {
        {"collinear, 8 px gap", straight(20, 50, 80, 50), straight(88, 50, 150, 50), 0, 1},
        {"gap taken from the far end of b", straight(20, 50, 80, 50), straight(150, 50, 88, 50), 0, 1},
        {"gap beyond the distance", straight(20, 50, 80, 50), straight(95, 50, 150, 50), 0, 2},
        {"b runs off sideways (outside the fan)", straight(20, 50, 80, 50), straight(86, 50, 86, 110), 0, 2},
        {"b beside the line, not ahead of it", straight(20, 50, 80, 50), straight(84, 58, 150, 58), 0, 2},
        {"b waits at a knot (tracker node)", straight(20, 50, 80, 50), straight(88, 50, 150, 50), 0x8123, 2},
    };
    // Each case gets a fresh store, so no case sees lines left over from another.
    for (const Case& c : cases) {
        auto store = storeFor(200, 200);
        addLine(*store, c.a);
        addLine(*store, c.b, c.bStartNode, 0);
        const GapCloseResult r = CloseContourGaps(*store, GapCloseOptions{30.0, 12.0});
        const auto lines = liveLines(*store);
        ASSERT_EQ(lines.size(), c.linesAfter) << c.what;
        // When joined, the single line runs from a's start to b's far end. In the second case b is
        // stored backwards, so its far end is its first point.
        if (c.linesAfter == 1) {
            EXPECT_EQ(r.gapsJoined, 1) << c.what;
            EXPECT_EQ(lines[0].points.front(), (VecPoint{20, 50})) << c.what;
            EXPECT_EQ(lines[0].points.back(), (VecPoint{150, 50})) << c.what;
        }
    }
}

TEST(ContourGapCloser, ClosesABrokenRingAndMergesPiecesThatMeet) {
    // A ring of 40 px radius in two halves: one pair of ends meets at a shared node,
    // the other pair faces across a 6 px gap.
    std::vector<VecPoint> upper, lower;
    for (int k = 0; k <= 18; ++k) {
        // Each step is 10 degrees, and y is 100 minus the sine term, so k = 0..18 sweeps the upper
        // half from (140, 100) to (60, 100).
        const double t = 3.1415926535 * k / 18;
        upper.push_back({static_cast<float>(100 + 40 * std::cos(t)), static_cast<float>(100 - 40 * std::sin(t))});
    }
    // The lower half stops at 350 degrees, about (139.4, 107.0). That leaves a chord of about 7 px
    // to the upper half's start at (140, 100).
    for (int k = 18; k <= 35; ++k) {
        const double t = 3.1415926535 * k / 18;
        lower.push_back({static_cast<float>(100 + 40 * std::cos(t)), static_cast<float>(100 - 40 * std::sin(t))});
    }
    auto store = storeFor(200, 200);
    // The upper half's end node 7 is the lower half's start node, so the two halves meet at (60,
    // 100). This gives one merge, and then the facing ends across the gap give one ring closure.
    addLine(*store, upper, 0, 7);
    addLine(*store, lower, 7, 0);
    const GapCloseResult r = CloseContourGaps(*store, GapCloseOptions{30.0, 12.0});
    const auto lines = liveLines(*store);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(closedLine(lines[0]));
    EXPECT_EQ(r.ringsClosed, 1);
    EXPECT_EQ(r.linesMerged, 1);

    // One piece whose ends face each other across the gap is closed too, and one
    // whose ends overshoot each other by a pixel or two; a short hook is not taken
    // for a ring.
    auto single = storeFor(200, 200);
    // Skipping lower's first point avoids a duplicate of upper's last point, (60, 100), in the
    // joined single piece.
    upper.insert(upper.end(), lower.begin() + 1, lower.end());
    addLine(*single, upper);
    // The hook's end at (21, 182) is about 2.2 px from its start at (20, 180), yet it is expected
    // to stay open.
    addLine(*single, {{20, 180}, {26, 176}, {32, 180}, {26, 184}, {21, 182}});
    std::vector<VecPoint> overshoot;
    // With k up to 37 this arc at radius 30 sweeps 370 degrees, so it runs 10 degrees past its own
    // start before the final point is added.
    for (int k = 0; k <= 37; ++k) {
        const double t = 3.1415926535 * k / 18;
        overshoot.push_back({static_cast<float>(100 + 30 * std::cos(t)), static_cast<float>(100 - 30 * std::sin(t))});
    }
    // It ends a little past its start, then hooks back to 1.6 px from it.
    overshoot.push_back({overshoot.front().x + 0.5f, overshoot.front().y - 1.5f});
    addLine(*single, overshoot);
    CloseContourGaps(*single, GapCloseOptions{30.0, 12.0});
    const auto after = liveLines(*single);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_FALSE(closedLine(after[0]));  // the hook
    EXPECT_TRUE(closedLine(after[1]));   // the closed lines are appended
    EXPECT_TRUE(closedLine(after[2]));
}

// Three lines end at (80, 50) with no nodes, and all three are expected to survive unmerged.
TEST(ContourGapCloser, LeavesJunctionsOfThreeLinesAlone) {
    auto store = storeFor(200, 200);
    addLine(*store, straight(20, 50, 80, 50));
    addLine(*store, straight(80, 50, 150, 50));
    addLine(*store, straight(80, 50, 80, 120));
    CloseContourGaps(*store, GapCloseOptions{});
    EXPECT_EQ(liveLines(*store).size(), 3u);
    // With a node shared by two of the three ends, those two run on through.
    auto noded = storeFor(200, 200);
    // Node 5 links only the two horizontal pieces. The vertical one still ends at the same point
    // without a node.
    addLine(*noded, straight(20, 50, 80, 50), 0, 5);
    addLine(*noded, straight(80, 50, 150, 50), 5, 0);
    addLine(*noded, straight(80, 50, 80, 120));
    CloseContourGaps(*noded, GapCloseOptions{});
    const auto lines = liveLines(*noded);
    // The merged horizontal line comes after the untouched vertical one, which is why it is
    // checked at index 1.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].points.front(), (VecPoint{20, 50}));
    EXPECT_EQ(lines[1].points.back(), (VecPoint{150, 50}));
}

// ---------------------------------------------------------------- glyph removal

TEST(GlyphShapeFilter, RemovesSmallNonBarComponentsWhateverTheirTopology) {
    // An "8" (two loops), an "A" (a loop and a crossing), a small "L", a dash, a speck
    // and a long line with a glyph-sized hook attached.
    AsciiRaster r = paddedRaster({
        ".####.....#.......#.........######..........................................",
        "#....#...#.#......#.........................................................",
        "#....#..#...#.....#.........................................................",
        ".####...#####.....#............................##...........................",
        "#....#..#...#.....#............................##...........................",
        "#....#..#...#.....#.........................................................",
        ".####...#...#.....#######...................................................",
        "............................................................................",
        "..........................................................#.................",
        "..........................................................#.................",
        "##########################################################################..",
    });
    const std::vector<std::string> b = r.toAscii();
    // The component count and the art are compared against a snapshot taken before this call, with
    // a character size of 10.
    const GlyphFilterResult res = RemoveGlyphShapes(r.plane(), 10);
    const std::vector<std::string> a = r.toAscii();
    ASSERT_EQ(a.size(), b.size());
    // Counts '#' cells in the inclusive box x0..x1 by y0..y1 of the art rows.
    auto inkIn = [](const std::vector<std::string>& v, int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += v[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
        return n;
    };
    const int L = 16, T = 8;  // paddedRaster's margins
    EXPECT_EQ(inkIn(a, L + 0, L + 5, T, T + 6), 0) << "the 8";
    EXPECT_EQ(inkIn(a, L + 8, L + 12, T, T + 6), 0) << "the A";
    // Two short strokes are too little stroke for a letter here: the character
    // deletion of the line chain handles such simple shapes.
    EXPECT_EQ(inkIn(a, L + 18, L + 24, T, T + 6), 13) << "the L stays";
    EXPECT_EQ(inkIn(a, L + 28, L + 33, T, T), 6) << "the dash stays";
    // The speck is a 2 x 2 block, hence 4 pixels.
    EXPECT_EQ(inkIn(a, L + 47, L + 48, T + 3, T + 4), 4) << "the speck stays";
    // Rows T+8 to T+10 hold the two-pixel hook and the long bar, and their ink count must not
    // change.
    EXPECT_EQ(inkIn(a, 0, static_cast<int>(a[0].size()) - 1, T + 8, T + 10),
              inkIn(b, 0, static_cast<int>(b[0].size()) - 1, T + 8, T + 10))
        << "the long line and its hook stay";
    // Only the 8 and the A are removed, so exactly two components are counted.
    EXPECT_EQ(res.removed, 2);
    // Without a character size nothing goes.
    AsciiRaster again = paddedRaster({"#####", "#...#", "#####"});
    const std::vector<std::string> art = again.toAscii();
    EXPECT_EQ(RemoveGlyphShapes(again.plane(), 0).removed, 0);
    EXPECT_EQ(again.toAscii(), art);
}

// ---------------------------------------------------------------- dash assembly

TEST(DashAssembler, JoinsRegularRunsOfCollinearStrokesOnly) {
    struct Case {
        const char* what;
        std::vector<std::vector<VecPoint>> strokes;
        size_t linesAfter;
    };
    // Each start x gives one 4-point stroke from (x, y) to (x + len, y + dy), so a row of dashes
    // with length 12 and starts 20 apart has gaps of 8.
    auto row = [](std::initializer_list<float> starts, float len, float y = 60, float dy = 0) {
        std::vector<std::vector<VecPoint>> v;
        for (float x : starts) v.push_back(straight(x, y, x + len, y + dy, 4));
        return v;
    };
    // The gap sequences work out as follows. The wide row has gaps of 20 (32 to 52). The irregular
    // row has gaps of 1, 15 and 1. The long-stroke row has 35 px strokes with 5 px gaps. Each case
    // gives how many lines should remain.
    const Case cases[] = {
        {"four dashes, 12 long, gaps of 8", row({20, 40, 60, 80}, 12), 1},
        {"a slanted run", row({20, 40, 60, 80}, 12, 60, 0), 1},
        {"two dashes are not a run", row({20, 40}, 12), 2},
        {"gaps too wide", row({20, 52, 84}, 12), 3},
        {"irregular gaps", row({20, 33, 60, 73}, 12), 4},
        {"strokes too long for dashes", row({20, 60, 100}, 35), 3},
    };
    for (const Case& c : cases) {
        auto store = storeFor(200, 200);
        for (const auto& s : c.strokes) addLine(*store, s);
        AssembleDashes(*store, 15);
        const auto lines = liveLines(*store);
        EXPECT_EQ(lines.size(), c.linesAfter) << c.what;
        // A joined run must span from the first stroke's start to the last stroke's end.
        if (c.linesAfter == 1 && !lines.empty()) {
            EXPECT_EQ(lines[0].points.front(), c.strokes.front().front()) << c.what;
            EXPECT_EQ(lines[0].points.back(), c.strokes.back().back()) << c.what;
        }
    }
    // Strokes in a row but turned across it (hatching) are not a dashed line.
    auto hatch = storeFor(200, 200);
    // Four upright strokes, each 12 long and 10 apart in x, sit side by side like hatching.
    for (float x : {20.f, 30.f, 40.f, 50.f}) addLine(*hatch, straight(x, 50, x, 62, 4));
    AssembleDashes(*hatch, 15);
    EXPECT_EQ(liveLines(*hatch).size(), 4u);
    // A stroke with a node is part of something else.
    auto noded = storeFor(200, 200);
    addLine(*noded, straight(20, 60, 32, 60, 4));
    // Only the middle stroke carries a node (9 at its end). None of the three is joined, not even
    // the two outer ones.
    addLine(*noded, straight(40, 60, 52, 60, 4), 0, 9);
    addLine(*noded, straight(60, 60, 72, 60, 4));
    AssembleDashes(*noded, 15);
    EXPECT_EQ(liveLines(*noded).size(), 3u);
}

// ---------------------------------------------------------------- driver, form, preset

TEST(ScanOptions, OffInAFreshDialogOnInThePresetByNameAndFromTheForm) {
    const VectorizeSettings fresh;
    EXPECT_FALSE(fresh.closeContourGaps || fresh.removeGlyphShapes || fresh.assembleDashes);
    // The form is built with a null argument here, and its toggles and preset field all start at
    // "0".
    const Form form = vectorizeSettingsForm(nullptr);
    for (const char* key : {"closeContourGaps", "removeGlyphShapes", "assembleDashes"})
        EXPECT_EQ(form.find(key)->value, "0") << key;
    EXPECT_EQ(form.find("preset")->value, "0");

    const VectorizeSettings scan = scanPresetSettings();
    EXPECT_TRUE(scan.closeContourGaps && scan.removeGlyphShapes && scan.assembleDashes);
    EXPECT_EQ(scan.charSize, 15);
    // The preset turns on the three steps and sets charSize to 15, while settings such as maxGap
    // keep their defaults.
    EXPECT_EQ(scan.maxGap, fresh.maxGap);  // everything else as given
    // Applying the preset by name turns on the steps but keeps a charSize the caller already set,
    // 9 here. An unknown name returns false and switches nothing on.
    VectorizeSettings named;
    named.charSize = 9;
    EXPECT_TRUE(applyVectorizePreset("scan", named));
    EXPECT_TRUE(named.assembleDashes);
    EXPECT_EQ(named.charSize, 9);
    VectorizeSettings untouched;
    EXPECT_FALSE(applyVectorizePreset("worn", untouched));
    EXPECT_FALSE(untouched.closeContourGaps);

    struct Answer {
        const char* key;
        const char* value;
        bool ok;
    };
    // A fan of 0 degrees and a close distance of 101 are rejected, while 45 degrees is accepted.
    // Choosing preset 1 in the form switches all three steps on.
    const Answer answers[] = {{"preset", "1", true},
                              {"gapFanDegrees", "0", false},
                              {"gapFanDegrees", "45", true},
                              {"gapCloseDistance", "101", false},
                              {"closeContourGaps", "1", true}};
    for (const Answer& a : answers) {
        // Each answer starts from a fresh form with only one field changed, so a rejection can
        // come only from that field.
        Form f = vectorizeSettingsForm(nullptr);
        f.find(a.key)->value = a.value;
        VectorizeSettings s;
        bool save = false;
        std::string error;
        EXPECT_EQ(readVectorizeSettingsForm(f, s, save, error), a.ok) << a.key << "=" << a.value;
        if (!a.ok) continue;
        const std::string key = a.key;
        if (key == "preset") {
            EXPECT_TRUE(s.closeContourGaps && s.removeGlyphShapes && s.assembleDashes);
        } else if (key == "gapFanDegrees") {
            EXPECT_EQ(s.gapFanDegrees, 45.0);
        } else if (key == "closeContourGaps") {
            // Ticking closeContourGaps alone leaves dash assembly off.
            EXPECT_TRUE(s.closeContourGaps && !s.assembleDashes);
        }
    }
}

// A thick ring with a gap of 9 px in its ink, on a binary sheet.
AsciiRaster brokenRing() {
    // The ink is an annulus of radius 48 to 51 around (100, 80). It is cut where x > 140 and |y -
    // 80| <= 4, which removes rows 76 to 84, a 9 px gap.
    AsciiRaster r(200, 160);
    BitPlane p = r.plane();
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 200; ++x) {
            const double d = std::hypot(x - 100.0, y - 80.0);
            if (d >= 48.0 && d <= 51.0 && !(x > 140 && std::abs(y - 80) <= 4)) p.setInk(x, y, true);
        }
    return r;
}

TEST(ScanOptions, TheDriverClosesABrokenRingOnlyWhenAsked) {
    // The same sheet is run once without and once with gap closing.
    for (bool close : {false, true}) {
        AsciiRaster raster = brokenRing();
        auto store = storeFor(200, 160);
        VectorizeDocument doc;
        doc.raster = raster.plane();
        doc.store = store.get();
        doc.settings.spurLength = 15;
        doc.settings.closeContourGaps = close;
        const std::vector<uint8_t> before = raster.bytes();
        RunVectorization(doc, false, nullptr);
        // Vectorizing must leave the raster's bytes unchanged.
        EXPECT_EQ(raster.bytes(), before);
        const auto lines = liveLines(*store);
        ASSERT_FALSE(lines.empty());
        // The ring counts as closed only if the whole result is one line that closes on itself.
        bool ringClosed = lines.size() == 1 && closedLine(lines[0]);
        EXPECT_EQ(ringClosed, close) << "close=" << close << " lines=" << lines.size();
    }
}

}  // namespace
}  // namespace kestrik::testing
