/*
 * Exercises the locating of a scanned sheet, that is, the fit from pixel to map coordinates. It
 * covers the four-point bilinear solve, the least-squares affine fit and its statistics, the byte
 * layout of `SheetLocation` in the vector header, and pixel/map evaluation. It also runs the
 * Trans. Coordinate command, which chooses a solver by point count and refuses bad input while
 * keeping the old transform. `ScriptedOperator` answers each question, prompt or form in turn and
 * records what was shown. Locating point tables are 1-based throughout: slot 0 is never filled,
 * and `count` is the last used index.
 */
#include "base/message_text.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/scripted_operator.h"
#include "georef/locating_commands.h"
#include "georef/locating_grid.h"
#include "georef/locating_point_table.h"
#include "georef/sheet_location.h"
#include "georef/solvers.h"
#include "georef/trans_coordinate.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;

// A sheet scanned slightly rotated and sheared: map = affine + small bilinear term.
GeoPoint bilinearMap(double x, double y) {
    // The coefficient order the solver returns is c[0] for x·y, c[1] for x, c[2] for y and c[3]
    // for the constant, as checked below. For example, (0, 0) maps to (500000, 4430000).
    return {500000.0 + 0.25 * x + 0.002 * y + 1e-7 * x * y, 4430000.0 - 0.25 * y + 0.003 * x - 2e-7 * x * y};
}

// Four points fix four unknowns, so a map that really is bilinear must come back exactly.
TEST(SolveBilinear4, ReproducesABilinearMappingExactly) {
    const std::array<double, 4> u = {100, 9100, 9200, 120}, v = {80, 60, 7000, 7050};
    std::array<double, 4> tx, ty;
    for (size_t i = 0; i < 4; ++i) {
        tx[i] = bilinearMap(u[i], v[i]).x;
        ty[i] = bilinearMap(u[i], v[i]).y;
    }
    // X and Y are solved separately against the same four pixel positions.
    auto sx = solveBilinear4(u, v, tx);
    auto sy = solveBilinear4(u, v, ty);
    ASSERT_TRUE(sx.ok && sy.ok);
    // The x·y coefficient is tiny, so it needs a much tighter tolerance than the others.
    EXPECT_NEAR(sx.c[0], 1e-7, 1e-15);
    EXPECT_NEAR(sx.c[1], 0.25, 1e-10);
    EXPECT_NEAR(sx.c[2], 0.002, 1e-10);
    EXPECT_NEAR(sx.c[3], 500000.0, 1e-6);
    EXPECT_NEAR(sy.c[0], -2e-7, 1e-15);
    // Interior points follow the mapping too.
    for (double x : {500.0, 4000.0}) {
        GeoPoint m = bilinearMap(x, 3333.0);
        EXPECT_NEAR(applyCoefficients(sx.c, x, 3333.0), m.x, 1e-6);
        EXPECT_NEAR(applyCoefficients(sy.c, x, 3333.0), m.y, 1e-6);
    }
}

TEST(SolveBilinear4, RectangleGivesNoBilinearTerm) {
    const std::array<double, 4> u = {0, 1000, 1000, 0}, v = {0, 0, 800, 800};
    // Check at the corner (1000, 800): 10 + 1000/100 = 20, with no v or u·v contribution.
    const std::array<double, 4> t = {10, 20, 20, 10};  // t = 10 + u / 100
    auto s = solveBilinear4(u, v, t);
    ASSERT_TRUE(s.ok);
    EXPECT_NEAR(s.c[0], 0.0, 1e-18);
    EXPECT_NEAR(s.c[1], 0.01, 1e-15);
    EXPECT_NEAR(s.c[2], 0.0, 1e-15);
    EXPECT_NEAR(s.c[3], 10.0, 1e-12);
}

TEST(SolveBilinear4, TwoEqualPointsAreSingular) {
    // The third and fourth points are both (1000, 800), leaving only three distinct points for
    // four unknowns.
    const std::array<double, 4> u = {0, 1000, 1000, 1000}, v = {0, 0, 800, 800};
    const std::array<double, 4> t = {1, 2, 3, 4};
    EXPECT_FALSE(solveBilinear4(u, v, t).ok);
    const std::array<double, 4> line = {0, 1, 2, 3};  // four collinear points
    // The same array is used as both u and v, so all four points lie on the diagonal u = v.
    EXPECT_FALSE(solveBilinear4(line, line, t).ok);
}

