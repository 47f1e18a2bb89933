/*
 * Tests vector picking, the delete and attribute tools, the ApplyAction dispatcher, mouse
 * dispatch, view keys and the range tool. ChainSheet builds a store with a chain of three lines
 * joined through shared node numbers, plus one free line. ToolRig puts that store, a Viewport, a
 * scripted operator and a repaint counter into one ToolContext, which ToolSet and ViewInput share,
 * so tests can drive tools through ViewInput's mouse and key calls. The EditAction tests skip the
 * tools and call ApplyAction on an EditContext, setting the PickResult target by hand.
 */
#include "view/edit_action.h"

#include <gtest/gtest.h>

#include "common/scripted_operator.h"
#include "view/edit_tools.h"
#include "view/picking.h"
#include "view/tool_set.h"
#include "view/view_input.h"
#include "view_fixtures.h"

namespace kestrik {
namespace {

using testing::AddLine;
using testing::AddPointAt;
using testing::MakeStore;

// Three lines joined end to end (nodes 11 and 12), plus a separate line.
struct ChainSheet {
    // The same 2000 by 1000 sheet size that ToolRig gives the viewport, so client and sheet pixels
    // line up at scale 1.
    std::unique_ptr<VectorStore> store = MakeStore(2000, 1000);
    RecordOffset a, b, c, lone;
    ChainSheet() {
        a = AddLine(*store, {{100, 100}, {200, 100}}, 0, 11);
        b = AddLine(*store, {{300, 150}, {200, 100}}, 0, 11);  // meets a's end with its end
        // AddLine's last two numbers are start and end nodes, and b is first made with start 0.
        // Setting its start to 12 joins b's start at (300, 150) to c's start, while its end
        // already shares node 11 with a.
        store->lineAt(b)->setStartNode(12);
        c = AddLine(*store, {{300, 150}, {700, 150}}, 12, 0);  // crosses into the next tile
        lone = AddLine(*store, {{100, 500}, {300, 500}}, 0, 0);
    }
    // Lines report 0 when live and 1 when deleted in these tests; points report 3 when deleted.
    uint8_t deleted(RecordOffset r) const { return store->lineAt(r)->deleted(); }
};

// ctx is declared before tools and input, so it already exists when they take it at construction.
// Its fields are filled in later, in the constructor body.
struct ToolRig {
    ChainSheet sheet;
    Viewport view;
    testing::ScriptedOperator op;
    ToolContext ctx;
    ToolSet tools{ctx};
    ViewInput input{ctx, tools};
    int repaints = 0;
    ToolRig() {
        view.setSheetSize(2000, 1000, true);
        view.setClientSize(800, 600);
        ctx.store = sheet.store.get();
        ctx.view = &view;
        ctx.op = &op;
        // Counts repaint requests; the delete test expects at least one after a change.
        ctx.invalidate = [this] { ++repaints; };
        // Called once the view is set up, and called again by tests after they change scale or
        // origin.
        ctx.syncView();
    }
};

TEST(Picking, KindsAndDistances) {
    ChainSheet s;
    const RecordOffset p = AddPointAt(*s.store, 150, 110);
    // Lines only: the nearest segment wins.
    PickResult r = Pick(*s.store, nullptr, 150, 104, kPickLiveLine);
    ASSERT_GE(r.count, 1);
    EXPECT_EQ(r.target, s.a);
    EXPECT_EQ(r.hits[0].code, 1);  // segment 0, kind 1
    // Points only.
    r = Pick(*s.store, nullptr, 150, 104, kPickPoint);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.target, p);
    EXPECT_EQ(r.targetKind, 0);
    // City-block distance 21 is too far, 20 is near enough.
    EXPECT_EQ(Pick(*s.store, nullptr, 150 + 11, 110 + 10, kPickPoint).count, 0);
    EXPECT_EQ(Pick(*s.store, nullptr, 150 + 10, 110 + 10, kPickPoint).count, 1);
    // Both kinds: up to three hits, nearest first.
    AddPointAt(*s.store, 195, 106);
    r = Pick(*s.store, nullptr, 200, 102, kPickAny);
    EXPECT_EQ(r.count, 3);
    EXPECT_LE(r.hits[0].distance, r.hits[1].distance);
    EXPECT_LE(r.hits[1].distance, r.hits[2].distance);
    // Nothing far away.
    EXPECT_EQ(Pick(*s.store, nullptr, 1500, 900, kPickAny).count, 0);
}

TEST(Picking, SegmentEnteringAnotherTileIsFoundThere) {
    ChainSheet s;
    // Line c runs from x 300 to 700: picked in the second tile column near x 690.
    const PickResult r = Pick(*s.store, nullptr, 690, 152, kPickLiveLine);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.target, s.c);
}

