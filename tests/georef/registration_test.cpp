/*
 * Tests registration of a raster against matched control points. Points are collected from
 * descriptor records, paired by number, fitted, and written to a GB 2312 report with CR LF line
 * ends that can be read back. It also covers check-point and accuracy reports that reuse that
 * text, and the locating grid: its fixed-size file format and how it picks the cell for a pixel.
 * `ScriptedOperator` supplies file names, prompts and yes/no answers in order. `TempDir` holds the
 * document, and each report is written beside it with a .txt extension.
 */
#include "base/message_text.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/text_encoding.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "georef/check_points.h"
#include "georef/locating_grid.h"
#include "georef/registration.h"
#include "georef/report_text.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;

// Matched side: a rotation by a small angle, scale 0.5 and a shift of the raster.
GeoPoint matchedOf(double x, double y) { return {0.5 * x - 0.01 * y + 1000.0, 0.01 * x + 0.5 * y + 2000.0}; }

// Numbers points 1..n in rows of three: x is 100, 800 or 1500 and y is 80 + 900 per row, so point
// 4 is (100, 980).
ControlPointList rasterPoints(int n) {
    ControlPointList l;
    for (int i = 0; i < n; ++i) l.push_back({i + 1, 100.0 + 700.0 * (i % 3), 80.0 + 900.0 * (i / 3), 0});
    return l;
}
ControlPointList matchedPoints(const ControlPointList& raster) {
    ControlPointList l;
    // Listed in reverse order: pairing goes by number, not by position.
    for (auto it = raster.rbegin(); it != raster.rend(); ++it) {
        GeoPoint m = matchedOf(it->x, it->y);
        // The height is ten times the point number, so every point has a distinct h.
        l.push_back({it->number, m.x, m.y, 10.0 * it->number});
    }
    return l;
}

TEST(ControlPoints, NumbersComeFromTheDescriptor) {
    // The number is taken from the leading digits of the descriptor, skipping a leading space; an
    // empty descriptor gives 0, and h is carried over as given.
    std::vector<ControlPointRecord> recs = {{"12", 1, 2, 3.5}, {" 7abc", 4, 5, 0}, {"", 6, 7, 0}};
    auto l = collectControlPoints(recs);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].number, 12);
    EXPECT_EQ(l[0].h, 3.5);
    EXPECT_EQ(l[1].number, 7);
    EXPECT_EQ(l[2].number, 0);
    std::vector<ControlPointRecord> many(250, ControlPointRecord{"1", 0, 0, 0});
    // Collection stops at 200 points however many records there are.
    EXPECT_EQ(collectControlPoints(many).size(), 200u);
}

TEST(ControlPoints, PairingRefusesDuplicatesAndMissingNumbers) {
    auto raster = rasterPoints(5);
    auto matched = matchedPoints(raster);
    auto ok = pairControlPoints(raster, matched);
    ASSERT_TRUE(ok.pairs);
    // The matched list was built in reverse, but pairs follow raster order.
    EXPECT_EQ(ok.pairs->matched[0].number, 1);
    EXPECT_EQ(ok.pairs->matched[4].number, 5);

    auto dup = raster;
    // Raster point 4, at (100, 980), is renumbered 2, so the message names 2 and both pixel
    // positions.
    dup[3].number = 2;
    auto d = pairControlPoints(dup, matched);
    EXPECT_FALSE(d.pairs);
    EXPECT_EQ(d.message, "重复的点号: 2,\nDRG 像素坐标:\n(800.0, 80.0)\n(100.0, 980.0)\n");

    // The reversed list starts with 5 and then 4, so removing its first two entries leaves those
    // numbers unpaired. The message lists missing numbers in ascending order, each followed by a
    // comma.
    matched.erase(matched.begin());  // number 5 has no partner
    matched.erase(matched.begin());  // nor 4
    auto m = pairControlPoints(raster, matched);
    EXPECT_FALSE(m.pairs);
    EXPECT_EQ(m.message, std::string(MessageText(MessageId::DrgShouldHasControlPoints)) + "4,5,");

    // A long missing list is cut once it passes 180 characters.
    ControlPointList lots;
    // 150 numbers of five characters each (four digits and a comma) would make 750 characters; the
    // list is cut between 180 and 185 characters past the prefix.
    for (int i = 0; i < 150; ++i) lots.push_back({1000 + i, 0, 0, 0});
    auto cut = pairControlPoints(lots, {});
    EXPECT_LE(cut.message.size(), MessageText(MessageId::DrgShouldHasControlPoints).size() + 185);
    EXPECT_GT(cut.message.size(), MessageText(MessageId::DrgShouldHasControlPoints).size() + 180);
}

