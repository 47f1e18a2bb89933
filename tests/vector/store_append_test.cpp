// Appending records: point-list cleaning, the tracked-line flip and scaling, range
// checks, the sticky error code, commit steps and the node counter.
#include <gtest/gtest.h>

#include <functional>

#include "store_fixture.h"

namespace kestrik {
namespace {

using testing::fillBuffer;
using testing::pointsOf;
using testing::smallSheet;

// Every line append cleans its point list the same way.
struct CleanCase {
    const char* name;
    std::vector<VecPoint> in;
    // An empty list means the append is expected to store nothing and use no bytes.
    std::vector<VecPoint> stored;  // empty: nothing added
};

// Fewer than two points, or two equal points, leave nothing; a repeated last point is dropped,
// while a repeat further in stays.
const CleanCase kCleanCases[] = {
    {"two equal points are dropped", {{5, 5}, {5, 5}}, {}},
    {"a single point is dropped", {{5, 5}}, {}},
    {"a repeated last point is dropped", {{5, 5}, {9, 9}, {9, 9}}, {{5, 5}, {9, 9}}},
    {"an inner repeat is kept", {{5, 5}, {5, 5}, {9, 9}}, {{5, 5}, {5, 5}, {9, 9}}},
    {"two distinct points are kept", {{5, 5}, {6, 5}}, {{5, 5}, {6, 5}}},
};

using Adder = std::function<void(VectorStore&, const std::vector<VecPoint>&)>;
// All four line appends are fed the same points in the form each takes, so the cleaning rules can
// be checked against each.
const std::pair<const char*, Adder> kAdders[] = {
    {"AddDigitizedLine",
     [](VectorStore& s, const std::vector<VecPoint>& pts) {
         fillBuffer(s, {});
         for (VecPoint p : pts) s.pointBuffer().push(p);
         s.AddDigitizedLine(false, 0, AttributeBlock{});
     }},
    {"AddLineFromArray",
     [](VectorStore& s, const std::vector<VecPoint>& pts) {
         std::vector<VecPoint> arr = {{-7, -7}};  // a point before `first` that is not taken
         arr.insert(arr.end(), pts.begin(), pts.end());
         s.AddLineFromArray(arr.data(), 1, static_cast<int>(arr.size()), 0, AttributeBlock{}, LineStyle{});
     }},
    {"AddPlainLine",
     [](VectorStore& s, const std::vector<VecPoint>& pts) {
         // The start index is passed by reference because the append can rewrite it.
         int start = 0;
         s.AddPlainLine(pts.data(), start, static_cast<int>(pts.size()));
     }},
    {"AddTrackedLine",
     [](VectorStore& s, const std::vector<VecPoint>& pts) {
         fillBuffer(s, {});
         for (VecPoint p : pts) s.pointBuffer().push({p.x, 1499 - p.y});  // stored rows, bottom-up
         s.AddTrackedLine(0, 0);
     }},
};

TEST(StoreAppend, EveryLineAppendCleansThePointList) {
    for (const auto& [adder, add] : kAdders) {
        for (const CleanCase& c : kCleanCases) {
            VectorStore s(smallSheet());
            add(s, c.in);
            if (c.stored.empty()) {
                EXPECT_EQ(s.lastAdded(), kNoRecord) << adder << ": " << c.name;
                EXPECT_EQ(s.usedSize(), 0u) << adder << ": " << c.name;
            } else {
                ASSERT_EQ(s.lastAdded(), 0) << adder << ": " << c.name;
                EXPECT_EQ(pointsOf(s, 0), c.stored) << adder << ": " << c.name;
                // Cleaning shrinks the capacity to the stored count, so the record takes 105 + 8
                // bytes per point and no spare room.
                EXPECT_EQ(s.lineAt(0)->capacity(), c.stored.size()) << adder << ": " << c.name;
                EXPECT_EQ(s.usedSize(), 105 + 8 * c.stored.size());
            }
        }
    }
}

TEST(StoreAppend, TrackedLineFlipsRowsAndTakesDefaultAttributes) {
    StoreEnvironment env = smallSheet(2000, 1500);
    env.currentLayer = 4;
    env.layers[4].colour = 0x00FF00;
    VectorStore s(env);
    fillBuffer(s, {{10, 0}, {20, 5}});
    ASSERT_EQ(s.AddTrackedLine(0x8001, 0x8002), VecErrorCode::NoError);
    EXPECT_EQ(s.pointBuffer().count(), 0);
    // Buffer rows are flipped on a 1500-high sheet as 1499 - y: row 0 becomes 1499, row 5 becomes
    // 1494. The buffer is emptied by the append.
    EXPECT_EQ(pointsOf(s, 0), (std::vector<VecPoint>{{10, 1499}, {20, 1494}}));
    const ConstLineRecord line = *s.lineAt(0);
    EXPECT_EQ(line.startNode(), 0x8001);
    EXPECT_EQ(line.endNode(), 0x8002);
    const AttributeBlock a = line.attributes();
    // The attributes come from the current layer and that layer's colour, with elevation 9999 and
    // code, symbol and width all zero.
    EXPECT_EQ(a.layer, 4);
    EXPECT_EQ(a.colour, 0x00FF00u);
    EXPECT_EQ(a.elevation, 9999.0);
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(line.symbolNumber(), 0);
    EXPECT_EQ(line.lineWidth(), 0.0f);
    EXPECT_TRUE(s.modified());
}

TEST(StoreAppend, ScaledTrackedLineDropsPointsWithinOnePixel) {
    VectorStore s(smallSheet(2000, 1500));
    s.output().scaleFactor = 0.5f;
    // Stored rows: y = 1499 is the top image row.
    fillBuffer(s, {{0, 1499}, {1, 1499}, {2, 1499}, {4, 1499}, {10, 1497}});
    s.AddTrackedLineScaled(1, 2);
    EXPECT_EQ(pointsOf(s, 0), (std::vector<VecPoint>{{0, 0}, {1, 0}, {2, 0}, {5, 1}}));
    fillBuffer(s, {{0, 1499}, {1, 1499}});
    s.AddTrackedLineScaled(1, 2);
    // Two points that come out within one pixel of each other after scaling leave a single point,
    // so nothing is added.
    EXPECT_EQ(s.lastAdded(), kNoRecord);
}

TEST(StoreAppend, PointOffTheSheetIsRefusedWithoutError) {
    VectorStore s(smallSheet(2000, 1500));
    const std::pair<VecPoint, bool> cases[] = {
        {{0, 0}, true},       {{2000, 1500}, true}, {{2000.5f, 10}, false},
        {{-0.1f, 10}, false}, {{10, 1501}, false},  {{10, -1}, false},
    };
    for (const auto& [p, stored] : cases) {
        EXPECT_EQ(s.AddPoint(p.x, p.y, AttributeBlock{}, 0), VecErrorCode::NoError);
        EXPECT_EQ(s.lastAdded() != kNoRecord, stored) << p.x << "," << p.y;
    }
    EXPECT_EQ(s.usedSize(), 2 * 89u);
}

TEST(StoreAppend, StickyErrorRefusesEveryAppend) {
    VectorStore s(smallSheet());
    s.setError(VecErrorCode::FileRw);
    // Only the first error is kept; later codes do not replace it, and every append then returns
    // it and adds nothing.
    s.setError(VecErrorCode::MemAlloc);  // the first code stays
    EXPECT_EQ(s.error(), VecErrorCode::FileRw);
    fillBuffer(s, {{1, 1}, {5, 5}});
    EXPECT_EQ(s.AddDigitizedLine(false, 0, AttributeBlock{}), VecErrorCode::FileRw);
    EXPECT_EQ(s.AddPoint(1, 1, AttributeBlock{}, 0), VecErrorCode::FileRw);
    EXPECT_EQ(s.AddText(1, 1, "x", AttributeBlock{}, 2, 2), VecErrorCode::FileRw);
    EXPECT_EQ(s.AddCircle(1, 1, AttributeBlock{}, 2), VecErrorCode::FileRw);
    EXPECT_EQ(s.AddArc(1, 1, AttributeBlock{}, 2, 3, 1, 1, 3), VecErrorCode::FileRw);
    EXPECT_EQ(s.AddTrackedLine(0, 0), VecErrorCode::FileRw);
    EXPECT_EQ(s.usedSize(), 0u);
    EXPECT_EQ(s.lastAdded(), kNoRecord);
}

TEST(StoreAppend, CommitGrowsByTheRecordAndSlack) {
    VectorStore s(smallSheet());
    RecordBlock& b = s.recordBlock();
    // The block starts with 2,048,000 bytes committed.
    EXPECT_EQ(b.committed(), 2'048'000u);
    // A fixed-size record needs one byte more than its size left over.
    b.setUsed(2'048'000 - 90);
    s.AddPoint(1, 1, AttributeBlock{}, 0);
    EXPECT_EQ(b.committed(), 2'048'000u);
    s.AddPoint(1, 1, AttributeBlock{}, 0);  // 1 byte left
    // The first point fits because 90 bytes were left, leaving 1; the second grows the commit to
    // the used size after both points plus 49,152 bytes of slack.
    EXPECT_EQ(b.committed(), 2'048'000u - 90 + 89 + 89 + 49'152);
    // A line needs more than its size left over: 121 bytes left for a 121-byte line
    // is not enough, 122 is.
    const size_t c1 = b.committed();
    // A two-point line is 105 + 2 * 8 = 121 bytes.
    b.setUsed(c1 - 122);
    fillBuffer(s, {{1, 1}, {2, 2}});
    s.AddDigitizedLine(false, 0, AttributeBlock{});
    EXPECT_EQ(b.committed(), c1);
    b.setUsed(c1 - 121);
    fillBuffer(s, {{1, 1}, {2, 2}});
    s.AddDigitizedLine(false, 0, AttributeBlock{});
    EXPECT_EQ(b.committed(), c1 + 49'152);
    EXPECT_EQ(b.used(), c1);
    EXPECT_EQ(s.error(), VecErrorCode::NoError);
}

TEST(StoreAppend, BlockNeverPassesItsReservation) {
    VectorStore s(smallSheet());
    RecordBlock& b = s.recordBlock();
    // The reservation is 81,920,000 bytes; this commits up to 100 below it.
    ASSERT_TRUE(b.commit(81'920'000 - 100));
    b.setUsed(81'920'000 - 100 - 60'000);
    EXPECT_EQ(s.AddPoint(1, 1, AttributeBlock{}, 0), VecErrorCode::NoError);  // fits with room to spare
    b.setUsed(81'920'000 - 100);
    const size_t used = b.used();
    // With used equal to committed, growing by the record and slack would pass the reservation, so
    // the append fails with MemAlloc, used is unchanged, the error sticks and the commit stays
    // where it was.
    EXPECT_EQ(s.AddPoint(1, 1, AttributeBlock{}, 0), VecErrorCode::MemAlloc);
    EXPECT_EQ(b.used(), used);
    EXPECT_EQ(s.error(), VecErrorCode::MemAlloc);
    EXPECT_EQ(b.committed(), 81'920'000u - 100);
}

TEST(StoreAppend, NodeCounterRestartsAfter32000) {
    VectorStore s(smallSheet());
    EXPECT_EQ(s.nodeCounter(), 1);
    EXPECT_EQ(s.DrawNodePair(), (std::pair<uint16_t, uint16_t>{1, 2}));
    EXPECT_EQ(s.nodeCounter(), 3);
    s.setNodeCounter(31'999);
    // Node numbers run 1..32,000: the pair 31,999 and 32,000 uses up the range, so the counter
    // restarts at 1.
    EXPECT_EQ(s.DrawNodePair(), (std::pair<uint16_t, uint16_t>{31'999, 32'000}));
    EXPECT_EQ(s.nodeCounter(), 1);
    s.setNodeCounter(32'000);
    EXPECT_EQ(s.DrawNode(), 32'000);
    EXPECT_EQ(s.nodeCounter(), 1);
    // Each digitized line draws a pair, joined or not.
    fillBuffer(s, {{1, 1}, {5, 5}});
    s.AddDigitizedLine(false, 0, AttributeBlock{});
    // A digitized line takes two numbers, moving the counter from 1 to 3.
    EXPECT_EQ(s.nodeCounter(), 3);
}

TEST(StoreAppend, PlainLineTakesLayerZeroInWhiteAndResetsTheStartIndex) {
    StoreEnvironment env = smallSheet();
    env.currentLayer = 9;
    VectorStore s(env);
    const VecPoint pts[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    int start = 4;  // outside 0..end-1
    // A start index outside 0..end-1 is refused: nothing is added and the index is left as it was.
    s.AddPlainLine(pts, start, 4);
    EXPECT_EQ(s.lastAdded(), kNoRecord);
    EXPECT_EQ(start, 4);
    start = 1;
    s.AddPlainLine(pts, start, 4);
    // A taken start index is reset to -1; from index 1 the points 1..3 are stored.
    EXPECT_EQ(start, -1);
    EXPECT_EQ(pointsOf(s, 0), (std::vector<VecPoint>{{2, 2}, {3, 3}, {4, 4}}));
    const AttributeBlock a = s.lineAt(0)->attributes();
    // The plain line goes to layer 0 in white whatever the current layer is, here 9.
    EXPECT_EQ(a.layer, 0);
    EXPECT_EQ(a.colour, 0xFFFFFFu);
}

}  // namespace
}  // namespace kestrik