// Six points on the plane t = 3u − 2v + 17 should give zero residuals and correlations of 1; the
// constant is held to a looser tolerance than the slopes.
TEST(FitAffineLeastSquares, ExactDataHasZeroResidualAndFullCorrelation) {
    std::vector<double> u = {10, 5000, 9000, 200, 4500, 7000}, v = {20, 100, 7000, 6800, 3500, 2000}, t;
    for (size_t i = 0; i < u.size(); ++i) t.push_back(3.0 * u[i] - 2.0 * v[i] + 17.0);
    auto f = fitAffineLeastSquares(u.data(), v.data(), t.data(), u.size());
    ASSERT_TRUE(f.ok);
    EXPECT_NEAR(f.au, 3.0, 1e-9);
    EXPECT_NEAR(f.av, -2.0, 1e-9);
    EXPECT_NEAR(f.a0, 17.0, 1e-5);
    EXPECT_NEAR(f.residualSumOfSquares, 0.0, 1e-6);
    EXPECT_NEAR(f.multipleCorrelation, 1.0, 1e-9);
    EXPECT_NEAR(f.partialCorrelation[0], 1.0, 1e-9);
}

TEST(FitAffineLeastSquares, NoisyDataStatistics) {
    // t = u + v + noise (+1, -1, +1, -1): the least-squares plane and its residuals.
    std::vector<double> u = {0, 10, 0, 10}, v = {0, 0, 10, 10}, t = {1, 9, 9, 21};
    // The noise sums to zero and is orthogonal to both u and v, so the fit is exactly t = u + v
    // and the four unit residuals give a residual sum of 4. The fitted values 0, 10, 10, 20 around
    // their mean 10 give a regression sum of 200. The total spread of t around 10 is 81 + 1 + 1 +
    // 121 = 204.
    auto f = fitAffineLeastSquares(u.data(), v.data(), t.data(), 4);
    ASSERT_TRUE(f.ok);
    EXPECT_NEAR(f.au, 1.0, 1e-12);
    EXPECT_NEAR(f.av, 1.0, 1e-12);
    EXPECT_NEAR(f.a0, 0.0, 1e-12);
    EXPECT_NEAR(f.residualSumOfSquares, 4.0, 1e-9);
    EXPECT_NEAR(f.standardDeviation, 1.0, 1e-9);
    EXPECT_NEAR(f.regressionSum, 200.0, 1e-9);
    EXPECT_NEAR(f.multipleCorrelation, std::sqrt(1.0 - 4.0 / 204.0), 1e-12);
    // Without u the prediction misses u at every point: q_u = 4 + sum of u^2 - 2*sum(u*noise)... computed directly.
    double qu = 0;
    // The values from the full fit are reused without refitting. Here t − v is 1, 9, −1, 11, so qu
    // = 204.
    for (int i = 0; i < 4; ++i) qu += (t[i] - (f.av * v[i] + f.a0)) * (t[i] - (f.av * v[i] + f.a0));
    EXPECT_NEAR(f.partialCorrelation[0], std::sqrt(1.0 - 4.0 / qu), 1e-12);
}

TEST(FitAffineLeastSquares, CollinearPointsFail) {
    // v = 2u at every point, so the u and v columns are dependent and the normal equations cannot
    // be solved.
    std::vector<double> u = {0, 1, 2, 3, 4}, v = {0, 2, 4, 6, 8}, t = {1, 2, 3, 4, 5};
    EXPECT_FALSE(fitAffineLeastSquares(u.data(), v.data(), t.data(), u.size()).ok);
}

// ---- header layout ----

