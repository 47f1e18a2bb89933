// The tracing, pen, eraser and vertex tools driven like the view drives them: mouse
// messages and keys by scan code through ViewInput, against a store, a viewport at
// 1:1 and a pixel canvas on which the sheet is painted.
#include <gtest/gtest.h>

#include <cstring>

#include "common/ascii_raster.h"
#include "common/scripted_operator.h"
#include "vector/line_digitizing.h"
#include "view/digitizing_tools.h"
#include "view/pixel_canvas.h"
#include "view/vector_eraser_tool.h"
#include "view_fixtures.h"
#include "view/view_input.h"

namespace kestrik {
namespace {

using testing::AsciiRaster;
using testing::ScriptedOperator;

// The sheet and the view's client area share one size, so mouse positions in these tests land on
// the same sheet positions.
constexpr int kW = 600, kH = 400;

// The context's fields must be filled before ToolSet and ViewInput are built from it, and the
// digitizing hooks can be set only after the tools exist, since they live in the tool set's
// digitizing state.
struct Workstation {
    std::unique_ptr<VectorStore> store = testing::MakeStore(kW, kH);
    Viewport view;
    PixelCanvas canvas{kW, kH, 0x000000};
    ScriptedOperator op;
    ToolContext ctx;
    std::unique_ptr<ToolSet> tools;
    std::unique_ptr<ViewInput> input;
    AsciiRaster skeleton{kW, kH};
    SheetPainter painter;
    DisplayOptions display;
    // Counts calls to the skeleton hook, so a test can show the tracer did not ask for one.
    int skeletonAsks = 0;

    Workstation() {
        view.setSheetSize(kW, kH, true);
        view.setClientSize(kW, kH);
        ctx.store = store.get();
        ctx.view = &view;
        ctx.canvas = &canvas;
        ctx.op = &op;
        ctx.display = &display;
        ctx.attributes.line = AttributeBlock::defaults(2, 0x00FF00);
        // Each redraw request from a tool repaints the canvas from the store.
        ctx.invalidate = [this] { paint(); };
        tools = std::make_unique<ToolSet>(ctx);
        input = std::make_unique<ViewInput>(ctx, *tools);
        ctx.syncView();
        DigitizingHooks& h = DigitizingStateOf(*tools)->hooks;
        h.hasRaster = [] { return true; };
        // Hands out the test's ink raster, which stays blank until ink() marks pixels.
        h.skeleton = [this]() -> std::optional<BitPlane> {
            ++skeletonAsks;
            return skeleton.plane();
        };
    }
    void paint() {
        // Only vectors are painted: the raster is switched off and none is passed.
        display.showRaster = false;
        painter.paint(canvas, view, store.get(), nullptr, display);
    }
    void ink(int x, int y) { skeleton.plane().setInk(x, y, true); }
    // A click is a press and a release at the same point.
    void left(int x, int y) {
        input->leftDown(x, y);
        input->leftUp(x, y);
    }
    void right(int x, int y) {
        input->rightDown(x, y);
        input->rightUp(x, y);
    }
    // Keys are sent with the cursor at (10, 10); the result says whether the current tool handled
    // the key.
    bool key(int code) { return input->key(code, 10, 10); }
    // The live lines' points.
    std::vector<std::vector<VecPoint>> lines() const {
        std::vector<std::vector<VecPoint>> out;
        for (auto off = store->firstRecord(); off; off = store->nextRecord(*off)) {
            const auto l = store->lineAt(*off);
            if (!l || !l->live()) continue;
            std::vector<VecPoint> pts;
            for (size_t i = 0; i < l->usablePointCount(); ++i) pts.push_back(l->point(i));
            out.push_back(pts);
        }
        return out;
    }
    RecordOffset addLine(std::vector<VecPoint> pts, uint16_t startNode = 0, uint16_t endNode = 0) {
        // Lines added this way carry colour 0x00FFFF rather than the tool's current line
        // attributes.
        return testing::AddLine(*store, pts, startNode, endNode, 0x00FFFF);
    }
};

TEST(TraceTools, AClickTracesAndEnterStoresOneLineWithTheCurrentAttributes) {
    Workstation w;
    // A horizontal skeleton line on row 200 from x 100 to 300; a click one row below still finds
    // it and puts two points in the buffer.
    for (int x = 100; x <= 300; ++x) w.ink(x, 200);
    ASSERT_TRUE(w.tools->choose(kToolTrace));
    w.left(150, 201);
    EXPECT_EQ(w.store->pointBuffer().count(), 2);
    // Enter stores the buffer as one line with layer 2 and colour 0x00FF00 from
    // ctx.attributes.line, then empties the buffer.
    EXPECT_TRUE(w.key(scan::kEnter));
    const auto lines = w.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 2u);
    const auto l = w.store->lineAt(w.store->lastAdded());
    EXPECT_EQ(l->layer(), 2);
    EXPECT_EQ(l->colour(), 0x00FF00u);
    EXPECT_EQ(w.store->pointBuffer().count(), 0);
    // Off the sheet nothing is traced; without a raster the skeleton is never asked for.
    const int asks = w.skeletonAsks;
    // With hasRaster reporting false, a click neither calls the skeleton hook nor adds points.
    DigitizingStateOf(*w.tools)->hooks.hasRaster = [] { return false; };
    w.left(150, 201);
    EXPECT_EQ(w.skeletonAsks, asks);
    EXPECT_EQ(w.store->pointBuffer().count(), 0);
}

TEST(TraceTools, CurveAndInertialTraceShareOneToolThatFlipsItsFlag) {
    Workstation w;
    ASSERT_TRUE(w.tools->choose(kToolTrace));
    // Choosing the inertial trace returns the same tool object with stopAtCrossings cleared, and
    // choosing the trace again sets it.
    auto* t = dynamic_cast<TraceTool*>(w.tools->current());
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->stopAtCrossings);
    ASSERT_TRUE(w.tools->choose(kToolInertialTrace));
    EXPECT_EQ(w.tools->current(), t);
    EXPECT_FALSE(t->stopAtCrossings);
    w.tools->choose(kToolTrace);
    EXPECT_TRUE(t->stopAtCrossings);
}

