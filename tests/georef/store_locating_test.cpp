// Georeferencing against the vector store and through kestrik-cli: the header keeps
// the locating data, the saved blocks keep more than four points, control points are
// point records, the frame is drawn on layer 79, and the CLI commands locate and
// transform real vector files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/message_text.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "georef/store_locating.h"
#include "vector/vector_file.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;

// Every store in these tests uses this 4000 by 3000 raster at 300, so a saved file reopens under
// the same environment.
StoreEnvironment sheetEnvironment() {
    StoreEnvironment env;
    env.rasterWidth = 4000;
    env.rasterHeight = 3000;
    env.rasterResolution = 300;
    return env;
}

// An empty vector file for a 4000 x 3000 sheet.
std::string makeVectorFile(const TempDir& dir, const std::string& name) {
    // Saving an empty store creates a file that VectorStore::Create can open later.
    VectorStore store(sheetEnvironment());
    const std::string path = dir.file(name);
    store.setVectorPath(path);
    EXPECT_EQ(SaveVector(store, path), VecErrorCode::NoError);
    return path;
}

// The locating points are stored, saved and reopened. The table is indexed from 1, and the
// fractional 0.125 checks that pixel values keep their precision.
TEST(StoreLocating, HeaderAndBlocksSurviveSaveAndOpen) {
    TempDir dir;
    const std::string path = makeVectorFile(dir, "a.vec");
    ScriptedOperator op;
    auto store = VectorStore::Create(sheetEnvironment(), path, &op);
    ASSERT_EQ(store->error(), VecErrorCode::NoError);

    LocatingPointTable table;
    for (int i = 1; i <= 30; ++i) {
        table.pixelPoints[static_cast<size_t>(i)] = {10.0 * i + 0.125, 20.0 * i};
        table.mapPoints[static_cast<size_t>(i)] = {1000.0 * i, 2000.0 * i};
    }
    // Thirty entries are stored, but only the first 24 survive the file.
    table.count = 30;
    SheetLocation loc;
    loc.locatePointCount = 30;
    loc.transform.toUserX = {0, 2, 0, 5};
    for (size_t i = 0; i < 4; ++i) {
        loc.frameCornerPixel[i] = {static_cast<float>(i), 1.5f};
        loc.frameCornerMap[i] = {100.0 * static_cast<double>(i), 7.0};
    }
    storeSheetLocation(*store, loc, table);
    ASSERT_EQ(store->Save(), VecErrorCode::NoError);

    auto again = VectorStore::Create(sheetEnvironment(), path, &op);
    ASSERT_EQ(again->error(), VecErrorCode::NoError);
    const SheetLocation back = sheetLocationOf(*again);
    EXPECT_EQ(back.locatePointCount, 30);
    EXPECT_EQ(back.transform.toUserX, loc.transform.toUserX);
    EXPECT_EQ(back.frameCornerMap[3].x, 300.0);
    // The store's own reading of the slots agrees: slot 1 holds P4.
    EXPECT_EQ(again->header().cornerValue(1).x, 300.0);
    LocatingPointTable t2;
    loadTableFromStore(*again, t2);
    EXPECT_EQ(t2.count, 24);  // the file keeps entries up to 24
    // Entry 24 gives 10*24 + 0.125 = 240.125, and entry 7 gives 2000*7 = 14000.
    EXPECT_EQ(t2.pixelPoints[24].x, 240.125);
    EXPECT_EQ(t2.mapPoints[7].y, 14000.0);
}

// Control points come back in insertion order, not sorted by number.
TEST(StoreLocating, ControlPointsAndSheetFrame) {
    VectorStore store(sheetEnvironment());
    ASSERT_EQ(addControlPoint(store, 12, 100, 200), VecErrorCode::NoError);
    ASSERT_EQ(addControlPoint(store, 7, 300, 400), VecErrorCode::NoError);
    auto cps = controlPointsOf(store);
    ASSERT_EQ(cps.size(), 2u);
    EXPECT_EQ(cps[0].number, 12);
    EXPECT_EQ(cps[1].x, 300.0);

    ScriptedOperator op;
    SheetFrameEdges edges;
    // Edges with no pixels are refused and the operator is shown a message.
    EXPECT_FALSE(drawSheetFrame(store, edges, op));
    EXPECT_TRUE(op.saw("梯形图廓线不对!"));
    edges.pixel[kEdgeSouth] = {{10, 2900}, {3990, 2905}};
    edges.pixel[kEdgeEast] = {{3990, 10}, {3990, 2905}};
    // Only the south and east edges have two or more vertices, so exactly two frame lines are
    // written.
    edges.pixel[kEdgeNorth] = {{10, 10}};  // a single vertex makes no line
    edges.hasPixels = true;
    ASSERT_TRUE(drawSheetFrame(store, edges, op));
    int frameLines = 0;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto line = store.lineAt(*off);
        if (!line) continue;
        const AttributeBlock a = line->attributes();
        EXPECT_EQ(a.layer, kSheetFrameLayer);
        EXPECT_EQ(a.colour, 0x000000FFu);
        EXPECT_FALSE(a.hasElevation());
        ++frameLines;
    }
    EXPECT_EQ(frameLines, 2);
    // Deleting the frame marks each line record deleted rather than removing it.
    deleteSheetFrame(store);
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off))
        if (store.lineAt(*off)) {
            EXPECT_NE(store.deletedOf(*off), 0);
        }
}