TEST(SheetTransformHeader, SlotOrderIsP1P4P2P3AndOtherBytesAreKept) {
    // `writeSheetLocation` writes into a header buffer filled with 0xAB, so any byte it writes
    // outside its own fields would show up.
    SheetLocation t;
    t.locatePointCount = 4;
    for (size_t i = 0; i < 4; ++i) {
        // Corner i gets values tagged with i + 1, so the value read from a slot shows which corner
        // landed there.
        t.frameCornerPixel[i] = {static_cast<float>(i + 1), static_cast<float>(10 * (i + 1))};
        t.frameCornerMap[i] = {100.0 * (i + 1), 1000.0 * (i + 1)};
    }
    t.transform.toUserX = {1, 2, 3, 4};
    t.transform.toPixelY = {5, 6, 7, 8};
    std::vector<uint8_t> h(kVectorHeaderSize, 0xAB);
    writeSheetLocation(t, h.data());
    // P4 sits in the second pixel slot (offset 20) and the second map slot (offset 64).
    EXPECT_EQ(bytes::getF32(h.data() + 20), 4.0f);
    // Offset 28 is the x of the third pixel slot, which holds P2.
    EXPECT_EQ(bytes::getF32(h.data() + 28), 2.0f);
    EXPECT_EQ(bytes::getF64(h.data() + 64), 400.0);
    // Offset 96 + 8 is the y of the fourth map slot, which holds P3's 3000.
    EXPECT_EQ(bytes::getF64(h.data() + 96 + 8), 3000.0);
    // The coefficient arrays follow the corners: `toUserX[0]` is at offset 120 and the last entry
    // of `toPixelY` is at offset 224 + 24.
    EXPECT_EQ(bytes::getF64(h.data() + 120), 1.0);
    EXPECT_EQ(bytes::getF64(h.data() + 224 + 24), 8.0);
    // The point count is an int16 at offset 10.
    EXPECT_EQ(bytes::getI16(h.data() + 10), 4);
    // Bytes the transform does not own are untouched.
    for (size_t off : {0u, 9u, 44u, 112u, 119u, 184u, 191u, 256u, 271u}) EXPECT_EQ(h[off], 0xAB) << off;

    // Reading undoes the slot reordering, so the corners come back in P1..P4 order.
    SheetLocation back = readSheetLocation(h.data());
    EXPECT_EQ(back.frameCornerPixel, t.frameCornerPixel);
    EXPECT_EQ(back.frameCornerMap[3].x, 400.0);
    EXPECT_EQ(back.transform.toUserX, t.transform.toUserX);
    EXPECT_EQ(back.transform.toPixelY, t.transform.toPixelY);
}

TEST(SheetTransformHeader, CountOutsideRangeMeansNotLocated) {
    // Zero, negative and large counts alike must read as "not located", with `locatePointCount`
    // set to 0.
    for (int16_t bad : {int16_t(0), int16_t(-3), int16_t(50), int16_t(32767)}) {
        std::vector<uint8_t> h(kVectorHeaderSize, 0);
        bytes::putI16(h.data() + 10, bad);
        EXPECT_EQ(readSheetLocation(h.data()).locatePointCount, 0) << bad;
    }
}

TEST(Evaluation, IdentityWhileNotLocated) {
    // `locatePointCount` is left at its default, so both directions and the float overload must
    // leave coordinates unchanged, even though a coefficient is set.
    SheetLocation t;
    t.transform.toUserX = {0, 2, 0, 5};
    double x = 12.5, y = 7.25;
    pixelToMap(t, nullptr, x, y);
    EXPECT_EQ(x, 12.5);
    EXPECT_EQ(y, 7.25);
    mapToPixel(t, x, y);
    EXPECT_EQ(x, 12.5);
    float fx = 3.5f, fy = 4.5f;
    pixelToMap(t, nullptr, fx, fy);
    EXPECT_EQ(fx, 3.5f);
}

// ---- Trans. Coordinate ----

struct LocatingFixture {
    LocatingPointTable table;
    SheetLocation transform;
    LocatingGrid grid;
    ScriptedOperator op;
    int saves = 0;

    void add(double px, double py, GeoPoint m) {
        // `count` is incremented before the write, so the first point lands in slot 1.
        ++table.count;
        table.pixelPoints[static_cast<size_t>(table.count)] = {px, py};
        table.mapPoints[static_cast<size_t>(table.count)] = m;
    }
    TransCoordinateResult run() {
        // Builds the context with the grid, no frame edges, no draw callback, and a save callback
        // that only counts calls.
        TransCoordinateContext ctx{table, transform, op, &grid, nullptr, {}, [this] { ++saves; }};
        return transCoordinate(ctx);
    }
};

