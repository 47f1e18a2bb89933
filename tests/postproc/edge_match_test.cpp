// Edge matching: clip, extend, loading the sheet to the right, the seam join and
// saving both sheets again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sys/wait.h>
#include <filesystem>

#include "common/temp_dir.h"
#include "georef/store_locating.h"
#include "postproc/edge_match.h"
#include "postproc/edge_match_fixture.h"
#include "postproc/store_search.h"
#include "vector/store_fixture.h"
#include "vector/vector_file.h"

namespace kestrik {
namespace {

using testing::addLine;
using testing::pointsOf;
using testing::smallSheet;
using testing::TempDir;
using testing::locate;
using testing::locateMain;
using testing::writeSecond;

bool near(VecPoint a, VecPoint b, float tol = 1e-3f) { return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol; }

std::vector<std::vector<VecPoint>> liveLines(const VectorStore& s) {
    std::vector<std::vector<VecPoint>> out;
    for (auto off = s.firstRecord(); off; off = s.nextRecord(*off)) {
        auto l = s.lineAt(*off);
        if (!l || l->deleted() != 0) continue;
        out.emplace_back();
        for (size_t i = 0; i < l->usablePointCount(); ++i) out.back().push_back(l->point(i));
    }
    return out;
}

TEST(ClipVector, CutsOnSelectedSidesOnlySegmentBySegmentInMemory) {
    VectorStore s(smallSheet(1000, 800));
    locateMain(s);
    // Crosses the right edge: cut (dx - 1) = 9 pixels inside it, at x = 941.
    const RecordOffset right = addLine(s, {{900, 100}, {990, 100}});
    s.lineAt(right)->setStartNode(7);
    s.lineAt(right)->setEndNode(8);
    // Crosses the left edge, not selected: kept up to 5 pixels outside, at x = 45.
    addLine(s, {{10, 200}, {100, 200}});
    // Two points past both selected sides: the middle survives (a cut into runs of
    // inside points would lose the line).
    addLine(s, {{0, 300}, {999, 300}});
    // Out of the area and back in: two pieces, the nodes stay with the outer ends.
    const RecordOffset wave = addLine(s, {{900, 400}, {990, 410}, {900, 420}});
    s.lineAt(wave)->setStartNode(3);
    s.lineAt(wave)->setEndNode(4);

    // Nothing of this was ever saved: the clip must not need the file.
    const auto counts = ClipVector(s, kSideRight, ClipMargins{10, 10});
    ASSERT_TRUE(counts.has_value());
    const auto lines = liveLines(s);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(near(lines[0][1], {941, 100}));
    EXPECT_TRUE(near(lines[1][0], {45, 200}));
    EXPECT_TRUE(near(lines[2][0], {45, 300}));
    EXPECT_TRUE(near(lines[2][1], {941, 300}));
    EXPECT_TRUE(near(lines[3][0], {900, 400}));
    EXPECT_TRUE(near(lines[4][1], {900, 420}));
    EXPECT_EQ(counts->piecesAdded, 1);
    // Nodes: a piece keeps a node only at an end of the original line.
    std::vector<std::pair<uint16_t, uint16_t>> nodes;
    for (auto off = s.firstRecord(); off; off = s.nextRecord(*off))
        nodes.emplace_back(s.lineAt(*off)->startNode(), s.lineAt(*off)->endNode());
    EXPECT_EQ(nodes[0], (std::pair<uint16_t, uint16_t>{7, 0}));
    EXPECT_EQ(nodes[3], (std::pair<uint16_t, uint16_t>{3, 0}));
    EXPECT_EQ(nodes[4], (std::pair<uint16_t, uint16_t>{0, 4}));
    // The index follows the new records: the cut end is found where it now lies.
    bool found = false;
    ForTilesAround(s, {941, 300}, 1, [&](RecordOffset off) {
        if (auto l = s.lineAt(off); l && near(l->last(), {941, 300})) found = true;
    });
    EXPECT_TRUE(found);
}

TEST(ClipVector, UnusableMarginsAreRefusedAndTheStoreKept) {
    VectorStore s(smallSheet(1000, 800));
    locateMain(s);
    addLine(s, {{0, 300}, {999, 300}});
    const size_t used = s.usedSize();
    for (const ClipMargins m : {ClipMargins{std::nanf(""), 10}, ClipMargins{10, 1e9f}, ClipMargins{-1, 10},
                                ClipMargins{450, 10}}) {
        EXPECT_FALSE(ClipVector(s, kSideLeft | kSideRight, m).has_value()) << m.dx << " " << m.dy;
        EXPECT_EQ(s.usedSize(), used);
        EXPECT_EQ(liveLines(s).size(), 1u);
    }
}

TEST(ExtendLines, MovesEndsPointingAtTheEdgeToTheReachLineAndReindexes) {
    VectorStore s(smallSheet(1000, 800));
    locate(s, 1000, 5000, 630, 50, 995, 750);  // left edge at x = 630, right at 995
    const RecordOffset shortBy15 = addLine(s, {{700, 100}, {645, 100}});  // 15 short of the left edge
    const RecordOffset shortBy45 = addLine(s, {{700, 200}, {675, 200}});  // outside the window
    const RecordOffset noded = addLine(s, {{700, 300}, {645, 300}});
    s.lineAt(noded)->setEndNode(5);
    const RecordOffset toRight = addLine(s, {{900, 400}, {985, 400}});  // the reach line lies off the sheet
    const int moved = ExtendLines(s, kSideLeft | kSideRight, 20);
    EXPECT_EQ(moved, 2);
    EXPECT_TRUE(near(pointsOf(s, shortBy15)[1], {610, 100}));
    EXPECT_TRUE(near(pointsOf(s, shortBy45)[1], {675, 200}));
    EXPECT_TRUE(near(pointsOf(s, noded)[1], {645, 300}));
    // The moved end stops at the sheet's last column instead of leaving the sheet.
    EXPECT_TRUE(near(pointsOf(s, toRight)[1], {999, 400}));
    // The end moved into the tile column to the left: the index lists it there.
    bool found = false;
    ForTilesAround(s, {610, 100}, 0.5f, [&](RecordOffset off) { found = found || off == shortBy15; });
    EXPECT_TRUE(found);
}

struct Pair {
    TempDir dir;
    std::string mainPath = dir.file("main.vec");
    std::string secondPath = dir.file("second.vec");
};

TEST(LoadSecondSheet, RefusesUnlocatedSheetsAndMisfitsUnlessForced) {
    Pair f;
    writeSecond(f.secondPath, {{{100, 100}, {200, 100}}});
    VectorStore unlocated(smallSheet(1000, 800));
    EXPECT_EQ(LoadSecondSheet(unlocated, f.secondPath, false, true).status, LoadSecondStatus::MainNotLocated);

    VectorStore s(smallSheet(1000, 800));
    locateMain(s);
    const VectorFileHeader before = s.header();
    EXPECT_EQ(LoadSecondSheet(s, f.dir.file("none.vec"), false, false).status, LoadSecondStatus::OpenError);
    // As a sheet below it does not fit; refused and nothing changes.
    EXPECT_EQ(LoadSecondSheet(s, f.secondPath, true, false).status, LoadSecondStatus::DoesNotFit);
    EXPECT_EQ(s.header(), before);
    EXPECT_EQ(s.usedSize(), 0u);
    // Shifted by 1e-4 m: the question would be asked; forced, it loads.
    Pair g;
    writeSecond(g.secondPath, {{{100, 100}, {200, 100}}}, 1e-4);
    EXPECT_EQ(LoadSecondSheet(s, g.secondPath, false, false).status, LoadSecondStatus::DoesNotFit);
    EXPECT_EQ(LoadSecondSheet(s, g.secondPath, false, true).status, LoadSecondStatus::Loaded);

    VectorStore flat(smallSheet(1000, 800));
    locateMain(flat);
    VectorStore plain(smallSheet(1000, 800));
    addLine(plain, {{1, 1}, {5, 5}});
    ASSERT_EQ(SaveVectorAndIndex(plain, f.dir.file("plain.vec")), VecErrorCode::NoError);
    EXPECT_EQ(LoadSecondSheet(flat, f.dir.file("plain.vec"), false, false).status, LoadSecondStatus::NotLocated);
}

TEST(EdgeMatch, SeamJoinPairsNearestEndsAndBothSheetsSaveBackSound) {
    Pair f;
    // Six contours 8 px apart cross the seam at x = 950 (main) / 40 (second). Main ends
    // stop 3..9 px short; the second sheet's continuations are 2 px lower and stop 3..9
    // px short on their side. The last pair lies on different layers.
    VectorStore s(smallSheet(1000, 800));
    locateMain(s);
    std::vector<RecordOffset> mainLines;
    for (int i = 0; i < 6; ++i) {
        const float y = 200 + 8.0f * i;
        mainLines.push_back(addLine(s, {{800, y}, {950.0f - 3 - i, y}}, AttributeBlock::defaults(0, 0xFFFFFF)));
    }
    std::vector<std::vector<VecPoint>> second;
    std::vector<uint8_t> layers;
    for (int i = 0; i < 6; ++i) {
        const float y = 210 + 8.0f * i + 2;  // main y + 2 in second pixels (y - 10)
        second.push_back({{40.0f + 3 + (i % 4), y}, {200, y}});
        layers.push_back(i == 5 ? 1 : 0);
    }
    writeSecond(f.secondPath, second, 0, layers);
    ASSERT_EQ(SaveVectorAndIndex(s, f.mainPath), VecErrorCode::NoError);
    const VectorFileHeader mainHeader = s.header();

    LoadSecondResult r = LoadSecondSheet(s, f.secondPath, false, false);
    ASSERT_EQ(r.status, LoadSecondStatus::Loaded);
    EXPECT_GE(s.sheetWidth(), 1900u);
    EXPECT_LE(s.header().sheetFlag(), 1.0e-6f);
    // The point symbol came over with its angle, at the converted place.
    bool pointFound = false;
    for (auto off = s.firstRecord(); off; off = s.nextRecord(*off))
        if (auto p = s.pointAt(*off)) pointFound = near({p->x(), p->y()}, {1410, 490});
    EXPECT_TRUE(pointFound);

    JoinChecks checks;
    checks.sameLayer = true;
    const SeamJoinCounts c = SeamJoin(s, *r.sheet, checks, 20, ClipMargins{});
    EXPECT_EQ(c.joined, 5);
    // Each connector runs from main end i to second end i (never a neighbour's).
    int connectors = 0;
    for (auto off = s.firstRecord(); off; off = s.nextRecord(*off)) {
        if (static_cast<size_t>(*off) < r.sheet->end) continue;
        auto l = s.lineAt(*off);
        ASSERT_TRUE(l);
        const VecPoint a = l->first().x < l->last().x ? l->first() : l->last();
        const VecPoint b = l->first().x < l->last().x ? l->last() : l->first();
        const int i = static_cast<int>(std::lround((a.y - 200) / 8));
        EXPECT_TRUE(near(a, {950.0f - 3 - i, 200 + 8.0f * i})) << i;
        EXPECT_TRUE(near(b, {950.0f + 3 + (i % 4), 202 + 8.0f * i})) << i;
        ++connectors;
    }
    EXPECT_EQ(connectors, 5);
    EXPECT_EQ(s.lineAt(mainLines[5])->endNode(), 0);  // different layers: left open

    // Save main: its own header, its own lines and the connectors.
    const std::string mainOut = f.dir.file("main_out.vec");
    ASSERT_EQ(SaveMainSheet(s, &*r.sheet, mainOut), VecErrorCode::NoError);
    VectorStore reMain;
    ASSERT_EQ(OpenVector(reMain, mainOut, nullptr), VecErrorCode::NoError);
    EXPECT_EQ(reMain.header(), mainHeader);
    EXPECT_EQ(liveLines(reMain).size(), 11u);
    EXPECT_TRUE(std::filesystem::exists(f.dir.file("main_out.idx")));

    // Save second: the name must name another file than the main one.
    std::filesystem::create_symlink(mainOut, f.dir.file("alias.vec"));
    EXPECT_EQ(SaveSecondSheet(s, *r.sheet, f.dir.file("alias.vec"), mainOut), SaveSecondStatus::SameAsMain);
    EXPECT_EQ(SaveSecondSheet(s, *r.sheet, f.dir.file("./x/../main_out.vec"), mainOut), SaveSecondStatus::SameAsMain);
    EXPECT_EQ(SaveSecondSheet(s, *r.sheet, f.dir.file("missing.vec"), mainOut), SaveSecondStatus::Missing);
    VectorStore before;
    ASSERT_EQ(OpenVector(before, f.secondPath, nullptr), VecErrorCode::NoError);
    ASSERT_EQ(SaveSecondSheet(s, *r.sheet, f.secondPath, mainOut), SaveSecondStatus::Saved);
    VectorStore reSecond;
    ASSERT_EQ(OpenVector(reSecond, f.secondPath, nullptr), VecErrorCode::NoError);
    EXPECT_EQ(reSecond.header(), before.header());
    EXPECT_EQ(reSecond.georefBlocks(), before.georefBlocks());
    const auto was = liveLines(before), now = liveLines(reSecond);
    ASSERT_EQ(was.size(), now.size());
    for (size_t i = 0; i < was.size(); ++i)
        for (size_t k = 0; k < was[i].size(); ++k) EXPECT_TRUE(near(was[i][k], now[i][k], 0.01f)) << i << " " << k;
    // The joined ends carry node numbers now; the open pair's end stays free.
    int noded = 0;
    for (auto off = reSecond.firstRecord(); off; off = reSecond.nextRecord(*off))
        if (auto l = reSecond.lineAt(*off); l && l->startNode() != 0) ++noded;
    EXPECT_EQ(noded, 5);
}

TEST(SeamJoin, ObliqueContoursMeetTheirOwnContinuationNotTheNearestNeighbour) {
    // Six parallel lines 8 px apart cross the seam (x = 950) at a slope of 0.61: over
    // the 10 px gap each continuation lies 6 px further down, the next line's end only
    // 2 px. Taking the first or the nearest end along the seam crosses the partners.
    VectorStore s(smallSheet(1200, 800));
    locateMain(s);
    const float slope = 60.0f / 98.0f;
    std::vector<RecordOffset> mainLines, secondLines;
    for (int i = 0; i < 6; ++i) {
        const float y = 200 + 8.0f * i;
        mainLines.push_back(addLine(s, {{847, y - 60}, {945, y}}));
        secondLines.push_back(addLine(s, {{955, y + 10 * slope}, {1055, y + 10 * slope + 100 * slope}}));
    }
    SecondSheet second;
    second.mainLocation = sheetLocationOf(s);
    const SeamJoinCounts c = SeamJoin(s, second, JoinChecks{}, 20, ClipMargins{});
    EXPECT_EQ(c.joined, 6);
    // A connector draws a node pair (n, n + 1) and gives n to its start's line and
    // n + 1 to its end's.
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(s.lineAt(mainLines[i])->endNode(), 0) << i;
        EXPECT_EQ(s.lineAt(mainLines[i])->endNode() + 1, s.lineAt(secondLines[i])->startNode()) << i;
    }
}

TEST(EdgeMatch, ATurnedSecondSheetJoinsAndEveryPointReturnsWithinAHundredthOfAPixel) {
    // The second sheet is scanned 0.5 degrees turned and shifted: its pixel (u, v) is
    // map X = X0 + c u + s v, Y = Y0 + s u - c v.
    Pair f;
    const double a = 0.5 * 3.14159265358979 / 180, c = std::cos(a), sn = std::sin(a);
    const double X0 = 1913.25, Y0 = 5008.5;
    auto secondPixelOf = [&](VecPoint mainPx) {
        const double X = 1000 + mainPx.x - X0, Y = 5000 - mainPx.y - Y0;
        return VecPoint{static_cast<float>(c * X + sn * Y), static_cast<float>(sn * X - c * Y)};
    };
    VectorStore s(smallSheet(1000, 800));
    locateMain(s);
    std::vector<std::vector<VecPoint>> lines;
    for (int i = 0; i < 6; ++i) {
        const float y = 200 + 8.0f * i;
        addLine(s, {{800, y}, {950.0f - 3 - i, y}});
        lines.push_back({secondPixelOf({950.0f + 9 - i, y + 1}), secondPixelOf({1150, y + 1})});
    }
    {
        VectorStore r(smallSheet(1000, 800));
        SheetLocation loc;
        loc.locatePointCount = 5;
        for (int i = 0; i < 4; ++i) loc.frameCornerPixel[i] = {40.0f + 900 * (i == 1 || i == 2), 60.0f + 700 * (i >= 2)};
        loc.transform.toUserX = {0, c, sn, X0};
        loc.transform.toUserY = {0, sn, -c, Y0};
        loc.transform.toPixelX = {0, c, sn, -(c * X0 + sn * Y0)};
        loc.transform.toPixelY = {0, sn, -c, -(sn * X0 - c * Y0)};
        writeSheetLocation(loc, r.header().bytes().data());
        for (const auto& l : lines) {
            r.pointBuffer().clear();
            for (VecPoint p : l) r.pointBuffer().push(p);
            r.joinContext().clear();
            r.AddDigitizedLine(false, 0, AttributeBlock::defaults(0, 0xFFFFFF));
        }
        ASSERT_EQ(SaveVectorAndIndex(r, f.secondPath), VecErrorCode::NoError);
    }
    LoadSecondResult r = LoadSecondSheet(s, f.secondPath, false, true);
    ASSERT_EQ(r.status, LoadSecondStatus::Loaded);
    EXPECT_EQ(SeamJoin(s, *r.sheet, JoinChecks{}, 20, ClipMargins{}).joined, 6);
    ASSERT_EQ(SaveSecondSheet(s, *r.sheet, f.secondPath, f.mainPath), SaveSecondStatus::Saved);
    VectorStore back;
    ASSERT_EQ(OpenVector(back, f.secondPath, nullptr), VecErrorCode::NoError);
    const auto now = liveLines(back);
    ASSERT_EQ(now.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t k = 0; k < 2; ++k) EXPECT_TRUE(near(now[i][k], lines[i][k], 0.01f)) << i << " " << k;
}

TEST(EdgeMatch, SaveOverrideKeepsTheMergedStoreOutOfTheMainFile) {
    Pair f;
    writeSecond(f.secondPath, {{{100, 100}, {200, 100}}});
    VectorStore s(smallSheet(1000, 800));
    locateMain(s);
    addLine(s, {{100, 100}, {200, 100}});
    s.setVectorPath(f.mainPath);
    ASSERT_EQ(s.Save(), VecErrorCode::NoError);
    const std::string saved = testing::readFileBytes(f.mainPath);
    LoadSecondResult r = LoadSecondSheet(s, f.secondPath, false, false);
    ASSERT_EQ(r.status, LoadSecondStatus::Loaded);
    s.setSaveOverride([&] { return SaveMainSheet(s, &*r.sheet, s.vectorPath()); });
    ASSERT_EQ(s.Save(), VecErrorCode::NoError);
    EXPECT_EQ(testing::readFileBytes(f.mainPath), saved);
    // Emptied and drawn again after the load: the new line is the main sheet's, and
    // the second sheet's file is not overwritten with nothing.
    s.Clear();
    addLine(s, {{300, 300}, {400, 300}});
    ASSERT_EQ(s.Save(), VecErrorCode::NoError);
    VectorStore back;
    ASSERT_EQ(OpenVector(back, f.mainPath, nullptr), VecErrorCode::NoError);
    EXPECT_EQ(liveLines(back).size(), 1u);
    EXPECT_EQ(SaveSecondSheet(s, *r.sheet, f.secondPath, f.mainPath), SaveSecondStatus::WriteError);
}

TEST(EdgeMatch, ALoadedSecondSheetCannotBeUndone) {
    // Undoing the load would give the second sheet's record range to new main-sheet
    // lines, which Save Main leaves out: the load closes the undo history.
    Pair f;
    writeSecond(f.secondPath, {{{100, 100}, {200, 100}}});
    VectorStore s(smallSheet(1000, 800));
    locateMain(s);
    s.history().reset(s);
    addLine(s, {{100, 100}, {200, 100}});
    ASSERT_TRUE(s.history().commitStep(s));
    ASSERT_TRUE(s.history().canUndo());
    ASSERT_EQ(LoadSecondSheet(s, f.secondPath, false, false).status, LoadSecondStatus::Loaded);
    EXPECT_FALSE(s.history().canUndo());
    EXPECT_FALSE(s.history().undo(s));
    EXPECT_EQ(liveLines(s).size(), 2u);
}

}  // namespace
}  // namespace kestrik

