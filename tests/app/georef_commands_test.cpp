#include "app/georef_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/command_table.h"
#include "base/message_text.h"
#include "base/text_encoding.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "georef/atomic_file.h"
#include "georef/locating_grid.h"
#include "georef/sheet_number.h"
#include "georef/store_locating.h"
#include "raster/raster_codec.h"
#include "vector/vector_store.h"
#include "view/locating_mode_tool.h"
#include "view/pixel_canvas.h"
#include "view/tool_set.h"
#include "view/view_input.h"

namespace kestrik {
namespace {

using namespace georef_cmd;
using testing::ScriptedOperator;
using testing::TempDir;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The settings directory of a test, with the shipped symbol libraries behind it.
ConfigPaths TestPaths(const TempDir& dir) {
    ConfigPaths p = ConfigPaths::InDirectory(dir.path());
    p.dataDirs.push_back(std::filesystem::path(KESTRIK_SOURCE_DIR) / "data");
    return p;
}

// A 1000 x 800 raster sheet opened with its (new) vector file, a view at 1:1 so that
// client and sheet pixels agree, the tool modes and a command host over all of it.
struct Workstation {
    TempDir dir;
    Document doc{TestPaths(dir)};
    ScriptedOperator op;
    Viewport view;
    PixelCanvas canvas{1000, 800};
    ToolContext ctx;
    ToolSet tools{ctx};
    CommandHost host{doc, op, ctx, &tools};
    int sheetChanges = 0;

    Workstation() {
        doc.rememberLastFile = false;
        RasterImage img;
        EXPECT_TRUE(img.create(1000, 800, 1));
        std::string error;
        EXPECT_TRUE(saveImage(img, dir.file("sheet.tif"), ImageFormatCode::Tiff, error)) << error;
        EXPECT_EQ(doc.OpenPath(op, dir.file("sheet.tif")), OpenOutcome::Raster);
        view.setSheetSize(1000, 800, true);
        view.setClientSize(1000, 800);
        ctx.store = doc.store();
        ctx.view = &view;
        ctx.canvas = &canvas;
        ctx.op = &op;
        ctx.syncView();
        host.sheetChanged = [this] { ++sheetChanges; };
        op.messages.clear();
    }
    VectorStore& store() { return *doc.store(); }
    LocatingModeTool& locating() { return *dynamic_cast<LocatingModeTool*>(tools.tool(kToolLocate)); }
    void run(int id) { ASSERT_TRUE(CoreCommands().run(id, host)) << id; }
    void click(int x, int y) { tools.current()->OnLButtonDown(x, y); }
    SheetLocation header() { return sheetLocationOf(store()); }
};

// Pixel (x, y) is map (1000 + x, 5000 - y): one metre per pixel, north up.
void LocateByFormula(Workstation& w) {
    SheetLocation loc;
    loc.locatePointCount = 4;
    loc.transform.toUserX = {0, 1, 0, 1000};
    loc.transform.toUserY = {0, 0, -1, 5000};
    loc.transform.toPixelX = {0, 1, 0, -1000};
    loc.transform.toPixelY = {0, 0, -1, 5000};
    storeSheetLocation(w.store(), loc, LocatingPointTable{});
}

int LinesOnLayer(const VectorStore& s, uint8_t layer) {
    int n = 0;
    for (auto off = s.firstRecord(); off; off = s.nextRecord(*off))
        if (auto l = s.lineAt(*off); l && l->live() && l->layer() == layer) ++n;
    return n;
}

std::string ReadGb(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(readWholeFile(path, bytes));
    return gb2312ToUtf8(bytes);
}

// 33003 through the map parameter form with a current-form number: the corners go to
// the header, the tool waits for four corner clicks in LocateMode 7, the fourth click
// locates the sheet, draws the trapezoid frame on layer 79 and saves the file.
TEST(GeorefCommands, SheetNumberLocatingThroughTheFormLocatesTheSheetAndDrawsItsFrame) {
    Workstation w;
    // A refused number keeps the form open; the second answer is accepted.
    w.op.formAnswers.push_back(Fields{{"sheetNumber", "J"}});
    w.op.formAnswers.push_back(Fields{{"sheetNumber", "J50E001001"}});
    w.run(kLocateBySheetNumber);
    EXPECT_EQ(w.op.formsShown.size(), 2u);
    EXPECT_TRUE(w.op.saw("输入的图幅名错"));
    EXPECT_TRUE(w.op.saw(MessageText(MessageId::PleaseLocation)));
    EXPECT_EQ(w.tools.currentId(), kToolLocate);
    EXPECT_EQ(w.locating().table().locateMode, kSheetNumberCorners);

    const SheetFrame frame = enterSheetNumber("J50E001001", 0).entry->frame;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w.header().frameCornerMap[i].x, frame.corners[i].x) << i;
        EXPECT_EQ(w.header().frameCornerMap[i].y, frame.corners[i].y) << i;
    }
    EXPECT_FALSE(w.header().located());