// The delete tool deletes every line joined to the clicked one through shared nodes. Clicking a
// deleted line of the chain brings the whole chain back.
TEST(DeleteTool, DeletesAndRestoresTheWholeChain) {
    ToolRig rig;
    ChainSheet& s = rig.sheet;
    ASSERT_TRUE(rig.tools.choose(kToolDelete));
    // Click on b (client = sheet at 1:1).
    rig.input.leftDown(250, 126);
    rig.input.leftUp(250, 126);
    EXPECT_EQ(s.deleted(s.a), 1);
    EXPECT_EQ(s.deleted(s.b), 1);
    EXPECT_EQ(s.deleted(s.c), 1);
    EXPECT_EQ(s.deleted(s.lone), 0);
    EXPECT_TRUE(s.store->modified());
    EXPECT_GE(rig.repaints, 1);
    // Clicking the deleted c restores all three.
    rig.input.leftDown(500, 151);
    rig.input.leftUp(500, 151);
    EXPECT_EQ(s.deleted(s.a), 0);
    EXPECT_EQ(s.deleted(s.b), 0);
    EXPECT_EQ(s.deleted(s.c), 0);
}

TEST(DeleteTool, DeletedPointIsNotPickedAgain) {
    ToolRig rig;
    const RecordOffset p = AddPointAt(*rig.sheet.store, 1000, 800);
    const RecordOffset q = AddPointAt(*rig.sheet.store, 1005, 800);
    rig.tools.choose(kToolDelete);
    // The right button deletes the point under the cursor. p is hit exactly, and q lies 5 pixels
    // away.
    rig.input.rightDown(1000, 800);
    rig.input.rightUp(1000, 800);
    EXPECT_EQ(rig.sheet.store->pointAt(p)->deleted(), 3);
    EXPECT_EQ(rig.sheet.store->pointAt(q)->deleted(), 0);
    // The next click at the same place finds the other point, never the deleted one.
    const PickResult r = Pick(*rig.sheet.store, nullptr, 1000, 800, kPickPoint);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.target, q);
    // Only the button press is sent here, and q is already deleted by the next line, so this
    // deletion happens on press.
    rig.input.rightDown(1000, 800);
    EXPECT_EQ(rig.sheet.store->pointAt(q)->deleted(), 3);
    EXPECT_EQ(Pick(*rig.sheet.store, nullptr, 1000, 800, kPickPoint).count, 0);
}

TEST(EditAction, RangesSelectTheKind) {
    ChainSheet s;
    const RecordOffset p = AddPointAt(*s.store, 1500, 800);
    PickResult pick;
    // The target is set on pick after e is built, and the test relies on e seeing those changes.
    EditContext e(*s.store, pick);
    AttributeBlock a;
    EXPECT_EQ(ApplyAction(e, 205, a, 0, 0), 0);  // no target
    pick.target = p;
    EXPECT_EQ(ApplyAction(e, 205, a, 0, 0), 0);  // a line code on a point
    EXPECT_EQ(s.store->pointAt(p)->deleted(), 0);
    pick.target = s.lone;
    EXPECT_EQ(ApplyAction(e, 106, a, 0, 0), 0);  // a point code on a line
    // Code 3 works on any kind of object, so the line is deleted where the point-only code 106 was
    // refused.
    EXPECT_EQ(ApplyAction(e, 3, a, 0, 0), 1);    // any-object delete
    EXPECT_EQ(s.deleted(s.lone), 1);
}

TEST(EditAction, MoveOffTheSheetLeavesTheLineUnchanged) {
    ChainSheet s;
    PickResult pick;
    pick.target = s.lone;
    EditContext e(*s.store, pick);
    AttributeBlock a;
    // Code 5 moves the line by (dx, dy). A shift of -100.5 would put its first x at -0.5, off the
    // sheet, so ApplyAction returns 0 and leaves the coordinates as they were.
    EXPECT_EQ(ApplyAction(e, 5, a, -100.5, 0), 0);
    EXPECT_FLOAT_EQ(s.store->lineAt(s.lone)->x(0), 100.0f);
    // A shift of (50, 10) takes (100, 500)-(300, 500) to (150, 510)-(350, 510).
    EXPECT_EQ(ApplyAction(e, 5, a, 50, 10), 1);
    EXPECT_FLOAT_EQ(s.store->lineAt(s.lone)->x(0), 150.0f);
    EXPECT_FLOAT_EQ(s.store->lineAt(s.lone)->y(1), 510.0f);
    // The tile index follows: picked at its new place only.
    EXPECT_EQ(Pick(*s.store, nullptr, 320, 510, kPickLiveLine).target, s.lone);
}