TEST(TransCoordinate, FourPointsLocateTheSheetBothWays) {
    // Four points take the bilinear path; the grid starts active so the test can see that a
    // computation switches it off.
    LocatingFixture f;
    const double px[4] = {120, 9050, 9100, 100}, py[4] = {95, 80, 7020, 7000};
    for (int i = 0; i < 4; ++i) f.add(px[i], py[i], bilinearMap(px[i], py[i]));
    f.grid.active = true;
    // Yes/no answers are used in the order the questions are asked: first the 54/80 shift, then
    // the save prompt.
    f.op.yesNoAnswers = {false, true};  // no 54/80 shift; save
    ASSERT_EQ(f.run(), TransCoordinateResult::Computed);
    EXPECT_EQ(f.op.questions, (std::vector<std::string>{"矢量变换: 54<-->80 ?", std::string(MessageText(MessageId::SaveVectorTrans))}));
    EXPECT_EQ(f.saves, 1);
    EXPECT_FALSE(f.grid.active);
    EXPECT_EQ(f.transform.locatePointCount, 4);
    // `frameCornerPixel` keeps the clicks in table order: index 1 is the second point, whose x is
    // 9050.
    EXPECT_EQ(f.transform.frameCornerPixel[1][0], 9050.0f);
    for (int i = 0; i < 4; ++i) {
        double x = px[i], y = py[i];
        pixelToMap(f.transform, &f.grid, x, y);
        EXPECT_NEAR(x, bilinearMap(px[i], py[i]).x, 1e-6);
        EXPECT_NEAR(y, bilinearMap(px[i], py[i]).y, 1e-6);
        mapToPixel(f.transform, x, y);
        // The round trip back to pixels is held to a looser tolerance than the forward map.
        EXPECT_NEAR(x, px[i], 1e-4);
        EXPECT_NEAR(y, py[i], 1e-4);
    }
}

TEST(TransCoordinate, Shift5480MovesTheMapSide) {
    LocatingFixture f;
    const double px[4] = {0, 1000, 1000, 0}, py[4] = {0, 0, 800, 800};
    // The map side is (x, −y) of the pixel, so any shift shows directly in the map values.
    for (int i = 0; i < 4; ++i) f.add(px[i], py[i], {px[i], -py[i]});
    f.op.yesNoAnswers = {true, false};
    // Answering yes to the shift opens a form whose dx and dy are added to every map coordinate.
    f.op.formAnswers.push_back(std::vector<std::pair<std::string, std::string>>{{"dx", "100"}, {"dy", "-50"}});
    ASSERT_EQ(f.run(), TransCoordinateResult::Computed);
    EXPECT_EQ(f.op.formsShown, std::vector<std::string>{"输入:"});
    // Corner 2 has map x 1000, plus dx 100, giving 1100.
    EXPECT_DOUBLE_EQ(f.transform.frameCornerMap[1].x, 1100.0);
    // Point 3 has map y −800, plus dy −50, giving −850; the shift is written back into the table
    // as well.
    EXPECT_DOUBLE_EQ(f.table.mapPoints[3].y, -850.0);
    double x = 1000, y = 800;
    pixelToMap(f.transform, nullptr, x, y);
    EXPECT_NEAR(x, 1100.0, 1e-9);
    EXPECT_NEAR(y, -850.0, 1e-9);
    mapToPixel(f.transform, x, y);  // the inverse was fitted after the shift
    EXPECT_NEAR(x, 1000.0, 1e-9);
    EXPECT_NEAR(y, 800.0, 1e-9);
    EXPECT_EQ(f.saves, 0);
}

// Five points take the least-squares affine path, so data that is exactly affine must show zero
// error.
TEST(TransCoordinate, FiveAffinePointsHaveZeroError) {
    LocatingFixture f;
    auto affine = [](double x, double y) { return GeoPoint{38500000.0 + 0.5 * x + 0.01 * y, 4430000.0 + 0.01 * x - 0.5 * y}; };
    const double px[5] = {100, 9000, 9100, 120, 4600}, py[5] = {90, 100, 7000, 6900, 3500};
    for (int i = 0; i < 5; ++i) f.add(px[i], py[i], affine(px[i], py[i]));
    f.op.yesNoAnswers = {false};
    ASSERT_EQ(f.run(), TransCoordinateResult::Computed);
    EXPECT_EQ(f.op.messageTexts(), std::vector<std::string>{"中误差:\n\nmX=0.000(毫米)\nmY=0.000(毫米)"});
    // An affine fit leaves the x·y coefficient at zero.
    EXPECT_EQ(f.transform.transform.toUserX[0], 0.0);
    EXPECT_EQ(f.transform.locatePointCount, 5);
    double x = 5000, y = 5000;
    pixelToMap(f.transform, nullptr, x, y);
    EXPECT_NEAR(x, affine(5000, 5000).x, 1e-5);
    mapToPixel(f.transform, x, y);
    EXPECT_NEAR(x, 5000.0, 1e-5);
    EXPECT_NEAR(y, 5000.0, 1e-5);
}

