/*
 * Tests the contour commands and the line-attribute tool end to end. A Workstation opens an empty
 * 1000 x 800 binary sheet with its vector store and wires a 1:1 Viewport, a PixelCanvas, the tool
 * set and a ViewInput to a CommandHost. Tests draw contours into the store, then drive the tool
 * with mouse events or run commands by id. The ScriptedOperator hands out queued answers to forms,
 * prompts and yes/no questions, and records messages, questions, form titles and status texts,
 * which the tests compare with MessageText strings. Marks drawn on the view are read back as
 * canvas pixels.
 */
#include "app/contour_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/app_tools.h"
#include "base/message_text.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "raster/raster_codec.h"
#include "vector/vector_store.h"
#include "view/edit_tools.h"
#include "view/pixel_canvas.h"
#include "view/tool_set.h"
#include "view/view_input.h"

namespace kestrik {
namespace {

using namespace contour_cmd;
using testing::ScriptedOperator;
using testing::TempDir;
using Fields = std::vector<std::pair<std::string, std::string>>;

ConfigPaths TestPaths(const TempDir& dir) {
    ConfigPaths p = ConfigPaths::InDirectory(dir.path());
    p.dataDirs.push_back(std::filesystem::path(KESTRIK_SOURCE_DIR) / "data");
    return p;
}

std::string Text(MessageId id) { return std::string(MessageText(id)); }

// A 1000 x 800 sheet opened with its vector file, a 1:1 view, the tool modes with the
// application's hooks, and a command host over all of it.
struct Workstation {
    TempDir dir;
    Document doc{TestPaths(dir)};
    ScriptedOperator op;
    Viewport view;
    PixelCanvas canvas{1000, 800};
    ToolContext ctx;
    ToolSet tools{ctx};
    ViewInput input{ctx, tools};
    CommandHost host{doc, op, ctx, &tools};

