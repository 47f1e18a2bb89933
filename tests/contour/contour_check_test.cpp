#include "contour/contour_check.h"

#include <gtest/gtest.h>

#include "contour_fixtures.h"

namespace kestrik {
namespace {

using testing::AddContour;
using testing::AddSpotHeight;
using testing::MakeStore;

// Runs a check to the end and collects what it reported.
std::vector<Contradiction> AllOf(const VectorStore& s, ContourCheckState& st, bool points = false) {
    std::vector<Contradiction> seen;
    auto collect = [&](const Contradiction& c) {
        seen.push_back(c);
        return true;
    };
    const CheckEnd end = points ? RunPointCheck(s, st, collect) : RunLineCheck(s, st, collect);
    EXPECT_EQ(end, CheckEnd::Finished);
    return seen;
}

TEST(LineCheck, NeighboursMustBeEqualOrOneIntervalApart) {
    struct Case {
        double a, b, interval, second;
        bool reported;
    };
    const Case cases[] = {
        {100, 110, 10, 10, false}, {100, 120, 10, 10, true},  {100, 100, 10, 10, false},
        {100, 105, 5, 2.5, false}, {100, 102.5, 5, 2.5, false}, {100, 107.5, 5, 2.5, true},
        // Typed to the centimetre: one interval in 64 bits, not a contradiction.
        {1001.2, 1001.4, 0.2, 0.2, false}, {1001.2, 1001.6, 0.2, 0.2, true},
        {4567.89, 4567.99, 0.1, 0.1, false},
    };
    for (const Case& c : cases) {
        // Two short vertical contours, crossed by the horizontal scan lines of tile row 0.
        auto s = MakeStore(1000, 400);
        AddContour(*s, {{100, 0}, {100, 50}}, c.a);
        AddContour(*s, {{200, 0}, {200, 50}}, c.b);
        ContourCheckState st;
        st.contourInterval = c.interval;
        st.secondInterval = c.second;
        const auto seen = AllOf(*s, st);
        EXPECT_EQ(!seen.empty(), c.reported) << c.a << " " << c.b << " at " << c.interval << "/" << c.second;
        if (!seen.empty()) {
            EXPECT_EQ(seen[0].firstElevation, c.a);
            EXPECT_FLOAT_EQ(seen[0].first.x, 100);
            EXPECT_FLOAT_EQ(seen[0].second.x, 200);
        }
    }
}

TEST(LineCheck, ContoursWithoutElevationAreInvisible) {
    auto s = MakeStore(1000, 400);
    AddContour(*s, {{100, 0}, {100, 50}}, 100);
    AddContour(*s, {{150, 0}, {150, 50}}, kNoElevation);
    AddContour(*s, {{200, 0}, {200, 50}}, 110);
    ContourCheckState st;
    EXPECT_TRUE(AllOf(*s, st).empty());
}

TEST(LineCheck, ScanLinesRestartAtEveryTileRow) {
    // Two contours 100 and 120 across the whole sheet height: every horizontal scan
    // line reports once, except y = 0 where both contours end.
    auto s = MakeStore(640, 1000);
    AddContour(*s, {{100, 0}, {100, 999}}, 100);
    AddContour(*s, {{200, 0}, {200, 999}}, 120);
    ContourCheckState st;
    st.checkStep = 150;
    std::vector<float> ys;
    for (const Contradiction& c : AllOf(*s, st))
        if (!c.vertical) ys.push_back(c.first.y);
    EXPECT_EQ(ys, (std::vector<float>{150, 300, 400, 550, 700, 800, 950}));
}

TEST(LineCheck, AScanLineThroughRaggedEndsSeesNoContradiction) {
    // Contours 100, 105, 110 ending a pixel apart around x = 40: the vertical scan line
    // x = 40 meets the first (it goes on for a pixel), touches the end of the second
    // and misses the third. Where a contour stops it lies between nothing.
    auto s = MakeStore(640, 400);
    AddContour(*s, {{39, 300}, {600, 300}}, 100);
    AddContour(*s, {{40, 200}, {600, 200}}, 105);
    AddContour(*s, {{41, 100}, {600, 100}}, 110);
    ContourCheckState st;
    st.contourInterval = st.secondInterval = 5;
    EXPECT_TRUE(AllOf(*s, st).empty());
    // A contour that goes on in a joined record is still met where the two meet.
    auto j = MakeStore(640, 400);
    AddContour(*j, {{30, 300}, {600, 300}}, 100);
    AddContour(*j, {{40, 200}, {600, 200}}, 105, 7, 0);
    AddContour(*j, {{10, 220}, {40, 200}}, 105, 0, 7);
    AddContour(*j, {{30, 100}, {600, 100}}, 120);
    ContourCheckState sj;
    sj.checkStep = 40;
    sj.contourInterval = sj.secondInterval = 5;
    int atForty = 0;
    RunLineCheck(*j, sj, [&](const Contradiction& c) {
        atForty += c.vertical && c.first.x == 40;
        return true;
    });
    EXPECT_EQ(atForty, 1) << "105 against 120 on x = 40; 100 against 105 passes";
}

TEST(LineCheck, StepBelowOneIsRefusedAtOnce) {
    auto s = MakeStore(640, 400);
    AddContour(*s, {{100, 0}, {100, 399}}, 100);
    AddContour(*s, {{200, 0}, {200, 399}}, 120);
    for (int step : {0, -3}) {
        ContourCheckState st;
        st.checkStep = step;
        int calls = 0;
        EXPECT_EQ(RunLineCheck(*s, st, [&](const Contradiction&) { return ++calls < 5; }), CheckEnd::Stopped);
        EXPECT_EQ(calls, 0);
    }
    ContourCheckState negative;
    negative.contourInterval = -10;
    EXPECT_EQ(RunLineCheck(*s, negative, [](const Contradiction&) { return true; }), CheckEnd::Stopped);
}

TEST(LineCheck, ResumesAtTheScanLineWhereItStopped) {
    auto s = MakeStore(640, 400);
    AddContour(*s, {{100, 0}, {100, 399}}, 100);
    AddContour(*s, {{200, 0}, {200, 399}}, 120);
    ContourCheckState st;
    st.checkStep = 100;
    std::vector<float> ys;
    int stopAfter = 2;
    auto handler = [&](const Contradiction& c) {
        ys.push_back(c.first.y);
        return --stopAfter > 0;
    };
    EXPECT_EQ(RunLineCheck(*s, st, handler), CheckEnd::Stopped);
    EXPECT_EQ(ys, (std::vector<float>{100, 200}));
    stopAfter = 1000;
    EXPECT_EQ(RunLineCheck(*s, st, handler), CheckEnd::Finished);
    EXPECT_EQ(ys, (std::vector<float>{100, 200, 200, 300})) << "the stopped scan line is examined again";
    EXPECT_EQ(st.lineResume.pass, ContourCheckState::Pass::Horizontal) << "reset at the end";
    EXPECT_EQ(st.lineResume.tile, 0);
}

TEST(LineCheck, AResumeInTheVerticalPassStartsLaterColumnsAtTheirBeginning) {
    // Two horizontal contours 100 and 120 across three tile columns.
    auto s = MakeStore(1920, 400);
    AddContour(*s, {{0, 100}, {1919, 100}}, 100);
    AddContour(*s, {{0, 200}, {1919, 200}}, 120);
    ContourCheckState st;
    st.checkStep = 300;
    std::vector<float> xs;
    bool stopAtFirst = true;
    auto handler = [&](const Contradiction& c) {
        if (!c.vertical) return true;
        xs.push_back(c.first.x);
        if (stopAtFirst && c.first.x == 300) return false;
        return true;
    };
    EXPECT_EQ(RunLineCheck(*s, st, handler), CheckEnd::Stopped);
    EXPECT_EQ(st.lineResume.pass, ContourCheckState::Pass::Vertical);
    stopAtFirst = false;
    xs.clear();
    EXPECT_EQ(RunLineCheck(*s, st, handler), CheckEnd::Finished);
    EXPECT_EQ(xs, (std::vector<float>{300, 600, 640, 940, 1240, 1280, 1580, 1880})) << "no scan line of later columns skipped";
}

TEST(LineCheck, CrossingsOfOneScanLineSortedAcrossTiles) {
    // Contours spread over three tiles of one row, stored out of order.
    auto s = MakeStore(1920, 400);
    AddContour(*s, {{1500, 0}, {1500, 50}}, 130);
    AddContour(*s, {{100, 0}, {100, 50}}, 100);
    AddContour(*s, {{700, 0}, {700, 50}}, 110);
    AddContour(*s, {{1300, 0}, {1300, 50}}, 120);
    ContourCheckState st;
    EXPECT_TRUE(AllOf(*s, st).empty());
    // A long segment crossing the scan line in a tile where it has no vertex.
    AddContour(*s, {{50, 30}, {1900, 50}}, 500);
    ScanCrossingList list;
    CollectScanCrossings(*s, false, 40, 0, 2, list);
    ASSERT_EQ(list.size(), 5u);
    for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1].position, list[i].position);
    EXPECT_EQ(list[2].elevation, 500);
    EXPECT_NEAR(list[2].position, 975, 1e-9);
}