// Code 200 writes the attribute block to every line joined to the target. Code 201 copies a line's
// attributes back into the block.
TEST(EditAction, AssignGoesAlongTheChainAndFetchReadsBack) {
    ChainSheet s;
    PickResult pick;
    pick.target = s.c;
    EditContext e(*s.store, pick);
    AttributeBlock a = AttributeBlock::defaults(7, 0x0000FF);
    a.code = 4210;
    a.elevation = 125.5;
    // The target is c, so a and b are reached only by following nodes 12 and 11.
    EXPECT_EQ(ApplyAction(e, 200, a, 0, 0), 1);
    for (RecordOffset r : {s.a, s.b, s.c}) {
        EXPECT_EQ(s.store->lineAt(r)->attributes().code, 4210);
        EXPECT_EQ(s.store->lineAt(r)->colour(), 0x0000FFu);
    }
    EXPECT_EQ(s.store->lineAt(s.lone)->attributes().code, 0);
    AttributeBlock out;
    pick.target = s.a;
    EXPECT_EQ(ApplyAction(e, 201, out, 0, 0), 1);
    // a never got the block directly, so 125.5 shows that the assign reached it through the chain.
    EXPECT_DOUBLE_EQ(out.elevation, 125.5);
}

// Nodes 1, 2 and 3 close the three lines into a ring. Highlighting with code 212 must stop when it
// gets back to a instead of circling forever, and it needs both a canvas and a view in the
// context.
TEST(EditAction, HighlightOnAClosedRingOfLinesEnds) {
    auto store = MakeStore(1000, 1000);
    const RecordOffset a = AddLine(*store, {{100, 100}, {200, 100}}, 1, 2);
    AddLine(*store, {{200, 100}, {150, 200}}, 2, 3);
    AddLine(*store, {{150, 200}, {100, 100}}, 3, 1);
    PickResult pick;
    pick.target = a;
    testing::RecordingCanvas canvas;
    Viewport v;
    v.setSheetSize(1000, 1000, false);
    EditContext e(*store, pick);
    e.canvas = &canvas;
    e.view = &v;
    AttributeBlock unused;
    EXPECT_EQ(ApplyAction(e, 212, unused, 0, 0), 1);
    EXPECT_EQ(canvas.count("polyline"), 3);  // each line of the ring once
}

TEST(EditAction, LengthIsReported) {
    ChainSheet s;
    PickResult pick;
    pick.target = s.lone;
    testing::ScriptedOperator op;
    EditContext e(*s.store, pick);
    e.op = &op;
    AttributeBlock unused;
    // Code 216 reports the target's length through the operator. The free line spans 100 to 300 at
    // y 500, so it is 200, shown with two decimals.
    EXPECT_EQ(ApplyAction(e, 216, unused, 0, 0), 1);
    EXPECT_TRUE(op.saw("长度=200.00"));
}

// Each click places a point at the current elevation and then raises that elevation by the
// increment: 100 for the first, 102.5 for the second, leaving 105.
TEST(AttributeTools, PointToolPlacesRisingSpotHeights) {
    ToolRig rig;
    rig.ctx.attributes.point.elevation = 100;
    rig.ctx.attributes.increment = 2.5;
    rig.tools.choose(kToolPointAttribute);
    rig.input.leftDown(400, 300);
    rig.input.leftDown(450, 300);
    EXPECT_DOUBLE_EQ(rig.ctx.attributes.point.elevation, 105);
    const PickResult r = Pick(*rig.sheet.store, nullptr, 450, 300, kPickPoint);
    ASSERT_EQ(r.count, 1);
    EXPECT_DOUBLE_EQ(rig.sheet.store->pointAt(r.target)->attributes().elevation, 102.5);
}