struct SolveFixture {
    TempDir dir;
    ScriptedOperator op;
    RegistrationState state;
    SheetLocation sheet;
    std::string doc = dir.file("sheet.tif");
    int saves = 0;
    ControlPointList matched;

    bool solve(const ControlPointList& raster) {
        // The loader returns `matched` whatever file name the operator picked, and the save
        // callback only counts calls.
        RegistrationSolveContext ctx{op, state, sheet, doc,
                                     [this](const std::string&) { return std::optional<ControlPointList>(matched); },
                                     [this] { ++saves; }};
        return solveRegistration(ctx, raster);
    }
};

TEST(RegistrationSolve, FourPointsAreEnoughThreeAreNot) {
    SolveFixture f;
    auto raster = rasterPoints(3);
    // Three raster points are refused before any file is asked for.
    EXPECT_FALSE(f.solve(raster));
    EXPECT_TRUE(f.op.saw(MessageText(MessageId::RasterControlPointsFewerThan4)));

    raster = rasterPoints(4);
    f.matched = matchedPoints(raster);
    // Answers: the matched file, photo number 17, then yes to saving.
    f.op.fileAnswers = {std::string("other.vec")};
    f.op.promptAnswers = {std::string("17")};
    f.op.yesNoAnswers = {true};
    ASSERT_TRUE(f.solve(raster));
    EXPECT_EQ(f.saves, 1);
    EXPECT_EQ(f.state.controlPointCount, 4);
    // Entry 0 is the x coefficient, 0.5 in `matchedOf`; entry 2 of `ToUserY` is the constant 2000.
    EXPECT_NEAR(f.state.params.ToUserX[0], 0.5, 1e-9);
    EXPECT_NEAR(f.state.params.ToUserY[2], 2000.0, 1e-6);
    // The data is exact, so both errors print as zero.
    EXPECT_TRUE(f.op.saw("mX=0.000毫米  mY=0.000毫米 "));

    // The report reads back into the same parameters and matched positions.
    auto back = readRegistrationReport(f.doc, f.op);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->params.ToUserX[0], 0.5, 1e-4);
    EXPECT_NEAR(back->params.ToPixelX[2], f.state.params.ToPixelX[2], 1e-4);
    ASSERT_EQ(back->matched.size(), 4u);
    // The report stores points in raster order, so its last point is number 4; in the reversed
    // `matched` list that point comes first.
    EXPECT_NEAR(back->matched[3].x, f.matched[0].x, 1e-4);  // raster order: number 4 last
    EXPECT_EQ(back->params.largestIndex, f.state.params.largestIndex);

    // The stored text is GB 2312 with CR LF.
    const std::string stored = testing::readFileBytes(f.dir.file("sheet.txt"));
    EXPECT_NE(stored.find(utf8ToGb2312("       航片号:  17\r\n")), std::string::npos);
    EXPECT_NE(stored.find(utf8ToGb2312("粗差点号= ")), std::string::npos);
}

TEST(RegistrationSolve, FailedSolveKeepsPreviousParameters) {
    SolveFixture f;
    f.state.params.ToUserX = {9, 9, 9};
    f.state.controlPointCount = 6;
    auto raster = rasterPoints(5);
    // Renumbering the fifth point as 1 creates a duplicate, so pairing fails.
    raster[4].number = 1;
    f.matched = matchedPoints(rasterPoints(5));
    f.op.fileAnswers = {std::string("other.vec")};
    EXPECT_FALSE(f.solve(raster));
    EXPECT_EQ(f.state.params.ToUserX[0], 9.0);
    // A failed solve keeps the old parameters but resets the control point count to 0.
    EXPECT_EQ(f.state.controlPointCount, 0);

    // Cancelling the photo number writes no report.
    raster = rasterPoints(5);
    f.op.fileAnswers = {std::string("other.vec")};
    // A cancelled photo-number prompt stops the solve before the report is written.
    f.op.promptAnswers = {std::nullopt};
    EXPECT_FALSE(f.solve(raster));
    EXPECT_EQ(f.state.params.ToUserX[0], 9.0);
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("sheet.txt")));
}