    Workstation() {
        doc.rememberLastFile = false;
        // The sheet is opened first because open sets ctx.store. The view is wired afterwards, and
        // syncView runs again once it is set.
        open("sheet.tif");
        view.setSheetSize(1000, 800, true);
        view.setClientSize(1000, 800);
        ctx.view = &view;
        ctx.canvas = &canvas;
        ctx.op = &op;
        ctx.syncView();
        AddAppTools(tools, host);
        // Messages from opening are dropped, so each test sees only its own.
        op.messages.clear();
    }
    void open(const std::string& name) {
        RasterImage img;
        EXPECT_TRUE(img.create(1000, 800, 1));
        std::string error;
        EXPECT_TRUE(saveImage(img, dir.file(name), ImageFormatCode::Tiff, error)) << error;
        EXPECT_EQ(doc.OpenPath(op, dir.file(name)), OpenOutcome::Raster);
        ctx.store = doc.store();
        ctx.syncView();
    }
    VectorStore& store() { return *doc.store(); }
    void run(int id) { ASSERT_TRUE(CoreCommands().run(id, host)) << id; }
    // Adds a line with elevation e and end node en, then sets start node s on the record just
    // added. Lines sharing a node number form one chain, and kNoElevation leaves the line
    // unassigned.
    RecordOffset contour(std::vector<VecPoint> pts, double e = kNoElevation, uint16_t s = 0, uint16_t en = 0) {
        AttributeBlock a = AttributeBlock::defaults(1, 0);
        a.elevation = e;
        store().AddLineFromArray(pts.data(), 0, static_cast<int>(pts.size()), en, a, LineStyle{});
        const RecordOffset off = store().lastAdded();
        store().lineAt(off)->setStartNode(s);
        return off;
    }
    double elevation(RecordOffset r) { return store().lineAt(r)->attributes().elevation; }
    void rightDrag(int x0, int y0, int x1, int y1) {
        input.rightDown(x0, y0);
        // The middle move lets the tool see a drag between the down and the up.
        input.mouseMove((x0 + x1) / 2, (y0 + y1) / 2);
        input.rightUp(x1, y1);
    }
    // Parallel contours at y = 300, 200, 100 (from the low side up).
    std::vector<RecordOffset> slope() {
        // A drag upward from y 350 crosses y 300 first, then 200, then 100.
        return {contour({{50, 300}, {900, 300}}), contour({{50, 200}, {900, 200}}), contour({{50, 100}, {900, 100}})};
    }
};

std::string Assigned(long n) {
    char buf[128];
    // The message text is the format string, filled with the count.
    std::snprintf(buf, sizeof buf, std::string(MessageText(MessageId::LinesBeAssignedContour)).c_str(), n);
    return buf;
}

TEST(ContourTool, RightDragAssignsRisingElevationsAndReportsTheCount) {
    Workstation w;
    const auto lines = w.slope();
    ASSERT_TRUE(w.tools.choose(kToolLineAttribute));
    w.ctx.attributes.line.elevation = 100;
    w.ctx.attributes.increment = 5;
    // The drag crosses the lines in order. Each takes the current elevation, which then rises by
    // 5, giving 100, 105 and 110, and the attribute ends at 115, ready for the next line.
    w.rightDrag(400, 350, 400, 50);
    EXPECT_EQ(w.elevation(lines[0]), 100);
    EXPECT_EQ(w.elevation(lines[1]), 105);
    EXPECT_EQ(w.elevation(lines[2]), 110);
    EXPECT_EQ(w.ctx.attributes.line.elevation, 115);
    EXPECT_EQ(w.op.messageTexts(), std::vector<std::string>{Assigned(3)});
    EXPECT_TRUE(w.store().pointBuffer().count() == 0) << "the point buffer is not used";
}

TEST(ContourTool, DragAssignmentLeavesALineUnderConstructionAlone) {
    Workstation w;
    const auto lines = w.slope();
    PointBuffer& b = w.store().pointBuffer();
    // These three points stand for a line under construction. Both the drag and the line check
    // must leave them as they are.
    b.push({1, 1});
    b.push({2, 2});
    b.push({3, 3});
    ASSERT_TRUE(w.tools.choose(kToolLineAttribute));
    w.ctx.attributes.line.elevation = 100;
    w.rightDrag(400, 350, 400, 50);
    ASSERT_EQ(b.count(), 3u);
    EXPECT_EQ(b[2], (VecPoint{3, 3}));
    // The checks too.
    w.op.formAnswers.push_back(Fields{{"interval", "10"}, {"step", "10"}});
    // The no answer declines the second interval.
    w.op.yesNoAnswers.push_back(false);
    w.run(kStartLineCheck);
    EXPECT_EQ(b.count(), 3u);
    EXPECT_EQ(b[2], (VecPoint{3, 3}));
}

TEST(ContourTool, RightClickAssignsTheChainAndStepsE) {
    Workstation w;
    // a ends and b starts at node 5, so they form one chain. The click at (450, 118) is near b,
    // yet both lines get 40, and the elevation steps only once, to 42.
    const RecordOffset a = w.contour({{100, 100}, {300, 100}}, kNoElevation, 0, 5);
    const RecordOffset b = w.contour({{300, 100}, {500, 120}}, kNoElevation, 5, 0);
    ASSERT_TRUE(w.tools.choose(kToolLineAttribute));
    w.ctx.attributes.line.elevation = 40;
    w.ctx.attributes.increment = 2;
    w.input.rightDown(450, 118);
    w.input.rightUp(451, 119);  // within 2 pixels: a click
    EXPECT_EQ(w.elevation(a), 40);
    EXPECT_EQ(w.elevation(b), 40);
    EXPECT_EQ(w.ctx.attributes.line.elevation, 42);
    EXPECT_TRUE(w.op.messages.empty());
}

TEST(ContourTool, TheDragEndIsKeptOnTheSheetOnEverySide) {
    Workstation w;
    ASSERT_TRUE(w.tools.choose(kToolLineAttribute));
    auto* tool = dynamic_cast<LineAttributeTool*>(w.tools.tool(kToolLineAttribute));
    std::vector<double> got;
    // The hook is replaced to capture the drag ends after clamping.
    tool->assignDrag = [&](double x0, double y0, double x1, double y1) { got = {x0, y0, x1, y1}; };
    // (-80, -30) is clamped to (0, 0), and (1300, 900) to (999, 799), the last pixel of the 1000 x
    // 800 sheet.
    w.rightDrag(500, 400, -80, -30);
    EXPECT_EQ(got, (std::vector<double>{500, 400, 0, 0}));
    w.rightDrag(500, 400, 1300, 900);
    EXPECT_EQ(got, (std::vector<double>{500, 400, 999, 799}));
    got.clear();
    w.rightDrag(1200, 400, 500, 400);  // starts off the sheet: no drag
    EXPECT_TRUE(got.empty());
}

TEST(ContourTool, AContourMetTwiceIsRefusedWithBothPlacesMarked) {
    Workstation w;
    // The two lines meet at node 9 and form one U-shaped chain. The drag at y 300 crosses it at x
    // 100 and x 500, so it meets the same chain twice. The assignment is refused, and a red cross
    // is drawn at each crossing.
    const RecordOffset left = w.contour({{100, 100}, {100, 500}, {300, 600}}, kNoElevation, 0, 9);
    const RecordOffset right = w.contour({{300, 600}, {500, 500}, {500, 100}}, kNoElevation, 9, 0);
    ASSERT_TRUE(w.tools.choose(kToolLineAttribute));
    w.ctx.attributes.line.elevation = 100;
    w.rightDrag(50, 300, 600, 300);
    EXPECT_EQ(w.op.messageTexts(), std::vector<std::string>{Text(MessageId::SameLineIsAssignedDifferentContour)});
    EXPECT_EQ(w.elevation(left), kNoElevation);
    EXPECT_EQ(w.elevation(right), kNoElevation);
    EXPECT_EQ(w.canvas.pixel(100, 300), 0x0000FFu) << "red cross at the first place";
    EXPECT_EQ(w.canvas.pixel(500, 300), 0x0000FFu) << "and at the second";
}

// ---- the line check commands

// Two contours 100 and 120 across the sheet: every horizontal scan line contradicts.
void Contradicting(Workstation& w) {
    w.contour({{100, 0}, {100, 799}}, 100);
    w.contour({{200, 0}, {200, 799}}, 120);
}

TEST(LineCheckCommand, RefusesAZeroOrNegativeIntervalOrStep) {
    struct Case {
        const char *interval, *step;
        MessageId message;
    };
    // A zero or negative step, or a zero interval, gives ValueIsZero. A negative or non-numeric
    // interval gives InputValueError. The empty queue shows the form was shown once and not asked
    // again.
    for (const Case& c : {Case{"0", "10", MessageId::ValueIsZero}, Case{"10", "0", MessageId::ValueIsZero},
                          Case{"10", "-4", MessageId::ValueIsZero}, Case{"-10", "10", MessageId::InputValueError},
                          Case{"ten", "10", MessageId::InputValueError}}) {
        Workstation w;
        Contradicting(w);
        w.op.formAnswers.push_back(Fields{{"interval", c.interval}, {"step", c.step}});
        w.run(kStartLineCheck);
        EXPECT_EQ(w.op.messageTexts(), std::vector<std::string>{Text(c.message)}) << c.interval << " " << c.step;
        EXPECT_TRUE(w.op.formAnswers.empty());
    }
}

TEST(LineCheckCommand, QuitsResumesWithF2AndFinishes) {
    Workstation w;
    Contradicting(w);
    // With step 200 the scan lines are y 200, 400 and 600. The check continues at 200, quits at
    // 400, and keeps the resume point.
    w.op.formAnswers.push_back(Fields{{"interval", "10"}, {"step", "200"}});
    w.op.yesNoAnswers.push_back(false);        // no second interval
    w.op.formAnswers.push_back(Fields{});      // "Value Error" at y = 200: continue
    w.op.formAnswers.push_back(std::nullopt);  // at y = 400: quit
    w.run(kStartLineCheck);
    EXPECT_EQ(std::count(w.op.formsShown.begin(), w.op.formsShown.end(), "Value Error"), 2);
    EXPECT_TRUE(w.op.messages.empty()) << "quitting ends silently";
    EXPECT_EQ(w.doc.contourCheck().lineResume.tile, 1) << "stopped in tile row 1 (y = 400)";

    // F2: the step again, then the check goes on from the scan line where it stopped.
    ViewInput& input = w.input;
    // The hook routes F2 through the command registry, as the application would.
    input.runCommand = [&](int id) { w.run(id); };
    // The "200" answers the repeated step prompt. The check then resumes at y 400 and goes on to
    // 600, for four forms in all.
    w.op.promptAnswers.push_back("200");
    w.op.formAnswers.push_back(Fields{});  // y = 400 again
    w.op.formAnswers.push_back(Fields{});  // y = 600
    ASSERT_TRUE(input.key(scan::kF2, 10, 10));
    EXPECT_EQ(std::count(w.op.formsShown.begin(), w.op.formsShown.end(), "Value Error"), 4);
    EXPECT_EQ(w.op.messageTexts(), std::vector<std::string>{Text(MessageId::FinishCheckContour)});
    EXPECT_EQ(w.op.questions.back(), Text(MessageId::StepPixel));
}

TEST(LineCheckCommand, SecondIntervalIsAskedAndUsed) {
    Workstation w;
    w.contour({{100, 0}, {100, 799}}, 100);
    w.contour({{200, 0}, {200, 799}}, 102.5);
    w.op.formAnswers.push_back(Fields{{"interval", "5"}, {"step", "100"}});
    // The yes answer makes the command ask the second interval, and "2.5" answers that prompt.
    w.op.yesNoAnswers.push_back(true);
    w.op.promptAnswers.push_back("2.5");
    w.run(kStartLineCheck);
    EXPECT_EQ(w.op.messageTexts(), std::vector<std::string>{Text(MessageId::FinishCheckContour)});
    EXPECT_EQ(w.doc.contourCheck().secondInterval, 2.5);
}

TEST(LineCheckCommand, AContradictionIsShownOnTheView) {
    Workstation w;
    Contradicting(w);
    // With step 400, the first form is shown at y 400 and answered with quit.
    w.op.formAnswers.push_back(Fields{{"interval", "10"}, {"step", "400"}});
    w.op.yesNoAnswers.push_back(false);
    w.op.formAnswers.push_back(std::nullopt);
    w.run(kStartLineCheck);
    // A dotted cyan cross at each place (scan line y = 400, the first where both
    // contours go on: at y = 0 they end).
    auto cyanAround = [&](int cx) {
        int n = 0;
        // The canvas pixels are counted in a 16-row column below y 400. A dotted cross shows at
        // least 4 at each contour and none midway at x 150.
        for (int y = 400; y <= 415; ++y) n += w.canvas.pixel(cx, y) == 0xFFFF00u;
        return n;
    };
    EXPECT_GE(cyanAround(100), 4);
    EXPECT_GE(cyanAround(200), 4);
    EXPECT_EQ(cyanAround(150), 0);
}

TEST(LineCheckCommand, AnotherSheetDropsTheResumeStateAndIntervals) {
    Workstation w;
    Contradicting(w);
    // Step 50: the check continues at y 50 and quits at y 100, which is stored as the resume
    // offset.
    w.op.formAnswers.push_back(Fields{{"interval", "5"}, {"step", "50"}});
    w.op.yesNoAnswers.push_back(false);
    w.op.formAnswers.push_back(Fields{});      // continue at y = 50
    w.op.formAnswers.push_back(std::nullopt);  // quit at y = 100
    w.run(kStartLineCheck);
    EXPECT_EQ(w.doc.contourCheck().lineResume.offset, 100);
    EXPECT_EQ(w.doc.contourCheck().contourInterval, 5.0);
    // Opening another sheet resets the resume offset, the interval to 10 and the step to 10.
    w.open("other.tif");
    const ContourCheckState& st = w.doc.contourCheck();
    EXPECT_EQ(st.lineResume.offset, 0);
    EXPECT_EQ(st.contourInterval, 10.0);
    EXPECT_EQ(st.checkStep, 10);
}

// ---- the point check commands

TEST(PointCheckCommand, AsksTheIntervalChecksAndFinishes) {
    Workstation w;
    w.contour({{100, 0}, {100, 799}}, 100);
    AttributeBlock a = AttributeBlock::defaults(1, 0);
    a.elevation = 130;
    // A point with elevation 130 lies 50 pixels right of the 100 contour.
    w.store().AddPoint(150, 300, a, 0);

    // An interval of 0 is refused, and the messages are cleared for the next run.
    w.op.promptAnswers.push_back("0");
    w.run(kStartPointCheck);
    EXPECT_EQ(w.op.messageTexts(), std::vector<std::string>{Text(MessageId::ContourDistIsZero)});
    w.op.messages.clear();

    w.op.promptAnswers.push_back("10");
    w.op.yesNoAnswers.push_back(false);
    // Quitting at the point's form ends without a message. kContinuePointCheck shows the same
    // point again, for two forms in all, and then finishes.
    w.op.formAnswers.push_back(std::nullopt);  // quit at the point
    w.run(kStartPointCheck);
    EXPECT_TRUE(w.op.messages.empty());
    w.op.formAnswers.push_back(Fields{});  // F8: the same point again, continue
    w.run(kContinuePointCheck);
    EXPECT_EQ(w.op.messageTexts(), std::vector<std::string>{Text(MessageId::FinishCheck)});
    EXPECT_EQ(std::count(w.op.formsShown.begin(), w.op.formsShown.end(), "Value Error"), 2);
}

// ---- colours, showing elevations, the quality report

TEST(ContourColourCommand, ColoursByClassAndRefusesABadInterval) {
    Workstation w;
    const RecordOffset index = w.contour({{10, 10}, {300, 10}}, 2350);
    const RecordOffset inter = w.contour({{10, 20}, {300, 20}}, 2370);
    // An interval of 0 is refused before any colouring, so the line keeps colour 0.
    w.op.formAnswers.push_back(Fields{{"interval", "0"}});
    w.run(kContourColours);
    EXPECT_EQ(w.op.messageTexts(), std::vector<std::string>{Text(MessageId::ContourDistIsZero)});
    EXPECT_EQ(w.store().lineAt(index)->colour(), 0u);
    w.op.formAnswers.push_back(Fields{{"interval", "10"}, {"indexUserId", "JQX"}, {"indexLayer", "7"}});
    w.run(kContourColours);
    // 2350 is coloured and moved to layer 7 as an index contour, while 2370 gets the intermediate
    // colour.
    EXPECT_EQ(w.store().lineAt(index)->colour(), 0x0000FFu);
    EXPECT_EQ(w.store().lineAt(index)->layer(), 7);
    EXPECT_EQ(w.store().lineAt(inter)->colour(), 0x00FFFFu);  // two steps up: yellow
}

TEST(ShowElevationCommand, ChoosesTheToolAndShowsTheNearestLine) {
    Workstation w;
    AttributeBlock a = AttributeBlock::defaults(1, 0);
    a.elevation = 235.5;
    a.code = 7;
    w.store().AddLineFromArray(std::vector<VecPoint>{{100, 100}, {400, 100}}.data(), 0, 2, 0, a, LineStyle{});
    // The yes answer confirms the question the command asks, and the line-attribute tool is
    // chosen.
    w.op.yesNoAnswers.push_back(true);
    w.run(kShowElevationWhileMoving);
    EXPECT_EQ(w.tools.currentId(), kToolLineAttribute);
    // The mouse is 4 pixels below the line, and status pane 2 shows its code and elevation
    // formatted with the message text.
    w.input.mouseMove(200, 104);
    char expected[64];
    std::snprintf(expected, sizeof expected, std::string(MessageText(MessageId::CodeElevationValue)).c_str(), 7L, 235.5);
    ASSERT_FALSE(w.op.status[2].empty());
    EXPECT_EQ(w.op.status[2].back(), expected);
}

TEST(SheetQualityCommand, StepsThroughThePlacesCentredInTheView) {
    Workstation w;
    // A 200 x 200 client is smaller than the sheet, so centring each item moves the origin.
    w.view.setClientSize(200, 200);
    w.ctx.syncView();
    w.contour({{100, 0}, {100, 799}}, 100);
    w.contour({{700, 0}, {700, 799}}, 120);  // contradicts its neighbour
    w.contour({{400, 300}, {420, 300}, {500, 310}});  // no elevation, free ends
    // The forms are answered in order: the parameters, the verdict, item 1 and item 2, which is
    // closed.
    w.op.formAnswers.push_back(Fields{{"interval", "10"}, {"second", "10"}});
    w.op.formAnswers.push_back(Fields{});  // the verdict: step through
    w.op.formAnswers.push_back(Fields{});  // item 1
    w.op.formAnswers.push_back(std::nullopt);  // item 2: close
    w.run(kSheetQuality);
    ASSERT_GE(w.op.formsShown.size(), 4u);
    EXPECT_EQ(w.op.formsShown[1], "图幅质量");
    EXPECT_EQ(w.op.formsShown[3].rfind("图幅质量 2/", 0), 0u);
    // The second item (the unelevated line) is centred.
    const SheetRect r = w.view.visibleRect();
    // Centring (420, 300) at scale 1 with a 200-pixel client puts the origin at (320, 200). The
    // visible range is then 320..520 by 200..400, whose middle is (420, 300).
    EXPECT_NEAR((r.left + r.right) / 2.0, 420, 2);
    EXPECT_NEAR((r.top + r.bottom) / 2.0, 300, 2);
}

}  // namespace
}  // namespace kestrik
