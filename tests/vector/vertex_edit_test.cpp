// Vertex tools on the store: deleting segments and vertices, inserting and moving
// vertices, and the joins at ends that go away.
#include <gtest/gtest.h>

#include "store_fixture.h"
#include "vector/vertex_edit.h"

namespace kestrik {
namespace {

using testing::pointsOf;
using testing::smallSheet;

// A line with its own symbol and width (unlike the store's current ones) and nodes.
RecordOffset styledLine(VectorStore& s, std::vector<VecPoint> pts, uint16_t startNode, uint16_t endNode,
                        uint8_t closedKind = 0) {
    // Symbol 7 and width 2.5 are the values the split and insert tests look for on new pieces.
    LineStyle style;
    style.symbolNumber = 7;
    style.lineWidth = 2.5f;
    style.closedFlag = closedKind;
    // AddLineFromArray takes only the end node; the start node is set afterwards on the record
    // found through lastAdded.
    s.AddLineFromArray(pts.data(), 0, static_cast<int>(pts.size()), endNode, AttributeBlock::defaults(4, 0x00FF00),
                       style);
    const RecordOffset off = s.lastAdded();
    s.lineAt(off)->setStartNode(startNode);
    return off;
}

// Collects the offsets of live line records in block order; lineAt gives nothing for records that
// are not lines.
std::vector<RecordOffset> liveLines(const VectorStore& s) {
    std::vector<RecordOffset> v;
    for (auto off = s.firstRecord(); off; off = s.nextRecord(*off))
        if (auto l = s.lineAt(*off); l && l->live()) v.push_back(*off);
    return v;
}

// Three lines joined head to tail: before (node 11) middle (node 12) after.
struct Chain {
    RecordOffset before, middle, after;
};
// middle must hold at least one point: before ends at middle's first point with node 11, and after
// starts at its last point with node 12.
Chain joinedChain(VectorStore& s, std::vector<VecPoint> middle) {
    Chain c;
    c.before = styledLine(s, {{50, 100}, middle.front()}, 0, 11);
    c.middle = styledLine(s, middle, 11, 12);
    c.after = styledLine(s, {middle.back(), {900, 100}}, 12, 0);
    return c;
}

TEST(DeleteSegment, SplitsTheLineAndKeepsEachSideJoinedWhereItStillEnds) {
    VectorStore s(smallSheet());
    const Chain c = joinedChain(s, {{100, 100}, {200, 100}, {300, 100}, {400, 100}});
    // Segment 1 runs from point 1 to point 2; deleting it leaves points 0 and 1 in the original
    // record and points 2 and 3 in a new one.
    ASSERT_TRUE(DeleteSegment(s, c.middle, 1));
    EXPECT_EQ(pointsOf(s, c.middle), (std::vector<VecPoint>{{100, 100}, {200, 100}}));
    // The original keeps start node 11, but its new end is loose, so its end node becomes 0.
    EXPECT_EQ(s.lineAt(c.middle)->startNode(), 11);
    EXPECT_EQ(s.lineAt(c.middle)->endNode(), 0);
    const RecordOffset tail = s.lastAdded();
    EXPECT_EQ(pointsOf(s, tail), (std::vector<VecPoint>{{300, 100}, {400, 100}}));
    // The new piece takes over end node 12, so after stays joined.
    EXPECT_EQ(s.lineAt(tail)->endNode(), 12);
    // The piece keeps the line's own symbol, width and attributes.
    EXPECT_EQ(s.lineAt(tail)->symbolNumber(), 7);
    EXPECT_EQ(s.lineAt(tail)->lineWidth(), 2.5f);
    EXPECT_EQ(s.lineAt(tail)->layer(), 4);
    EXPECT_EQ(s.lineAt(c.after)->startNode(), 12);
}

TEST(DeleteSegment, ASideOfOnePointIsDroppedAndItsNeighbourReleased) {
    struct Case {
        const char* name;
        int segment;
        size_t liveAfter;
        bool beforeReleased, afterReleased;
    };
    // With four points, segment 0 would leave point 0 alone and segment 2 would leave point 3
    // alone; that side is dropped, the line joined there loses its node, and three lines stay
    // live.
    const Case cases[] = {
        {"first segment: no one-point record stays", 0, 3, true, false},
        {"last segment: the lone last point goes", 2, 3, false, true},
    };
    for (const Case& k : cases) {
        VectorStore s(smallSheet());
        const Chain c = joinedChain(s, {{100, 100}, {200, 100}, {300, 100}, {400, 100}});
        ASSERT_TRUE(DeleteSegment(s, c.middle, k.segment)) << k.name;
        // No live line may be left with fewer than two points.
        for (RecordOffset off : liveLines(s)) EXPECT_GE(s.lineAt(off)->pointCount(), 2) << k.name;
        EXPECT_EQ(liveLines(s).size(), k.liveAfter) << k.name;
        EXPECT_EQ(s.lineAt(c.before)->endNode(), k.beforeReleased ? 0 : 11) << k.name;
        EXPECT_EQ(s.lineAt(c.after)->startNode(), k.afterReleased ? 0 : 12) << k.name;
    }
}

TEST(DeleteSegment, BeyondTheLastSegmentNothingHappens) {
    VectorStore s(smallSheet());
    const RecordOffset l = styledLine(s, {{100, 100}, {200, 100}, {300, 100}}, 0, 0);
    // A three-point line has only segments 0 and 1; 2 and -1 are refused, and the line is
    // unchanged.
    EXPECT_FALSE(DeleteSegment(s, l, 2));
    EXPECT_FALSE(DeleteSegment(s, l, -1));
    EXPECT_EQ(pointsOf(s, l).size(), 3u);
}

TEST(DeleteSegment, ALineLongerThanThePointBufferSplitsWhole) {
    VectorStore s(smallSheet());
    std::vector<VecPoint> pts;
    // Forty thousand points kept on the sheet: x repeats every 1,900, and y rises by one each time
    // it does.
    for (int i = 0; i < 40'000; ++i) pts.push_back({static_cast<float>(i % 1900), static_cast<float>(10 + i / 1900)});
    const RecordOffset l = styledLine(s, pts, 0, 0);
    ASSERT_TRUE(DeleteSegment(s, l, 100));
    // Segment 100 splits the line into 101 points on the left and 39,899 on the right, and the
    // last point is carried over intact.
    EXPECT_EQ(pointsOf(s, l).size(), 101u);
    EXPECT_EQ(pointsOf(s, s.lastAdded()).size(), 40'000u - 101u);
    EXPECT_EQ(pointsOf(s, s.lastAdded()).back(), pts.back());
}

TEST(DeleteVertex, RemovesTheVertexAskedForAndFreesAnEndThatGoes) {
    struct Case {
        const char* name;
        int vertex;
        std::vector<VecPoint> left;
        uint16_t startNode, endNode;
        bool beforeReleased, afterReleased;
    };
    // On a three-point middle line, removing vertex 1 keeps both nodes; removing an end vertex
    // frees that end and the neighbour's matching node.
    const Case cases[] = {
        {"inner vertex", 1, {{100, 100}, {300, 120}}, 11, 12, false, false},
        {"last vertex", 2, {{100, 100}, {200, 150}}, 11, 0, false, true},
        {"first vertex", 0, {{200, 150}, {300, 120}}, 0, 12, true, false},
    };
    for (const Case& k : cases) {
        VectorStore s(smallSheet());
        const Chain c = joinedChain(s, {{100, 100}, {200, 150}, {300, 120}});
        ASSERT_TRUE(DeleteVertex(s, c.middle, k.vertex)) << k.name;
        EXPECT_EQ(pointsOf(s, c.middle), k.left) << k.name;
        EXPECT_EQ(s.lineAt(c.middle)->startNode(), k.startNode) << k.name;
        EXPECT_EQ(s.lineAt(c.middle)->endNode(), k.endNode) << k.name;
        EXPECT_EQ(s.lineAt(c.before)->endNode(), k.beforeReleased ? 0 : 11) << k.name;
        EXPECT_EQ(s.lineAt(c.after)->startNode(), k.afterReleased ? 0 : 12) << k.name;
    }
}

TEST(DeleteVertex, ATwoPointLineGoesAndBothNeighboursAreReleased) {
    VectorStore s(smallSheet());
    const Chain c = joinedChain(s, {{100, 100}, {300, 120}});
    ASSERT_TRUE(DeleteVertex(s, c.middle, 1));
    // Two points minus one leave too few, so the whole line is marked deleted (3) and both joins
    // are released.
    EXPECT_EQ(s.lineAt(c.middle)->deleted(), 3);
    EXPECT_EQ(s.lineAt(c.before)->endNode(), 0);
    EXPECT_EQ(s.lineAt(c.after)->startNode(), 0);
    // before has only two points, so vertex 5 does not exist.
    EXPECT_FALSE(DeleteVertex(s, c.before, 5));
}

TEST(DeleteVertex, AClosedRingStaysClosedWhenItsClosingVertexGoes) {
    VectorStore s(smallSheet());
    // Closed flag 2, with the last point repeating the first.
    const RecordOffset ring = styledLine(s, {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}}, 0, 0, 2);
    ASSERT_TRUE(DeleteVertex(s, ring, 4));
    // Removing the closing vertex drops both copies of (100, 100); the ring closes again at (200,
    // 100), which becomes its first and last point.
    EXPECT_EQ(pointsOf(s, ring), (std::vector<VecPoint>{{200, 100}, {200, 200}, {100, 200}, {200, 100}}));
    EXPECT_EQ(s.lineAt(ring)->closedFlag(), 2);
}

TEST(InsertVertex, KeepsClosedKindLabelNodesAndStyle) {
    VectorStore s(smallSheet());
    const RecordOffset ring = styledLine(s, {{100, 100}, {200, 100}, {200, 200}, {100, 100}}, 21, 22, 2);
    s.lineAt(ring)->setLabel(150, 130);
    // Inserting into segment 0 puts (150, 90) between points 0 and 1; the result is a new record,
    // and the old one is marked deleted.
    const auto added = InsertVertex(s, {150, 90}, ring, 0);
    ASSERT_TRUE(added);
    EXPECT_EQ(s.lineAt(ring)->deleted(), 3);
    const auto l = s.lineAt(*added);
    EXPECT_EQ(pointsOf(s, *added), (std::vector<VecPoint>{{100, 100}, {150, 90}, {200, 100}, {200, 200}, {100, 100}}));
    EXPECT_EQ(l->closedFlag(), 2);
    EXPECT_EQ(l->labelX(), 150);
    EXPECT_EQ(l->labelY(), 130);
    EXPECT_EQ(l->startNode(), 21);
    EXPECT_EQ(l->endNode(), 22);
    EXPECT_EQ(l->symbolNumber(), 7);
}

TEST(InsertVertex, RefusesPointsOffTheSheetAndSegmentsOutOfRange) {
    VectorStore s(smallSheet(2000, 1500));
    const RecordOffset l = styledLine(s, {{100, 100}, {200, 100}}, 0, 0);
    // x = -1 and y = 1501 fall outside the 2000 by 1500 sheet, and a two-point line has only
    // segment 0.
    EXPECT_FALSE(InsertVertex(s, {-1, 50}, l, 0));
    EXPECT_FALSE(InsertVertex(s, {150, 1501}, l, 0));
    EXPECT_FALSE(InsertVertex(s, {150, 50}, l, 1));
    EXPECT_EQ(s.lineAt(l)->deleted(), 0);
}

TEST(FindNearestVertex, NearestWithinTenPixelsFirstOfEquals) {
    VectorStore s(smallSheet());
    const RecordOffset l = styledLine(s, {{100, 100}, {120, 100}, {140, 100}}, 0, 0);
    // Vertex 1 wins with 9 against 10; previous and next give its neighbouring points.
    auto v = FindNearestVertex(s, l, {110.4f, 100});  // 10.4 and 9.6 truncate to 10 and 9
    ASSERT_TRUE(v);
    EXPECT_EQ(v->index, 1);
    EXPECT_EQ(v->previous, (VecPoint{100, 100}));
    EXPECT_EQ(v->next, (VecPoint{140, 100}));
    // At x = 110 both distances are 10, still within the limit, and the earlier vertex wins;
    // vertex 0 has no previous point, shown as x = -1.
    v = FindNearestVertex(s, l, {110, 100});  // equal: the first wins
    ASSERT_TRUE(v);
    EXPECT_EQ(v->index, 0);
    EXPECT_EQ(v->previous.x, -1.0f);
    // The nearest vertex is 20 away, beyond the ten-pixel limit.
    EXPECT_FALSE(FindNearestVertex(s, l, {160, 100}));
}

TEST(MoveVertex, MovesTheJoinedEndAlongAndRefusesTheOffSheet) {
    VectorStore s(smallSheet(2000, 1500));
    const Chain c = joinedChain(s, {{100, 100}, {200, 150}, {300, 120}});
    // Vertex 2 is middle's last point, joined to after's first point through node 12, so after's
    // first point moves with it and the join stays.
    ASSERT_TRUE(MoveVertex(s, c.middle, 2, {320, 700}));
    EXPECT_EQ(pointsOf(s, c.after).front(), (VecPoint{320, 700}));
    EXPECT_EQ(s.lineAt(c.after)->startNode(), 12);
    // x = 2001 is off the 2000-wide sheet, and a three-point line has no vertex 3.
    EXPECT_FALSE(MoveVertex(s, c.middle, 1, {2001, 10}));
    EXPECT_FALSE(MoveVertex(s, c.middle, 3, {20, 10}));
    // The moved line is found in its new tile (row 1) and no longer in the old one
    // only through the moved segment.
    bool found = false;
    // tileEntries lists the index entries of one tile; the test looks for middle in tile (0, 1).
    for (const TileEntry& e : testing::tileEntries(s, 0, 1)) found |= static_cast<RecordOffset>(e.record) == c.middle;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kestrik