TEST(TraceTools, RightClicksDrawStraightSegmentsAndTheKeysEditThem) {
    Workstation w;
    ASSERT_TRUE(w.tools->choose(kToolDashedTrace));
    // Four right clicks add four points: the corners of a square 100 pixels on a side.
    w.right(100, 100);
    w.right(200, 100);
    w.right(200, 200);
    w.right(100, 200);
    EXPECT_EQ(w.store->pointBuffer().count(), 4);
    // U takes back the last piece, B marks the last point, E deletes it.
    EXPECT_TRUE(w.key(scan::kU));
    EXPECT_EQ(w.store->pointBuffer().count(), 3);
    EXPECT_TRUE(w.key(scan::kB));
    EXPECT_TRUE(w.key(scan::kE));
    EXPECT_EQ(w.store->pointBuffer().count(), 2);
    // U removed (100, 200) and E removed the marked (200, 200), leaving (100, 100) and (200, 100).
    EXPECT_EQ(w.store->pointBuffer()[1], (VecPoint{200, 100}));
    // A third point, then D stores the line closed: three distinct points plus the repeated first,
    // four in all.
    w.right(150, 250);
    // D stores the line closed.
    EXPECT_TRUE(w.key(scan::kD));
    const auto lines = w.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].front(), lines[0].back());
    EXPECT_EQ(lines[0].size(), 4u);
}

TEST(TraceTools, ASheetThatAsksForJoinChecksRefusesToStoreAndKeepsTheLine) {
    Workstation w;
    const float flag = 0.0f;
    // Writes 0.0 as a float into the header bytes at offset 256, which sheetFlag then reads back
    // as zero.
    std::memcpy(w.store->header().bytes().data() + 256, &flag, 4);
    ASSERT_LE(w.store->header().sheetFlag(), 1e-6f);
    w.tools->choose(kToolVectorPen);
    w.left(100, 100);
    w.left(200, 120);
    // Enter is handled, but the store refuses the line: nothing is stored, both points stay in the
    // buffer and one message containing attribute-checked is shown.
    EXPECT_TRUE(w.key(scan::kEnter));
    EXPECT_TRUE(w.lines().empty());
    EXPECT_EQ(w.store->pointBuffer().count(), 2);
    ASSERT_EQ(w.op.messages.size(), 1u);
    EXPECT_NE(w.op.messages[0].text.find("attribute-checked"), std::string::npos);
}