    w.op.yesNoAnswers = {false, true, true};                                     // no 54/80 shift, draw the frame, save
    const int corners[4][2] = {{100, 100}, {900, 120}, {880, 700}, {120, 680}};  // NW, NE, SE, SW
    for (const auto& c : corners) w.click(c[0], c[1]);
    EXPECT_EQ(w.op.questions, (std::vector<std::string>{"矢量变换: 54<-->80 ?", "绘制梯形图廓线?",
                                                        std::string(MessageText(MessageId::SaveVectorTrans))}));
    ASSERT_TRUE(w.header().located());
    for (size_t i = 0; i < 4; ++i) {
        double x = corners[i][0], y = corners[i][1];
        pixelToMap(w.header(), nullptr, x, y);
        EXPECT_NEAR(x, frame.corners[i].x, 1e-4) << i;
        EXPECT_NEAR(y, frame.corners[i].y, 1e-4) << i;
    }
    EXPECT_EQ(LinesOnLayer(w.store(), kSheetFrameLayer), 4);
    // The saved file carries the transformation.
    auto reread = VectorStore::Create(StoreEnvironment{}, w.dir.file("sheet.vec"), nullptr);
    EXPECT_EQ(sheetLocationOf(*reread).locatePointCount, 4);
    EXPECT_EQ(LinesOnLayer(*reread, kSheetFrameLayer), 4);

    // A fifth click in LocateMode 7 is refused; 33019 draws the frame once more on request.
    w.click(500, 400);
    EXPECT_TRUE(w.op.saw("已有4个定点,\n只有清除定点后, 方可开始重新定点!"));
    w.op.yesNoAnswers = {true};
    w.run(kDrawSheetFrame);
    EXPECT_EQ(LinesOnLayer(w.store(), kSheetFrameLayer), 8);
}

// Locate, four typed points, Trans. Coordinate, then Clear Locating Point and Set scale.
TEST(GeorefCommands, LocateTransCoordinateClearAndSetScale) {
    Workstation w;
    w.run(kLocate);
    ASSERT_EQ(w.tools.currentId(), kToolLocate);
    w.run(kTransCoordinate);
    EXPECT_TRUE(w.op.saw(MessageText(MessageId::LocateFirst)));
    EXPECT_FALSE(w.header().located());

    const int px[4][2] = {{100, 100}, {900, 100}, {900, 700}, {100, 700}};
    for (const auto& p : px)
        w.op.formAnswers.push_back(Fields{{"x", std::to_string(1000 + p[0])}, {"y", std::to_string(5000 - p[1])}});
    w.op.yesNoAnswers = {false, false};  // no shift, no save
    for (const auto& p : px) w.click(p[0], p[1]);
    ASSERT_TRUE(w.header().located());
    double x = 500, y = 250;
    pixelToMap(w.header(), nullptr, x, y);
    EXPECT_NEAR(x, 1500, 1e-6);
    EXPECT_NEAR(y, 4750, 1e-6);

    // A frame line on layer 79 goes with the locating points.
    const VecPoint pts[2] = {{10, 10}, {50, 10}};
    w.store().AddLineFromArray(pts, 0, 2, 0, AttributeBlock::defaults(kSheetFrameLayer, 0xFF), LineStyle{});
    w.run(kClearLocatingPoints);
    EXPECT_FALSE(w.header().located());
    EXPECT_EQ(w.locating().table().count, 0);
    EXPECT_EQ(LinesOnLayer(w.store(), kSheetFrameLayer), 0);
    ASSERT_FALSE(w.op.status[2].empty());
    EXPECT_EQ(w.op.status[2].back(), "");

    w.op.promptAnswers = {std::string("50000"), std::string("0")};
    w.run(kSetScale);
    EXPECT_EQ(w.store().output().scaleFactor, 50000.0f);
    w.run(kSetScale);
    EXPECT_EQ(w.store().output().scaleFactor, 1.0f);
    EXPECT_EQ(w.op.questions.back(), "比例尺 1:Scale");
}