TEST(PointCheck, ComparesWithTheNeighbouringCrossings) {
    struct Case {
        float x;
        double h;
        bool reported;
        double against;
    };
    // Contours 105 at x = 100 and 100 at x = 200 (interval 5).
    const Case cases[] = {
        {150, 103, false, 0}, {150, 112, true, 105},
        {50, 103, false, 0},  // left of every crossing: compared with 105 only
        {250, 97, false, 0},  // beyond the last crossing: compared with 100 only
        {250, 92, true, 100}, {150, kNoElevation, false, 0},
    };
    for (const Case& c : cases) {
        auto s = MakeStore(640, 400);
        AddContour(*s, {{100, 0}, {100, 399}}, 105);
        AddContour(*s, {{200, 0}, {200, 399}}, 100);
        AddSpotHeight(*s, c.x, 200, c.h);
        ContourCheckState st;
        st.contourInterval = st.secondInterval = 5;
        const auto seen = AllOf(*s, st, true);
        EXPECT_EQ(!seen.empty(), c.reported) << c.x << " " << c.h;
        if (!seen.empty()) {
            EXPECT_EQ(seen[0].secondElevation, c.against);
            EXPECT_EQ(seen[0].firstElevation, c.h);
            EXPECT_FLOAT_EQ(seen[0].first.x, c.x);
        }
    }
}

TEST(PointCheck, ResumesAtThePointWhereItStopped) {
    auto s = MakeStore(640, 400);
    AddContour(*s, {{100, 0}, {100, 399}}, 100);
    const RecordOffset p1 = AddSpotHeight(*s, 150, 100, 130);
    AddSpotHeight(*s, 150, 200, 101);
    const RecordOffset p3 = AddSpotHeight(*s, 150, 300, 140);
    ContourCheckState st;
    std::vector<RecordOffset> seen;
    bool stop = true;
    auto handler = [&](const Contradiction& c) {
        seen.push_back(c.firstRecord);
        return !(stop && c.firstRecord == p3);
    };
    EXPECT_EQ(RunPointCheck(*s, st, handler), CheckEnd::Stopped);
    EXPECT_EQ(st.pointResume, p3);
    stop = false;
    EXPECT_EQ(RunPointCheck(*s, st, handler), CheckEnd::Finished);
    EXPECT_EQ(seen, (std::vector<RecordOffset>{p1, p3, p3}));
    EXPECT_EQ(st.pointResume, 0);
}

}  // namespace
}  // namespace kestrik