// ---- kestrik-cli ----

std::string cliPath() {
    // An unset variable yields an empty path, which makes the CLI tests skip.
    const char* p = std::getenv("KESTRIK_CLI");
    return p ? p : "";
}

// Runs the CLI with fixed arguments and returns its standard output and exit status.
std::pair<std::string, int> runCli(const std::string& args) {
    // Only the CLI path is quoted here; callers quote file paths themselves, and stderr is
    // discarded so the output holds stdout alone.
    const std::string cmd = "'" + cliPath() + "' " + args + " 2>/dev/null";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {"", -1};
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    // An abnormal exit, like a failed popen, is reported as -1.
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The four pixel-to-map pairs span the raster corners. --to-map prints X Y and --to-pixel prints x
// y, in the order given.
TEST(GeorefCli, LocateByPointsThenTransformBothWays) {
    if (cliPath().empty()) GTEST_SKIP() << "KESTRIK_CLI is not set";
    TempDir dir;
    const std::string path = makeVectorFile(dir, "s.vec");
    auto [out, rc] = runCli("locate '" + path +
                            "' --point 100,100=500000,4000000 --point 3900,120=500950,4000005"
                            " --point 3880,2900=500945,3999310 --point 120,2880=499995,3999305");
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("located with 4 points"), std::string::npos);
    auto [px, rc2] = runCli("transform '" + path + "' --to-map 3880,2900 --to-pixel 500000,4000000");
    ASSERT_EQ(rc2, 0);
    double X, Y, x, y;
    ASSERT_EQ(std::sscanf(px.c_str(), "%lf %lf %lf %lf", &X, &Y, &x, &y), 4) << px;
    // 3880,2900 is itself a locating point, so it maps back to its own map coordinates within
    // 1e-3.
    EXPECT_NEAR(X, 500945.0, 1e-3);
    EXPECT_NEAR(Y, 3999310.0, 1e-3);
    EXPECT_NEAR(x, 100.0, 1e-3);
    EXPECT_NEAR(y, 100.0, 1e-3);

    // Degenerate points are refused and the file keeps its transformation.
    auto [bad, rc3] = runCli("locate '" + path +
                             "' --point 1,1=1,1 --point 1,1=2,2 --point 1,1=3,3 --point 1,1=4,4");
    // Every pixel point is the same, so no transform can be solved, and the command exits with 1.
    EXPECT_EQ(rc3, 1);
    auto [again, rc4] = runCli("transform '" + path + "' --to-map 3880,2900");
    // The first output line is unchanged, which shows the earlier transformation is still saved.
    EXPECT_EQ(again, px.substr(0, px.find('\n') + 1));
}

// The corner pixels are given NW, NE, SE, SW, matching corners[0..3] of the computed sheet.
TEST(GeorefCli, LocateBySheetNumberPutsCornersOnTheirPixels) {
    if (cliPath().empty()) GTEST_SKIP() << "KESTRIK_CLI is not set";
    TempDir dir;
    const std::string path = makeVectorFile(dir, "j.vec");
    auto [out, rc] = runCli("locate '" + path +
                            "' --sheet-number J50E001001 --corner-pixels '100,100;3900,110;3890,2900;95,2890' --draw-frame");
    ASSERT_EQ(rc, 0) << out;
    auto sheet = computeSheet(*parseSheetNumber("J50E001001").value, kSystem1980);
    ASSERT_TRUE(sheet);
    auto [t, rc2] = runCli("transform '" + path + "' --to-map 3890,2900");
    double X, Y;
    ASSERT_EQ(std::sscanf(t.c_str(), "%lf %lf", &X, &Y), 2);
    EXPECT_NEAR(X, sheet.value->corners[2].x, 1e-3);  // SE corner
    EXPECT_NEAR(Y, sheet.value->corners[2].y, 1e-3);
    // The frame was drawn into layer 79 and saved.
    ScriptedOperator op;
    auto store = VectorStore::Create(sheetEnvironment(), path, &op);
    int lines = 0;
    for (auto off = store->firstRecord(); off; off = store->nextRecord(*off))
        if (auto l = store->lineAt(*off); l && l->attributes().layer == kSheetFrameLayer) ++lines;
    // --draw-frame writes one line for each of the four edges.
    EXPECT_EQ(lines, 4);

    auto [s, rc3] = runCli("sheet J50 --json");
    EXPECT_EQ(rc3, 0);
    EXPECT_NE(s.find("\"centralMeridian\": 117"), std::string::npos);
    EXPECT_NE(s.find("\"coordinateSystem\": 1980"), std::string::npos);
    // An unparsable sheet number and a missing vector file both give exit status 1.
    EXPECT_EQ(runCli("sheet J99").second, 1);
    EXPECT_EQ(runCli("transform '" + dir.file("missing.vec") + "' --to-map 1,2").second, 1);
}

}  // namespace
}  // namespace kestrik

