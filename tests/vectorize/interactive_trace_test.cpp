// Interactive tracing on small skeletons drawn in code: what a click follows, where
// it stops, how dashed and dotted lines are found, and that the skeleton is left as
// it was.
#include "vectorize/interactive_trace.h"

#include <gtest/gtest.h>

#include "vector/line_digitizing.h"
#include "vectorize_fixtures.h"

namespace kestrik::testing {
namespace {

// A blank sheet of w x h on which strokes are drawn by image coordinates.
struct Sheet {
    Sheet(int w, int h) : raster(w, h), store(storeFor(w, h)) {}
    void ink(int x, int y) { raster.plane().setInk(x, y, true); }
    void hline(int x0, int x1, int y) {
        for (int x = x0; x <= x1; ++x) ink(x, y);
    }
    std::vector<uint8_t> snapshot() { return raster.bytes(); }
    InteractiveTracer tracer(TraceSettings s = {}) { return InteractiveTracer(*store, raster.plane(), s); }
    std::vector<VecPoint> line() const {
        const PointBuffer& b = store->pointBuffer();
        return std::vector<VecPoint>(b.data(), b.data() + b.count());
    }
    AsciiRaster raster;
    std::unique_ptr<VectorStore> store;
};

TEST(InteractiveTrace, ClickFollowsTheLineBothWaysAndLeavesTheSkeletonAsItWas) {
    Sheet s(120, 40);
    s.hline(20, 90, 20);
    const auto before = s.snapshot();
    auto t = s.tracer();
    VecPoint click{50, 21};
    ASSERT_EQ(t.InteractiveTrace(click, TraceMode::StopAtCrossings), TraceOutcome::Traced);
    const auto pts = s.line();
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_FLOAT_EQ(std::min(pts[0].x, pts[1].x), 20);
    EXPECT_FLOAT_EQ(std::max(pts[0].x, pts[1].x), 90);
    EXPECT_FLOAT_EQ(pts[0].y, 20);
    EXPECT_EQ(click, pts.back());
    EXPECT_EQ(s.snapshot(), before);
}

TEST(InteractiveTrace, NothingNearTheClickOrATinyChainDoesNothing) {
    Sheet s(60, 40);
    s.ink(20, 20);  // a single pixel
    auto t = s.tracer();
    for (VecPoint click : {VecPoint{20, 20}, VecPoint{40, 30}}) {
        EXPECT_EQ(t.InteractiveTrace(click, TraceMode::StopAtCrossings), TraceOutcome::NothingThere);
        EXPECT_EQ(s.store->pointBuffer().count(), 0);
    }
}

TEST(InteractiveTrace, StopModeEndsAtAnOpenedKnotInertialModeRunsThrough) {
    // The knot's centre stays as an isolated pixel two pixels from both line ends.
    Sheet s(120, 40);
    s.hline(10, 50, 20);
    s.ink(52, 20);
    s.hline(54, 100, 20);
    const auto before = s.snapshot();
    {
        auto t = s.tracer();
        VecPoint click{30, 20};
        ASSERT_EQ(t.InteractiveTrace(click, TraceMode::StopAtCrossings), TraceOutcome::Traced);
        const auto pts = s.line();
        EXPECT_FLOAT_EQ(std::max(pts.front().x, pts.back().x), 50);
    }
    s.store->pointBuffer().clear();
    {
        auto t = s.tracer();
        VecPoint click{30, 20};
        ASSERT_EQ(t.InteractiveTrace(click, TraceMode::Inertial), TraceOutcome::Traced);
        const auto pts = s.line();
        EXPECT_FLOAT_EQ(std::max(pts.front().x, pts.back().x), 100);
        EXPECT_FLOAT_EQ(std::min(pts.front().x, pts.back().x), 10);
    }
    EXPECT_EQ(s.snapshot(), before);
}

TEST(InteractiveTrace, ASecondClickOnTheSameLineStopsWhereItMeetsTheFirstPiece) {
    Sheet s(140, 60);
    // An L: horizontal then down.
    s.hline(20, 80, 20);
    for (int y = 21; y <= 50; ++y) s.ink(80, y);
    auto t = s.tracer();
    VecPoint click{40, 20};
    ASSERT_EQ(t.InteractiveTrace(click, TraceMode::StopAtCrossings), TraceOutcome::Traced);
    const size_t first = s.line().size();
    click = {80, 45};
    // The whole L was traced already; a click on it adds a piece that stops at once.
    const TraceOutcome again = t.InteractiveTrace(click, TraceMode::StopAtCrossings);
    if (again == TraceOutcome::Traced) {
        for (size_t i = first; i < s.line().size(); ++i) EXPECT_GE(s.line()[i].y, 20 - 1.0f);
        EXPECT_LE(s.line().size() - first, 2u);
    }
}

TEST(InteractiveTrace, APieceFarFromTheLinesEndIsCutWhereItComesNearest) {
    Sheet s(200, 60);
    s.hline(20, 180, 30);
    PointBuffer& pb = s.store->pointBuffer();
    pb.push({100, 10});
    pb.push({100, 28});  // the line under construction ends 2 pixels above the middle
    auto t = s.tracer();
    VecPoint click{160, 30};
    ASSERT_EQ(t.InteractiveTrace(click, TraceMode::StopAtCrossings), TraceOutcome::Traced);
    const auto pts = s.line();
    // The piece starts at the line's end and runs on through the click to the far end.
    EXPECT_NEAR(pts[2].x, 100, 1.0);
    EXPECT_FLOAT_EQ(pts.back().x, 180);
}

TEST(InteractiveTrace, APieceThatDoesNotFitIsRefusedAndTheLineIsUntouched) {
    Sheet s(120, 60);
    s.hline(20, 60, 20);
    for (int y = 21; y <= 50; ++y) s.ink(60, y);
    PointBuffer& pb = s.store->pointBuffer();
    for (int i = 0; i < kDigitizingRoom - 2; ++i) pb.push({float(i % 100), 55.0f});
    pb.push({18, 20});  // the line ends beside the stroke
    const std::vector<VecPoint> before = s.line();
    auto t = s.tracer();
    VecPoint click{30, 20};
    EXPECT_EQ(t.InteractiveTrace(click, TraceMode::StopAtCrossings), TraceOutcome::NoRoom);
    EXPECT_EQ(s.line(), before);
}

TEST(InteractiveTrace, InertialTraceToTheRastersCornerStaysInside) {
    // A skeleton loaded from a file may have ink right at the border.
    Sheet s(24, 16);
    for (int i = 0; i < 12; ++i) s.ink(i, 15 - i);  // a diagonal into the bottom-left corner
    auto t = s.tracer();
    VecPoint click{6, 9};
    EXPECT_EQ(t.InteractiveTrace(click, TraceMode::Inertial), TraceOutcome::Traced);
}

TEST(InteractiveTrace, StraightModeMergesNearlyStraightBends) {
    Sheet s(200, 60);
    // Two strokes meeting at about 174 degrees.
    for (int x = 20; x <= 100; ++x) s.ink(x, 30);
    for (int x = 101; x <= 180; ++x) s.ink(x, 30 + (x - 100) / 10);
    {
        auto t = s.tracer();
        VecPoint click{60, 30};
        ASSERT_EQ(t.InteractiveTrace(click, TraceMode::StopAtCrossings), TraceOutcome::Traced);
        EXPECT_GE(s.line().size(), 3u);
    }
    s.store->pointBuffer().clear();
    auto t = s.tracer();
    VecPoint click{60, 30};
    ASSERT_EQ(t.InteractiveTrace(click, TraceMode::Straight), TraceOutcome::Traced);
    EXPECT_EQ(s.line().size(), 2u);
}

// Dashes of 10 pixels with gaps of `gap` pixels along row y, from x0.
void dashes(Sheet& s, int x0, int count, int gap, int y) {
    for (int i = 0; i < count; ++i) s.hline(x0 + i * (10 + gap), x0 + i * (10 + gap) + 9, y);
}

TEST(DashedTrace, ALineTracedRightwardsComesBackWholeWithXStrictlyIncreasing) {
    for (int gap : {4, 8, 12, 14}) {
        Sheet s(400, 40);
        dashes(s, 30, 12, gap, 20);
        // A distractor whose end lies near the line: traced as a candidate and rejected.
        s.hline(150, 200, 27);
        const auto before = s.snapshot();
        PointBuffer& pb = s.store->pointBuffer();
        pb.push({static_cast<float>(30 - gap - 1), 20});  // the line arrives from the left
        DashState d;
        auto t = s.tracer();
        VecPoint click{35, 20};
        ASSERT_EQ(t.DashedTrace(click, d), TraceOutcome::Traced) << gap;
        const auto pts = s.line();
        ASSERT_GE(pts.size(), 2u);
        for (size_t i = 1; i < pts.size(); ++i) EXPECT_GT(pts[i].x, pts[i - 1].x) << "gap " << gap << " point " << i;
        EXPECT_FLOAT_EQ(pts.back().x, 30 + 11 * (10 + gap) + 9) << gap;
        EXPECT_EQ(s.snapshot(), before) << gap;
        // The line can be stored as one line.
        s.store->AddDigitizedLine(false, 0, AttributeBlock{});
        EXPECT_EQ(liveLines(*s.store).size(), 1u);
    }
}

TEST(DashedTrace, FirstClickSetsNoSpacingSecondSetsItFromTheGap) {
    Sheet s(400, 40);
    dashes(s, 30, 10, 8, 20);
    DashState d;
    auto t = s.tracer();
    VecPoint click{35, 20};
    ASSERT_EQ(t.DashedTrace(click, d), TraceOutcome::Traced);
    EXPECT_EQ(d.dashSpacing, 0);
    EXPECT_EQ(s.line().size(), 2u);  // just the clicked dash
    click = {53, 20};
    ASSERT_EQ(t.DashedTrace(click, d), TraceOutcome::Traced);
    EXPECT_GT(d.dashSpacing, 0);
    EXPECT_FLOAT_EQ(s.line().back().x, 30 + 9 * 18 + 9);
}

TEST(DashedTrace, AFailedClickLeavesTheSpacingAlone) {
    Sheet s(200, 40);
    s.ink(100, 20);  // a speck
    s.store->pointBuffer().push({60, 20});
    DashState d;
    auto t = s.tracer();
    VecPoint click{100, 20};
    EXPECT_EQ(t.DashedTrace(click, d), TraceOutcome::NothingThere);
    EXPECT_EQ(d.dashSpacing, 0);
    EXPECT_EQ(s.store->pointBuffer().count(), 1);
}

TEST(DottedTrace, SecondDotSetsTheSpacingAndTheRestFollows) {
    Sheet s(300, 60);
    for (int i = 0; i < 15; ++i) s.ink(30 + 12 * i, 30);
    const auto before = s.snapshot();
    DashState d;
    auto t = s.tracer();
    VecPoint click{31, 31};
    ASSERT_EQ(t.DottedTrace(click, d), TraceOutcome::Traced);
    EXPECT_EQ(s.line().size(), 1u);
    click = {43, 29};
    ASSERT_EQ(t.DottedTrace(click, d), TraceOutcome::Traced);
    EXPECT_EQ(d.dashSpacing, 12);
    const auto pts = s.line();
    ASSERT_EQ(pts.size(), 15u);
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(pts[i], (VecPoint{30.0f + 12.0f * i, 30})) << i;
    EXPECT_EQ(s.snapshot(), before);
}

// A dotted line of 3 x 3 dots 9 pixels apart running right and down, as the binary
// raster shows it; beside its fourth dot and beside its end lies a speck, and one
// spacing beyond the end a bar too big to be a dot. Dot centres (art coordinates):
// (2 + 9i, 4 + 2i), i = 0..6.
const std::vector<std::string> kDottedInk = {
    "............................................................................",
    "............................................................................",
    "............................................................................",
    ".###........................................................................",
    ".###........................................................................",
    ".###......###...............................................................",
    "..........###...............................................................",
    "..........###......###....................................##................",
    "...................###....................................##................",
    "...................###......###.............................................",
    "............................###.............................................",
    "............................###......###....................................",
    ".....................................###....................................",
    ".....................................###......###...........................",
    "..............................................###...........................",
    "..............................................###......###..................",
    ".......................................................###..................",
    ".......................................................###..................",
    "...........................##..................................############.",
    "...........................##..................................############.",
    "............................................................................",
    "............................................................................",
};

// The skeleton and the raster of one sheet, with the trace working on both.
struct DottedSheet {
    DottedSheet(int left, int top)
        : left(left),
          top(top),
          ink(paddedRaster(kDottedInk, left, top)),
          skeleton(ink.plane().width, ink.plane().height),
          store(storeFor(ink.plane().width, ink.plane().height)) {}
    VecPoint dot(int i) const { return {float(left + 2 + 9 * i), float(top + 4 + 2 * i)}; }
    void skeletonPixel(VecPoint p) { skeleton.plane().setInk(int(p.x), int(p.y), true); }
    // Two clicks on the first two dots; the line the trace built.
    std::vector<VecPoint> traceFromTheFirstTwoDots(bool withInk) {
        store->pointBuffer().clear();
        const BitPlane inkPlane = ink.plane();
        InteractiveTracer t(*store, skeleton.plane(), {}, withInk ? &inkPlane : nullptr);
        DashState d;
        for (VecPoint click : {dot(0), dot(1)}) EXPECT_EQ(t.DottedTrace(click, d), TraceOutcome::Traced);
        const PointBuffer& b = store->pointBuffer();
        return std::vector<VecPoint>(b.data(), b.data() + b.count());
    }
    int left, top;
    AsciiRaster ink;
    AsciiRaster skeleton;
    std::unique_ptr<VectorStore> store;
};

TEST(DottedTrace, DotsTheSkeletonLostAreFoundInTheRasterSpecksAndBlobsAreNot) {
    // Away from the border, and against the sheet's top-left corner.
    for (const auto& [left, top] : {std::pair{16, 8}, std::pair{0, 0}}) {
        SCOPED_TRACE(left);
        DottedSheet s(left, top);
        // Thinning kept only the second dot, as one pixel; the other dots are gone.
        s.skeletonPixel(s.dot(1));
        const auto skeletonBefore = s.skeleton.bytes();
        const auto inkBefore = s.ink.bytes();

        // The skeleton alone: the first click takes the one dot left, the second finds
        // nothing more, and the trace cannot go on.
        EXPECT_LE(s.traceFromTheFirstTwoDots(false).size(), 2u);

        // With the raster: the first click takes the dot under it (not the skeleton's
        // dot 9 pixels away), and the trace runs along every dot to the line's end,
        // leaving out the specks beside the line and the bar beyond its end.
        const auto pts = s.traceFromTheFirstTwoDots(true);
        ASSERT_EQ(pts.size(), 7u);
        for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(pts[i], s.dot(int(i))) << i;
        EXPECT_EQ(s.skeleton.bytes(), skeletonBefore);
        EXPECT_EQ(s.ink.bytes(), inkBefore);
    }
}

TEST(DottedTrace, WhereTheSkeletonHasEveryDotTheRasterChangesNothing) {
    DottedSheet s(16, 8);
    // Each dot thinned to the pixel right of its blob's centre.
    for (int i = 0; i < 7; ++i) s.skeletonPixel({s.dot(i).x + 1, s.dot(i).y});
    const auto alone = s.traceFromTheFirstTwoDots(false);
    ASSERT_EQ(alone.size(), 7u);
    for (size_t i = 0; i < alone.size(); ++i)
        EXPECT_EQ(alone[i], (VecPoint{s.dot(int(i)).x + 1, s.dot(int(i)).y})) << i;
    EXPECT_EQ(s.traceFromTheFirstTwoDots(true), alone);
}

}  // namespace
}  // namespace kestrik::testing
