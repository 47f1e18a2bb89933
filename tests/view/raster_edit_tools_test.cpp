// The raster eraser and pen through the view's mouse and keys: the grave accent
// switches between them, minus and equals step their sizes, three pen clicks draw one
// segment and leave a rubber line, and the eraser's dragged rectangle keeps its edges.
#include "view/raster_edit_tools.h"

#include <gtest/gtest.h>

#include "common/scripted_operator.h"
#include "view/tool_set.h"
#include "view/view_fixtures.h"
#include "view/view_input.h"

namespace kestrik {
namespace {

// Fixture: a 40 by 30 store and view at scale 1, so client and raster pixels coincide, wired to a
// ToolSet and a ViewInput that dispatches mouse and key events to the current tool. The raster is
// a 1-bit image of the same size.
struct Rig {
    std::unique_ptr<VectorStore> store = testing::MakeStore(40, 30);
    Viewport view;
    testing::ScriptedOperator op;
    testing::RecordingCanvas canvas;
    ToolContext ctx;
    std::unique_ptr<ToolSet> tools;
    std::unique_ptr<ViewInput> input;
    RasterImage raster;
    // Counts pixelsEdited calls, one per change the tools report to the hooks.
    int edits = 0;
    Rig() {
        view.setSheetSize(40, 30, true);
        view.setClientSize(40, 30);
        ctx.store = store.get();
        ctx.view = &view;
        ctx.op = &op;
        ctx.canvas = &canvas;
        // Run after ctx has its store and view, and before the ToolSet and ViewInput are built
        // from ctx.
        ctx.syncView();
        tools = std::make_unique<ToolSet>(ctx);
        input = std::make_unique<ViewInput>(ctx, *tools);
        EXPECT_TRUE(raster.create(40, 30, 1));
        // Both raster tools get the same hooks: they fetch the image through `raster` and report
        // each change through `pixelsEdited`.
        RasterToolHooks hooks;
        hooks.raster = [this] { return &raster; };
        hooks.pixelsEdited = [this](const PixelRect&) { ++edits; };
        dynamic_cast<RasterEraserTool*>(tools->tool(kToolRasterEraser))->hooks = hooks;
        dynamic_cast<RasterPenTool*>(tools->tool(kToolRasterPen))->hooks = hooks;
    }
    // Counts ink pixels, which are the ones with value 0: the pen writes 0 and the eraser writes
    // 1.
    int inkCount() const {
        int n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) n += raster.pixel(x, y) == 0;
        return n;
    }
};

TEST(RasterEditTools, GraveAccentSwitchesAndSizeKeysReachTheTools) {
    Rig r;
    // Each grave press flips between the two raster tools. The first press goes to the eraser, the
    // second to the pen, the third back to the eraser.
    ASSERT_TRUE(r.input->key(scan::kGrave, 0, 0));
    EXPECT_EQ(r.tools->currentId(), kToolRasterEraser);
    ASSERT_TRUE(r.input->key(scan::kGrave, 0, 0));
    EXPECT_EQ(r.tools->currentId(), kToolRasterPen);
    // Equals steps the pen width by one size to 5; minus steps the eraser size to 5.
    ASSERT_TRUE(r.input->key(scan::kEquals, 0, 0));
    EXPECT_EQ(dynamic_cast<RasterPenTool*>(r.tools->current())->width, 5);
    ASSERT_TRUE(r.input->key(scan::kGrave, 0, 0));
    EXPECT_EQ(r.tools->currentId(), kToolRasterEraser);
    ASSERT_TRUE(r.input->key(scan::kMinus, 0, 0));
    EXPECT_EQ(dynamic_cast<RasterEraserTool*>(r.tools->current())->size, 5);
}

TEST(RasterEditTools, ThreePenClicksDrawOneSegmentAndLeaveARubberLine) {
    Rig r;
    ASSERT_TRUE(r.tools->choose(kToolRasterPen));
    // Width 1 makes the stroke exactly one pixel wide, so it can be counted.
    dynamic_cast<RasterPenTool*>(r.tools->current())->width = 1;
    r.input->leftDown(2, 5);
    r.input->leftUp(2, 5);
    r.input->leftDown(12, 5);
    r.input->leftUp(12, 5);
    r.input->leftDown(20, 20);
    r.input->leftUp(20, 20);
    // The first two clicks give the segment (2,5)-(12,5): 11 pixels. The third click draws nothing
    // yet; it opens the next segment.
    EXPECT_EQ(r.inkCount(), 11);  // (2..12, 5)
    EXPECT_EQ(r.raster.pixel(7, 5), 0u);
    EXPECT_EQ(r.edits, 1);
    EXPECT_TRUE(dynamic_cast<RasterPenTool*>(r.tools->current())->segmentOpen());
    r.canvas.ops.clear();
    // While a segment is open, each move draws the rubber line in XOR, so drawing it again removes
    // it.
    r.input->mouseMove(25, 22);
    ASSERT_FALSE(r.canvas.ops.empty());
    EXPECT_EQ(r.canvas.ops.back().what, "xor");
    // A click off the raster is refused.
    r.input->leftDown(45, 5);
    // x 45 lies past the 40-pixel width, so no edit is reported.
    EXPECT_EQ(r.edits, 1);
}

TEST(RasterEditTools, EraserDragErasesInsideTheBandKeepingItsEdges) {
    Rig r;
    // Ink everywhere first, so each pixel the eraser touches shows up as 1.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) r.raster.setPixel(x, y, 0);
    ASSERT_TRUE(r.tools->choose(kToolRasterEraser));
    r.input->rightDown(5, 5);
    r.input->mouseMove(15, 12);
    r.input->rightUp(15, 12);
    // With the band from (5,5) to (15,12), the left, right and top edges stay inked, while the
    // bottom row and the inside are erased.
    EXPECT_EQ(r.raster.pixel(5, 8), 0u);    // left column
    EXPECT_EQ(r.raster.pixel(15, 8), 0u);   // right column
    EXPECT_EQ(r.raster.pixel(10, 5), 0u);   // top row
    EXPECT_EQ(r.raster.pixel(10, 12), 1u);  // bottom row erased
    EXPECT_EQ(r.raster.pixel(6, 6), 1u);
    EXPECT_EQ(r.edits, 1);
}

}  // namespace
}  // namespace kestrik