TEST(VectorPen, ARightClickOntoAnotherLinesEndStoresTheLineJoinedAtOnce) {
    Workstation w;
    const RecordOffset other = w.addLine({{300, 300}, {400, 300}});
    w.tools->choose(kToolVectorPen);
    w.left(100, 100);
    w.left(200, 150);
    // Press and release land at slightly different points, both within three pixels of the other
    // line's start at (300, 300).
    w.input->rightDown(302, 298);
    w.input->rightUp(303, 299);
    const auto lines = w.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(w.store->pointBuffer().count(), 0);
    const auto fresh = w.store->lineAt(w.store->lastAdded());
    // The new line ends exactly on the other line's start, and the two ends share one non-zero
    // node.
    EXPECT_EQ(fresh->last(), (VecPoint{300, 300}));
    EXPECT_NE(fresh->endNode(), 0);
    EXPECT_EQ(w.store->lineAt(other)->startNode(), fresh->endNode());
    // A right click far from anything adds nothing.
    w.right(50, 350);
    EXPECT_EQ(w.store->pointBuffer().count(), 0);
}

TEST(VectorPen, TabSwitchesBetweenPenAndEraserOnlyWithAnEmptyLine) {
    Workstation w;
    w.tools->choose(kToolVectorPen);
    EXPECT_TRUE(w.key(scan::kTab));
    EXPECT_EQ(w.tools->currentId(), kToolVectorEraser);
    EXPECT_TRUE(w.key(scan::kTab));
    EXPECT_EQ(w.tools->currentId(), kToolVectorPen);
    // One point in the buffer blocks Tab, so the pen stays current.
    w.left(100, 100);
    EXPECT_TRUE(w.key(scan::kTab));
    EXPECT_EQ(w.tools->currentId(), kToolVectorPen);
}

TEST(VectorEraser, AStrokeAcrossALineCutsItInTwoAndTheSizeKeysStep) {
    Workstation w;
    w.addLine({{100, 200}, {500, 200}});
    w.paint();
    w.tools->choose(kToolVectorEraser);
    auto* e = dynamic_cast<VectorEraserTool*>(w.tools->current());
    ASSERT_NE(e, nullptr);
    // The eraser starts at size 9.
    EXPECT_EQ(e->eraserSize, 9);
    // A vertical stroke at x 300 from y 190 to 210 crosses the line at y 200; the pieces must stop
    // left of 297 and start right of 303, a gap of at least six pixels.
    w.input->leftDown(300, 190);
    for (int y = 190; y <= 210; y += 2) w.input->mouseMove(300, y);
    w.input->leftUp(300, 210);
    auto lines = w.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(lines[0].back().x, 297);
    EXPECT_GT(lines[1].front().x, 303);
    // Sizes step 9 -> 13 -> 17 -> 13; size 1 still cuts, without a gap.
    w.key(scan::kEquals);
    w.key(scan::kEquals);
    EXPECT_EQ(e->eraserSize, 17);
    w.key(scan::kMinus);
    EXPECT_EQ(e->eraserSize, 13);
    // Four minus keys from 13 step to 9, 5 and 1, and the fourth leaves it at 1.
    for (int i = 0; i < 4; ++i) w.key(scan::kMinus);
    EXPECT_EQ(e->eraserSize, 1);
    w.left(200, 200);
    lines = w.lines();
    ASSERT_EQ(lines.size(), 3u);
    // The size-1 click at (200, 200) splits the left piece, and the two new ends share one point.
    EXPECT_EQ(lines[0].back(), lines[2].front());
}