TEST(RegistrationReport, ResidualsUseTheSheetWhenLocatedAndNameTheGrossError) {
    auto raster = rasterPoints(6);
    auto matched = matchedPoints(raster);
    auto pairs = pairControlPoints(raster, matched);
    ASSERT_TRUE(pairs.pairs);
    // Index 4 is number 5, because pairs follow raster order.
    pairs.pairs->matched[4].x += 3.0;  // number 5 is off by 3 units
    auto params = fitRegistration(*pairs.pairs);
    ASSERT_TRUE(params);
    SheetLocation sheet;
    sheet.locatePointCount = 4;
    // With the sheet located, residuals are converted through its transform at 10 map metres per
    // raster unit.
    sheet.transform.toUserX = {0, 10, 0, 0};  // 10 map metres per unit
    sheet.transform.toUserY = {0, 0, 10, 0};
    RegistrationParameters out;
    std::string text = formatRegistrationReport({*params, *pairs.pairs, sheet, "a.tif", 3}, out);
    EXPECT_EQ(out.largestIndex, 4);
    // The shift spreads over the fit, so the residual left at point 5 is less than the full 3
    // units, but it still passes 0.2 after division by 50.
    EXPECT_GT(out.largestResidual, 0.2);  // residual in metres / 50
    EXPECT_GT(out.mX, out.mY);
    // The report comes back in GB 2312, so it is converted before searching for UTF-8 text.
    const std::string utf8 = gb2312ToUtf8(text);
    EXPECT_EQ(utf8.rfind("粗差点号= 4  粗差= ", std::string::npos) != std::string::npos, true);
    EXPECT_NE(utf8.find("Xt= "), std::string::npos);
}