// A click with the line tool on a opens a dialog. Its scripted answers are written to all three
// chained lines, while the free line is left alone.
TEST(AttributeTools, LineToolEditsTheChainInItsDialog) {
    ToolRig rig;
    rig.ctx.attributes.line.elevation = 50;
    rig.ctx.attributes.increment = 5;
    rig.op.formAnswers.push_back(std::vector<std::pair<std::string, std::string>>{
        {"code", "7100"}, {"elevation", "55"}, {"descriptor", "等高线"}, {"symbol", "-2"}});
    rig.tools.choose(kToolLineAttribute);
    rig.input.leftDown(150, 101);
    ASSERT_EQ(rig.op.formsShown.size(), 1u);
    EXPECT_EQ(rig.op.formsShown[0], "修改线属性:");
    for (RecordOffset r : {rig.sheet.a, rig.sheet.b, rig.sheet.c}) {
        const auto l = rig.sheet.store->lineAt(r);
        EXPECT_EQ(l->attributes().code, 7100);
        EXPECT_DOUBLE_EQ(l->attributes().elevation, 55);
        EXPECT_EQ(l->symbolNumber(), -2);
    }
    EXPECT_DOUBLE_EQ(rig.ctx.attributes.line.elevation, 55);
    // The line symbol of -2 goes onto the lines, but the store's current line symbol is back at 0
    // afterwards.
    EXPECT_EQ(rig.sheet.store->environment().currentLineSymbol, 0);  // put back
}

TEST(AttributeTools, BadValueIsRefusedAndAskedAgain) {
    ToolRig rig;
    const RecordOffset p = AddPointAt(*rig.sheet.store, 900, 700);
    // Layer 300 is rejected: the operator sees an error and the form is shown again. The second,
    // cancelled answer ends the dialog with the layer unchanged.
    rig.op.formAnswers.push_back(std::vector<std::pair<std::string, std::string>>{{"layer", "300"}});
    rig.op.formAnswers.push_back(std::nullopt);  // then cancelled
    rig.tools.choose(kToolPointAttribute);
    rig.input.rightDown(900, 700);
    EXPECT_TRUE(rig.op.saw("输入值错!"));
    EXPECT_EQ(rig.sheet.store->pointAt(p)->layer(), 1);
}

// With no store, button and move events reach neither the tool nor the status bar. Pane 3, which
// otherwise shows the cursor's sheet position, stays empty.
TEST(MouseDispatch, NoStoreMeansNoToolCalls) {
    ToolRig rig;
    rig.tools.choose(kToolDelete);
    rig.ctx.store = nullptr;
    rig.input.leftDown(250, 126);
    rig.input.mouseMove(250, 126);
    EXPECT_FALSE(rig.tools.current()->leftButtonDown);
    EXPECT_EQ(rig.sheet.deleted(rig.sheet.b), 0);
    EXPECT_TRUE(rig.op.status[3].empty());
    // Without a store a vector tool cannot be chosen; the current tool stays.
    EXPECT_FALSE(rig.tools.choose(kToolLineAttribute));
    EXPECT_EQ(rig.tools.currentId(), kToolDelete);
}

TEST(MouseDispatch, ButtonFlagsFollowDownAndUp) {
    ToolRig rig;
    rig.tools.choose(kToolMoveSheet);
    Tool* t = rig.tools.current();
    rig.input.leftDown(10, 10);
    EXPECT_TRUE(t->leftButtonDown);
    // The release is far outside the 800 by 600 client area, yet the tool's button flag is still
    // cleared.
    rig.input.leftUp(-50, 2000);  // released outside the view
    EXPECT_FALSE(t->leftButtonDown);
    rig.input.rightDown(10, 10);
    EXPECT_TRUE(t->rightButtonDown);
    rig.input.rightUp(10, 10);
    EXPECT_FALSE(t->rightButtonDown);
}

TEST(MouseDispatch, StatusPanesOnMove) {
    ToolRig rig;
    rig.view.setScale(2.0f);
    rig.view.setOrigin(100, 50);
    rig.ctx.syncView();
    rig.ctx.attributes.line.layer = 3;
    rig.ctx.attributes.line.setDescriptor("road");
    // At scale 2 and origin (100, 50), client (10, 20) is sheet (100 + 2 * 10, 50 + 2 * 20) =
    // (120, 90).
    rig.input.mouseMove(10, 20);
    ASSERT_FALSE(rig.op.status[3].empty());
    EXPECT_EQ(rig.op.status[3].back(), "(120, 90)");
    EXPECT_EQ(rig.op.status[0].back(), "当前层=3  名=      road");
    // Pane 2 holds map coordinates only once the sheet is located, and this store has not been
    // located.
    EXPECT_TRUE(rig.op.status[2].empty());  // not located
    rig.ctx.attributes.point.elevation = 12.5;
    rig.tools.choose(kToolPointAttribute);
    rig.input.mouseMove(10, 20);
    // With the point tool chosen, pane 0 shows the point attributes (layer 0 and elevation) in
    // place of the line ones.
    EXPECT_EQ(rig.op.status[0].back(), "当前层=0  名= H=12.5");
}