namespace kestrik {
namespace {

int runCli(const std::string& args) {
    const char* cli = std::getenv("KESTRIK_CLI");
    if (!cli) return -1;
    const int status = std::system((std::string(cli) + " edge-match " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EdgeMatchCli, AMisfitIsRefusedWithNothingWrittenAndJoinsWhenForced) {
    if (!std::getenv("KESTRIK_CLI")) GTEST_SKIP() << "KESTRIK_CLI not set";
    Pair f;
    VectorStore s(smallSheet(1000, 800));
    locateMain(s);
    addLine(s, {{800, 300}, {945, 300}});
    ASSERT_EQ(SaveVectorAndIndex(s, f.mainPath), VecErrorCode::NoError);
    writeSecond(f.secondPath, {{{45, 312}, {200, 312}}}, 0.5);  // half a metre off
    const std::string mainBytes = testing::readFileBytes(f.mainPath);
    const std::string secondBytes = testing::readFileBytes(f.secondPath);
    const std::string out = f.dir.file("out.vec");
    EXPECT_EQ(runCli("'" + f.mainPath + "' --right '" + f.secondPath + "' -o '" + out + "'"), 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(testing::readFileBytes(f.mainPath), mainBytes);
    EXPECT_EQ(testing::readFileBytes(f.secondPath), secondBytes);
    // The same name for both outputs is refused before anything is read.
    EXPECT_EQ(runCli("'" + f.mainPath + "' --right '" + f.secondPath + "' --second-out '" + f.mainPath + "'"), 2);

    EXPECT_EQ(runCli("'" + f.mainPath + "' --right '" + f.secondPath + "' --force -o '" + out + "'"), 0);
    VectorStore joined;
    ASSERT_EQ(OpenVector(joined, out, nullptr), VecErrorCode::NoError);
    EXPECT_EQ(liveLines(joined).size(), 2u);  // the line and its connector
    EXPECT_EQ(testing::readFileBytes(f.mainPath), mainBytes);
}

}  // namespace
}  // namespace kestrik

#include "postproc/boundary_edit.h"

namespace kestrik {
namespace {

TEST(BoundaryTools, ExtendAndCutActOnTheEndNearerTheClick) {
    VectorStore s(smallSheet(1000, 800));
    const RecordOffset boundary = addLine(s, {{700, 50}, {700, 750}});
    // Extend: the right end (nearer the click) runs on to the boundary.
    const RecordOffset shortLine = addLine(s, {{500, 100}, {600, 100}});
    EXPECT_TRUE(ExtendToBoundary(s, boundary, shortLine, {590, 100}));
    EXPECT_TRUE(near(pointsOf(s, shortLine)[1], {700, 100}));
    // Pointing away from the boundary: nothing to meet.
    const RecordOffset away = addLine(s, {{650, 200}, {600, 200}});
    EXPECT_FALSE(ExtendToBoundary(s, boundary, away, {600, 200}));
    EXPECT_TRUE(near(pointsOf(s, away)[1], {600, 200}));
    // Cut: the overhang past the boundary at the clicked end goes, its node is freed.
    const RecordOffset over = addLine(s, {{500, 300}, {650, 300}, {760, 300}});
    s.lineAt(over)->setEndNode(9);
    s.lineAt(over)->setStartNode(8);
    EXPECT_TRUE(CutAtBoundary(s, boundary, over, {750, 300}));
    const auto p = pointsOf(s, over);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_TRUE(near(p[2], {700, 300}));
    EXPECT_EQ(s.lineAt(over)->endNode(), 0);
    EXPECT_EQ(s.lineAt(over)->startNode(), 8);
    // The index lists the line only where it still runs.
    bool found = false;
    ForTilesAround(s, {700, 300}, 1, [&](RecordOffset off) { found = found || off == over; });
    EXPECT_TRUE(found);
    const RecordOffset apart = addLine(s, {{100, 500}, {200, 500}});
    EXPECT_FALSE(CutAtBoundary(s, boundary, apart, {200, 500}));
    EXPECT_EQ(pointsOf(s, apart).size(), 2u);
}

}  // namespace
}  // namespace kestrik