TEST(RegistrationReport, DamagedReportsGiveAMessage) {
    std::string message;
    // The cases are an empty text, a short row, a non-numeric row, and a point count far above
    // what the text holds; each must give the same damaged-report message.
    for (const char* bad : {"", "ToPixelX[]: 1 2", "ToPixelX[]: 1 2 3\nToPixelY[]: a b c\n",
                            "ToPixelX[]: 1 2 3\nToPixelY[]: 1 2 3\nToUserX[]: 1 2 3\nToUserY[]: 1 2 3\n\nx\ny\n  n:  999\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseRegistrationReport(bad, message));
        EXPECT_EQ(message, kDamagedReportMessage);
    }
    TempDir dir;
    ScriptedOperator op;
    // A document with no report beside it reports `NoParameterFile`.
    EXPECT_FALSE(readRegistrationReport(dir.file("none.tif"), op));
    EXPECT_TRUE(op.saw(MessageText(MessageId::NoParameterFile)));
}

// ---- check points ----

SheetLocation locatedSheet() {
    SheetLocation s;
    s.locatePointCount = 4;
    s.frameCornerMap = {{{1000, 9000}, {9000, 9000}, {9000, 1000}, {1000, 1000}}};
    // 1 pixel equals 2 map metres on both axes, with y reversed; the inverse coefficients are the
    // exact inverse.
    s.transform.toUserX = {0, 2, 0, 1000};   // X = 2x + 1000
    s.transform.toUserY = {0, 0, -2, 9000};  // Y = 9000 - 2y
    s.transform.toPixelX = {0, 0.5, 0, -500};
    s.transform.toPixelY = {0, 0, -0.5, 4500};
    return s;
}

TEST(CheckPointReport, WritesCornersPointsAndError) {
    TempDir dir;
    ScriptedOperator op;
    LocatingPointTable table;
    selectCheckPointMode(table, kLocatePoints);
    EXPECT_TRUE(table.checkPointEntry);
    table.count = 2;
    table.pixelPoints[1] = {100, 100};
    // Pixel (100, 100) maps to (1200, 8800); the measurement is 0.5 m east of that.
    table.mapPoints[1] = {1200.0 + 0.5, 8800.0};  // 0.5 m off in X
    table.pixelPoints[2] = {200, 300};
    table.mapPoints[2] = {1400.0 - 0.5, 8400.0};
    ASSERT_TRUE(writeCheckPointReport(dir.file("s.tif"), locatedSheet(), table, op));
    // Residuals of ±0.5 m give an rms of 0.5 m, which divided by 50 is 0.010 mm.
    EXPECT_TRUE(op.saw("mX=0.010(毫米)  mY=0.000(毫米)"));
    const std::string text = gb2312ToUtf8(testing::readFileBytes(dir.file("s.txt")));
    // Only the text before the lower-left corner line is compared: the header row and the first
    // three corners from `frameCornerMap`.
    EXPECT_EQ(text.substr(0, text.find("左下角")),
              "名  称         X             Y \r\n"
              "左上角      1000.00000      9000.00000\r\n"
              "右上角      9000.00000      9000.00000\r\n"
              "右下角      9000.00000      1000.00000\r\n");
    EXPECT_NE(text.find("        矢量化检查点点数: 2\r\n"), std::string::npos);
    // Xd is the pixel mapped through the sheet, and Xm is the measured value 1400 − 0.5.
    EXPECT_NE(text.find("Xd=     1400.0000,  Yd=     8400.0000\r\nXm=     1399.5000,  Ym=     8400.0000\r\n"),
              std::string::npos);

    ScriptedOperator op2;
    // An unlocated sheet is refused before the table is looked at.
    EXPECT_FALSE(writeCheckPointReport(dir.file("s.tif"), SheetLocation{}, table, op2));
    EXPECT_TRUE(op2.saw(MessageText(MessageId::NoFramePoint)));
    table.count = 0;
    EXPECT_FALSE(writeCheckPointReport(dir.file("s.tif"), locatedSheet(), table, op2));
    EXPECT_TRUE(op2.saw("无检查点\n\n 请输入检查点!"));
}

TEST(RegistrationAccuracy, RewritesAfterTheGrossErrorLineAndShowsBack) {
    TempDir dir;
    const std::string doc = dir.file("s.tif");
    // A registration report with a long tail that must disappear.
    ReportWriter old;
    // The rewrite keeps the text up to and including the gross-error line and the blank line after
    // it, and replaces the rest.
    old.printf("ToPixelX[]: 1 0 0\n配准中误差(图上):  mX = 0.1(毫米)\n\n粗差点号= 2  粗差=        0.5000\n\n");
    for (int i = 0; i < 40; ++i) old.printf("old tail line %d with text that must not survive\n", i);
    testing::writeFileBytes(dir.file("s.txt"), old.stored());

    const SheetLocation sheet = locatedSheet();
    LocatingPointTable table;
    selectCheckPointMode(table, kMapCheckPoints);
    table.count = 3;
    for (int i = 1; i <= 3; ++i) {
        table.pixelPoints[static_cast<size_t>(i)] = {100.0 * i, 50.0 * i};
        // In this mode the map entries hold raster measurements in pixels, not map coordinates.
        table.mapPoints[static_cast<size_t>(i)] = {100.0 * i + 1.0, 50.0 * i};  // raster measurement 1 px right
    }
    ScriptedOperator op;
    ASSERT_TRUE(writeRegistrationAccuracy(doc, sheet, table, op));
    // 1 px = 2 m -> 0.04 mm in X.
    EXPECT_TRUE(op.saw("中误差:\n\n mX=0.0400(毫米)  mY=0.0000(毫米)"));
    const std::string text = gb2312ToUtf8(testing::readFileBytes(dir.file("s.txt")));
    EXPECT_EQ(text.find("old tail"), std::string::npos);
    EXPECT_NE(text.find("粗差点号= 2  粗差=        0.5000\r\n\r\n        检查点点数: 3\r\n"), std::string::npos);

    // Show check points reads them back into pixels.
    LocatingPointTable shown;
    ScriptedOperator op2;
    ASSERT_TRUE(loadCheckPointsFromReport(doc, sheet, shown, op2));
    EXPECT_EQ(shown.count, 3);
    EXPECT_NEAR(shown.pixelPoints[2].x, 200.0, 1e-9);
    EXPECT_NEAR(shown.pixelPoints[2].y, 100.0, 1e-9);
    // Showing the points keeps the stored raster measurement 301 alongside the recovered pixel.
    EXPECT_NEAR(shown.mapPoints[3].x, 301.0, 1e-9);
}

TEST(RegistrationAccuracy, RefusesMissingImagePointsAndFiles) {
    TempDir dir;
    LocatingPointTable table;
    table.count = 2;
    // Point 1 has a measurement but point 2 does not, so the second call names point 2.
    table.mapPoints[1] = {5, 5};
    ScriptedOperator op;
    EXPECT_FALSE(writeRegistrationAccuracy(dir.file("s.tif"), SheetLocation{}, table, op));
    EXPECT_TRUE(op.saw(MessageText(MessageId::NoFramePoint)));
    EXPECT_FALSE(writeRegistrationAccuracy(dir.file("s.tif"), locatedSheet(), table, op));
    EXPECT_TRUE(op.saw(std::string(MessageText(MessageId::NoImagePointN)).replace(std::string(MessageText(MessageId::NoImagePointN)).find("%ld"), 3, "2")));
    table.mapPoints[2] = {6, 6};
    EXPECT_FALSE(writeRegistrationAccuracy(dir.file("s.tif"), locatedSheet(), table, op));
    // Once every point has a measurement, the missing report file is what stops the write.
    EXPECT_TRUE(op.saw(MessageText(MessageId::NoFramePointFile)));
}

TEST(ShowCheckPoints, BadReportsGiveMessages) {
    const SheetLocation sheet = locatedSheet();
    const struct {
        const char* utf8;
        std::string_view message;
    } cases[] = {
        {"no marker here\n", MessageText(MessageId::NoCheckPoint)},
        {"粗差点号= 1\n\n  检查点点数: 0\n", MessageText(MessageId::CheckPointNumberError)},
        {"粗差点号= 1\n\n  检查点点数: 50\n", MessageText(MessageId::CheckPointNumberError)},
        {"粗差点号= 1\n\n  检查点点数: x\n", MessageText(MessageId::CheckPointNumberError)},
        {"粗差点号= 1\n\n  检查点点数: 2\na\n\nb\nXd= 1,  Yd= 2\nXm= 3,  Ym= 4\n\n", kDamagedReportMessage},
        {"粗差点号= 1\n\n  检查点点数: 1\na\n\nb\nXd= 1,  Yd= zz\n", kDamagedReportMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        ReportWriter w;
        w.printf("%s", c.utf8);
        LocatingPointTable table;
        table.pixelPoints[1] = {7, 7};
        std::string message;
        EXPECT_FALSE(parseCheckPointsFromReport(w.stored(), sheet, table, message));
        EXPECT_EQ(message, c.message);
        // A failed parse must not write into the table.
        EXPECT_EQ(table.pixelPoints[1].x, 7.0);  // untouched
    }
}

// ---- locating grid ----

// A 3 x 4 node grid over a 300 x 200 raster, nodes every 100 (x) by 100 (y), with
// cell (r, c) mapping to X = 1000 * (10r + c) + x, Y = y, so the cell used is visible.
LocatingGrid sampleGrid() {
    LocatingGrid g;
    g.rows = 3;
    g.columns = 4;
    // The vectors are sized to the fixed 1000-slot capacity. Nodes and cells are both indexed row
    // × 4 + column, so the row stride is the column count.
    g.nodePixels.resize(1000);
    g.nodeMap.resize(1000);
    g.cellCoefficients.resize(1000);
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 4; ++c) g.nodePixels[r * 4 + c] = {100.0 * c, 100.0 * r};
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t c = 0; c < 3; ++c) g.cellCoefficients[r * 4 + c] = {0, 1, 0, 1000.0 * (10 * r + c), 0, 0, 1, 0};
    g.active = true;
    g.rasterWidth = 300;
    g.rasterHeight = 200;
    return g;
}

