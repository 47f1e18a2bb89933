// Building the line under construction: snapping to free line ends, arcs and points,
// the joins it sets, and the buffer's room.
#include "vector/line_digitizing.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace kestrik {
namespace {

using testing::smallSheet;

// Lines built here are on layer 0 with the default style; the end node goes through the append and
// the start node is set on the record after it.
RecordOffset lineWithNodes(VectorStore& s, std::vector<VecPoint> pts, uint16_t startNode, uint16_t endNode) {
    s.AddLineFromArray(pts.data(), 0, static_cast<int>(pts.size()), endNode, AttributeBlock::defaults(0, 0xFF), {});
    const RecordOffset off = s.lastAdded();
    s.lineAt(off)->setStartNode(startNode);
    return off;
}

TEST(LineDigitizing, SnapsToTheNearestFreeLineEndAndJoinsIt) {
    VectorStore s(smallSheet());
    const RecordOffset free = lineWithNodes(s, {{100, 100}, {200, 100}}, 0, 0);
    // The free end at (200, 100) is about 6.7 from the click (206, 103), this start only about
    // 1.4, yet it is passed over because node 7 already joins it.
    lineWithNodes(s, {{205, 104}, {300, 100}}, 7, 0);  // nearer, but its start is joined
    VecPoint placed;
    EXPECT_EQ(StartLine(s, {206, 103}, SnapMode::Connect, {}, &placed), DigitizeResult::SnappedToLine);
    EXPECT_EQ(placed, (VecPoint{200, 100}));
    EXPECT_EQ(s.joinContext().startRecord, free);
    EXPECT_TRUE(s.joinContext().startMeetsEnd);
    // An arc's end, then a point symbol, when no line end is near.
    s.AddPoint(500, 500, AttributeBlock::defaults(0, 0xFF), 0);
    // No line end lies near, so Pen falls back to the point symbol at (500, 500); a point is not a
    // join, so no end record is set.
    EXPECT_EQ(AppendPoint(s, {505, 505}, SnapMode::Pen, {}, &placed), DigitizeResult::Added);
    EXPECT_EQ(placed, (VecPoint{500, 500}));
    EXPECT_EQ(s.joinContext().endRecord, kNoRecord);
    // Connect with nothing in reach refuses the point, so the buffer keeps the two points placed
    // so far.
    EXPECT_EQ(AppendPoint(s, {900, 900}, SnapMode::Connect, {}), DigitizeResult::NothingToSnap);
    EXPECT_EQ(s.pointBuffer().count(), 2);
}

TEST(LineDigitizing, LayersThatMayNotBeEditedAreNotSnappedTo) {
    VectorStore s(smallSheet());
    lineWithNodes(s, {{100, 100}, {200, 100}}, 0, 0);
    const LayerFilter none = [](uint8_t) { return false; };
    EXPECT_EQ(StartLine(s, {201, 101}, SnapMode::Connect, none), DigitizeResult::NothingToSnap);
    EXPECT_EQ(s.pointBuffer().count(), 0);
}

TEST(LineDigitizing, ConnectRefusesTheFirstPointAndAFullBufferRefusesMore) {
    VectorStore s(smallSheet());
    lineWithNodes(s, {{100, 100}, {200, 100}}, 0, 0);
    StartLine(s, {100, 101}, SnapMode::Connect, {});
    // The only free end in reach is the one the line just started from, and Connect refuses to
    // place it again.
    EXPECT_EQ(AppendPoint(s, {101, 100}, SnapMode::Connect, {}), DigitizeResult::Refused);
    PointBuffer& b = s.pointBuffer();
    while (b.count() <= kDigitizingRoom) b.push({10, 10});
    EXPECT_EQ(AppendPoint(s, {20, 20}, SnapMode::None, {}), DigitizeResult::Refused);
    EXPECT_TRUE(UndoLastPoint(s));
    EXPECT_EQ(AppendPoint(s, {20, 20}, SnapMode::None, {}), DigitizeResult::Added);
}

}  // namespace
}  // namespace kestrik
