// Digitized lines: closing, label points, joins with their node numbers and the
// chain reversal that keeps directions running on.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace kestrik {
namespace {

using testing::addLine;
using testing::fillBuffer;
using testing::pointsOf;
using testing::smallSheet;

TEST(DigitizedLine, ClosingSnapsANearEndOrAppendsTheStart) {
    struct Case {
        const char* name;
        std::vector<VecPoint> in, stored;
    };
    // (102, 102) is about 2.8 pixels from the start and is replaced by it; (104, 100) is 4 pixels
    // away, so the start is appended instead. The two-point line gets the start appended though
    // its end is only about 1.4 pixels away.
    const Case cases[] = {
        {"end within 3 pixels is replaced",
         {{100, 100}, {200, 100}, {200, 200}, {102, 102}},
         {{100, 100}, {200, 100}, {200, 200}, {100, 100}}},
        {"end farther away gets the start appended",
         {{100, 100}, {200, 100}, {200, 200}, {104, 100}},
         {{100, 100}, {200, 100}, {200, 200}, {104, 100}, {100, 100}}},
        {"two points are never snapped", {{100, 100}, {101, 101}}, {{100, 100}, {101, 101}, {100, 100}}},
    };
    for (const Case& c : cases) {
        VectorStore s(smallSheet());
        fillBuffer(s, {});
        for (VecPoint p : c.in) s.pointBuffer().push(p);
        // true asks the store to close the line; kind 0 keeps closedFlag at 0 even on a closed
        // line.
        s.AddDigitizedLine(true, 0, AttributeBlock{});
        EXPECT_EQ(pointsOf(s, 0), c.stored) << c.name;
        EXPECT_EQ(s.lineAt(0)->closedFlag(), 0) << c.name;
    }
}

TEST(DigitizedLine, ClosedKindTakesTheLabelFromTheSlotAfterTheLastPoint) {
    VectorStore s(smallSheet());
    fillBuffer(s, {{100, 100}, {300, 100}, {300, 300}, {100, 100}});
    // Slots 0..3 hold the points, so slot 4 is the one just after the last point; with closing
    // off, the points stay as given and the label is (250, 150).
    s.pointBuffer()[4] = VecPoint{250, 150};
    s.AddDigitizedLine(false, 3, AttributeBlock{});
    ConstLineRecord line = *s.lineAt(0);
    EXPECT_EQ(line.closedFlag(), 3);
    EXPECT_EQ(line.labelX(), 250.0f);
    EXPECT_EQ(line.labelY(), 150.0f);
    // Closing clears that slot, so a line closed by the store has no label point.
    const RecordOffset second = [&] {
        fillBuffer(s, {{100, 100}, {300, 100}, {300, 300}});
        s.pointBuffer()[3] = VecPoint{250, 150};
        s.AddDigitizedLine(true, 2, AttributeBlock{});
        // lastAdded gives the new record's offset, which is no longer 0 once the first line is
        // stored.
        return s.lastAdded();
    }();
    line = *s.lineAt(second);
    EXPECT_EQ(line.closedFlag(), 2);
    EXPECT_EQ(line.labelX(), 0.0f);
    EXPECT_EQ(line.labelY(), 0.0f);
    // An open line never gets a closed kind.
    fillBuffer(s, {{100, 100}, {300, 100}});
    s.AddDigitizedLine(false, 3, AttributeBlock{});
    EXPECT_EQ(s.lineAt(s.lastAdded())->closedFlag(), 0);
}

TEST(DigitizedLine, NegativeWidthIsScaledByTheZoom) {
    StoreEnvironment env = smallSheet();
    // A negative width is multiplied by the output zoom, -2 × 1.5 = -3; the symbol number is taken
    // from the environment unchanged.
    env.currentLineWidth = -2.0f;
    env.currentLineSymbol = 12;
    VectorStore s(env);
    s.output().zoom = 1.5f;
    addLine(s, {{1, 1}, {9, 9}});
    EXPECT_EQ(s.lineAt(0)->lineWidth(), -3.0f);
    EXPECT_EQ(s.lineAt(0)->symbolNumber(), 12);
}

// One joined record A from (500,100) to (900,100) with its own attributes and style.
struct JoinFixture {
    VectorStore s{smallSheet()};
    RecordOffset a;
    // Code 77 marks attributes copied from A, so they can be told apart from the defaults each new
    // line is given.
    AttributeBlock aAttr = [] {
        AttributeBlock x = AttributeBlock::defaults(5, 0x00FF00);
        x.code = 77;
        return x;
    }();
    // Symbol 4 is set before A is added and width 7 after, both ending up in A's record. With the
    // counter at 41, a start join takes 41 and an end join takes 42, even when it is the only
    // join.
    JoinFixture() {
        s.environment().currentLineSymbol = 4;
        a = addLine(s, {{500, 100}, {900, 100}}, aAttr);
        s.lineAt(a)->setLineWidth(7.0f);
        s.setNodeCounter(41);
    }
    // JoinContext holds the record met by the new line's start and whether at that record's end,
    // then the same for the new line's end; the joined record's attributes replace the defaults
    // passed here.
    RecordOffset add(std::initializer_list<VecPoint> pts, JoinContext j) {
        fillBuffer(s, pts);
        s.joinContext() = j;
        s.AddDigitizedLine(false, 0, AttributeBlock::defaults(1, 0x0000FF));
        return s.lastAdded();
    }
};

TEST(DigitizedLine, StartJoinAtTheRecordsEnd) {
    JoinFixture f;
    // The new line starts at A's end, so it already continues A and keeps its order; node 41 goes
    // on A's end and the new start, and code 77, symbol 4 and width 7 come from A.
    const RecordOffset n = f.add({{900, 100}, {900, 500}}, {f.a, true, kNoRecord, false});
    EXPECT_EQ(pointsOf(f.s, n), (std::vector<VecPoint>{{900, 100}, {900, 500}}));
    EXPECT_EQ(f.s.lineAt(f.a)->endNode(), 41);
    EXPECT_EQ(f.s.lineAt(f.a)->startNode(), 0);
    EXPECT_EQ(f.s.lineAt(n)->startNode(), 41);
    EXPECT_EQ(f.s.lineAt(n)->endNode(), 0);
    EXPECT_EQ(f.s.lineAt(n)->attributes().code, 77);  // taken from the joined record
    EXPECT_EQ(f.s.lineAt(n)->symbolNumber(), 4);
    EXPECT_EQ(f.s.lineAt(n)->lineWidth(), 7.0f);
}

TEST(DigitizedLine, StartJoinAtTheRecordsStartReversesTheNewLine) {
    JoinFixture f;
    // The new line starts at A's start (500, 100), so it is reversed to run into A, and node 41
    // then sits on its end and A's start.
    const RecordOffset n = f.add({{500, 100}, {100, 500}}, {f.a, false, kNoRecord, false});
    EXPECT_EQ(pointsOf(f.s, n), (std::vector<VecPoint>{{100, 500}, {500, 100}}));
    EXPECT_EQ(f.s.lineAt(f.a)->startNode(), 41);
    EXPECT_EQ(f.s.lineAt(n)->startNode(), 0);
    EXPECT_EQ(f.s.lineAt(n)->endNode(), 41);
}

TEST(DigitizedLine, EndJoinOnly) {
    {
        JoinFixture f;  // new end meets A's end: reversed so that A runs into it
        // Its end (900, 100) is A's end, so after reversal it starts there and continues A, with
        // node 42 on both.
        const RecordOffset n = f.add({{1300, 500}, {900, 100}}, {kNoRecord, false, f.a, true});
        EXPECT_EQ(pointsOf(f.s, n), (std::vector<VecPoint>{{900, 100}, {1300, 500}}));
        EXPECT_EQ(f.s.lineAt(f.a)->endNode(), 42);
        EXPECT_EQ(f.s.lineAt(n)->startNode(), 42);
        EXPECT_EQ(f.s.lineAt(n)->endNode(), 0);
    }
    {
        JoinFixture f;  // new end meets A's start: kept, runs into A
        // The code check shows attributes come from A through an end join as well.
        const RecordOffset n = f.add({{100, 500}, {500, 100}}, {kNoRecord, false, f.a, false});
        EXPECT_EQ(pointsOf(f.s, n), (std::vector<VecPoint>{{100, 500}, {500, 100}}));
        EXPECT_EQ(f.s.lineAt(f.a)->startNode(), 42);
        EXPECT_EQ(f.s.lineAt(n)->startNode(), 0);
        EXPECT_EQ(f.s.lineAt(n)->endNode(), 42);
        EXPECT_EQ(f.s.lineAt(n)->attributes().code, 77);
    }
}

TEST(DigitizedLine, BothEndsMeetingEndsReverseTheChainBehindTheEndRecord) {
    VectorStore s(smallSheet());
    AttributeBlock sAttr = AttributeBlock::defaults(2, 1);
    sAttr.code = 1;
    AttributeBlock rAttr = AttributeBlock::defaults(3, 2);
    rAttr.code = 2;
    const RecordOffset S = addLine(s, {{100, 100}, {500, 100}}, sAttr);
    // The chain R2 -> R, joined at node 777; R ends where the new line will end.
    const RecordOffset R2 = addLine(s, {{1500, 900}, {1200, 700}});
    const RecordOffset R = addLine(s, {{1200, 700}, {900, 500}}, rAttr);
    s.lineAt(R2)->setEndNode(777);
    s.lineAt(R)->setStartNode(777);
    s.setNodeCounter(50);
    fillBuffer(s, {{500, 100}, {900, 500}});
    // The new line starts at S's end and ends at R's end. It keeps its order, and R and, through
    // node 777, R2 are reversed instead. Node 50 goes at the new start and 51 at the new end,
    // while 777 stays between R and R2 with its ends swapped.
    s.joinContext() = JoinContext{S, true, R, true};
    s.AddDigitizedLine(false, 0, AttributeBlock{});
    const RecordOffset n = s.lastAdded();

    EXPECT_EQ(pointsOf(s, n), (std::vector<VecPoint>{{500, 100}, {900, 500}}));
    EXPECT_EQ(pointsOf(s, R), (std::vector<VecPoint>{{900, 500}, {1200, 700}}));
    EXPECT_EQ(pointsOf(s, R2), (std::vector<VecPoint>{{1200, 700}, {1500, 900}}));
    // Directions now run S -> new -> R -> R2 with shared node numbers.
    EXPECT_EQ(s.lineAt(S)->endNode(), 50);
    EXPECT_EQ(s.lineAt(n)->startNode(), 50);
    EXPECT_EQ(s.lineAt(n)->endNode(), 51);
    EXPECT_EQ(s.lineAt(R)->startNode(), 51);
    EXPECT_EQ(s.lineAt(R)->endNode(), 777);
    EXPECT_EQ(s.lineAt(R2)->startNode(), 777);
    EXPECT_EQ(s.lineAt(R2)->endNode(), 0);
    EXPECT_EQ(s.lineAt(n)->attributes().code, 2);  // the end join wins
    // Neither the join nor the chain reversal deletes any record.
    for (RecordOffset off : {S, R, R2, n}) EXPECT_EQ(s.lineAt(off)->deleted(), 0);
}

TEST(DigitizedLine, CurrentLayerOverridesTheJoinedAttributesWhenAsked) {
    JoinFixture f;
    // With the override on, layer 8 and its colour go onto the new line and are written back into
    // A, while attributes such as the code still come from A.
    f.s.environment().currentLayerOverridesJoin = true;
    f.s.environment().currentLayer = 8;
    f.s.environment().layers[8].colour = 0x123456;
    const RecordOffset n = f.add({{900, 100}, {900, 500}}, {f.a, true, kNoRecord, false});
    EXPECT_EQ(f.s.lineAt(n)->layer(), 8);
    EXPECT_EQ(f.s.lineAt(n)->colour(), 0x123456u);
    EXPECT_EQ(f.s.lineAt(n)->attributes().code, 77);
    EXPECT_EQ(f.s.lineAt(f.a)->layer(), 8);  // written back into the joined record
    EXPECT_EQ(f.s.lineAt(f.a)->colour(), 0x123456u);
}

TEST(ReverseChain, ReversesEachLineOfAnOpenChainOnce) {
    VectorStore s(smallSheet());
    // a -> b -> c, nodes 5 and 6 between them, and a numbered free end on c.
    const RecordOffset a = addLine(s, {{100, 100}, {400, 100}});
    const RecordOffset b = addLine(s, {{400, 100}, {400, 300}});
    const RecordOffset c = addLine(s, {{400, 300}, {800, 300}});
    s.lineAt(a)->setEndNode(5);
    s.lineAt(b)->setStartNode(5);
    s.lineAt(b)->setEndNode(6);
    s.lineAt(c)->setStartNode(6);
    s.lineAt(c)->setEndNode(0x8123);
    // The walk starts at a's end node 5, finds b starting at that node and point, then c through
    // node 6; no line starts at node 0x8123, so it stops and c's free end becomes its start.
    s.ReverseChain(a, true);
    EXPECT_EQ(pointsOf(s, a), (std::vector<VecPoint>{{400, 100}, {100, 100}}));
    EXPECT_EQ(pointsOf(s, b), (std::vector<VecPoint>{{400, 300}, {400, 100}}));
    EXPECT_EQ(pointsOf(s, c), (std::vector<VecPoint>{{800, 300}, {400, 300}}));
    EXPECT_EQ(s.lineAt(c)->startNode(), 0x8123);
    EXPECT_EQ(s.lineAt(c)->endNode(), 6);
    // Reversing from c's new end walks the chain back the other way.
    s.ReverseChain(c, true);
    EXPECT_EQ(pointsOf(s, a), (std::vector<VecPoint>{{100, 100}, {400, 100}}));
    EXPECT_EQ(pointsOf(s, c), (std::vector<VecPoint>{{400, 300}, {800, 300}}));
}

TEST(ReverseChain, StopsWhenTheWalkComesBackToTheFirstLine) {
    VectorStore s(smallSheet());
    // A closed ring of three lines: a -> b -> c -> a, nodes 1, 2, 3.
    const RecordOffset a = addLine(s, {{100, 100}, {900, 100}});
    const RecordOffset b = addLine(s, {{900, 100}, {500, 700}});
    const RecordOffset c = addLine(s, {{500, 700}, {100, 100}});
    auto nodes = [&](RecordOffset off, uint16_t st, uint16_t en) {
        s.lineAt(off)->setStartNode(st);
        s.lineAt(off)->setEndNode(en);
    };
    nodes(a, 3, 1);
    nodes(b, 1, 2);
    nodes(c, 2, 3);
    // From a's end node 1 the walk reaches b, then c, whose end node 3 leads back to a; stopping
    // there reverses each line once, leaving a starting at 1 and c ending at 2.
    s.ReverseChain(a, true);
    EXPECT_EQ(pointsOf(s, a), (std::vector<VecPoint>{{900, 100}, {100, 100}}));
    EXPECT_EQ(pointsOf(s, b), (std::vector<VecPoint>{{500, 700}, {900, 100}}));
    EXPECT_EQ(pointsOf(s, c), (std::vector<VecPoint>{{100, 100}, {500, 700}}));
    EXPECT_EQ(s.lineAt(a)->startNode(), 1);
    EXPECT_EQ(s.lineAt(c)->endNode(), 2);
    for (RecordOffset off : {a, b, c}) EXPECT_EQ(s.lineAt(off)->deleted(), 0);
}

TEST(ReverseChain, SkipsLinesWhoseNodeOrPointDoesNotMatch) {
    VectorStore s(smallSheet());
    const RecordOffset a = addLine(s, {{100, 100}, {900, 100}});
    const RecordOffset wrongNode = addLine(s, {{900, 100}, {900, 600}});
    const RecordOffset nearMiss = addLine(s, {{900.5f, 100}, {1500, 100}});
    const RecordOffset deleted = addLine(s, {{900, 100}, {1200, 900}});
    s.lineAt(a)->setEndNode(9);
    s.lineAt(wrongNode)->setStartNode(8);
    s.lineAt(nearMiss)->setStartNode(9);
    s.lineAt(deleted)->setStartNode(9);
    s.lineAt(deleted)->setDeleted(1);
    // Only a line that is not deleted and matches both node and point continues the walk.
    // wrongNode has node 8, nearMiss starts half a pixel off, and deleted is marked deleted, so
    // only a is reversed.
    s.ReverseChain(a, true);
    EXPECT_EQ(pointsOf(s, a), (std::vector<VecPoint>{{900, 100}, {100, 100}}));
    EXPECT_EQ(pointsOf(s, wrongNode).front(), (VecPoint{900, 100}));
    EXPECT_EQ(pointsOf(s, nearMiss).front(), (VecPoint{900.5f, 100}));
    EXPECT_EQ(pointsOf(s, deleted).front(), (VecPoint{900, 100}));
}

TEST(ReverseLine, ReversesPointsSwapsNodesAndKeepsTheLineFindable) {
    VectorStore s(smallSheet());
    const RecordOffset a = addLine(s, {{100, 100}, {700, 150}, {1300, 420}, {1900, 1400}});
    s.lineAt(a)->setStartNode(3);
    s.lineAt(a)->setEndNode(4);
    // Point order is reversed and the start and end nodes, 3 and 4, are swapped.
    s.ReverseLine(a);
    EXPECT_EQ(pointsOf(s, a), (std::vector<VecPoint>{{1900, 1400}, {1300, 420}, {700, 150}, {100, 100}}));
    EXPECT_EQ(s.lineAt(a)->startNode(), 4);
    EXPECT_EQ(s.lineAt(a)->endNode(), 3);
    // Every point's tile still lists the line.
    for (const VecPoint& p : pointsOf(s, a)) {
        bool found = false;
        for (const TileEntry& e : testing::tileEntries(s, tileColumnOf(p.x), tileRowOf(p.y)))
            found = found || e.record == static_cast<uint32_t>(a);
        EXPECT_TRUE(found) << p.x << "," << p.y;
    }
}

}  // namespace
}  // namespace kestrik