TEST(LocatingGrid, FileRoundTripAndActivation) {
    TempDir dir;
    LocatingGrid g = sampleGrid();
    ASSERT_TRUE(saveLocatingGrid(dir.file("s.frm"), g));
    // The file size is fixed whatever the row and column counts are.
    EXPECT_EQ(testing::readFileBytes(dir.file("s.frm")).size(), 96008u);
    LocatingGrid back;
    // `gridFileName` turns the document s.tif into the s.frm just saved.
    auto r = loadLocatingGrid(gridFileName(dir.file("s.tif")), back, 300, 200);
    ASSERT_TRUE(r.loaded);
    EXPECT_TRUE(r.message.empty());
    EXPECT_TRUE(back.active);
    EXPECT_EQ(back.columns, 4u);
    // Node 7 is row 1, column 3, whose pixel x is 300.
    EXPECT_EQ(back.nodePixels[7].x, 300.0);

    // Cell 0 with four zero X coefficients loads but stays inactive.
    g.cellCoefficients[0] = {0, 0, 0, 0, 1, 1, 1, 1};
    ASSERT_TRUE(saveLocatingGrid(dir.file("z.frm"), g));
    LocatingGrid z;
    auto rz = loadLocatingGrid(dir.file("z.frm"), z, 300, 200);
    EXPECT_TRUE(rz.loaded);
    EXPECT_FALSE(z.active);
    EXPECT_EQ(rz.message, MessageText(MessageId::GridFileError));

    LocatingGrid none;
    EXPECT_EQ(loadLocatingGrid(dir.file("none.frm"), none, 1, 1).message, MessageText(MessageId::NoGridFile));
}

