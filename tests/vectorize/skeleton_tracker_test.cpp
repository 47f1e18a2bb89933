/*
 * Runs SkeletonTracker on small skeleton rasters drawn as ASCII art, through a helper that builds
 * a store of the raster's size, tracks a copy of the pixels as the thinned plane and returns the
 * store's live lines. The tests check when traced lines close, when short strokes are dropped or
 * kept, where knots put line ends and node numbers, and which border pixels may start a trace.
 * They also cover how chains simplify under the map types, the ChordFits tolerances and the
 * per-row progress text.
 */
#include "vectorize/skeleton_tracker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/scripted_operator.h"
#include "vectorize_fixtures.h"

namespace kestrik::testing {
namespace {

// The store is held in a function-static pointer, so the pointer written to storeOut stays valid
// after return; each call replaces it, so that pointer is good only until the next call. The
// tracker gets the raster's own plane and a separate byte copy as the thinned plane, and the ring
// test shows followed pixels being erased from the raster passed in.
std::vector<LiveLine> track(AsciiRaster& skel, VectorizeSettings s, VectorStore** storeOut = nullptr) {
    static std::unique_ptr<VectorStore> store;
    BitPlane p = skel.plane();
    store = storeFor(p.width, p.height);
    std::vector<uint8_t> thinCopy = skel.bytes();
    BitPlane thinned{thinCopy.data(), p.width, p.height, p.stride};
    SkeletonTracker tracker(*store, p, thinned, s, nullptr);
    tracker.TrackSkeleton();
    if (storeOut) *storeOut = store.get();
    return liveLines(*store);
}

TEST(SkeletonTracker, RingWithoutEndsIsFoundInPassTwoAndClosed) {
    AsciiRaster skel = paddedRaster({
        "....######....",
        "...#......#...",
        "..#........#..",
        "..#........#..",
        "..#........#..",
        "...#......#...",
        "....######....",
    });
    // Each map type tracks its own copy of the art, because following erases the skeleton pixels
    // from the raster it is given.
    for (int16_t mapType : {0, 1}) {
        VectorizeSettings s;
        s.mapType = mapType;
        AsciiRaster copy = skel;
        const auto lines = track(copy, s);
        ASSERT_EQ(lines.size(), 1u) << "mapType " << mapType;
        EXPECT_EQ(lines[0].points.front(), lines[0].points.back());
        EXPECT_GE(lines[0].points.size(), 5u);
        // Every skeleton pixel was followed and erased.
        for (const auto& row : copy.toAscii()) EXPECT_EQ(row.find('#'), std::string::npos);
    }
}

TEST(SkeletonTracker, OpenLineClosesInPassOneOnlyWhenEndsAreCloserThanThree) {
    struct Case {
        const char* bottom;
        bool closed;
    } cases[] = {{"...####.####...", true}, {"...###...###...", false}};
    // In the first bottom row the ends sit at columns 6 and 8, two apart, so the line closes; in
    // the second they sit at 5 and 9, four apart, so it stays open.
    for (const Case& c : cases) {
        AsciiRaster skel = paddedRaster({
            "....#######....",
            "...#.......#...",
            "..#.........#..",
            "..#.........#..",
            c.bottom,
        });
        const auto lines = track(skel, VectorizeSettings{});
        ASSERT_EQ(lines.size(), 1u) << c.bottom;
        EXPECT_EQ(lines[0].points.front() == lines[0].points.back(), c.closed) << c.bottom;
    }
}

TEST(SkeletonTracker, ShortStrokeIsDroppedBetweenFreeEndsButKeptBetweenKnots) {
    // A five-pixel stroke whose two ends are free is dropped as too short.
    AsciiRaster free = paddedRaster({"#####"});
    EXPECT_TRUE(track(free, VectorizeSettings{}).empty());

    // Isolated knot centres two pixels beyond both ends.
    AsciiRaster knots = paddedRaster({"#.#####.#"});
    const auto lines = track(knots, VectorizeSettings{});
    ASSERT_EQ(lines.size(), 1u);
    const int32_t y = 8;  // the art's row in the padded raster
    // The padding shifts the art to column 16, so the knots are at x 16 and 24 and the stroke
    // between them covers x 18 to 22.
    const uint16_t left = trackerNode(16, y), right = trackerNode(24, y);
    EXPECT_TRUE((lines[0].startNode == left && lines[0].endNode == right) ||
                (lines[0].startNode == right && lines[0].endNode == left));
    // The start node must also carry the 0x8000 bit.
    EXPECT_NE(lines[0].startNode & 0x8000, 0);
}

TEST(SkeletonTracker, KnotPointsBecomeLineEndsWithCrossingTreatmentThree) {
    // Knots at x 16 and 27 (16 + 11); with crossing treatment 3 the line's first and last points
    // are the knot pixels themselves, not the stroke ends at x 18 and 25.
    AsciiRaster knots = paddedRaster({"#.########.#"});
    VectorizeSettings s;
    s.crossingTreatment = 3;
    const auto lines = track(knots, s);
    ASSERT_EQ(lines.size(), 1u);
    const float y = 8;
    const VecPoint a = lines[0].points.front(), b = lines[0].points.back();
    const VecPoint left{16, y}, right{27, y};
    EXPECT_TRUE((a == left && b == right) || (a == right && b == left));
}

TEST(SkeletonTracker, SimulatedCurvesNeverDropShortChains) {
    for (int16_t mapType : {0, 2}) {
        // A three-pixel and a two-pixel chain, three rows apart: map type 0 drops both, map type 2
        // keeps both.
        AsciiRaster skel = paddedRaster({"###", "", "", "......##"});
        VectorizeSettings s;
        s.mapType = mapType;
        const auto lines = track(skel, s);
        EXPECT_EQ(lines.size(), mapType == 2 ? 2u : 0u) << "mapType " << mapType;
    }
}

TEST(SkeletonTracker, BorderColumnsAndRowsAreNeverStarts) {
    // A short stroke in the first byte column: its ends are not scanned, so it is
    // never followed (pixels of longer lines there are still reached from inside).
    AsciiRaster skel(64, 24);
    BitPlane p = skel.plane();
    for (int x = 1; x <= 6; ++x) p.setInk(x, 10, true);
    EXPECT_TRUE(track(skel, VectorizeSettings{}).empty());
    // The same stroke reaching into column 10 is found from there, whole.
    AsciiRaster reach(64, 24);
    BitPlane q = reach.plane();
    for (int x = 1; x <= 12; ++x) q.setInk(x, 10, true);
    const auto lines = track(reach, VectorizeSettings{});
    ASSERT_EQ(lines.size(), 1u);
    // The trace reaches back to x 1 even though no trace could start there.
    EXPECT_FLOAT_EQ(std::min(lines[0].points.front().x, lines[0].points.back().x), 1.0f);
}

TEST(SkeletonTracker, StraightChainSimplifiesToItsEndsAndAnLKeepsItsCorner) {
    AsciiRaster straight = paddedRaster({"##############################"});
    auto lines = track(straight, VectorizeSettings{});
    ASSERT_EQ(lines.size(), 1u);
    // Thirty collinear pixels reduce to their two end points.
    EXPECT_EQ(lines[0].points.size(), 2u);

    std::vector<std::string> art;
    art.push_back("#");
    for (int i = 0; i < 18; ++i) art.push_back("#");
    // Twenty rows in all, so the vertical runs down column 16 from row 8 to row 27, where the foot
    // turns right; the corner is therefore near (16, 27).
    art.push_back("####################");
    AsciiRaster ell = paddedRaster(art);
    lines = track(ell, VectorizeSettings{});
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].points.size(), 3u);
    const VecPoint corner = lines[0].points[1];
    EXPECT_NEAR(corner.x, 16, 1.01);
    EXPECT_NEAR(corner.y, 8 + 19, 1.01);
}

