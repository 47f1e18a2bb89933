// The post-processing tools with the hooks AddAppTools installs, clicked on a document:
// the polygon trace and its option, polygon attributes, the crossing tools and the
// line tools.
#include <gtest/gtest.h>

#include "app/app_tools.h"
#include "app/command_registry.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "postproc/parcel_fixture.h"
#include "postproc/polygons.h"
#include "postproc/vector_cleanup.h"
#include "raster/raster_codec.h"
#include "view/boundary_tools.h"
#include "view/postproc_tools.h"
#include "view/tool_set.h"
#include "view/view_input.h"

namespace kestrik {
namespace {

// Fixture that wires a document, a scripted operator and a tool context to one ToolSet. A blank
// 2000 x 1500 one-bit sheet is saved in a temporary directory and opened, so the document has a
// vector store for the tools to edit.
struct ToolDesk {
    testing::TempDir dir;
    Document doc;
    testing::ScriptedOperator op;
    ToolContext ctx;
    CommandHost host{doc, op, ctx};
    std::unique_ptr<ToolSet> tools;

    ToolDesk() : doc(ConfigPaths::InDirectory(dir.path())) {
        doc.rememberLastFile = false;
        RasterImage img;
        EXPECT_TRUE(img.create(2000, 1500, 1));
        ImageFormatCode code{};
        EXPECT_TRUE(rasterFormatForPath("sheet.bmp", code));
        std::string error;
        EXPECT_TRUE(saveImage(img, dir.file("sheet.bmp"), code, error)) << error;
        EXPECT_EQ(doc.OpenPath(op, dir.file("sheet.bmp")), OpenOutcome::Raster);
        // Opening the raster may leave messages, and clearing them lets the tests count only the
        // messages the tools produce.
        op.messages.clear();
        // The context gets its store and operator before the ToolSet is constructed from it.
        // AddAppTools then installs the application hooks on that set.
        ctx.store = doc.store();
        ctx.op = &op;
        tools = std::make_unique<ToolSet>(ctx);
        AddAppTools(*tools, host);
    }
    VectorStore& store() { return *doc.store(); }
    // Selects the tool with this id and expects the selection to succeed. It returns the current
    // tool cast to T, which is null when the current tool has another type; callers check for that
    // with ASSERT_NE.
    template <typename T>
    T* choose(int id) {
        EXPECT_TRUE(tools->choose(id));
        return dynamic_cast<T*>(tools->current());
    }
};

TEST(PostprocTools, PolygonTraceShowsTheRingAndStoresItOnlyWhenAsked) {
    ToolDesk d;
    testing::addParcelSheet(d.store());
    CreateOverlayPoints(d.store());
    auto* t = d.choose<PolygonTraceTool>(kToolPolygonTrace);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(d.op.formsShown.empty());  // the first choice asks nothing
    // The used size is recorded so the first trace can be shown to store nothing.
    const size_t used = d.store().usedSize();
    t->OnLButtonDown(550, 650);  // the U-shaped parcel's left arm
    EXPECT_TRUE(t->lastOutline().closed);
    // The U ring's area is a 400 x 200 block less a 200 x 140 notch: 80000 - 28000 = 52000.
    EXPECT_NEAR(RingArea(t->lastOutline().points), 400.0 * 200 - 200.0 * 140, 1e-3);
    EXPECT_EQ(d.store().usedSize(), used);
    // Chosen again: the option form; storing switched on.
    d.op.formAnswers = {std::vector<std::pair<std::string, std::string>>{{"storeTraced", "1"}}};
    d.choose<PolygonTraceTool>(kToolPolygonTrace);
    // Exactly one form shows that the first choice asked nothing and the second choice asked once.
    ASSERT_EQ(d.op.formsShown.size(), 1u);
    t->OnLButtonDown(550, 650);
    t->OnLButtonDown(550, 650);  // the same ring is not stored twice
    // Polygons are counted by walking every record. Two clicks on the same ring must leave one
    // polygon record.
    int polygons = 0;
    for (auto off = d.store().firstRecord(); off; off = d.store().nextRecord(*off))
        if (auto l = d.store().lineAt(*off); l && IsPolygonRecord(*l)) ++polygons;
    EXPECT_EQ(polygons, 1);
    // Outside every ring: shown open.
    t->OnLButtonDown(60, 400);
    EXPECT_FALSE(t->lastOutline().closed);
    // Beside the spur that ends free in a parcel: the parcel, not the spur's dead end.
    t->OnLButtonDown(370, 410);
    EXPECT_TRUE(t->lastOutline().closed);
    // 300 x 200 = 60000 is the whole parcel, so the outline went round the spur instead of
    // following it into its free end.
    EXPECT_NEAR(RingArea(t->lastOutline().points), 300.0 * 200, 1e-3);
}

TEST(PostprocTools, RightButtonGivesTheCurrentAttributesToThePolygonUnderTheClick) {
    ToolDesk d;
    testing::addParcelSheet(d.store());
    CreateOverlayPoints(d.store());
    // Polygons are built first, so the right button has stored polygon records to change, unlike
    // the trace test where none existed.
    ConstructPolygons(d.store(), PolygonOptions{}, nullptr);
    auto* t = d.choose<PolygonTraceTool>(kToolPolygonTrace);
    // These current attributes are what the right button copies onto the polygon.
    d.ctx.attributes.line.layer = 42;
    d.ctx.attributes.line.code = 9;
    t->OnRButtonDown(700, 650);  // inside the inner parcel, which the U surrounds
    int changed = 0;
    for (auto off = d.store().firstRecord(); off; off = d.store().nextRecord(*off)) {
        auto l = d.store().lineAt(*off);
        // Only records carrying the new layer count. Exactly one is expected, so the surrounding U
        // and the other parcels keep their attributes.
        if (!l || !IsPolygonRecord(*l) || l->layer() != 42) continue;
        ++changed;
        EXPECT_EQ(l->attributes().code, 9);
        // The label point lies within 101 units of the click, which ties the change to the inner
        // parcel.
        EXPECT_NEAR(l->labelX(), 700, 101);
    }
    EXPECT_EQ(changed, 1);
}

TEST(PostprocTools, LeftShiftAndF3ServeThePolygonTrace) {
    ToolDesk d;
    testing::addParcelSheet(d.store());
    CreateOverlayPoints(d.store());
    ConstructPolygons(d.store(), PolygonOptions{}, nullptr);
    // ViewInput routes keys through the same ToolSet, so keys and clicks act on one current tool.
    ViewInput input(d.ctx, *d.tools);
    // Left Shift chooses the polygon trace ...
    EXPECT_TRUE(input.key(scan::kLeftShift, 0, 0));
    EXPECT_EQ(d.tools->currentId(), kToolPolygonTrace);
    // ... where F3 gives the attributes to the polygon under the mouse, as the right button does ...
    d.ctx.attributes.line.layer = 43;
    // F3 carries the mouse position (700, 650), which is inside the inner parcel, as in the
    // right-button test.
    EXPECT_TRUE(input.key(scan::kF3, 700, 650));
    int changed = 0;
    for (auto off = d.store().firstRecord(); off; off = d.store().nextRecord(*off))
        if (auto l = d.store().lineAt(*off); l && IsPolygonRecord(*l) && l->layer() == 43) ++changed;
    EXPECT_EQ(changed, 1);
    // ... and Left Shift again chooses tidy crossings.
    EXPECT_TRUE(input.key(scan::kLeftShift, 0, 0));
    EXPECT_EQ(d.tools->currentId(), kToolTidyCrossings);
    // Switching by key shows no option form, unlike choosing the trace a second time through the
    // tool set.
    EXPECT_TRUE(d.op.formsShown.empty());
}

TEST(PostprocTools, TidyStraightCrossingMovesTheLooseEndsToOnePoint) {
    ToolDesk d;
    // Neither line reaches the other. a stops at x 296, short of b at x 300, and b stops at y 295,
    // short of a at y 300. So the right button at (298, 298) moves both ends to the computed
    // crossing (300, 300).
    const RecordOffset a = testing::addLine(d.store(), {{100, 300}, {296, 300}});
    const RecordOffset b = testing::addLine(d.store(), {{300, 100}, {300, 295}});
    auto* t = d.choose<TidyStraightCrossingsTool>(kToolTidyStraightCrossings);
    t->OnRButtonDown(298, 298);  // the crossing of their lines
    EXPECT_EQ(d.store().lineAt(a)->last(), (VecPoint{300, 300}));
    EXPECT_EQ(d.store().lineAt(b)->last(), (VecPoint{300, 300}));
    // A shared non-zero end node means the ends are linked, not merely at the same place.
    EXPECT_NE(d.store().lineAt(a)->endNode(), 0);
    EXPECT_EQ(d.store().lineAt(a)->endNode(), d.store().lineAt(b)->endNode());
    const RecordOffset c = testing::addLine(d.store(), {{500, 300}, {596, 300}});
    // e leans slightly and ends at (603, 297). With the left button both ends go to the click
    // itself, (601, 301), not to a computed crossing.
    const RecordOffset e = testing::addLine(d.store(), {{600, 100}, {603, 297}});
    t->OnLButtonDown(601, 301);  // the click is the crossing
    EXPECT_EQ(d.store().lineAt(c)->last(), (VecPoint{601, 301}));
    EXPECT_EQ(d.store().lineAt(e)->last(), (VecPoint{601, 301}));
}

TEST(PostprocTools, JoinTwoSegmentsGoesThroughTheCheckedJoinOnceASheetIsJoined) {
    ToolDesk d;
    // These attributes put b on layer 5, so the same-layer check below can refuse joining it to a.
    AttributeBlock other = AttributeBlock::defaults(5, 0xFF);
    const RecordOffset a = testing::addLine(d.store(), {{100, 100}, {200, 100}});
    const RecordOffset b = testing::addLine(d.store(), {{220, 100}, {320, 100}}, other);
    auto* t = d.choose<JoinTwoSegmentsTool>(kToolJoinTwoSegments);
    // With the sheet flag cleared, the join goes through the document's join checks.
    d.store().header().setSheetFlag(0.0f);  // a second sheet has been joined
    d.doc.joinChecks().sameLayer = true;
    const long before = CountLiveLines(d.store());
    // The left click picks a as the first segment. The right click names the second segment and
    // attempts the join.
    t->OnLButtonDown(150, 101);
    EXPECT_EQ(t->first(), a);
    t->OnRButtonDown(270, 101);
    // A refusal adds no line, gives exactly one message and leaves the point buffer empty.
    EXPECT_EQ(CountLiveLines(d.store()), before);
    ASSERT_EQ(d.op.messages.size(), 1u);
    EXPECT_EQ(d.store().pointBuffer().count(), 0);
    // With the check off, the same two clicks join the segments. This adds one live line and sets
    // nodes at a's end and b's start.
    d.doc.joinChecks().sameLayer = false;
    t->OnLButtonDown(150, 101);
    t->OnRButtonDown(270, 101);
    EXPECT_EQ(CountLiveLines(d.store()), before + 1);
    EXPECT_NE(d.store().lineAt(a)->endNode(), 0);
    EXPECT_NE(d.store().lineAt(b)->startNode(), 0);
}

TEST(PostprocTools, MergeVectorsBuildsOneLineAndEnterStoresIt) {
    ToolDesk d;
    const RecordOffset a = testing::addLine(d.store(), {{100, 100}, {200, 100}});
    // b runs from x 300 to 200, so the merge must reverse it to continue from a's end at (200,
    // 100).
    const RecordOffset b = testing::addLine(d.store(), {{300, 100}, {200, 100}});  // runs the other way
    auto* t = d.choose<MergeVectorsTool>(kToolMergeVectors);
    t->OnLButtonDown(150, 101);
    t->OnLButtonDown(250, 101);
    // The merged points below end at (300, 200), the position of this right click.
    t->OnRButtonDown(300, 200);
    ViewInput input(d.ctx, *d.tools);
    // Enter stores the merge: both source lines are marked deleted and the merged line is the last
    // record added.
    EXPECT_TRUE(input.key(scan::kEnter, 0, 0));
    EXPECT_EQ(d.store().lineAt(a)->deleted(), 1);
    EXPECT_EQ(d.store().lineAt(b)->deleted(), 1);
    auto merged = d.store().lineAt(d.store().lastAdded());
    ASSERT_TRUE(merged);
    std::vector<VecPoint> pts;
    for (int i = 0; i < merged->usablePointCount(); ++i) pts.push_back(merged->point(size_t(i)));
    EXPECT_EQ(pts, (std::vector<VecPoint>{{100, 100}, {200, 100}, {300, 100}, {300, 200}}));
    EXPECT_FALSE(input.key(scan::kEnter, 0, 0));  // nothing left to store
    // D stores the next one closed.
    const RecordOffset c = testing::addLine(d.store(), {{100, 300}, {200, 300}, {200, 400}});
    t->OnLButtonDown(150, 301);
    EXPECT_TRUE(input.key(scan::kD, 0, 0));
    EXPECT_EQ(d.store().lineAt(c)->deleted(), 1);
    auto closed = d.store().lineAt(d.store().lastAdded());
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->first(), closed->last());
    EXPECT_EQ(closed->usablePointCount(), 4);
}

TEST(PostprocTools, TidyCrossingsJoinsTheLooseEndsAtTheClick) {
    ToolDesk d;
    // Two lines on row 300 leave a six-unit gap between x 200 and 206, and the stub from (203,
    // 302) to (205, 318) hangs in that gap.
    testing::addLine(d.store(), {{100, 300}, {150, 300}, {200, 300}});
    testing::addLine(d.store(), {{206, 300}, {250, 300}, {300, 300}});
    const RecordOffset stub = testing::addLine(d.store(), {{203, 302}, {205, 318}});
    auto* t = d.choose<TidyCrossingsTool>(kToolTidyCrossings);
    const long freeBefore = CountFreeEnds(d.store());
    t->OnLButtonDown(204, 312);  // deletes the stub first, then ties the gap
    EXPECT_EQ(d.store().lineAt(stub)->deleted(), 1);
    // The stub takes its two free ends with it and tying the gap removes more, so the count must
    // fall by more than two.
    EXPECT_LT(CountFreeEnds(d.store()), freeBefore - 2);
}

}  // namespace
}  // namespace kestrik