TEST(TransCoordinate, ResidualsAreReportedOnTheFixedDivisor) {
    LocatingFixture f;
    // Four corners exact, one point 5 m off in X: residuals spread over the five points.
    const double px[5] = {0, 1000, 1000, 0, 500}, py[5] = {0, 0, 1000, 1000, 500};
    // The fifth point, at the centre of the square, is 5 m off in X.
    for (int i = 0; i < 5; ++i) f.add(px[i], py[i], {px[i] + (i == 4 ? 5.0 : 0.0), py[i]});
    f.op.yesNoAnswers = {false};
    ASSERT_EQ(f.run(), TransCoordinateResult::Computed);
    // LS plane: constant 1 m shift; residuals -1 x4, +4 -> rms sqrt(20/5)=2 m -> 0.040 mm.
    EXPECT_EQ(f.op.messageTexts(), std::vector<std::string>{"中误差:\n\nmX=0.040(毫米)\nmY=0.000(毫米)"});
}

TEST(TransCoordinate, RefusalsKeepThePreviousTransformation) {
    // The sheet starts located with a known transform, and each refusal below must leave it
    // unchanged.
    LocatingFixture f;
    f.transform.locatePointCount = 4;
    f.transform.transform.toUserX = {0, 1, 0, 7};
    const SheetLocation before = f.transform;

    for (int i = 0; i < 3; ++i) f.add(i * 100.0, i * 50.0, {1.0 * i, 1.0});
    // Three points are fewer than the four needed, so the command refuses and shows `LocateFirst`.
    EXPECT_EQ(f.run(), TransCoordinateResult::TooFewPoints);
    EXPECT_TRUE(f.op.saw(MessageText(MessageId::LocateFirst)));

    f.table.clear();
    // Pixels (0,0), (100,50), (200,0), (300,50) with map points in two equal pairs are refused as
    // frame points.
    for (int i = 0; i < 4; ++i) f.add(i * 100.0, (i % 2) * 50.0, {i < 2 ? 0.0 : 5.0, i < 2 ? 0.0 : 5.0});
    EXPECT_EQ(f.run(), TransCoordinateResult::NoFramePoints);
    EXPECT_TRUE(f.op.saw("图廓点不对!"));

    // Two points on the same pixel: the system is singular.
    f.table.clear();
    f.add(0, 0, {0, 0});
    f.add(1000, 0, {1000, 0});
    f.add(1000, 800, {1000, -800});
    // The fourth point repeats the third point's pixel with a different map position.
    f.add(1000, 800, {0, -800});
    EXPECT_EQ(f.run(), TransCoordinateResult::Singular);
    EXPECT_TRUE(f.op.saw(kSingularLocatingMessage));

    // Five collinear points: the least-squares fit fails the same way.
    f.table.clear();
    // All five points lie on the pixel diagonal x = y.
    for (int i = 0; i < 5; ++i) f.add(i * 10.0, i * 10.0, {i * 1.0 + 1, i * 1.0});
    EXPECT_EQ(f.run(), TransCoordinateResult::Singular);

    EXPECT_EQ(f.transform.transform.toUserX, before.transform.toUserX);
    EXPECT_EQ(f.transform.locatePointCount, 4);
    EXPECT_EQ(f.transform.frameCornerPixel, before.frameCornerPixel);
    EXPECT_EQ(f.saves, 0);
    // No refusal reaches a yes/no question, so nothing is asked and nothing is saved.
    EXPECT_TRUE(f.op.questions.empty());
}

