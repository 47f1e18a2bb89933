#include <gtest/gtest.h>

#include "common/scripted_operator.h"
#include "view/locating_mode_tool.h"
#include "view/tool_set.h"
#include "view/view_input.h"
#include "view_fixtures.h"

namespace kestrik {
namespace {

// Four clicks with the locating tool locate the sheet: the transformation lands in the
// store's header and the status bar then shows map coordinates.
TEST(LocatingMode, FourPointsLocateTheSheetAndTheStatusBarShowsMapCoordinates) {
    auto store = testing::MakeStore(2000, 1000);
    Viewport view;
    view.setSheetSize(2000, 1000, false);
    view.setClientSize(2000, 1000);
    testing::ScriptedOperator op;
    testing::RecordingCanvas canvas;
    ToolContext ctx;
    ctx.store = store.get();
    ctx.view = &view;
    ctx.op = &op;
    ctx.canvas = &canvas;
    ctx.syncView();
    ToolSet tools(ctx);
    ViewInput input(ctx, tools);
    ASSERT_TRUE(tools.choose(kToolLocate));
    // Pixel (x, y) is map (1000 + x, 5000 - y): one metre per pixel, north up.
    const int px[4][2] = {{100, 100}, {1900, 100}, {1900, 900}, {100, 900}};
    for (int i = 0; i < 4; ++i) {
        op.formAnswers.push_back(std::vector<std::pair<std::string, std::string>>{
            {"x", std::to_string(1000 + px[i][0])}, {"y", std::to_string(5000 - px[i][1])}});
    }
    for (int i = 0; i < 8; ++i) op.yesNoAnswers.push_back(false);  // no frame drawing, no save
    for (int i = 0; i < 4; ++i) input.leftDown(px[i][0], px[i][1]);
    ASSERT_EQ(op.formsShown.size(), 4u);
    EXPECT_TRUE(store->modified());
    input.mouseMove(500, 250);
    ASSERT_FALSE(op.status[2].empty());
    EXPECT_EQ(op.status[2].back(), "1500.00, 4750.00");
}

}  // namespace
}  // namespace kestrik