TEST(ViewKeys, ZoomScrollAndToggles) {
    ToolRig rig;
    DisplayOptions d;
    rig.ctx.display = &d;
    int viewChanges = 0;
    rig.ctx.viewChanged = [&] { ++viewChanges; };
    // From scale 1, Page Down halves the scale to 0.5, End sets it back to 1 and Page Up doubles
    // it to 2. The first Home shows the whole sheet, and the second returns to scale 2.
    EXPECT_TRUE(rig.input.key(scan::kPageDown, 400, 300));
    EXPECT_FLOAT_EQ(rig.view.scale(), 0.5f);
    EXPECT_FLOAT_EQ(rig.sheet.store->output().zoom, 0.5f);  // tools convert through the store
    rig.input.key(scan::kEnd, 400, 300);
    EXPECT_FLOAT_EQ(rig.view.scale(), 1.0f);
    rig.input.key(scan::kPageUp, 400, 300);
    EXPECT_FLOAT_EQ(rig.view.scale(), 2.0f);
    rig.input.key(scan::kHome, 0, 0);
    EXPECT_TRUE(rig.view.wholeSheet());
    rig.input.key(scan::kHome, 0, 0);
    EXPECT_FLOAT_EQ(rig.view.scale(), 2.0f);
    EXPECT_GE(viewChanges, 5);
    // R, V and F7 act on showRaster, showVectors and symbolized, in that order.
    rig.input.key(scan::kR, 0, 0);
    rig.input.key(scan::kV, 0, 0);
    rig.input.key(scan::kF7, 0, 0);
    EXPECT_FALSE(d.showRaster);
    EXPECT_FALSE(d.showVectors);
    EXPECT_TRUE(d.symbolized);
    // Arrows: the step grows while the same key repeats; never below 0.
    rig.view.setScale(1.0f);
    rig.view.setOrigin(0, 0);
    // At scale 1 and origin (0, 0), the second right step moves further than the first. Up at y 0
    // leaves the origin at 0.
    rig.input.key(scan::kRight, 0, 0);
    const int first = rig.view.originX();
    rig.input.key(scan::kRight, 0, 0);
    EXPECT_GT(rig.view.originX() - first, first);
    rig.input.key(scan::kUp, 0, 0);
    EXPECT_EQ(rig.view.originY(), 0);
    // F1 chooses the line-attribute tool; Delete applies to the picked object.
    rig.input.key(scan::kF1, 0, 0);
    EXPECT_EQ(rig.tools.currentId(), kToolLineAttribute);
    // (200, 500) lies on the free line, so Delete acts on it through ctx.pick.
    rig.ctx.pick = Pick(*rig.sheet.store, nullptr, 200, 500, kPickLiveLine);
    EXPECT_TRUE(rig.input.key(scan::kDelete, 0, 0));
    EXPECT_EQ(rig.sheet.deleted(rig.sheet.lone), 1);
}

TEST(ViewKeys, CommandKeysRunTheirMenuCommands) {
    ToolRig rig;
    std::vector<int> ran;
    rig.input.runCommand = [&](int id) { ran.push_back(id); };
    // Each of these keys returns true and passes one command id to runCommand, in the order the
    // ids are listed.
    for (int key : {scan::kF2, scan::kF8, scan::kF9, scan::kF11, scan::kF12}) EXPECT_TRUE(rig.input.key(key, 0, 0));
    EXPECT_EQ(ran, (std::vector<int>{32808, 32951, 32831, 32859, 32860}));
}

TEST(ViewKeys, EraserSizeSteps) {
    struct Case {
        int from, down, up;
    } cases[] = {{17, 13, 25}, {31, 25, 31}, {1, 1, 5}, {7, 9, 9}};
    for (const Case& c : cases) {
        EXPECT_EQ(EraserSizeDown(c.from), c.down) << c.from;
        EXPECT_EQ(EraserSizeUp(c.from), c.up) << c.from;
    }
}

// At scale 2 and origin (100, 100), the drag from client (50, 40) to (10, 10) covers sheet (200,
// 180) to (120, 120). The rectangle is stored with left and top as the smaller values.
TEST(RangeTool, DragSetsTheSelectionInSheetPixels) {
    ToolRig rig;
    rig.view.setScale(2.0f);
    rig.view.setOrigin(100, 100);
    rig.ctx.syncView();
    rig.tools.choose(kToolRange);
    rig.input.leftDown(50, 40);
    rig.input.mouseMove(10, 10);
    rig.input.leftUp(10, 10);
    const SheetRect& r = rig.ctx.selectionRect;
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 180);
    rig.tools.choose(kToolRange);  // choosing the tool again clears the range
    EXPECT_TRUE(rig.ctx.selectionRect.empty());
}

}  // namespace
}  // namespace kestrik