TEST(TransCoordinate, SheetNumberModeConvertsTheFrameEdgesFromMapEachTime) {
    LocatingFixture f;
    // In sheet-number mode the frame edges are kept in map coordinates and converted to pixels
    // through the new inverse after each computation.
    f.table.locateMode = kSheetNumberCorners;
    SheetFrameEdges edges;
    edges.map[kEdgeSouth] = {{0, -800}, {1000, -800}};
    edges.map[kEdgeEast] = {{1000, 0}, {1000, -800}};
    const double px[4] = {0, 1000, 1000, 0}, py[4] = {0, 0, 800, 800};
    // Pixel = (map x + 10, −map y + 20), so the map point (1000, −800) should land on pixel (1010,
    // 820).
    for (int i = 0; i < 4; ++i) f.add(px[i] + 10, py[i] + 20, {px[i], -py[i]});
    int draws = 0;
    TransCoordinateContext ctx{f.table, f.transform, f.op, nullptr, &edges, [&] { ++draws; }, {}};
    // The six answers are shared by both computations below; the `true` answer is what lets the
    // draw callback run once.
    f.op.yesNoAnswers = {false, true, false, false, false, false};
    ASSERT_EQ(transCoordinate(ctx), TransCoordinateResult::Computed);
    EXPECT_EQ(draws, 1);
    ASSERT_TRUE(edges.hasPixels);
    EXPECT_NEAR(edges.pixel[kEdgeSouth][1].x, 1010.0, 1e-9);
    EXPECT_NEAR(edges.pixel[kEdgeSouth][1].y, 820.0, 1e-9);
    // A second computation converts from the map lists again, not from pixels.
    ASSERT_EQ(transCoordinate(ctx), TransCoordinateResult::Computed);
    EXPECT_NEAR(edges.pixel[kEdgeEast][1].y, 820.0, 1e-9);
}

TEST(ClearLocatingPoints, UnlocatesOnlyInLocatingModes) {
    // Modes 0 and 7 count as locating modes, while 1 and 2 do not. Every mode still empties the
    // table, the grid and the edges.
    for (uint32_t mode : {0u, 7u, 1u, 2u}) {
        SCOPED_TRACE(mode);
        LocatingPointTable table;
        table.locateMode = mode;
        table.count = 5;
        table.pixelPoints[3] = {1, 2};
        SheetLocation t;
        t.locatePointCount = 5;
        LocatingGrid grid;
        grid.active = true;
        grid.rows = 3;
        SheetFrameEdges edges;
        edges.map[0] = {{1, 1}};
        ScriptedOperator op;
        clearLocatingPoints(table, t, &grid, &edges, op);
        EXPECT_EQ(table.count, 0);
        EXPECT_EQ(table.pixelPoints[3].x, 0.0);
        EXPECT_EQ(t.locatePointCount, (mode == 0 || mode == 7) ? 0 : 5);
        EXPECT_FALSE(grid.active);
        EXPECT_EQ(grid.rows, 0u);
        EXPECT_TRUE(edges.empty());
    }
}

TEST(LocatingPointTable, ReloadAndRemove) {
    SheetLocation t;
    t.locatePointCount = 4;
    for (size_t i = 0; i < 4; ++i) {
        t.frameCornerPixel[i] = {1.1f * static_cast<float>(i), 2.0f};
        t.frameCornerMap[i] = {100.0 + static_cast<double>(i), 5.0};
    }
    LocatingPointTable table;
    // With preset set, only the map corners are copied, into slots 1..4, and `count` stays 0 so
    // the corners still have to be clicked.
    table.reloadFromHeader(t, true);
    EXPECT_EQ(table.count, 0);  // preset: only the map side
    // Header corner 3 (map x 103) goes to table slot 4.
    EXPECT_EQ(table.mapPoints[4].x, 103.0);
    EXPECT_TRUE(table.presetCorners);
    table.reloadFromHeader(t, false);
    EXPECT_EQ(table.count, 4);
    // Pixel corners come back as the f32 values stored in the header.
    EXPECT_EQ(table.pixelPoints[2].x, static_cast<double>(1.1f));
    // Removing slot 2 moves the later entries down one slot and clears the slot that was last.
    table.removePoint(2);
    EXPECT_EQ(table.count, 3);
    EXPECT_EQ(table.mapPoints[2].x, 102.0);
    EXPECT_EQ(table.mapPoints[4].x, 0.0);
}