// Writes a matched vector file whose coordinates are X = 2x + 100, Y = 2y + 100 of the
// raster: five numbered control points and one red line.
void WriteMatchedFile(const std::string& path, const int (&raster)[5][2]) {
    StoreEnvironment env;
    env.rasterWidth = 2000;
    env.rasterHeight = 1700;
    auto m = VectorStore::Create(env, path, nullptr);
    for (int i = 0; i < 5; ++i) addControlPoint(*m, i + 1, 2.0 * raster[i][0] + 100, 2.0 * raster[i][1] + 100);
    const VecPoint line[2] = {{300, 300}, {700, 300}};
    m->AddLineFromArray(line, 0, 2, 0, AttributeBlock::defaults(1, 0x0000FF), LineStyle{});
    ASSERT_EQ(m->Save(), VecErrorCode::NoError);
}

// Registration: control points clicked on the raster, the solve against a matched
// file with its report, Open Matched Vector File reading the report back and showing
// the matched file over the raster, then Restore Control Points.
TEST(GeorefCommands, RegistrationFlowFromControlPointsToTheMatchedOverlay) {
    Workstation w;
    const int raster[5][2] = {{100, 100}, {800, 120}, {780, 700}, {150, 650}, {400, 400}};
    WriteMatchedFile(w.dir.file("matched.vec"), raster);

    w.doc.environment().currentPointSymbol = 7;
    w.store().environment().currentPointSymbol = 7;
    w.run(kSelectControlPoints);
    EXPECT_EQ(w.locating().table().locateMode, kControlPoints);
    EXPECT_EQ(w.store().environment().currentPointSymbol, 0);
    for (int i = 0; i < 5; ++i) w.op.promptAnswers.push_back(std::to_string(i + 1));
    for (const auto& p : raster) w.click(p[0], p[1]);
    EXPECT_EQ(controlPointsOf(w.store()).size(), 5u);
    // Each control point was saved with the file.
    EXPECT_EQ(controlPointsOf(*VectorStore::Create(StoreEnvironment{}, w.dir.file("sheet.vec"), nullptr)).size(), 5u);

    // The solve: matched file, photo number, report, "Save control point file?".
    const VecPoint edit[2] = {{10, 10}, {60, 10}};  // an unsaved edit the save must keep
    w.store().AddLineFromArray(edit, 0, 2, 0, AttributeBlock::defaults(2, 0xFFFFFF), LineStyle{});
    w.op.fileAnswers = {w.dir.file("matched.vec")};
    w.op.promptAnswers = {std::string("7")};
    w.op.yesNoAnswers = {true};
    w.run(kSolveRegistration);
    EXPECT_TRUE(w.op.saw("mX=0.000毫米  mY=0.000毫米 "));
    EXPECT_FALSE(w.store().modified());  // the control-point file (the sheet's vector file) was saved
    const std::string report = ReadGb(w.dir.file("sheet.txt"));
    EXPECT_NE(report.find("ToUserX[]: 2.0000 "), std::string::npos) << report;
    EXPECT_NE(report.find("       航片号:  7"), std::string::npos);
    EXPECT_EQ(w.locating().registration().controlPointCount, 5);
    w.run(kGrossError);
    EXPECT_NE(w.op.messages.back().text.find("粗差点号= "), std::string::npos);

    w.op.fileAnswers = {w.dir.file("matched.vec")};
    w.run(kOpenMatchedVectorFile);
    EXPECT_EQ(w.sheetChanges, 1);
    EXPECT_EQ(w.store().vectorPath(), w.dir.file("matched.vec"));
    const MatchedOverlay& m = w.doc.display().matched;
    ASSERT_TRUE(m.on);
    EXPECT_NEAR(m.toPixelX[0], 0.5, 1e-4);
    EXPECT_NEAR(m.toPixelX[2], -50, 1e-3);
    EXPECT_NEAR(m.toUserY[1], 2, 1e-4);
    // The matched line (300,300)-(700,300) appears at raster (100,100)-(300,100).
    SheetPainter painter;
    PixelCanvas c(1000, 800, 0x808080);
    painter.paint(c, w.view, w.doc.store(), nullptr, w.doc.display());
    EXPECT_EQ(c.pixel(200, 100), 0x0000FFu);
    EXPECT_NE(c.pixel(500, 300), 0x0000FFu);

    w.run(kRestoreControlPoints);
    EXPECT_EQ(w.store().vectorPath(), w.dir.file("sheet.vec"));
    EXPECT_FALSE(w.doc.display().matched.on);
    EXPECT_EQ(controlPointsOf(w.store()).size(), 5u);
    EXPECT_EQ(w.sheetChanges, 2);
}