TEST(SkeletonTracker, ChordFitsMeasuresDistanceFromTheIntegerChord) {
    const VecPoint c[] = {{0, 0}, {5, 1}, {10, 0}};
    struct Case {
        double tol;
        bool fits;
    } cases[] = {{1.0, true}, {0.99, false}, {2.0, true}};
    // The middle point lies exactly 1 from the chord (0,0)-(10,0), so a tolerance of 1.0 fits and
    // 0.99 does not.
    for (const Case& k : cases) EXPECT_EQ(ChordFits(c, 0, 2, k.tol), k.fits) << k.tol;
    // The first three points lie on their own chord, so even 0.0 fits; on the chord (0,0)-(3,3)
    // the point (2,0) is 2/sqrt(2), about 1.41, away, beyond 1.0.
    const VecPoint d[] = {{0, 0}, {1, 0}, {2, 0}, {3, 3}};
    EXPECT_TRUE(ChordFits(d, 0, 2, 0.0));
    EXPECT_FALSE(ChordFits(d, 0, 3, 1.0));
}

TEST(SkeletonTracker, StraightLineMapsCloseARectangleWithExactCorners) {
    std::vector<std::string> art;
    art.push_back("##############################");
    for (int i = 0; i < 18; ++i) art.push_back("#............................#");
    art.push_back("##############################");
    AsciiRaster rect = paddedRaster(art);
    VectorizeSettings s;
    s.mapType = 3;
    // Map type 3 must give a single closed line: four corners at x 16 and 45, y 8 and 27, plus the
    // repeated start point.
    const auto lines = track(rect, s);
    ASSERT_EQ(lines.size(), 1u);
    const auto& pts = lines[0].points;
    EXPECT_EQ(pts.front(), pts.back());
    ASSERT_EQ(pts.size(), 5u);
    const VecPoint corners[] = {{16, 8}, {45, 8}, {45, 27}, {16, 27}};
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        bool near = false;
        // Each vertex must lie within half a pixel of some corner in both x and y.
        for (const VecPoint& c : corners) near = near || (std::fabs(pts[i].x - c.x) < 0.5 && std::fabs(pts[i].y - c.y) < 0.5);
        EXPECT_TRUE(near) << pts[i].x << "," << pts[i].y;
    }
}

TEST(SkeletonTracker, ProgressIsReportedPerRow) {
    AsciiRaster skel = paddedRaster({"##########"});
    BitPlane p = skel.plane();
    auto store = storeFor(p.width, p.height);
    std::vector<uint8_t> copy = skel.bytes();
    ScriptedOperator op;
    SkeletonTracker tracker(*store, p, BitPlane{copy.data(), p.width, p.height, p.stride}, VectorizeSettings{}, &op);
    tracker.TrackSkeleton();
    ASSERT_FALSE(op.status[3].empty());
    // One art row with eight padding rows above and below makes the height 17, so row 3 reports 3
    // * 100 / 17 = 17 percent by integer division.
    EXPECT_EQ(op.status[3].front(), "Following....  " + std::to_string(3 * 100 / p.height) + "%");
}

}  // namespace
}  // namespace kestrik::testing
