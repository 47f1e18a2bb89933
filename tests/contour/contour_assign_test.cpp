/*
 * Tests contour elevation assignment on stores built by the fixture helpers. A drag gives each
 * contour it crosses the template's elevation, in the order of crossing, and steps the template by
 * the increment after each one. A click assigns to the whole chain of records joined through
 * shared node numbers, with node 0 as a free end. Colour classes come from elevation over
 * interval. ElevationOf reads a record's elevation back.
 */
#include "contour/contour_assign.h"

#include <gtest/gtest.h>

#include <cmath>

#include "contour/contour_chain.h"
#include "contour/contour_colour.h"
#include "contour_fixtures.h"

namespace kestrik {
namespace {

using testing::AddContour;
using testing::ElevationOf;
using testing::MakeStore;

// Builds the assignment template with the given elevation; the 3 is the layer that the first drag
// test expects on an assigned line.
AttributeBlock Template(double e) {
    AttributeBlock a = AttributeBlock::defaults(3, 0x00FF00);
    a.elevation = e;
    return a;
}

// Three parallel horizontal contours at y = 100, 200, 300.
struct Slope {
    std::unique_ptr<VectorStore> store = MakeStore(2000, 1200);
    RecordOffset low, mid, high;
    // Each contour runs from x 50 to 600, so a drag at x 300 from y 350 up to 50 meets low, then
    // mid, then high.
    Slope() {
        low = AddContour(*store, {{50, 300}, {600, 300}}, kNoElevation);
        mid = AddContour(*store, {{50, 200}, {600, 200}}, kNoElevation);
        high = AddContour(*store, {{50, 100}, {600, 100}}, kNoElevation);
    }
};

TEST(DragAssignment, StepsByTheIncrementInTheOrderOfTheDrag) {
    struct Case {
        double delta;
        double low, mid, high, next;
    };
    // Each case is the increment followed by the expected values: with 5 the contours get 100, 105
    // and 110 and the template is left at 115; with 0 all stay at 100.
    for (const Case& c : {Case{5, 100, 105, 110, 115}, Case{-5, 100, 95, 90, 85}, Case{0, 100, 100, 100, 100}}) {
        Slope s;
        AttributeBlock t = Template(100);
        CrossingList list;
        const DragAssignment r = AssignAlongSegment(*s.store, 300, 350, 300, 50, t, c.delta, 0, list);
        ASSERT_EQ(r.outcome, DragAssignment::Outcome::Assigned);
        EXPECT_EQ(r.crossed, 3u);
        EXPECT_EQ(ElevationOf(*s.store, s.low), c.low);
        EXPECT_EQ(ElevationOf(*s.store, s.mid), c.mid);
        EXPECT_EQ(ElevationOf(*s.store, s.high), c.high);
        EXPECT_EQ(t.elevation, c.next) << "the template holds the value for the next contour";
        EXPECT_EQ(s.store->lineAt(s.mid)->layer(), 3) << "the whole template is given";
    }
}

TEST(DragAssignment, OrdersByTheCrossingNotByTheSegmentsFirstVertex) {
    // Two contours of one long segment each, whose first vertices lie in the opposite
    // order to their crossings with the drag (x = 500, from y = 0 down).
    auto store = MakeStore(2000, 1200);
    // Tracing the drag at x 500: near runs from (1500, 900) to (100, 100) and reaches x 500 at
    // 1000/1400 of the way, so y is 900 - 800 * 0.714, about 329; far reaches it halfway along, at
    // y 515.
    const RecordOffset near = AddContour(*store, {{1500, 900}, {100, 100}}, kNoElevation);   // crosses at y ~ 329
    const RecordOffset far = AddContour(*store, {{480, 30}, {520, 1000}}, kNoElevation);     // crosses at y ~ 515
    AttributeBlock t = Template(10);
    CrossingList list;
    AssignAlongSegment(*store, 500, 0, 500, 1100, t, 1, 0, list);
    // near is crossed first going down from y 0, so it takes the starting 10, although far's first
    // vertex at y 30 lies earlier along the drag.
    EXPECT_EQ(ElevationOf(*store, near), 10);
    EXPECT_EQ(ElevationOf(*store, far), 11);
}

TEST(DragAssignment, AContourMetTwiceIsRefusedPerChainNotPerRecord) {
    // A contour bending back, stored as two records joined at node 7 (as the tracker
    // leaves it): the drag meets both arms.
    auto store = MakeStore(2000, 1200);
    const RecordOffset left = AddContour(*store, {{100, 100}, {100, 500}, {300, 600}}, kNoElevation, 0, 7);
    const RecordOffset right = AddContour(*store, {{300, 600}, {500, 500}, {500, 100}}, kNoElevation, 7, 0);
    AttributeBlock t = Template(50);
    CrossingList list;
    // The horizontal drag at y 300 meets left at x 100 and right at x 500, two records of one
    // chain.
    const DragAssignment r = AssignAlongSegment(*store, 50, 300, 550, 300, t, 5, 0, list);
    EXPECT_EQ(r.outcome, DragAssignment::Outcome::SameContourTwice);
    EXPECT_FLOAT_EQ(r.places[0].at.y, 300);
    EXPECT_FLOAT_EQ(r.places[1].at.y, 300);
    EXPECT_NE(r.places[0].at.x, r.places[1].at.x);
    // The refusal is all or nothing: neither arm changes and the template keeps 50.
    EXPECT_EQ(ElevationOf(*store, left), kNoElevation) << "nothing assigned";
    EXPECT_EQ(ElevationOf(*store, right), kNoElevation);
    EXPECT_EQ(t.elevation, 50);

    // Through the shared node itself the contour is met once.
    const DragAssignment once = AssignAlongSegment(*store, 300, 700, 300, 560, t, 5, 0, list);
    EXPECT_EQ(once.outcome, DragAssignment::Outcome::Assigned);
    EXPECT_EQ(once.crossed, 1u);
    EXPECT_EQ(ElevationOf(*store, left), 50);
    EXPECT_EQ(ElevationOf(*store, right), 50);
}

TEST(DragAssignment, ASegmentListedInTwoTilesIsOneCrossing) {
    // One segment from tile column 0 into column 1; the drag's box spans both tiles.
    auto store = MakeStore(2000, 1200);
    const RecordOffset line = AddContour(*store, {{100, 200}, {1200, 210}}, kNoElevation);
    AttributeBlock t = Template(1);
    CrossingList list;
    // The line is crossed once, near x 650, and the count of 1 shows that its listing in two tiles
    // is merged.
    const DragAssignment r = AssignAlongSegment(*store, 600, 100, 700, 300, t, 1, 0, list);
    EXPECT_EQ(r.outcome, DragAssignment::Outcome::Assigned);
    EXPECT_EQ(r.crossed, 1u);
    EXPECT_EQ(ElevationOf(*store, line), 1);
}

TEST(DragAssignment, MoreThan300CrossingsAssignNothing) {
    // 300 crossings is the largest drag that still assigns; 301 refuses the whole drag.
    for (int lines : {300, 301}) {
        auto store = MakeStore(4000, 1200);
        std::vector<RecordOffset> offs;
        for (int i = 0; i < lines; ++i) {
            // The lines stand at x 10, 20, and so on up to 3000 or 3010, each spanning y 200, so
            // the drag across the 4000-wide store meets every one.
            const float x = 10.0f + 10.0f * static_cast<float>(i);
            offs.push_back(AddContour(*store, {{x, 100}, {x, 300}}, kNoElevation));
        }
        AttributeBlock t = Template(0);
        CrossingList list;
        const DragAssignment r = AssignAlongSegment(*store, 0, 200, 3999, 200, t, 1, 0, list);
        if (lines == 300) {
            EXPECT_EQ(r.outcome, DragAssignment::Outcome::Assigned);
            // Starting at 0 with increment 1, the 300th line gets 299.
            EXPECT_EQ(ElevationOf(*store, offs.back()), 299);
        } else {
            EXPECT_EQ(r.outcome, DragAssignment::Outcome::TooManyCrossings);
            EXPECT_EQ(ElevationOf(*store, offs.front()), kNoElevation);
        }
    }
}

TEST(DragAssignment, StepsAfterEveryContourEvenOneThatAlreadyHadItsValue) {
    Slope s;
    // mid already holds the 105 it would be given; the template must still step, so high gets 110,
    // not 105.
    s.store->lineAt(s.mid)->setAttributes(Template(105));  // already right
    AttributeBlock t = Template(100);
    CrossingList list;
    AssignAlongSegment(*s.store, 300, 350, 300, 50, t, 5, 0, list);
    EXPECT_EQ(ElevationOf(*s.store, s.high), 110);
}

TEST(DragAssignment, ADamagedRecordOrDragMeetsNothing) {
    Slope s;
    const RecordOffset bad = AddContour(*s.store, {{300, 250}, {310, 260}}, kNoElevation);
    // Without the NaN, this segment from (300, 250) to (310, 260) would be met by the drag at x
    // 300, giving 4 crossings.
    s.store->lineAt(bad)->setPoint(1, {std::nanf(""), 260});
    AttributeBlock t = Template(100);
    CrossingList list;
    const DragAssignment r = AssignAlongSegment(*s.store, 300, 350, 300, 50, t, 5, 0, list);
    EXPECT_EQ(r.crossed, 3u) << "the damaged segment is no crossing";
    EXPECT_EQ(ElevationOf(*s.store, bad), kNoElevation);
    // A NaN end on the drag itself makes it meet no line.
    const DragAssignment none = AssignAlongSegment(*s.store, 300, 350, std::nan(""), 50, t, 5, 0, list);
    EXPECT_EQ(none.crossed, 0u);
}

TEST(DragAssignment, HiddenAndDeletedLinesAreNotCrossed) {
    Slope s;
    // The deleted line and the one on layer 255 are skipped, which leaves low as the only
    // crossing, taking the starting 100.
    s.store->lineAt(s.mid)->setDeleted(1);
    s.store->lineAt(s.high)->setLayer(255);  // hidden layer
    AttributeBlock t = Template(100);
    CrossingList list;
    const DragAssignment r = AssignAlongSegment(*s.store, 300, 350, 300, 50, t, 5, 0, list);
    EXPECT_EQ(r.crossed, 1u);
    EXPECT_EQ(ElevationOf(*s.store, s.low), 100);
}

// ---- the chain rule

struct SplitContour {
    std::unique_ptr<VectorStore> store = MakeStore(2000, 1200);
    RecordOffset a, b, c;
    // Three records of one contour, joined through nodes 21 and 22, with free ends at both outer
    // ends.
    SplitContour() {
        a = AddContour(*store, {{100, 100}, {300, 120}}, kNoElevation, 0, 21);
        b = AddContour(*store, {{300, 120}, {700, 130}}, kNoElevation, 21, 22);  // into the next tile
        c = AddContour(*store, {{700, 130}, {900, 100}}, kNoElevation, 22, 0);
    }
};

TEST(ContourChain, AClickOnAnyPieceReachesTheWholeContour) {
    for (int pick = 0; pick < 3; ++pick) {
        SplitContour s;
        const RecordOffset picked[3] = {s.a, s.b, s.c};
        // Picking any of the three pieces reaches the other two through the shared nodes, in
        // either direction along the chain.
        const auto changed = AssignToLine(*s.store, picked[pick], Template(240), 0);
        EXPECT_EQ(changed.size(), 3u);
        for (RecordOffset r : {s.a, s.b, s.c}) EXPECT_EQ(ElevationOf(*s.store, r), 240) << "pick " << pick;
        EXPECT_TRUE(s.store->modified());
        for (RecordOffset r : {s.a, s.b, s.c}) EXPECT_EQ(s.store->lineAt(r)->deleted(), 0) << "no mark left";
    }
}

TEST(ContourChain, ADeletedPieceStopsTheWalk) {
    SplitContour s;
    s.store->lineAt(s.b)->setDeleted(1);
    // The walk from a stops at the deleted b, so c, beyond it, keeps no elevation.
    AssignToLine(*s.store, s.a, Template(240), 0);
    EXPECT_EQ(ElevationOf(*s.store, s.a), 240);
    EXPECT_EQ(ElevationOf(*s.store, s.c), kNoElevation);
}

TEST(ContourChain, FreeEndsThatTouchDoNotJoin) {
    // Node 0 at both touching ends: two contours that merely touch.
    auto store = MakeStore(2000, 1200);
    const RecordOffset a = AddContour(*store, {{100, 100}, {300, 100}}, kNoElevation, 0, 0);
    const RecordOffset b = AddContour(*store, {{300, 100}, {500, 100}}, kNoElevation, 0, 0);
    // Node 0 is never a link, so touching free ends stay separate contours.
    AssignToLine(*store, a, Template(10), 0);
    EXPECT_EQ(ElevationOf(*store, b), kNoElevation);
}

TEST(ContourChain, ARingIsWalkedOnceAndEnds) {
    // Three pieces closing a ring; the walk from any of them takes each once.
    auto store = MakeStore(2000, 1200);
    const RecordOffset a = AddContour(*store, {{100, 100}, {300, 100}}, kNoElevation, 31, 32);
    const RecordOffset b = AddContour(*store, {{300, 100}, {200, 300}}, kNoElevation, 32, 33);
    const RecordOffset c = AddContour(*store, {{200, 300}, {100, 100}}, kNoElevation, 33, 31);
    // Nodes 31, 32 and 33 close the ring; the walk ends once each piece is taken, instead of going
    // round again.
    const auto chain = ChainOf(*store, b);
    EXPECT_EQ(chain.size(), 3u);
    AssignToLine(*store, c, Template(7), 0);
    for (RecordOffset r : {a, b, c}) EXPECT_EQ(ElevationOf(*store, r), 7);
}

TEST(ContourChain, DoesNotRunThroughAJunction) {
    // A contour ending on the frame where the frame's two pieces meet at the same node.
    auto store = MakeStore(2000, 1200);
    // Node 40 is shared by three records, the contour's end and both frame pieces; the walk must
    // stop there, so only the contour takes 20.
    const RecordOffset contour = AddContour(*store, {{300, 500}, {300, 1000}}, kNoElevation, 0, 40);
    const RecordOffset frameA = AddContour(*store, {{100, 1000}, {300, 1000}}, kNoElevation, 0, 40);
    const RecordOffset frameB = AddContour(*store, {{300, 1000}, {900, 1000}}, kNoElevation, 40, 0);
    AssignToLine(*store, contour, Template(20), 0);
    EXPECT_EQ(ElevationOf(*store, contour), 20);
    EXPECT_EQ(ElevationOf(*store, frameA), kNoElevation);
    EXPECT_EQ(ElevationOf(*store, frameB), kNoElevation);
}

// ---- colour classes

TEST(ContourColour, ClassesInWholeCentimetres) {
    struct Case {
        double elevation, interval;
        int k;
    };
    // The expected class is the number of intervals from 0, taken modulo 5 upward, so -2 gives 3.
    // An elevation off the interval gives 5, and a zero, negative or 0.004 interval gives -1. For
    // example, 2390 / 10 is 239 steps, class 4.
    const Case cases[] = {
        {2350.0, 10, 0}, {2355.0, 10, 5}, {2360.0, 10, 1}, {2390.0, 10, 4},
        {4.6, 0.2, 3},    // 460 cm / 20 cm = 23: not 459 cm, which is off the interval
        {-20.0, 10, 3},   // -2 steps: three steps above the index contour at -50
        {-50.0, 10, 0},  {-25.0, 10, 5},
        {100.0, 0, -1},  {100.0, -10, -1}, {100.0, 0.004, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ContourClass(c.elevation, c.interval), c.k) << c.elevation << " " << c.interval;
}

TEST(ContourColour, ColoursElevatedLinesOnly) {
    auto store = MakeStore(2000, 1200);
    // There are three elevated lines of different classes and one with kNoElevation; lines()
    // counts the three that are coloured.
    const RecordOffset index = AddContour(*store, {{10, 10}, {100, 10}}, 2350);
    const RecordOffset inter = AddContour(*store, {{10, 20}, {100, 20}}, 2360);
    const RecordOffset off = AddContour(*store, {{10, 30}, {100, 30}}, 2355);
    const RecordOffset none = AddContour(*store, {{10, 40}, {100, 40}}, kNoElevation);
    ContourColourOptions o;
    o.indexUserId = "INDEX";
    o.indexLayer = 12;
    o.changeIntermediate = false;
    o.intermediateLayer = 13;
    const auto r = SetContourColours(*store, o);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->lines(), 3u);
    EXPECT_EQ(store->lineAt(index)->colour(), 0x0000FFu);
    EXPECT_EQ(store->lineAt(index)->layer(), 12);
    // The user id is written padded with spaces to the descriptor's full width.
    EXPECT_EQ(store->lineAt(index)->attributes().descriptorText(), "INDEX                 ");
    EXPECT_EQ(store->lineAt(inter)->colour(), 0x00FF00u);
    // changeIntermediate is off, so the intermediate line takes its colour but not
    // intermediateLayer 13.
    EXPECT_EQ(store->lineAt(inter)->layer(), 1) << "its check box is off";
    EXPECT_EQ(store->lineAt(off)->colour(), 0xFFFFFFu);
    EXPECT_EQ(store->lineAt(none)->colour(), 0x000000u) << "no elevation: never recoloured";

    // A zero interval makes the whole call fail, as ContourClass gives -1 for it.
    o.interval = 0;
    EXPECT_FALSE(SetContourColours(*store, o));
}

}  // namespace
}  // namespace kestrik
