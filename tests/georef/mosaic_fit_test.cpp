// The affine maps of a mosaic from numbered control points, the second sheet's face
// from its located corners, and a located sheet whose pixels move.
#include "georef/mosaic_fit.h"

#include <gtest/gtest.h>

namespace kestrik {
namespace {

ControlPointList points(std::initializer_list<std::tuple<int, double, double>> list) {
    ControlPointList l;
    for (const auto& [n, x, y] : list) l.push_back({n, x, y, 0});
    return l;
}

TEST(MosaicFit, RecoversTheMapBetweenTwoSheets) {
    // Second-sheet pixel (X, Y) lies at (0.999 X - 0.02 Y + 812.5, 0.02 X + 0.999 Y - 7)
    // on the current sheet. Point 9 is on the second sheet only, 8 on the current only.
    auto toCurrent = [](double X, double Y) {
        return std::pair{0.999 * X - 0.02 * Y + 812.5, 0.02 * X + 0.999 * Y - 7};
    };
    ControlPointList second =
        points({{1, 10, 20}, {2, 400, 30}, {3, 390, 700}, {4, 15, 690}, {5, 200, 350}, {9, 5, 5}});
    ControlPointList current;
    for (const ControlPoint& p : second) {
        if (p.number == 9) continue;
        const auto [x, y] = toCurrent(p.x, p.y);
        current.push_back({p.number, x, y, 0});
    }
    current.push_back({8, 1, 1, 0});
    const MosaicFit fit = fitMosaic(current, second);
    ASSERT_EQ(fit.status, MosaicFitStatus::Done);
    EXPECT_EQ(fit.pairs, 5u);
    double x, y, X, Y;
    fit.forward.apply(123, 456, x, y);
    EXPECT_NEAR(x, toCurrent(123, 456).first, 1e-6);
    EXPECT_NEAR(y, toCurrent(123, 456).second, 1e-6);
    fit.inverse.apply(x, y, X, Y);
    EXPECT_NEAR(X, 123, 1e-6);
    EXPECT_NEAR(Y, 456, 1e-6);
}

TEST(MosaicFit, Refusals) {
    const ControlPointList four = points({{1, 0, 0}, {2, 100, 0}, {3, 100, 100}, {4, 0, 100}});
    struct Case {
        const char* what;
        ControlPointList current, second;
        MosaicFitStatus expected;
    };
    const Case cases[] = {
        {"three shared", points({{1, 0, 0}, {2, 100, 0}, {3, 100, 100}, {7, 0, 100}}), four,
         MosaicFitStatus::TooFewPoints},
        {"a number twice on the second sheet", four, points({{1, 0, 0}, {1, 5, 5}, {2, 1, 1}, {3, 2, 2}, {4, 3, 3}}),
         MosaicFitStatus::PointError},
        {"a number twice on the current sheet", points({{1, 0, 0}, {2, 1, 0}, {2, 3, 3}, {3, 1, 1}, {4, 2, 5}}), four,
         MosaicFitStatus::PointError},
        {"collinear", points({{1, 0, 0}, {2, 10, 10}, {3, 20, 20}, {4, 30, 30}}), four, MosaicFitStatus::Singular},
    };
    for (const Case& c : cases) EXPECT_EQ(fitMosaic(c.current, c.second).status, c.expected) << c.what;
}

TEST(MosaicFit, TheFaceComesFromTheLocatedCorners) {
    SheetLocation loc;
    EXPECT_FALSE(mosaicFrameOf(loc, 100, 80).hasEdges);  // not located: the whole raster
    loc.locatePointCount = 4;
    loc.frameCornerPixel = {{{10, 12}, {90, 8}, {92, 70}, {8, 72}}};  // TL, TR, BR, BL
    const MosaicFrame f = mosaicFrameOf(loc, 100, 80);
    ASSERT_TRUE(f.hasEdges);
    EXPECT_DOUBLE_EQ(f.left, 8);
    EXPECT_DOUBLE_EQ(f.right, 92);
    EXPECT_DOUBLE_EQ(f.top, 8);
    EXPECT_DOUBLE_EQ(f.bottom, 72);
    EXPECT_NEAR(f.topEdge.k * 50 + f.topEdge.b, 10, 1e-9);            // halfway between 12 and 8
    EXPECT_NEAR(f.rightEdge.k * 39 + f.rightEdge.b, 91, 1e-9);        // halfway between 90 and 92
    loc.frameCornerPixel = {{{90, 12}, {10, 8}, {92, 70}, {8, 72}}};  // corners in the wrong order
    EXPECT_FALSE(mosaicFrameOf(loc, 100, 80).hasEdges);
}

TEST(MosaicFit, AShiftedSheetMapsEveryFeatureToTheSameMapPosition) {
    SheetLocation loc;
    loc.locatePointCount = 4;
    loc.frameCornerPixel = {{{10, 12}, {90, 8}, {92, 70}, {8, 72}}};
    // A four-point (bilinear) locating, so the x*y term is exercised too.
    loc.transform.toUserX = {1e-4, 2.5, 0.1, 500000};
    loc.transform.toUserY = {-2e-4, 0.05, -2.5, 3000000};
    loc.transform.toPixelX = {1e-9, 0.4, 0.01, -200000};
    loc.transform.toPixelY = {2e-9, 0.01, -0.4, 1200000};
    SheetLocation moved = loc;
    shiftSheetLocation(moved, 93, 37);
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {50.0, 20.0}, {333.5, 812.25}}) {
        double X0 = x, Y0 = y, X1 = x + 93, Y1 = y + 37;
        pixelToMap(loc, nullptr, X0, Y0);
        pixelToMap(moved, nullptr, X1, Y1);
        EXPECT_NEAR(X1, X0, 1e-6);
        EXPECT_NEAR(Y1, Y0, 1e-6);
        double px0 = 1000 + x, py0 = 2000 + y, px1 = px0, py1 = py0;
        mapToPixel(loc, px0, py0);
        mapToPixel(moved, px1, py1);
        EXPECT_NEAR(px1, px0 + 93, 1e-9);
        EXPECT_NEAR(py1, py0 + 37, 1e-9);
    }
    EXPECT_FLOAT_EQ(moved.frameCornerPixel[2][0], 92 + 93);
}

}  // namespace
}  // namespace kestrik