TEST(LocatingPointTable, SavedBlocksKeepEntriesUpTo24) {
    LocatingPointTable table;
    for (int i = 1; i <= 30; ++i) {
        table.pixelPoints[static_cast<size_t>(i)] = {1.0 * i, 2.0 * i};
        table.mapPoints[static_cast<size_t>(i)] = {10.0 * i, 20.0 * i};
    }
    table.count = 30;
    std::vector<uint8_t> blocks(800);
    // All 30 points are written, but loading keeps at most 24 even when the header claims 30. Slot
    // 24 holds y = 20 · 24 = 480, and slot 25 is zero.
    table.writeSavedBlocks(blocks.data());
    SheetLocation t;
    t.locatePointCount = 30;
    LocatingPointTable back;
    back.loadFromFile(t, blocks.data());
    EXPECT_EQ(back.count, 24);
    EXPECT_EQ(back.mapPoints[24].y, 480.0);
    EXPECT_EQ(back.pixelPoints[25].x, 0.0);
    t.locatePointCount = 7;
    // A header count below 24 limits loading to that many points.
    back.loadFromFile(t, blocks.data());
    EXPECT_EQ(back.count, 7);
}

TEST(SetScale, ZeroBecomesOne) {
    ScriptedOperator op;
    // Answers in order: "0" becomes scale 1, "50000" is kept, and both the non-number and the
    // cancelled prompt return an empty optional.
    op.promptAnswers = {std::string("0"), std::string("50000"), std::string("abc"), std::nullopt};
    EXPECT_EQ(askExportScale(op, 1.0f), 1.0f);
    EXPECT_EQ(askExportScale(op, 1.0f), 50000.0f);
    EXPECT_FALSE(askExportScale(op, 1.0f));
    EXPECT_FALSE(askExportScale(op, 1.0f));
    EXPECT_EQ(op.questions[0], "比例尺 1:Scale");
}

}  // namespace
}  // namespace kestrik

namespace kestrik {
namespace {

TEST(SheetNumberLocating, CornersGoToTheHeaderAndTheToolWaitsForClicks) {
    // The sheet number is parsed into a frame entry; the test only uses its corner coordinates.
    auto entry = enterSheetNumber("J50E001001", 0);
    ASSERT_TRUE(entry.entry);
    SheetLocation loc;
    LocatingPointTable table;
    SheetFrameEdges edges;
    ScriptedOperator op;
    // A sheet that is not yet located must wait for corner clicks, with the frame corners already
    // loaded as preset map points.
    EXPECT_EQ(startSheetNumberLocating(*entry.entry, loc, table, edges, op), SheetLocatingNext::ClickCorners);
    EXPECT_TRUE(op.saw(MessageText(MessageId::PleaseLocation)));
    EXPECT_EQ(table.locateMode, kSheetNumberCorners);
    EXPECT_TRUE(table.presetCorners);
    EXPECT_EQ(loc.frameCornerMap[3].x, entry.entry->frame.corners[3].x);  // P4 = SW
    // Table slots are 1-based, so slot 2 takes frame corner index 1.
    EXPECT_EQ(table.mapPoints[2].y, entry.entry->frame.corners[1].y);     // point 2 = NE

    // Four corner clicks then Trans. Coordinate put each corner on its pixel.
    const double px[4] = {100, 3900, 3890, 95}, py[4] = {100, 110, 2900, 2890};
    for (int i = 0; i < 4; ++i) {
        // Simulates the four clicks the same way `LocatingFixture::add` does: bump `count`, then
        // fill that slot.
        ++table.count;
        table.pixelPoints[static_cast<size_t>(i) + 1] = {px[i], py[i]};
    }
    op.yesNoAnswers = {false, true, false};  // no shift; draw the frame; do not save
    int draws = 0;
    TransCoordinateContext ctx{table, loc, op, nullptr, &edges, [&] { ++draws; }, {}};
    ASSERT_EQ(transCoordinate(ctx), TransCoordinateResult::Computed);
    EXPECT_EQ(draws, 1);
    // The frame's SW corner (first vertex of the west edge's end) lands on its click.
    const GeoPoint sw = edges.pixel[kEdgeSouth].front();
    // The fourth click, (95, 2890), is the south-west corner, so the converted frame must pass
    // through it.
    EXPECT_NEAR(sw.x, 95.0, 1e-3);
    EXPECT_NEAR(sw.y, 2890.0, 1e-3);

    // Already located: a new sheet converts its edges at once.
    EXPECT_EQ(startSheetNumberLocating(*entry.entry, loc, table, edges, op), SheetLocatingNext::EdgesConverted);
    EXPECT_TRUE(edges.hasPixels);
}

}  // namespace
}  // namespace kestrik