TEST(LocatingGrid, BadFilesAreRefusedAndLeaveTheGrid) {
    std::string bytes(LocatingGrid::kFileSize, '\0');
    auto put = [&](uint32_t rows, uint32_t cols) {
        bytes::putU32(reinterpret_cast<uint8_t*>(bytes.data()), rows);
        bytes::putU32(reinterpret_cast<uint8_t*>(bytes.data()) + 4, cols);
    };
    LocatingGrid g = sampleGrid();
    const struct {
        uint32_t rows, cols;
        size_t size;
    } cases[] = {{40, 40, LocatingGrid::kFileSize}, {1, 10, LocatingGrid::kFileSize}, {0xFFFFFFFFu, 2, LocatingGrid::kFileSize},
                 {65536, 65536, LocatingGrid::kFileSize}, {3, 4, 100}, {3, 4, LocatingGrid::kFileSize - 1}};
    for (const auto& c : cases) {
        put(c.rows, c.cols);
        auto r = parseLocatingGrid(reinterpret_cast<const uint8_t*>(bytes.data()), c.size, g);
        EXPECT_FALSE(r.loaded);
        EXPECT_EQ(r.message, MessageText(MessageId::GridFileError));
        EXPECT_EQ(g.rows, 3u);
        EXPECT_TRUE(g.active);
    }
}

TEST(LocatingGrid, EvaluationPicksTheCellContainingThePoint) {
    LocatingGrid g = sampleGrid();
    SheetLocation sheet;
    sheet.locatePointCount = 4;
    const struct {
        double x, y;
        double cellTag;  // 10 * row + column
    } cases[] = {
        {50, 50, 0},   {150, 50, 1},  {250, 150, 12}, {100, 100, 0},  // on the lines: the cell above/left
        {-20, -5, 0},  {350, 250, 12},                                 // beyond the nodes: border cells
        {299, 10, 2},  {10, 199, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        double x = c.x, y = c.y;
        pixelToMap(sheet, &g, x, y);
        EXPECT_DOUBLE_EQ(x - c.x, 1000.0 * c.cellTag);
        EXPECT_DOUBLE_EQ(y, c.y);
    }
    // mapToPixel never uses the grid.
    sheet.transform.toPixelX = {0, 1, 0, 0};
    double x = 5, y = 5;
    mapToPixel(sheet, x, y);
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(y, 0.0);
}

TEST(LocatingGrid, DistortedCellsFoundThroughTheNeighbourSearch) {
    LocatingGrid g = sampleGrid();
    // Push the node between cells (0,0),(0,1),(1,0),(1,1) far to the right: the
    // column search, which looks at row 0 only, now picks the wrong cell for points
    // near the bent line and the neighbour search has to correct it.
    g.nodePixels[1 * 4 + 1] = {180, 100};
    const auto cell = g.findCell(140, 95);  // left of the bent edge: cell (0, 0)
    EXPECT_EQ(cell, std::make_pair(0, 0));
    const auto cell2 = g.findCell(60, 150);  // row 1, left of the bent edge: cell (1, 0)
    EXPECT_EQ(cell2, std::make_pair(1, 0));
}

}  // namespace
}  // namespace kestrik
