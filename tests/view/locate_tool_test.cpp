/*
 * Tests LocateTool, which records clicked locating points in a LocatingPointTable holding
 * sheet-pixel and map coordinates. Table entries are read from index 1 up. The tool asks for map
 * coordinates through a scripted form, draws crosses through the canvas and calls transCoordinate
 * once four points exist. The mode, the preset-corner flag and a full table change what a click
 * does, and right clicks delete or edit a point. ToolFixture shows the sheet at half size,
 * scrolled by (100, 50), and StrokeCanvas keeps only the line strokes so tests can check the
 * crosses.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/scripted_operator.h"
#include "view/locate_tool.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;

// Records line strokes only; the locating tool draws nothing else.
class StrokeCanvas : public Canvas {
public:
    struct Stroke {
        CanvasPoint a, b;
        uint32_t colour;
    };
    std::vector<Stroke> strokes;

    // Only line strokes are recorded; every other drawing call is ignored.
    void line(CanvasPoint a, CanvasPoint b, const Pen& pen) override { strokes.push_back({a, b, pen.colour}); }
    void polyline(const std::vector<CanvasPoint>&, const Pen&) override {}
    void marker(CanvasPoint, MarkerShape, int, const Pen&) override {}
    void polygon(const std::vector<CanvasPoint>&, const Pen&, uint32_t, FillStyle) override {}
    void ellipse(CanvasPoint, double, double, const Pen&) override {}
    void text(CanvasPoint, std::string_view, uint32_t, int, double) override {}
    void blit(const CanvasBitmap&, int, int, int, int, int, int, int, int) override {}
    void xorLine(CanvasPoint, CanvasPoint) override {}
    void xorRect(CanvasPoint, CanvasPoint) override {}
    uint32_t pixel(int, int) const override { return 0; }
};

using Answer = std::optional<std::vector<std::pair<std::string, std::string>>>;
// Builds one scripted form answer with "x" and "y" fields.
Answer xy(const char* x, const char* y) { return std::vector<std::pair<std::string, std::string>>{{"x", x}, {"y", y}}; }

// The view shows the sheet at half size, scrolled by (100, 50) sheet pixels.
struct ToolFixture {
    LocatingPointTable table;
    SheetLocation header;
    ScriptedOperator op;
    StrokeCanvas canvas;
    int transRuns = 0;
    // Declared after the table, header, operator and canvas, so they exist when the tool is
    // constructed. The function maps a sheet pixel to the screen: (200, 300) becomes (50, 125).
    LocateTool tool{table, header, op, canvas, [](double x, double y) { return CanvasPoint{(x - 100) / 2, (y - 50) / 2}; }};

    ToolFixture() {
        tool.transCoordinate = [this] { ++transRuns; };
    }
    // A click on the screen position of a sheet pixel, offset by (dx, dy) screen pixels.
    void clickAt(double sx, double sy, double dx = 0, double dy = 0) {
        CanvasPoint s{(sx - 100) / 2 + dx, (sy - 50) / 2 + dy};
        // The screen offset is doubled for the sheet position, so dx = 2 moves the screen point by
        // 2 and the sheet point by 4.
        tool.leftClick(s, sx + 2 * dx, sy + 2 * dy);
    }
};

TEST(LocateTool, AddsPointsWithCoordinatesAndComputesFromTheFourth) {
    ToolFixture f;
    const double px[5] = {200, 4000, 4100, 220, 2000};
    for (int i = 0; i < 5; ++i) {
        // Map x is 0, 1000, ... 4000 for the five points. The third click at sheet x 4100
        // therefore pairs with map x 2000, which is what index 3 holds.
        f.op.formAnswers.push_back(xy(std::to_string(1000 * i).c_str(), "5"));
        f.clickAt(px[i], 300 + 10 * i);
    }
    EXPECT_EQ(f.table.count, 5);
    // The transformation runs again for every point after the fourth, so five points give two
    // runs.
    EXPECT_EQ(f.transRuns, 2);  // the fourth and the fifth point
    EXPECT_EQ(f.table.pixelPoints[3].x, 4100.0);
    EXPECT_EQ(f.table.mapPoints[3].x, 2000.0);
    EXPECT_EQ(f.op.formsShown.size(), 5u);
    // A red cross of half-length 10 at the first point: (50, 125) on screen.
    ASSERT_GE(f.canvas.strokes.size(), 2u);
    EXPECT_EQ(f.canvas.strokes[0].colour, LocateTool::kRed);
    // The first point at sheet (200, 300) is screen (50, 125), so the horizontal stroke spans x 40
    // to 60 and the vertical one starts at y 115.
    EXPECT_EQ(f.canvas.strokes[0].a.x, 40.0);
    EXPECT_EQ(f.canvas.strokes[0].b.x, 60.0);
    EXPECT_EQ(f.canvas.strokes[1].a.y, 115.0);
}

TEST(LocateTool, ClickWithinTwoScreenPixelsEditsAtThreeAdds) {
    const struct {
        double dx, dy;
        bool edits;
    } cases[] = {{0, 0, true}, {2, -2, true}, {-2, 2, true}, {3, 0, false}, {0, -3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        ToolFixture f;
        f.op.formAnswers.push_back(xy("10", "20"));
        f.clickAt(500, 600);
        f.op.formAnswers.push_back(xy("11", "21"));
        f.clickAt(500, 600, c.dx, c.dy);
        EXPECT_EQ(f.table.count, c.edits ? 1 : 2);
        EXPECT_EQ(f.table.mapPoints[1].x, c.edits ? 11.0 : 10.0);
    }
}

TEST(LocateTool, CancelAddsNothingAndAFullTableIgnoresClicks) {
    ToolFixture f;
    f.op.formAnswers.push_back(std::nullopt);
    f.clickAt(500, 600);
    EXPECT_EQ(f.table.count, 0);
    // The table is treated as full at 49, so this click is ignored without opening a dialog.
    f.table.count = 49;
    f.clickAt(900, 900);  // no dialog expected
    EXPECT_EQ(f.table.count, 49);
    EXPECT_EQ(f.op.formsShown.size(), 1u);
}

TEST(LocateTool, PresetCornersTakeClicksWithoutDialog) {
    ToolFixture f;
    // With preset corners the clicks are taken without forms, and the fourth one runs the
    // transformation once.
    f.table.presetCorners = true;
    for (int i = 0; i < 4; ++i) f.clickAt(100.0 + 1000 * i, 100);
    EXPECT_EQ(f.table.count, 4);
    EXPECT_TRUE(f.op.formsShown.empty());
    EXPECT_EQ(f.transRuns, 1);
}

TEST(LocateTool, SheetNumberModeTakesFourCornersThenRefuses) {
    ToolFixture f;
    // In this mode the four map coordinates come from the header's frame corners and not from
    // dialogs. After the fourth point the corners count as preset, and a fifth click is refused
    // with a message.
    f.header.frameCornerMap = {{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
    f.table.locateMode = kSheetNumberCorners;
    for (int i = 0; i < 4; ++i) f.clickAt(100.0 + 1000 * i, 100);
    EXPECT_EQ(f.table.count, 4);
    EXPECT_EQ(f.transRuns, 1);
    EXPECT_TRUE(f.table.presetCorners);
    EXPECT_EQ(f.table.mapPoints[3].x, 5.0);  // corners came from the header
    f.clickAt(5000, 100);
    EXPECT_EQ(f.table.count, 4);
    EXPECT_TRUE(f.op.saw("已有4个定点,\n只有清除定点后, 方可开始重新定点!"));
}

TEST(LocateTool, RightButtonDeletesOrEdits) {
    ToolFixture f;
    for (int i = 0; i < 3; ++i) {
        f.op.formAnswers.push_back(xy(std::to_string(i + 1).c_str(), "0"));
        f.clickAt(200.0 + 400 * i, 300);
    }
    const size_t strokesBefore = f.canvas.strokes.size();
    // Yes: delete point 2; point 3 moves down.
    f.op.yesNoAnswers = {true};
    // The click lands one screen pixel from point 2 (sheet 600, 300). Answering yes removes it,
    // and point 3 moves to index 2. Two black strokes are drawn, the last ending 14 pixels below
    // the point's screen y.
    f.tool.rightClick({(600.0 - 100) / 2 + 1, (300.0 - 50) / 2});
    EXPECT_EQ(f.table.count, 2);
    EXPECT_EQ(f.table.pixelPoints[2].x, 1000.0);
    EXPECT_EQ(f.table.mapPoints[2].x, 3.0);
    ASSERT_EQ(f.canvas.strokes.size(), strokesBefore + 2);
    EXPECT_EQ(f.canvas.strokes.back().colour, LocateTool::kBlack);
    EXPECT_EQ(f.canvas.strokes.back().b.y, (300.0 - 50) / 2 + 14);
    // No: edit point 1.
    f.op.yesNoAnswers = {false};
    f.op.formAnswers.push_back(xy("77", "88"));
    // Answering no to the question opens the form for point 1, and the new map x becomes 77.
    f.tool.rightClick({(200.0 - 100) / 2, (300.0 - 50) / 2});
    EXPECT_EQ(f.table.mapPoints[1].x, 77.0);
    EXPECT_EQ(f.table.count, 2);
    // A miss does nothing (no question asked).
    f.tool.rightClick({1000, 1000});
    EXPECT_EQ(f.op.questions.size(), 2u);
}

TEST(LocateTool, CheckPointModes) {
    ToolFixture f;
    // Check-point clicks add table points without any form, and their map x stays 0.
    f.table.locateMode = kMapCheckPoints;
    f.clickAt(300, 300);
    f.clickAt(700, 300);
    EXPECT_EQ(f.table.count, 2);
    EXPECT_EQ(f.table.mapPoints[2].x, 0.0);

    f.table.locateMode = kRasterCheckPoints;
    // In raster check mode each click asks for a point number. The clicked sheet x goes into that
    // point's map slot and is marked with a yellow cross, while a number above the count does
    // nothing.
    f.op.promptAnswers = {std::string("2"), std::string("3"), std::string("2")};
    f.clickAt(705, 310);
    EXPECT_EQ(f.table.mapPoints[2].x, 705.0);
    EXPECT_EQ(f.canvas.strokes.back().colour, LocateTool::kYellow);
    const size_t n = f.canvas.strokes.size();
    f.clickAt(800, 800);  // number 3 is beyond the count: nothing happens
    EXPECT_EQ(f.canvas.strokes.size(), n);
    // Measuring point 2 again draws four strokes: the first are black and erase the old yellow
    // cross before the new one is drawn.
    f.clickAt(710, 312);  // measured again: the old yellow cross is erased first
    ASSERT_EQ(f.canvas.strokes.size(), n + 4);
    EXPECT_EQ(f.canvas.strokes[n].colour, LocateTool::kBlack);
    EXPECT_EQ(f.table.mapPoints[2].x, 710.0);
}

TEST(LocateTool, ControlPointsAreNumberedFromTheRunningNumber) {
    ToolFixture f;
    f.table.locateMode = kControlPoints;
    std::vector<std::pair<int, double>> added;
    f.tool.addControlPoint = [&](int n, double x, double) { added.emplace_back(n, x); };
    // Each prompt answer is the control point's number. The cancelled third prompt skips the click
    // at x 200, and the last number, 8, leaves the running number at 9.
    f.op.promptAnswers = {std::string("0"), std::string("7"), std::nullopt, std::string("8")};
    for (int i = 0; i < 4; ++i) f.clickAt(100.0 * i, 0);
    EXPECT_EQ(added, (std::vector<std::pair<int, double>>{{0, 0.0}, {7, 100.0}, {8, 300.0}}));
    EXPECT_EQ(f.tool.runningPointNumber(), 9);
}

}  // namespace
}  // namespace kestrik