namespace kestrik {
namespace {

TEST(EdgeMatchTools, ExtendToBoundaryAndCutAtBoundaryPickBoundaryThenLine) {
    ToolDesk d;
    // The boundary is the vertical line x = 700. shortLine stops short of it at x 600, and over
    // crosses it up to x 760.
    const RecordOffset boundary = testing::addLine(d.store(), {{700, 50}, {700, 750}});
    const RecordOffset shortLine = testing::addLine(d.store(), {{500, 100}, {600, 100}});
    const RecordOffset over = testing::addLine(d.store(), {{500, 300}, {760, 300}});
    auto* extend = d.choose<BoundaryLineTool>(kToolExtendToBoundary);
    ASSERT_NE(extend, nullptr);
    extend->OnRButtonDown(590, 100);  // no boundary chosen yet: nothing happens
    EXPECT_EQ(testing::pointsOf(d.store(), shortLine)[1].x, 600.0f);
    // The left button picks the boundary under the click, and boundary() then reports that record.
    extend->OnLButtonDown(700, 400);
    EXPECT_EQ(extend->boundary(), boundary);
    // Now the right button on shortLine moves its end from x 600 onto the boundary at x 700.
    extend->OnRButtonDown(590, 100);
    EXPECT_EQ(testing::pointsOf(d.store(), shortLine)[1].x, 700.0f);
    // The cut tool has the same type. The boundary is picked again with the left button, then the
    // right click at (750, 300), on the part of over beyond x 700, cuts that part back to the
    // boundary.
    auto* cut = d.choose<BoundaryLineTool>(kToolCutAtBoundary);
    ASSERT_NE(cut, nullptr);
    cut->OnLButtonDown(700, 400);
    cut->OnRButtonDown(750, 300);
    EXPECT_EQ(testing::pointsOf(d.store(), over)[1].x, 700.0f);
}

}  // namespace
}  // namespace kestrik
