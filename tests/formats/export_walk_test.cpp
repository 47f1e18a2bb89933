// The export walk: chain building, visibility, walk order and the marks it leaves.
#include "formats/export_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "export_sheet.h"

namespace kestrik::testing {
namespace {

// One record as the writer received it. It keeps the kind, the points in write order, and the code
// and layer, so tests can compare chains without reading the store again.
struct Recorded {
    char kind;  // 'P' point, 'L' line, 'T' text, 'C' circle or arc
    std::vector<VecPoint> points;
    int32_t code = 0;
    uint8_t layer = 0;
};

// Stands in for a file writer by recording every call. failAt makes one call return 1 so the
// walk's error path can be tested, and objects is what writesObjects reports.
class RecordingWriter : public ExportWriter {
public:
    std::vector<Recorded> out;
    int failAt = -1;  // object number whose writer reports an error
    bool objects = true;

    int writePoint(const ConstPointRecord& p) override {
        out.push_back({'P', {{p.x(), p.y()}}, p.attributes().code, p.layer()});
        return status();
    }
    int writeLine(const JoinedLine& l) override {
        out.push_back(
            {'L', std::vector<VecPoint>(l.points, l.points + l.count), l.attributes.code, l.attributes.layer});
        return status();
    }
    bool writesObjects() const override { return objects; }
    int writeText(const ConstObjectRecord& t) override {
        out.push_back({'T', {{t.x1(), t.y1()}}, t.attributes().code, t.layer()});
        return status();
    }
    int writeCircleOrArc(const ConstObjectRecord& c) override {
        out.push_back({'C', {{c.x1(), c.y1()}}, c.attributes().code, c.layer()});
        return status();
    }

private:
    // Compares the index of the record just pushed, so failAt = 1 fails the second write of any
    // kind. The default -1 never matches, because size() - 1 is at least 0 after a push.
    int status() const { return static_cast<int>(out.size()) - 1 == failAt ? 1 : 0; }
};

// Keeps only the line records, in the order they were written.
std::vector<Recorded> linesOf(const std::vector<Recorded>& all) {
    std::vector<Recorded> l;
    for (const auto& r : all)
        if (r.kind == 'L') l.push_back(r);
    return l;
}

TEST(ExportWalk, JoinsPiecesThroughNodesAndWritesTheJointOnce) {
    auto store = makeExportSheet();
    RecordingWriter w;
    ASSERT_EQ(exportVectors(*store, w), 0);
    const auto lines = linesOf(w.out);
    // The road: head piece first, the joint (500, 200) once.
    const std::vector<VecPoint> road = {{100, 100}, {300, 120}, {500, 200}, {700, 260}};
    // Counts records with the road's code 1101. Exactly one means the two stored pieces came out
    // as one joined line rather than two.
    int roads = 0;
    for (const auto& l : lines)
        if (l.code == 1101) {
            ++roads;
            EXPECT_EQ(l.points, road);
        }
    EXPECT_EQ(roads, 1);
}

TEST(ExportWalk, RingOfPiecesIsWrittenOnceFromTheFirstPieceInWalkOrder) {
    auto store = makeExportSheet();
    RecordingWriter w;
    ASSERT_EQ(exportVectors(*store, w), 0);
    std::vector<Recorded> rings;
    for (const auto& l : linesOf(w.out))
        if (l.layer == 2) rings.push_back(l);
    ASSERT_EQ(rings.size(), 1u);
    // Closed ring: the first point (200, 500) is repeated at the end, with the joint between the
    // two pieces written once.
    const std::vector<VecPoint> ring = {{200, 500}, {300, 450}, {400, 500}, {300, 600}, {200, 500}};
    EXPECT_EQ(rings[0].points, ring);
    // The ring comes after every line that pass 1 writes.
    EXPECT_EQ(linesOf(w.out).back().layer, 2);
}

TEST(ExportWalk, SkipsHiddenRecordsAndTheZeroLengthStub) {
    auto store = makeExportSheet();
    RecordingWriter w;
    ASSERT_EQ(exportVectors(*store, w), 0);
    std::vector<int> layers;
    for (const auto& l : linesOf(w.out)) {
        layers.push_back(l.layer);
        // The zero-length stub would appear as two equal points.
        EXPECT_FALSE(l.points.size() == 2 && l.points[0] == l.points[1]) << "stub written";
    }
    // road (1), contour (3), 0x123456 (4), layer 120, ring (2); not 5, 255 or the
    // filtered colour (6).
    std::sort(layers.begin(), layers.end());
    // Sorted so the check ignores walk order; each visible line layer must appear exactly once.
    EXPECT_EQ(layers, (std::vector<int>{1, 2, 3, 4, 120}));
}

TEST(ExportWalk, AHiddenPieceIsNotPulledIntoAVisibleChain) {
    StoreEnvironment env;
    env.rasterWidth = 640;
    env.rasterHeight = 400;
    // The second piece shares node 7 with the first but lies on this hidden layer. The walk must
    // stop at the node and write only the first two-point piece.
    env.layers[5].visible = false;
    VectorStore store(env);
    addLine(store, {{10, 10}, {100, 10}}, AttributeBlock::defaults(1, 0xFF), 0, 7);
    addLine(store, {{100, 10}, {200, 10}}, AttributeBlock::defaults(5, 0xFF), 7, 0);
    RecordingWriter w;
    ASSERT_EQ(exportVectors(store, w), 0);
    ASSERT_EQ(w.out.size(), 1u);
    // Two points means (200, 10) from the hidden piece was not appended.
    EXPECT_EQ(w.out[0].points.size(), 2u);
}

TEST(ExportWalk, LeavesNoVisitedMarkAndClearsTheStartNodeOfChainHeads) {
    auto store = makeExportSheet();
    // A head whose start node leads nowhere.
    const RecordOffset lone = addLine(*store, {{20, 300}, {80, 320}}, AttributeBlock::defaults(1, 0xFF), 99, 0);
    RecordingWriter w;
    ASSERT_EQ(exportVectors(*store, w), 0);
    for (auto off = store->firstRecord(); off; off = store->nextRecord(*off))
        EXPECT_NE(store->deletedOf(*off), 2) << "record at " << *off;
    // The lone head's start node 99 matches no piece, and the walk sets it to 0.
    EXPECT_EQ(store->lineAt(lone)->startNode(), 0);
}

TEST(ExportWalk, StopsAtTheFirstWriterErrorAndStillClearsTheMarks) {
    auto store = makeExportSheet();
    RecordingWriter w;
    // The second write returns 1. The walk must return that code and stop, so exactly two records
    // are written.
    w.failAt = 1;
    EXPECT_EQ(exportVectors(*store, w), 1);
    EXPECT_EQ(w.out.size(), 2u);
    for (auto off = store->firstRecord(); off; off = store->nextRecord(*off)) EXPECT_NE(store->deletedOf(*off), 2);
}

TEST(ExportWalk, ObjectsOfListZeroOnlyForFormatsThatCarryThem) {
    for (bool objects : {true, false}) {
        auto store = makeExportSheet();
        RecordingWriter w;
        w.objects = objects;
        ASSERT_EQ(exportVectors(*store, w), 0);
        int n = 0;
        for (const auto& r : w.out) n += r.kind == 'T' || r.kind == 'C';
        // The sheet has one text, one circle and one arc, so 3 when the writer takes objects and
        // none otherwise.
        EXPECT_EQ(n, objects ? 3 : 0);
    }
}

TEST(ExportWalk, ALongChainKeepsItsLastSlotForTheFinalPoint) {
    StoreEnvironment env;
    env.rasterWidth = 640;
    env.rasterHeight = 400;
    VectorStore store(env);
    // Two pieces of 20,000 points each: more than the 28,998 a chain can hold.
    std::vector<VecPoint> a, b;
    // Point i lies at (i % 600, i / 600), so each piece is 20,000 distinct points in rows of 600.
    for (int i = 0; i < 20000; ++i) a.push_back({static_cast<float>(i % 600), static_cast<float>(i / 600)});
    for (int i = 0; i < 20000; ++i) b.push_back({static_cast<float>(i % 600), static_cast<float>(100 + i / 600)});
    // b starts where a ends, so joined they give 39,999 points, well over the chain limit.
    b[0] = a.back();
    LineStyle s;
    // The first piece is added with 3 in the node argument, and the second piece gets start node 3
    // below; that shared number is what links them.
    store.AddLineFromArray(a.data(), 0, 20000, 3, AttributeBlock::defaults(1, 0xFF), s);
    store.AddLineFromArray(b.data(), 0, 20000, 0, AttributeBlock::defaults(1, 0xFF), s);
    store.lineAt(store.lastAdded())->setStartNode(3);
    RecordingWriter w;
    ASSERT_EQ(exportVectors(store, w), 0);
    ASSERT_EQ(w.out.size(), 1u);
    // The chain is cut at 28,998 points, but its last slot holds b's final point rather than the
    // next point in order.
    EXPECT_EQ(w.out[0].points.size(), 28998u);
    EXPECT_EQ(w.out[0].points.back(), b.back());
}

}  // namespace
}  // namespace kestrik::testing