// Open Matched Vector File without a report, and the solve refusing three points.
TEST(GeorefCommands, RegistrationRefusals) {
    Workstation w;
    for (int i = 1; i <= 3; ++i) addControlPoint(w.store(), i, 100.0 * i, 50.0 * i);
    w.run(kSolveRegistration);
    EXPECT_TRUE(w.op.saw(MessageText(MessageId::RasterControlPointsFewerThan4)));
    w.run(kGrossError);
    EXPECT_TRUE(w.op.saw(MessageText(MessageId::NoParameterFile)));
    w.op.messages.clear();
    w.op.fileAnswers = {w.dir.file("sheet.vec")};
    w.run(kOpenMatchedVectorFile);
    EXPECT_TRUE(w.op.saw(MessageText(MessageId::NoParameterFile)));
    EXPECT_FALSE(w.doc.display().matched.on);
}

// Check points: typed check points give the report of "中误差"; map check points (F12)
// with their raster measurements (F11) give "套合中误差", which the registration
// report then carries and "显示检查点" reads back.
TEST(GeorefCommands, CheckPointReportsAndShowingThemAgain) {
    Workstation w;
    w.run(kCheckPointError);
    EXPECT_TRUE(w.op.saw(MessageText(MessageId::NoFramePoint)));
    LocateByFormula(w);

    w.run(kSelectCheckPoints);
    // Point 1 exact, point 2 50 m off in X; no relocating while check points are entered.
    w.op.formAnswers = {Fields{{"x", "1100"}, {"y", "4900"}}, Fields{{"x", "1550"}, {"y", "4600"}}};
    w.click(100, 100);
    w.click(500, 400);
    EXPECT_TRUE(w.op.questions.empty());
    w.run(kCheckPointError);
    EXPECT_TRUE(w.op.saw("mX=0.707(毫米)  mY=0.000(毫米)"));
    const std::string report = ReadGb(w.dir.file("sheet.txt"));
    EXPECT_NE(report.find("        矢量化检查点点数: 2"), std::string::npos) << report;

    // A gross-error line, as a registration report ends, so the accuracy is appended after it.
    {
        std::ofstream f(w.dir.file("sheet.txt"), std::ios::binary | std::ios::app);
        f << utf8ToGb2312("粗差点号= 0  粗差=        0.0000\r\n\r\n");
    }
    // F12 and F11 from the view's keys.
    ViewInput input(w.ctx, w.tools);
    input.runCommand = [&w](int id) { CoreCommands().run(id, w.host); };
    ASSERT_TRUE(input.key(scan::kF12, 0, 0));
    EXPECT_EQ(w.locating().table().locateMode, kMapCheckPoints);
    EXPECT_EQ(w.locating().table().count, 0);
    w.click(200, 200);
    w.click(600, 300);
    ASSERT_TRUE(input.key(scan::kF11, 0, 0));
    EXPECT_EQ(w.locating().table().locateMode, kRasterCheckPoints);
    ASSERT_EQ(w.locating().table().count, 2);  // F11 measures the F12 points
    w.op.promptAnswers = {std::string("1")};
    w.click(210, 200);  // 10 pixels = 10 m east of map check point 1
    w.run(kRegistrationError);
    char missing[64];
    std::snprintf(missing, sizeof missing, std::string(MessageText(MessageId::NoImagePointN)).c_str(), 2L);
    EXPECT_TRUE(w.op.saw(missing));
    w.op.promptAnswers = {std::string("2")};
    w.click(600, 300);
    w.run(kRegistrationError);
    EXPECT_TRUE(w.op.saw("中误差:\n\n mX=0.1414(毫米)  mY=0.0000(毫米)"));

    w.run(kClearCheckPoints);
    EXPECT_EQ(w.locating().table().count, 0);
    w.run(kShowCheckPoints);
    EXPECT_TRUE(w.locating().showCheckPoints);
    const LocatingPointTable& t = w.locating().table();
    ASSERT_EQ(t.count, 2);
    EXPECT_NEAR(t.pixelPoints[1].x, 200, 1e-3);
    EXPECT_NEAR(t.mapPoints[1].x, 210, 1e-3);
    EXPECT_NEAR(t.mapPoints[2].y, 300, 1e-3);
    // The view draws them: map check points red, raster measurements yellow.
    PixelCanvas c(1000, 800, 0x808080);
    w.locating().drawRubberBand(c);
    EXPECT_EQ(c.pixel(200, 195), 0x0000FFu);
    EXPECT_EQ(c.pixel(210, 205), 0x00FFFFu);
    EXPECT_EQ(c.pixel(400, 400), 0x808080u);
}