TEST(VectorEraser, ARightDragErasesTheRectangleAndAClickDeletesTheLine) {
    Workstation w;
    w.addLine({{100, 100}, {500, 100}});
    const RecordOffset second = w.addLine({{100, 300}, {500, 300}});
    w.paint();
    w.tools->choose(kToolVectorEraser);
    // The drag spans x 250 to 350 and y 80 to 120, crossing only the first line, which is cut
    // there into two lines.
    w.input->rightDown(250, 80);
    w.input->mouseMove(300, 120);
    w.input->rightUp(350, 120);
    EXPECT_EQ(w.lines().size(), 3u);
    // A right click on the second line marks that record deleted with value 1.
    w.right(400, 300);
    EXPECT_EQ(w.store->lineAt(second)->deleted(), 1);
}

TEST(VertexTools, DeleteVertexRemovesTheVertexNearestToTheClickEvenTheLast) {
    struct Case {
        const char* name;
        int clickX;
        std::vector<VecPoint> left;
    };
    // At x 290 the nearest vertex is the last one, (300, 100); at x 215 it is the middle one,
    // (200, 100). A left click picks and a right click at the same spot deletes.
    const Case cases[] = {
        {"near the segment's end", 290, {{100, 100}, {200, 100}}},
        {"near the segment's start", 215, {{100, 100}, {300, 100}}},
    };
    for (const Case& k : cases) {
        Workstation w;
        w.addLine({{100, 100}, {200, 100}, {300, 100}});
        w.tools->choose(kToolDeleteVertex);
        w.left(k.clickX, 101);
        w.right(k.clickX, 101);
        const auto lines = w.lines();
        ASSERT_EQ(lines.size(), 1u) << k.name;
        EXPECT_EQ(lines[0], k.left) << k.name;
    }
}

TEST(VertexTools, DeleteSegmentNeedsTheSameSegmentToConfirm) {
    Workstation w;
    w.addLine({{100, 100}, {200, 100}, {300, 100}, {400, 100}});
    // The left click at x 250 picks the segment from (200, 100) to (300, 100); a right click on a
    // different segment does nothing.
    w.tools->choose(kToolDeleteSegment);
    w.left(250, 100);
    w.right(150, 100);  // another segment: nothing
    EXPECT_EQ(w.lines().size(), 1u);
    w.left(250, 100);
    w.right(251, 101);
    const auto lines = w.lines();
    // Confirming on the same segment removes it, leaving one piece ending at (200, 100) and
    // another starting at (300, 100).
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].back(), (VecPoint{200, 100}));
    EXPECT_EQ(lines[1].front(), (VecPoint{300, 100}));
}

TEST(VertexTools, InsertAndMoveVertex) {
    Workstation w;
    w.addLine({{100, 100}, {300, 100}});
    w.tools->choose(kToolInsertVertex);
    // The left click picks the segment and the right click places the new vertex at (200, 150),
    // between its ends.
    w.left(200, 101);
    w.right(200, 150);
    auto lines = w.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (std::vector<VecPoint>{{100, 100}, {200, 150}, {300, 100}}));
    w.tools->choose(kToolMoveVertex);
    w.left(150, 125);
    // Released within a pixel of where it was pressed: nothing moves.
    w.input->rightDown(201, 149);
    w.input->mouseMove(202, 150);
    w.input->rightUp(202, 150);
    EXPECT_EQ(w.lines()[0][1], (VecPoint{200, 150}));
    w.input->rightDown(201, 149);
    w.input->mouseMove(230, 180);
    w.input->rightUp(240, 190);
    // The vertex goes to where the button is released, (240, 190), not to the last mouseMove
    // position.
    EXPECT_EQ(w.lines()[0][1], (VecPoint{240, 190}));
    // Off the sheet: refused.
    w.input->rightDown(240, 190);
    // The release at x -30 lies left of the sheet.
    w.input->rightUp(-30, 190);
    EXPECT_EQ(w.lines()[0][1], (VecPoint{240, 190}));
}

}  // namespace
}  // namespace kestrik
