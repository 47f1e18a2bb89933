/*
 * Exercises the clean-up passes of CrossingJoiner on small vector stores: deleting character-sized
 * strokes, joining broken line ends within a gap, clearing tracker nodes at crossings, deleting
 * short lines, joining arms at a knot and pairing candidate ends. Each test builds a fresh store
 * with storeFor, adds lines with chosen start and end node numbers, runs one pass, then reads back
 * the live lines or the nodes of named records. joinerFor gives the joiner no operator and three
 * empty bit planes, so no raster data is supplied to any pass.
 */
#include "vectorize/crossing_joiner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "vectorize/skeleton_tracker.h"

#include "vectorize_fixtures.h"

namespace kestrik::testing {
namespace {

CrossingJoiner joinerFor(VectorStore& store, const VectorizeSettings& s) {
    return CrossingJoiner(store, s, nullptr, BitPlane{}, BitPlane{}, BitPlane{});
}

TEST(CrossingJoiner, CharacterOfTwoStrokesIsDeletedButNotOfThree) {
    VectorizeSettings s;
    // Strokes whose extent fits within 15 are treated as character candidates.
    s.charSize = 15;
    {
        auto store = storeFor(200, 200);
        // The two strokes joined by node 77 span 20 to 33 in x and 20 to 28 in y, within 15, so
        // both go.
        addLine(*store, {{20, 20}, {25, 22}, {28, 28}}, 0, 77);
        addLine(*store, {{28, 28}, {30, 24}, {33, 20}}, 77, 0);
        // This line is 30 wide, so it survives as the only live line.
        addLine(*store, {{100, 100}, {110, 100}, {130, 100}});  // wider than a character
        joinerFor(*store, s).DeleteCharacters();
        const auto lines = liveLines(*store);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_FLOAT_EQ(lines[0].points.back().x, 130);
    }
    {
        auto store = storeFor(200, 200);
        addLine(*store, {{20, 20}, {25, 22}, {28, 28}}, 0, 77);
        // A chain of three strokes through nodes 77 and 78 is kept even though it fits.
        addLine(*store, {{28, 28}, {30, 24}, {33, 20}}, 77, 78);
        addLine(*store, {{33, 20}, {31, 18}, {30, 16}}, 78, 0);
        joinerFor(*store, s).DeleteCharacters();
        EXPECT_EQ(liveLines(*store).size(), 3u);
    }
    {
        // A lone free stroke that fits is a character too.
        auto store = storeFor(200, 200);
        addLine(*store, {{20, 20}, {25, 22}, {28, 28}});
        joinerFor(*store, s).DeleteCharacters();
        EXPECT_TRUE(liveLines(*store).empty());
    }
}

TEST(CrossingJoiner, ZeroGapJoinLinksCoincidingEndsAndTurnsAReversedLine) {
    for (bool reversed : {false, true}) {
        auto store = storeFor(200, 200);
        VectorizeSettings s;
        // With maxGap 1, only ends at the same spot are joined.
        s.maxGap = 1;
        const RecordOffset a = addLine(*store, {{10, 10}, {20, 10}, {30, 12}});
        std::vector<VecPoint> bp = {{30, 12}, {40, 15}, {50, 15}};
        // In the reversed case, b ends at the shared point instead of starting there.
        if (reversed) std::reverse(bp.begin(), bp.end());
        const RecordOffset b = addLine(*store, bp);
        joinerFor(*store, s).ConnectBrokenLines();
        auto la = store->lineAt(a);
        auto lb = store->lineAt(b);
        ASSERT_TRUE(la && lb);
        EXPECT_NE(la->endNode(), 0);
        // Both cases give one node from a's end to b's start, so a reversed b has been turned to
        // start at (30, 12).
        EXPECT_EQ(la->endNode(), lb->startNode()) << "reversed " << reversed;
        EXPECT_EQ(lb->first(), (VecPoint{30, 12}));
        EXPECT_EQ(la->last(), (VecPoint{30, 12}));
        EXPECT_EQ(la->startNode(), 0);
        EXPECT_EQ(lb->endNode(), 0);
    }
}

TEST(CrossingJoiner, MaxGapOneMovesNothingWhileTwoJoinsFreeLastPoints) {
    // The ends are 1.5 apart: too far for a gap of 1, within a gap of 2.
    for (int16_t gap : {1, 2}) {
        auto store = storeFor(200, 200);
        VectorizeSettings s;
        s.maxGap = gap;
        const RecordOffset a = addLine(*store, {{10, 10}, {20, 10}, {30, 10}});
        const RecordOffset b = addLine(*store, {{31.5f, 10}, {41, 10}, {51, 10}});
        joinerFor(*store, s).ConnectBrokenLines();
        auto la = store->lineAt(a);
        auto lb = store->lineAt(b);
        ASSERT_TRUE(la && lb && la->live() && lb->live());
        if (gap == 1) {
            EXPECT_EQ(la->endNode(), 0);
            EXPECT_EQ(lb->startNode(), 0);
            EXPECT_EQ(lb->first(), (VecPoint{31.5f, 10}));
        } else {
            EXPECT_NE(la->endNode(), 0);
            EXPECT_EQ(la->endNode(), lb->startNode());
            // With gap 2 the two ends now coincide, as well as sharing a node.
            EXPECT_EQ(la->last(), lb->first());
        }
    }
    // With a gap of 2 a free first point is still only linked where ends coincide.
    auto store = storeFor(200, 200);
    VectorizeSettings s;
    s.maxGap = 2;
    // a runs backwards, so it is a's free first point, not its last, that lies 1.5 from b's first
    // point.
    const RecordOffset a = addLine(*store, {{30, 10}, {20, 10}, {10, 10}});
    const RecordOffset b = addLine(*store, {{31.5f, 10}, {41, 10}, {51, 10}});
    joinerFor(*store, s).ConnectBrokenLines();
    EXPECT_EQ(store->lineAt(a)->startNode(), 0);
    EXPECT_EQ(store->lineAt(b)->startNode(), 0);
}

TEST(CrossingJoiner, ClearTrackerNodesKeepsShortLinesBetweenKnotsOnly) {
    auto store = storeFor(200, 200);
    VectorizeSettings s;
    s.crossingTreatment = 0;
    s.maxShortLine = 10;
    // Node numbers built by trackerNode for the two spots.
    const uint16_t k1 = trackerNode(50, 50), k2 = trackerNode(60, 50);
    const RecordOffset between = addLine(*store, {{52, 50}, {58, 50}}, k1, k2);
    const RecordOffset oneKnot = addLine(*store, {{100, 50}, {106, 50}}, k1, 0);
    const RecordOffset free = addLine(*store, {{100, 80}, {106, 80}});
    const RecordOffset longOne = addLine(*store, {{10, 120}, {40, 120}}, k1, 0);
    // between is 6 long with a knot at each end, so it is kept with both nodes cleared; oneKnot
    // and free are just as short but lack two knots and are deleted; longOne is 30, above 10, so
    // it stays with its node cleared.
    joinerFor(*store, s).TreatCrossings();
    EXPECT_TRUE(store->lineAt(between)->live());
    EXPECT_EQ(store->lineAt(between)->startNode(), 0);
    EXPECT_EQ(store->lineAt(between)->endNode(), 0);
    EXPECT_EQ(store->lineAt(oneKnot)->deleted(), 3);
    EXPECT_EQ(store->lineAt(free)->deleted(), 3);
    EXPECT_TRUE(store->lineAt(longOne)->live());
    EXPECT_EQ(store->lineAt(longOne)->startNode(), 0);
}

TEST(CrossingJoiner, DeleteShortLinesKeepsNodesOnlyWhereAPartnerMeets) {
    auto store = storeFor(200, 200);
    VectorizeSettings s;
    const RecordOffset a = addLine(*store, {{10, 10}, {14, 10}}, 0, 9);
    const RecordOffset b = addLine(*store, {{14, 10}, {18, 10}}, 9, 0);
    const RecordOffset lonely = addLine(*store, {{50, 50}, {54, 50}}, 0, 12);
    const RecordOffset longFree = addLine(*store, {{80, 80}, {99, 80}});
    // a and b are 4 long and meet at node 9, so both stay; lonely's node 12 has no partner, so it
    // is deleted and the node cleared; longFree is 19, above the limit of 10.
    joinerFor(*store, s).DeleteShortLines(10);
    EXPECT_TRUE(store->lineAt(a)->live());
    EXPECT_TRUE(store->lineAt(b)->live());
    EXPECT_EQ(store->lineAt(lonely)->deleted(), 3);
    EXPECT_EQ(store->lineAt(lonely)->endNode(), 0);
    EXPECT_TRUE(store->lineAt(longFree)->live());
}

TEST(CrossingJoiner, KnotJoinContinuesStraightLinesThroughTheCrossing) {
    // Four arms of a "+" that end next to the knot centre (60, 60), as the tracker
    // leaves them after the knot was opened.
    const uint16_t k = trackerNode(60, 60);
    // Crossing treatment 1 runs with inertial joining on the tracker; 2 runs with it off.
    for (int16_t ct : {1, 2}) {
        auto st = storeFor(200, 200);
        addLine(*st, {{20, 60}, {40, 60}, {57, 60}}, 0, k);
        addLine(*st, {{63, 60}, {80, 60}, {100, 60}}, k, 0);
        addLine(*st, {{60, 20}, {60, 40}, {60, 57}}, 0, k);
        addLine(*st, {{60, 63}, {60, 80}, {60, 100}}, k, 0);
        VectorizeSettings s;
        s.crossingTreatment = ct;
        st->tracker().inertialJoin = ct == 1 ? 1 : 0;
        const VecPoint knot{60, 60};
        // The single knot point, at the centre of the cross.
        joinerFor(*st, s).JoinAtPoint(&knot, 1);
        const auto lines = liveLines(*st);
        if (ct == 1) {
            // Inertial: opposite arms meet on their common line and share a node.
            ASSERT_EQ(lines.size(), 4u);
            int shared = 0;
            // A pair counts when one arm's end node equals another's start node, their points
            // coincide and the node's 0x8000 bit is clear.
            for (size_t i = 0; i < lines.size(); ++i)
                for (size_t j = i + 1; j < lines.size(); ++j)
                    if (lines[i].endNode == lines[j].startNode && lines[i].points.back() == lines[j].points.front() &&
                        (lines[i].endNode & 0x8000) == 0)
                        ++shared;
            // Two pairs: the horizontal arms and the vertical arms.
            EXPECT_EQ(shared, 2);
        } else {
            // Without crossing: bridges are added between ends on one side.
            EXPECT_GT(lines.size(), 4u);
        }
    }
}

TEST(CrossingJoiner, PairEndsPutsContinuingEndsTogether) {
    auto store = storeFor(200, 200);
    CrossingJoiner j = joinerFor(*store, VectorizeSettings{});
    // Four candidate ends around (60, 60), each with a second point further out along its arm; the
    // fifth field is the record number.
    EndCandidate c[4] = {
        {57, 60, 40, 60, 0, 2}, {60, 57, 60, 40, 1, 2}, {63, 60, 80, 60, 2, 0}, {60, 63, 60, 80, 3, 0}};
    ASSERT_TRUE(j.PairEnds(c, 4, VecPoint{60, 60}));
    // PairEnds reorders the array so that paired candidates sit next to each other: the sums of 2
    // and 4 put records 0 and 2 (horizontal) first, then 1 and 3 (vertical).
    EXPECT_EQ(c[0].record + c[1].record, 2u);  // 0 with 2
    EXPECT_EQ(c[2].record + c[3].record, 4u);  // 1 with 3
    // The first candidate's two points coincide, and PairEnds must report failure for this input.
    EndCandidate zero[2] = {{10, 10, 10, 10, 0, 0}, {20, 20, 30, 30, 1, 0}};
    EXPECT_FALSE(j.PairEnds(zero, 2, VecPoint{15, 15}));
}

}  // namespace
}  // namespace kestrik::testing