// The locating grid file: each failure gives its message; a good grid is active until
// Clear Locating Point frees it.
TEST(GeorefCommands, LocatingGridFileLoadAndErrors) {
    Workstation w;
    const std::string path = w.dir.file("sheet.frm");
    LocatingGrid g;
    g.rows = g.columns = 2;
    g.nodePixels = {{0, 0}, {1000, 0}, {0, 800}, {1000, 800}};
    g.nodeMap = g.nodePixels;
    g.cellCoefficients.assign(1, {0, 1, 0, 0, 0, 0, 1, 0});
    ASSERT_TRUE(saveLocatingGrid(path, g));
    std::string good;
    ASSERT_TRUE(readWholeFile(path, good));
    g.cellCoefficients[0] = {0, 0, 0, 0, 0, 0, 1, 0};
    ASSERT_TRUE(saveLocatingGrid(path, g));
    std::string inactive;
    ASSERT_TRUE(readWholeFile(path, inactive));
    std::filesystem::remove(path);

    struct Case {
        const char* name;
        std::string bytes;  // empty: no file
        MessageId message;
        bool active;
    };
    const Case cases[] = {
        {"missing", "", MessageId::NoGridFile, false},
        {"truncated", good.substr(0, 1000), MessageId::GridFileError, false},
        {"zero first cell", inactive, MessageId::GridFileError, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty()) {
            ASSERT_TRUE(writeFileAtomically(path, c.bytes));
        }
        w.op.messages.clear();
        w.run(kOpenLocatingGridFile);
        EXPECT_EQ(w.op.messageTexts(), std::vector<std::string>{std::string(MessageText(c.message))});
        EXPECT_EQ(w.locating().grid().active, c.active);
    }
    ASSERT_TRUE(writeFileAtomically(path, good));
    w.op.messages.clear();
    w.run(kOpenLocatingGridFile);
    EXPECT_TRUE(w.op.messages.empty());
    EXPECT_TRUE(w.locating().grid().active);
    EXPECT_EQ(w.locating().grid().rows, 2u);
    // On a located sheet the map read-out follows the grid (X = x, Y = y here), not
    // the header's coefficients (X = 1000 + x, Y = 5000 - y).
    LocateByFormula(w);
    ViewInput input(w.ctx, w.tools);
    input.mouseMove(500, 400);
    ASSERT_FALSE(w.op.status[2].empty());
    EXPECT_EQ(w.op.status[2].back(), "500.00, 400.00");
    w.run(kClearLocatingPoints);
    EXPECT_FALSE(w.locating().grid().active);
    EXPECT_EQ(w.locating().grid().rows, 0u);
    // A grid belongs to its sheet: once the store's file is replaced (another sheet
    // opened), the read-out maps through the header again at once.
    w.run(kOpenLocatingGridFile);
    ASSERT_TRUE(w.locating().grid().active);
    w.locating().sheetReplaced();
    input.mouseMove(500, 400);
    EXPECT_NE(w.op.status[2].back(), "500.00, 400.00");
}

// Every command of this area is in a menu, and none runs without a sheet.
TEST(GeorefCommands, InTheMenusAndDisabledWithoutASheet) {
    TempDir dir;
    Document doc{ConfigPaths::InDirectory(dir.path())};
    ScriptedOperator op;
    ToolContext ctx;
    ToolSet tools(ctx);
    CommandHost host{doc, op, ctx, &tools};
    for (int id :
         {kLocateBySheetNumber, kDrawSheetFrame, kLocate, kTransCoordinate, kClearLocatingPoints, kSetScale,
          kOpenMatchedVectorFile, kOpenLocatingGridFile, kSelectCheckPoints, kCheckPointError, kSelectControlPoints,
          kRestoreControlPoints, kSolveRegistration, kGrossError, kSelectRasterCheckPoints, kSelectMapCheckPoints,
          kRegistrationError, kClearCheckPoints, kShowCheckPoints}) {
        EXPECT_NE(FindCommand(id), nullptr) << id;
        EXPECT_TRUE(CoreCommands().has(id)) << id;
        EXPECT_FALSE(CoreCommands().enabled(id, host)) << id;
        CoreCommands().run(id, host);  // does nothing, asks nothing
    }
    EXPECT_TRUE(op.messages.empty());
    EXPECT_TRUE(op.questions.empty());
}

}  // namespace
}  // namespace kestrik