namespace kestrik {
namespace {

// The raster points are the matched ones moved by (-10, +5) and added in reverse order, so pairing
// must go by number. The solved translation terms are therefore +10 and -5.
TEST(StoreRegistration, SolvesAgainstAMatchedVectorFileAndReopensIt) {
    TempDir dir;
    // The matched file: control points 1..5 at known positions.
    const std::string matchedPath = dir.file("matched.vec");
    {
        VectorStore m(sheetEnvironment());
        m.setVectorPath(matchedPath);
        for (int i = 1; i <= 5; ++i) addControlPoint(m, i, 200.0 * i + 3, 150.0 * (i % 3) + 40);
        ASSERT_EQ(m.Save(), VecErrorCode::NoError);
    }
    // The raster's store: the same numbers, shifted by (10, -5) pixels.
    VectorStore raster(sheetEnvironment());
    for (int i = 5; i >= 1; --i) addControlPoint(raster, i, 200.0 * i + 3 - 10, 150.0 * (i % 3) + 40 + 5);
    ScriptedOperator op;
    RegistrationState state;
    SheetLocation sheet;
    RegistrationSolveContext ctx{op, state, sheet, dir.file("raster.tif"),
                                 [&](const std::string& p) { return loadMatchedControlPoints(p, op); }, {}};
    // The scripted operator answers the file, prompt and yes/no requests that solveRegistration
    // makes, in order.
    op.fileAnswers = {matchedPath};
    op.promptAnswers = {std::string("1")};
    op.yesNoAnswers = {false};
    ASSERT_TRUE(solveRegistration(ctx, controlPointsOf(raster)));
    EXPECT_NEAR(state.params.ToUserX[2], 10.0, 1e-6);
    EXPECT_NEAR(state.params.ToUserY[2], -5.0, 1e-6);
    EXPECT_EQ(state.controlPointCount, 5);

    // A matched file that does not exist is refused.
    op.fileAnswers = {dir.file("nothing.vec")};
    EXPECT_FALSE(solveRegistration(ctx, controlPointsOf(raster)));
    EXPECT_TRUE(op.saw(MessageText(MessageId::OpenVectorFileError)));
    // A failed solve leaves the earlier state, including its five control points, untouched.
    EXPECT_EQ(state.controlPointCount, 5);

    // Open Matched Vector File: parameters from the report, the file into the store.
    op.fileAnswers = {matchedPath};
    // The parameters come back only to 1e-4, looser than the direct solve. The store switches to
    // the matched file and takes its points, so point 1's x is 203 rather than 193.
    auto back = openMatchedVectorFile(raster, dir.file("raster.tif"), op);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->params.ToUserX[2], 10.0, 1e-4);
    EXPECT_EQ(raster.vectorPath(), matchedPath);
    auto cps = controlPointsOf(raster);
    ASSERT_EQ(cps.size(), 5u);
    EXPECT_EQ(cps[0].x, 203.0f);
}

// With the locating data and a two-line frame in the store, clearing resets the header count, the
// table and the edges, and marks every record deleted.
TEST(StoreLocating, ClearLocatingPointUnlocatesAndDeletesTheFrame) {
    VectorStore store(sheetEnvironment());
    SheetLocation loc;
    loc.locatePointCount = 4;
    LocatingPointTable table;
    table.count = 4;
    storeSheetLocation(store, loc, table);
    SheetFrameEdges edges;
    edges.pixel[kEdgeSouth] = {{0, 0}, {10, 0}};
    edges.pixel[kEdgeEast] = {{10, 0}, {10, 10}};
    edges.hasPixels = true;
    ScriptedOperator op;
    ASSERT_TRUE(drawSheetFrame(store, edges, op));
    clearLocatingPointsOnStore(store, table, nullptr, &edges, op);
    EXPECT_EQ(sheetLocationOf(store).locatePointCount, 0);
    EXPECT_EQ(table.count, 0);
    EXPECT_TRUE(edges.empty());
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) EXPECT_EQ(store.deletedOf(*off), 1);
}

}  // namespace
}  // namespace kestrik
