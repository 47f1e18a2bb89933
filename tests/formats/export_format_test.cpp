// Details of the export formats that the golden files do not make obvious, the
// export frame and the failure paths of exportToFile.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "export_run.h"
#include "export_sheet.h"
#include "formats/coordinate_mapping.h"
#include "formats/dxf_writer.h"
#include "formats/e00_writer.h"
#include "formats/export_to_file.h"
#include "formats/object_geometry.h"
#include "formats/text_export_writer.h"
#include "georef/locating_grid.h"

namespace kestrik::testing {
namespace {

// Removes every CR so expectations can be written with LF only. The CR LF form is checked
// separately by everyLineEndIsCrLf.
std::string withoutCr(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

// True when no LF lacks a CR before it, which includes a string with no LF at all. A leading LF
// counts as bare.
bool everyLineEndIsCrLf(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
    return true;
}

// The work directory base is the test's temporary directory, so any E00 work files land there
// where WorkFilesAreRemovedAfterwards can see them.
ExportResult exportOf(VectorStore& store, ExportMode mode, const TempDir& dir, const std::string& name,
                      const ExportAnswers& answers = {}, bool layerFromCode = false) {
    ExportOptions options;
    options.dxfLayerFromCode = layerFromCode;
    options.workDirectoryBase = dir.path().string();
    ExportResult r;
    runExport(store, mode, dir, name, answers, options, r);
    return r;
}

// Colours hold red in the low byte, as the fixture's red 0x0000FF shows. So 0x0000FF is index 1
// and 0xFF0000 is index 5. 0x7F007F has its own index, other colours including white fall to 7,
// and 0xFF0000FF shows that the top byte is ignored.
TEST(DxfColourIndex, MapsTheFiveNamedColoursAndEverythingElseTo7) {
    const std::pair<uint32_t, int> cases[] = {{0x0000FF, 1},   {0x00FFFF, 2}, {0x00FF00, 3}, {0xFF0000, 5},
                                              {0x7F007F, 236}, {0x123456, 7}, {0xFFFFFF, 7}, {0xFF0000FF, 1}};
    for (auto [colour, index] : cases) EXPECT_EQ(dxfColourIndex(colour), index) << std::hex << colour;
}

TEST(CoordinateMapping, UnlocatedSheetScalesToMillimetresAndFlipsY) {
    auto h = VectorFileHeader::makeNew(1000, 800, 300);
    ExportFrame f;
    f.offsetX = 10;
    f.offsetY = 20;
    // At 300 dpi one pixel is 25.4 / 300 = 0.0846667 mm. Pixel (0, 799), the bottom-left of an
    // 800-row sheet, lands on the offset (10, 20), and one pixel right and up adds 0.0846667 to
    // each axis.
    const CoordinateMapping m(h.bytes().data(), f);
    const MapPoint origin = m.map(0, 799);
    EXPECT_DOUBLE_EQ(origin.x, 10);
    EXPECT_DOUBLE_EQ(origin.y, 20);
    const MapPoint step = m.map(1, 798);
    EXPECT_NEAR(step.x - 10, 0.0846666, 1e-6);
    EXPECT_NEAR(step.y - 20, 0.0846666, 1e-6);
    // Scale denominator 500 and no resolution: one pixel is 1/500 unit.
    auto h0 = VectorFileHeader::makeNew(100, 100, 0);
    ExportFrame f0;
    f0.exportScale = 1.0f / 500;
    EXPECT_NEAR(CoordinateMapping(h0.bytes().data(), f0).map(500, 99).x, 1.0, 1e-6);
}

TEST(CoordinateMapping, OutputElevationAddsTheOffsetOnlyToAssignedElevations) {
    auto h = VectorFileHeader::makeNew(10, 10, 0);
    ExportFrame f;
    f.elevationOffset = 100;
    const CoordinateMapping m(h.bytes().data(), f);
    // 12.5 + 100 gives 112.5. The no-elevation value 9999 and the larger 123456 both come out as
    // 9999, without the offset.
    EXPECT_EQ(m.outputElevation(12.5), 112.5);
    EXPECT_EQ(m.outputElevation(9999.0), 9999.0);
    EXPECT_EQ(m.outputElevation(123456.0), 9999.0);
}

TEST(DxfExport, LayerNamesFollowTheChosenAttribute) {
    TempDir dir;
    auto a = makeExportSheet();
    // Two fresh sheets are used, one per export. The road (layer 1, code 1101, red so colour index
    // 1) must carry its layer number in one file and its code in the other.
    const std::string byLayer = withoutCr(exportOf(*a, ExportMode::Dxf, dir, "a.dxf").bytes);
    auto b = makeExportSheet();
    const std::string byCode = withoutCr(exportOf(*b, ExportMode::Dxf, dir, "b.dxf", {}, true).bytes);
    // The road: layer 1, code 1101.
    EXPECT_NE(byLayer.find("POLYLINE\n8\n1\n62\n1\n"), std::string::npos);
    EXPECT_NE(byCode.find("POLYLINE\n8\n1101\n62\n1\n"), std::string::npos);
    // Texts, circles and arcs always go on layer 0.
    EXPECT_NE(byCode.find("  0\nTEXT\n  8\n0\n"), std::string::npos);
}

TEST(DxfExport, ElevationsWithoutValueAre9999WhateverTheOffset) {
    TempDir dir;
    auto s = makeExportSheet();
    // The answers set the elevation offset to 100. Point p2 at pixel (450, 350) maps to 450 ×
    // 0.0846667 = 38.100 and (799 − 350) × 0.0846667 = 38.015. Points are written with three
    // decimals and vertices with six.
    const std::string dxf = withoutCr(exportOf(*s, ExportMode::Dxf, dir, "s.dxf", {"0", "0", "1", "100"}).bytes);
    EXPECT_NE(dxf.find("30\n9999.000000\n"), std::string::npos);  // VERTEX of a line without elevation
    EXPECT_NE(dxf.find("POINT\n8\n2\n10\n38.100\n20\n38.015\n30\n9999.000\n"), std::string::npos);
    EXPECT_NE(dxf.find("30\n112.500000\n39\n112.500000\n"), std::string::npos);  // 12.5 + 100
    EXPECT_NE(dxf.find("30\n112.500\n"), std::string::npos);                     // the point with 12.5
}

TEST(DxfExport, EveryLineEndIsCrLfAndTheFileEndsWithEof) {
    TempDir dir;
    auto s = makeExportSheet();
    const ExportResult r = exportOf(*s, ExportMode::Dxf, dir, "s.dxf");
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(everyLineEndIsCrLf(r.bytes));
    // The file must close its last section and end with EOF, and the operator must be told that
    // the vectors were exported.
    EXPECT_TRUE(r.bytes.ends_with("  0\r\nENDSEC\r\n  0\r\nEOF\r\n"));
    EXPECT_TRUE(r.op.saw(kVectorsExportedText));
}

TEST(DxfExport, TextAtEscapementZeroHasAngleZeroAndIsLowered) {
    TempDir dir;
    auto s = makeExportSheet();
    const std::string dxf = withoutCr(exportOf(*s, ExportMode::Dxf, dir, "s.dxf").bytes);
    // Height 20 px at 300 dpi: h = 1.693333; P.y = 39 px * 0.0846667 = 3.302; 20 = P.y - 0.9 h.
    EXPECT_NE(dxf.find(" 20\n1.778000\n 40\n1.100667\n  1\nKestrik\n 50\n0.000000\n"), std::string::npos) << dxf;
}

TEST(E00Number, AlwaysTwoExponentDigits) {
    // "% 8.7E" has width 14 with its sign space. The wider formats come out at 21 and 24
    // characters: sign, digit, point, 14 or 17 digits, and a four-character exponent.
    EXPECT_EQ(e00Number("% 8.7E", 123456.789), " 1.2345679E+05");
    EXPECT_EQ(e00Number("% 8.7E", -0.5), "-5.0000000E-01");
    EXPECT_EQ(e00Number("% 15.14E", 3e7).size(), 21u);
    EXPECT_EQ(e00Number("% 18.17E", 1.0).size(), 24u);
    // A value whose exponent needs three digits keeps them: never a wrong value.
    EXPECT_EQ(e00Number("% 8.7E", 1.5e120), " 1.5000000E+120");
}

// The ARC section of an E00 file as (arc number, point count, coordinate lines).
struct ArcHeader {
    long number;
    long count;
    std::vector<std::string> lines;
};
// Collects arcs from the first ARC 2 or ARC 3 line up to the line starting with ten-column −1. A
// 70-character line whose columns 20–60 hold four zeros is an arc header; its first field is the
// number and its last the point count. Every other line goes to the last header as a coordinate
// line.
std::vector<ArcHeader> arcsOf(const std::string& e00) {
    std::vector<ArcHeader> arcs;
    std::istringstream in(withoutCr(e00));
    std::string l;
    bool inArc = false;
    while (std::getline(in, l)) {
        if (l == "ARC  2" || l == "ARC  3") {
            inArc = true;
            continue;
        }
        if (!inArc) continue;
        if (l.rfind("        -1", 0) == 0) break;
        if (l.size() == 70 && l.substr(20, 40) == "         0         0         0         0") {
            arcs.push_back({std::stol(l.substr(0, 10)), std::stol(l.substr(60, 10)), {}});
        } else if (!arcs.empty()) {
            arcs.back().lines.push_back(l);
        }
    }
    return arcs;
}

// The points run left to right along row 1, then continue on row 2 after 1000 points, with x from
// 1 to 1000.
std::unique_ptr<VectorStore> sheetWithLine(int points) {
    StoreEnvironment env;
    env.rasterWidth = 2000;
    env.rasterHeight = 2000;
    auto store = std::make_unique<VectorStore>(env);
    std::vector<VecPoint> v;
    for (int i = 0; i < points; ++i) v.push_back({static_cast<float>(i % 1000) + 1, static_cast<float>(i / 1000 + 1)});
    LineStyle style;
    store->AddLineFromArray(v.data(), 0, points, 0, AttributeBlock::defaults(1, 0xFF), style);
    return store;
}

// 1000 points split into points 0–499, 499–998 and 998–999, so each joint is repeated and the
// counts are 500, 500 and 2. In single precision each line holds two 28-character points. So the
// last line of a 500-point arc ends with its joint in columns 28–56.
TEST(E00Export, LongLinesAreCutIntoArcsOf500PointsSharingTheirJoints) {
    TempDir dir;
    auto s = sheetWithLine(1000);
    const ExportResult r = exportOf(*s, ExportMode::E00Single, dir, "s.e00");
    ASSERT_EQ(r.code, 0);
    const auto arcs = arcsOf(r.bytes);
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_EQ(arcs[0].number, 1);
    EXPECT_EQ(arcs[1].number, 2);
    EXPECT_EQ(arcs[2].number, 3);
    EXPECT_EQ(arcs[0].count, 500);
    EXPECT_EQ(arcs[1].count, 500);
    EXPECT_EQ(arcs[2].count, 2);
    // The second arc starts at point 499 (x = 500, y = 1), the third at point 998.
    EXPECT_EQ(arcs[1].lines[0].substr(0, 28), arcs[0].lines.back().substr(28, 28));
    EXPECT_EQ(arcs[2].lines[0].substr(0, 28), arcs[1].lines.back().substr(28, 28));
    // A table header line with the count 3, matching the three arcs.
    EXPECT_NE(withoutCr(r.bytes).find("XX  16  16 136         3"), std::string::npos);
}

TEST(E00Export, CoordinateLinesHoldTwoPointsInSinglePrecisionAndOneInDouble) {
    // In single precision two points fill 56 characters and an odd last point stands alone in 28.
    // Double precision puts one 42-character point per line.
    const std::pair<int, std::vector<size_t>> single[] = {{2, {56}}, {3, {56, 28}}};
    for (const auto& [n, widths] : single) {
        TempDir dir;
        auto s = sheetWithLine(n);
        const auto arcs = arcsOf(exportOf(*s, ExportMode::E00Single, dir, "s.e00").bytes);
        ASSERT_EQ(arcs.size(), 1u);
        std::vector<size_t> got;
        for (const auto& l : arcs[0].lines) got.push_back(l.size());
        EXPECT_EQ(got, widths) << n << " points";
    }
    TempDir dir;
    auto s = sheetWithLine(3);
    const auto arcs = arcsOf(exportOf(*s, ExportMode::E00Double, dir, "s.e00").bytes);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].lines.size(), 3u);
    for (const auto& l : arcs[0].lines) EXPECT_EQ(l.size(), 42u);
}

TEST(E00Export, EmptyTablesAndSectionsKeepTheirHeaders) {
    TempDir dir;
    // A sheet with only one line, so the point and text tables and sections are empty.
    auto s = sheetWithLine(2);  // no points, no texts
    const std::string e00 = withoutCr(exportOf(*s, ExportMode::E00Double, dir, "s.e00").bytes);
    EXPECT_NE(e00.find("SS.PAT                          XX  13  13 132         0             \n"), std::string::npos);
    // The TX7 section holds only its −1 terminator line before the next section starts.
    EXPECT_NE(e00.find("TX7  3\n\n        -1         0         0         0         0         0         0\nJABBERWOCKY\n"
                       "IFO  3\n"),
              std::string::npos);
}

TEST(E00Export, CirclesAndArcsAreAbsentAndDoublePrecisionHasNoText) {
    TempDir dir;
    auto s = makeExportSheet();
    // The double-precision file has no text at all. The single-precision one carries Kestrik, and
    // its ARC section counts five arcs, none from the circle or the arc.
    const std::string e00 = withoutCr(exportOf(*s, ExportMode::E00Double, dir, "s.e00").bytes);
    EXPECT_EQ(e00.find("Kestrik"), std::string::npos);
    auto t = makeExportSheet();
    const std::string single = withoutCr(exportOf(*t, ExportMode::E00Single, dir, "t.e00").bytes);
    EXPECT_NE(single.find("\nKestrik\n"), std::string::npos);
    // 5 arcs: the circle and the arc of the store are not among them.
    EXPECT_EQ(arcsOf(single).size(), 5u);
}

TEST(E00Export, WorkFilesAreRemovedAfterwards) {
    TempDir dir;
    auto s = makeExportSheet();
    ASSERT_EQ(exportOf(*s, ExportMode::E00Single, dir, "s.e00").code, 0);
    std::vector<std::string> left;
    // Only the target file may remain once the E00 export returns.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"s.e00"});
}

TEST(MifExport, ColoursSwapRedAndBlueAndWhiteIsZero) {
    // Red and blue bytes are swapped, so 0x0000FF becomes 0xFF0000 = 16711680. White maps to 0.
    EXPECT_EQ(mapInfoColour(0x0000FF), 16711680);
    EXPECT_EQ(mapInfoColour(0xFFFFFF), 0);
    EXPECT_EQ(mapInfoColour(0x123456), 0x563412);
}

TEST(MifExport, WritesTheMidBesideAndOneRowPerObject) {
    TempDir dir;
    auto s = makeExportSheet();
    const ExportResult r = exportOf(*s, ExportMode::Mif, dir, "s.mif");
    ASSERT_EQ(r.code, 0);
    const std::string mif = withoutCr(r.bytes), mid = withoutCr(r.midBytes);
    // The MID file has one line per exported object.
    const long objects = std::count(mid.begin(), mid.end(), '\n');
    EXPECT_EQ(objects, 10);                                              // 5 lines, 2 points, text, circle, arc
    EXPECT_NE(mif.find("    Pen (1,2,16711680)\n"), std::string::npos);  // the red road
    EXPECT_NE(mif.find("    Symbol (49,0,12)\n"), std::string::npos);    // the white point
}

TEST(TextExports, EachModeWritesOnlyItsObjects) {
    TempDir dir;
    auto a = makeExportSheet();
    // "dat": only objects with an elevation (the contour and one point).
    const std::string dat = withoutCr(exportOf(*a, ExportMode::Dat, dir, "a.dat").bytes);
    EXPECT_EQ(std::count(dat.begin(), dat.end(), '\n'), 5);
    // Boundary points of code 5 with an elevation; of code 3 without (three fields).
    auto b = makeExportSheet();
    // The fifth answer is the symbol code. Code 5 selects p1 at pixel (150, 300): 12.700 and 499 ×
    // 0.0846667 = 42.249, then its descriptor 3 and elevation 12.5. Code 3 selects p2, which has
    // no elevation and so no fourth field.
    EXPECT_EQ(withoutCr(exportOf(*b, ExportMode::BoundaryPoints, dir, "b.dot", {"0", "0", "1", "0", "5"}).bytes),
              "12.700, 42.249,3, 12.500\n");
    auto c = makeExportSheet();
    EXPECT_EQ(withoutCr(exportOf(*c, ExportMode::BoundaryPoints, dir, "c.dot", {"0", "0", "1", "0", "3"}).bytes),
              "38.100, 38.015,7\n");
    // Check points by descriptor: value 7 finds the point of code 3, value 3 not it.
    auto d = makeExportSheet();
    EXPECT_EQ(withoutCr(exportOf(*d, ExportMode::CheckPoints, dir, "d.dot", {"0", "0", "1", "0", "7"}).bytes),
              "9999,38.10,38.02,9999.00\n");
}

TEST(TextExports, CheckPointDescriptorsReadAsIntegers) {
    // Reads a leading integer: leading spaces and a sign are accepted, trailing text is ignored,
    // and a non-digit start gives 0.
    const std::pair<const char*, long> cases[] = {{"3", 3}, {"3abc", 3}, {"  3", 3}, {"", 0}, {"x3", 0}, {"-12", -12}};
    for (auto [text, value] : cases) EXPECT_EQ(descriptorNumber(text), value) << text;
}

TEST(TextExports, SurveyingFileNamesFontsByFace) {
    // The face names are GBK bytes. Any other face falls back to hz5.
    EXPECT_STREQ(sztFontCode("\xBA\xDA\xCC\xE5"), "hzdh");  // 黑体
    EXPECT_STREQ(sztFontCode("\xCB\xCE\xCC\xE5"), "hzfs");  // 宋体
    EXPECT_STREQ(sztFontCode("Arial"), "hz5");
}

TEST(ExportToFile, CancelledFrameDialogWritesNothing) {
    TempDir dir;
    auto s = makeExportSheet();
    ScriptedOperator op;
    // A nullopt form answer stands for a cancelled frame dialog. The export must then fail without
    // creating any file.
    op.formAnswers.push_back(std::nullopt);
    EXPECT_NE(exportToFile(*s, op, dir.file("x.dxf"), ExportMode::Dxf, {}), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ExportToFile, LocatedSheetAsksOnlyForTheElevationOffset) {
    TempDir dir;
    auto s = makeExportSheet(true);
    // A located sheet takes only the elevation-offset prompt from the answers, and no frame form
    // is shown.
    const ExportResult r = exportOf(*s, ExportMode::Dxf, dir, "s.dxf", {"0", "0", "1", "0"});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.op.questions, std::vector<std::string>{kElevationOffsetLabel});
    EXPECT_TRUE(r.op.formsShown.empty());
    // X = 500000 + 0.5 x, Y = 3000000 - 0.5 y: the road's head (100, 100).
    EXPECT_NE(withoutCr(r.bytes).find("10\n500050.000\n20\n2999950.000\n"), std::string::npos);
}

// A loaded locating grid replaces the coefficients while it is active, and only then.
TEST(ExportToFile, LocatedSheetMapsThroughAnActiveLocatingGrid) {
    // Nodes 0–3 are the corners of one 1000 × 1000 cell. With the grid active, road head (100,
    // 100) maps to 100 + 1234567 and 7654321 − 100. Inactive, it falls back to the sheet
    // transform's 500050 and 2999950.
    auto s = makeExportSheet(true);
    LocatingGrid grid;  // one cell over the whole sheet: X = x + 1234567, Y = 7654321 - y
    grid.rows = grid.columns = 2;
    grid.nodePixels.assign(LocatingGrid::kMaxNodes, {});
    grid.nodeMap.assign(LocatingGrid::kMaxNodes, {});
    grid.cellCoefficients.assign(LocatingGrid::kMaxNodes, {});
    grid.nodePixels[1] = {1000, 0};
    grid.nodePixels[2] = {0, 1000};
    grid.nodePixels[3] = {1000, 1000};
    grid.cellCoefficients[0] = {0, 1, 0, 1234567, 0, 0, -1, 7654321};
    grid.rasterWidth = grid.rasterHeight = 1000;
    for (bool active : {true, false}) {
        TempDir dir;
        grid.active = active;
        ExportOptions options;
        options.workDirectoryBase = dir.path().string();
        options.grid = &grid;
        ExportResult r;
        runExport(*s, ExportMode::Dxf, dir, "s.dxf", {"0", "0", "1", "0"}, options, r);
        ASSERT_EQ(r.code, 0);
        const char* head = active ? "10\n1234667.000\n20\n7654221.000\n" : "10\n500050.000\n20\n2999950.000\n";
        EXPECT_NE(withoutCr(r.bytes).find(head), std::string::npos) << active;
    }
}

// A target in a missing directory fails before anything is written.
TEST(ExportToFile, AnUnwritableTargetFailsAndLeavesTheOldFile) {
    TempDir dir;
    auto s = makeExportSheet();
    ScriptedOperator op;
    op.formAnswers.push_back(std::vector<std::pair<std::string, std::string>>{});
    EXPECT_NE(exportToFile(*s, op, dir.file("missing/x.dxf"), ExportMode::Dxf, {}), 0);
    // A failure after the output was opened (no E00 work directory) keeps the old file.
    writeFileBytes(dir.file("old.dxf"), "old");
    ScriptedOperator op3;
    op3.formAnswers.push_back(std::vector<std::pair<std::string, std::string>>{});
    ExportOptions bad;
    bad.workDirectoryBase = dir.file("no-such-dir");
    EXPECT_NE(exportToFile(*s, op3, dir.file("old.dxf"), ExportMode::E00Single, bad), 0);
    EXPECT_EQ(readFileBytes(dir.file("old.dxf")), "old");
}

TEST(ExportCommand, ReportsTheFormatsFailureText) {
    auto s = makeExportSheet();
    ScriptedOperator op;
    // The file answer supplies the MIF target in a directory that does not exist.
    op.fileAnswers.push_back(std::string("/nonexistent-dir/x.mif"));
    op.formAnswers.push_back(std::vector<std::pair<std::string, std::string>>{});
    ExportOptions options;
    runExportCommand(s.get(), op, ExportMode::Mif, options);
    EXPECT_TRUE(op.saw("存MIF矢量文件错!"));
}

}  // namespace
}  // namespace kestrik::testing
