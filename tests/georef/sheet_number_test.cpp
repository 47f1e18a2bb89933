/*
 * Checks that sheet numbers parse to a graticule extent, scale index and central meridian, and
 * that old-form numbers convert to the current form. It also checks that sheet entry picks the
 * coordinate system from the number's form and that a parsed extent becomes projected corners and
 * densified edges. The same parse result feeds conversion, entry and the frame computation.
 * Degree–minute–second packing and the range checks on hand-entered corners are covered too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "georef/gauss_kruger.h"
#include "georef/sheet_number.h"

namespace kestrik {
namespace {

// Degrees-to-radians factor; expected degree values are scaled by it to compare with the radian
// fields of the parse result.
constexpr double kDeg = 3.141592653589793 / 180.0;

// One expected parse: the north and west edges in degrees, the scale index and the central
// meridian in degrees.
struct ParseCase {
    const char* number;
    double northDeg, westDeg;
    int scaleIndex;
    double centralMeridian;
};

// Each case traces row and column arithmetic; "J50D012012" steps 11 rows of 20' south from 40 and
// 11 columns of 0.5 degrees east from 114.
TEST(ParseSheetNumber, CurrentFormNumbersGiveExtentAndZone) {
    const ParseCase cases[] = {
        {"J50", 40.0, 114.0, 0, 117.0},
        {"J50E001001", 40.0, 114.0, 4, 117.0},
        {"J50D012012", 40.0 - 11 * 20.0 / 60, 114.0 + 11 * 0.5, 3, 117.0},
        {"J50B002002", 38.0, 117.0, 1, 117.0},
        // 1:10,000 sheets use 3-degree zones: centre 118.03125 -> 117, centre 119.59375 -> 120.
        {"J50G001065", 40.0, 114.0 + 64 * 3.75 / 60, 6, 117.0},
        {"J50G001090", 40.0, 114.0 + 89 * 3.75 / 60, 6, 120.0},
        {"J50H192192", 40.0 - 191 * 1.25 / 60, 114.0 + 191 * 1.875 / 60, 7, 120.0},
        {"J50I006006", 40.0 - 5 * 40.0 / 60, 114.0 + 5.0, 8, 117.0},
    };
    // SCOPED_TRACE labels any failure with the sheet number being checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        auto r = parseSheetNumber(c.number);
        ASSERT_TRUE(r) << r.message;
        EXPECT_NEAR(r.value->northLatitude, c.northDeg * kDeg, 1e-15);
        // Longitudes are near 114 and latitudes are at most 40, so the longitude tolerance is one
        // step looser.
        EXPECT_NEAR(r.value->westLongitude, c.westDeg * kDeg, 1e-14);
        EXPECT_EQ(r.value->scaleIndex, c.scaleIndex);
        // Exact equality holds because the central meridian must be a whole multiple of 3 or 6
        // degrees.
        EXPECT_EQ(r.value->centralMeridian, c.centralMeridian);
    }
}

// Column 66 has its centre 1.09 degrees from 117 and 1.91 from 120, so it takes 117; column 90 is
// 0.41 from 120, so it takes 120.
TEST(ParseSheetNumber, TenDegreeZoneBoundaryCentres) {
    // 1:10,000 sheets whose centres lie at about 118.1 and 119.6 degrees.
    // Column c has centre 114 + (c - 1) * 0.0625 + 0.03125.
    auto a = parseSheetNumber("J50G001066");  // centre 118.09375
    auto b = parseSheetNumber("J50G001090");  // centre 119.59375
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a.value->centralMeridian, 117.0);
    EXPECT_EQ(b.value->centralMeridian, 120.0);
}

// Malformed numbers (wrong length, row letter or zone) fail with an empty message; a bad scale
// letter and out-of-range rows or columns each have their own text.
TEST(ParseSheetNumber, RejectsWithTheRightMessage) {
    const struct {
        const char* number;
        const char* message;
    } cases[] = {
        {"J5", ""},          {"J500", ""},         {"O50", ""},  // row 15 is beyond 14
        {"J81", ""},         {"J00", ""},          {"J50A001001", "新图号,第三位比例尺代号为A~H"},
        {"J50J001001", "新图号,第三位比例尺代号为A~H"}, {"J50E025001", "输入的新图号不对"},
        {"J50E000001", "输入的新图号不对"}, {"J50B001003", "输入的新图号不对"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        auto r = parseSheetNumber(c.number);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.message, c.message);
    }
}

// A zero scale hint lets the item's form decide the scale. A bare "36" reads as 1:100,000: item 36
// is row (36-1)/12+1 = 3 and column (36-1)%12+1 = 12, giving D003012. A hint of 200000 gives
// I006006 instead.
TEST(ConvertOldSheetNumber, ConvertsEveryScale) {
    const struct {
        const char* old;
        double scaleHint;
        const char* current;
    } cases[] = {
        {"10-50", 0, "J50"},
        {"10-50-144", 0, "J50D012012"},
        {"10-50-144-64", 0, "J50G096096"},
        {"10-50-1-A", 0, "J50E001001"},
        {"10-50-1-D", 0, "J50E002002"},
        {"10-50-B", 0, "J50B001002"},
        {"10-50-乙", 0, "J50B001002"},
        {"10-50-4", 500000, "J50B002002"},
        {"10-50-[16]", 0, "J50C004004"},
        {"10-50-16", 250000, "J50C004004"},
        {"10-50-(36)", 0, "J50I006006"},
        {"10-50-36", 200000, "J50I006006"},
        {"10-50-36", 0, "J50D003012"},
        {"10-50-1-甲-丁", 0, "J50F002002"},
        {"10-50-1-A-A", 0, "J50F001001"},
        {"10-50-1-1-D", 0, "J50H002002"},
        {"10-50-144-64-丁", 0, "J50H192192"},
        {"J-50", 0, "J50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old);
        auto r = convertOldSheetNumber(c.old, c.scaleHint);
        ASSERT_TRUE(r) << r.message;
        EXPECT_EQ(*r.value, c.current);
        // A converted number must also pass the current-form parser.
        EXPECT_TRUE(parseSheetNumber(*r.value));
    }
}

// A bare item gives an empty message, as does a string with no lettered item; out-of-range items
// name the item position that failed.
TEST(ConvertOldSheetNumber, RejectsOutOfRangeItems) {
    const struct {
        const char* old;
        const char* message;
    } cases[] = {
        {"10", ""},
        {"23-50", "旧图号第一项从01到22,第3位为-"},
        {"10-61", "旧图号第二项从01到60"},
        {"10-50-145", "旧图号第三项从001到144"},
        {"10-50-0", "旧图号第三项从001到144"},
        {"10-50-1-65", "旧图号第4项从001到064"},
        {"10-50-1-1-5", "旧图号第5项从A~D"},
        {"10-50-1-1-1", ""},  // no lettered item: not a sheet number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old);
        auto r = convertOldSheetNumber(c.old, 0);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.message, c.message);
    }
}

// The entry text is trimmed and upper-cased before its form is judged; the current form gives the
// 1980 system and the old form the 1954 system.
TEST(EnterSheetNumber, DecidesTheSystemFromTheForm) {
    auto cur = enterSheetNumber("  j50e001001", 0);
    ASSERT_TRUE(cur.entry);
    EXPECT_EQ(cur.entry->coordinateSystem, kSystem1980);
    EXPECT_EQ(cur.entry->scaleDenominator, 50000);
    EXPECT_TRUE(cur.messages.empty());

    auto old = enterSheetNumber("10-50-1-a", 0);
    ASSERT_TRUE(old.entry);
    EXPECT_EQ(old.entry->coordinateSystem, kSystem1954);
    EXPECT_EQ(old.entry->number, "J50E001001");

    auto bad = enterSheetNumber("J", 0);
    EXPECT_FALSE(bad.entry);
    EXPECT_EQ(bad.messages, std::vector<std::string>{"输入的图幅名错"});

    // A current-form number that does not parse falls through to the old conversion.
    auto junk = enterSheetNumber("J99", 0);
    EXPECT_FALSE(junk.entry);
    EXPECT_TRUE(junk.clearNumberField);
    EXPECT_EQ(junk.messages.back(), "新图号首位从A-Z，旧图号第1，2位从01-22，请按命名原则输入图幅名");
}

// Corner order is NW, NE, SE, SW. The north and south edges run west to east, the west edge runs
// north to south, and the east edge starts at NE.
TEST(ComputeSheet, CornersAndEdgesFollowTheGraticule) {
    auto e = parseSheetNumber("J50E001001");
    ASSERT_TRUE(e);
    auto r = computeSheet(*e.value, kSystem1980);
    ASSERT_TRUE(r);
    const SheetFrame& f = *r.value;
    // 15' x 10' sheet: 301 vertices on the east-west edges, 201 on the north-south edges.
    EXPECT_EQ(f.edges[kEdgeNorth].size(), 301u);
    EXPECT_EQ(f.edges[kEdgeSouth].size(), 301u);
    EXPECT_EQ(f.edges[kEdgeWest].size(), 201u);
    EXPECT_EQ(f.edges[kEdgeEast].size(), 201u);
    // Edges start at their corners and end (within rounding of the 3" step) at the others.
    auto near = [](GeoPoint a, GeoPoint b) { return std::hypot(a.x - b.x, a.y - b.y) < 1e-3; };
    EXPECT_TRUE(near(f.edges[kEdgeNorth].front(), f.corners[0]));
    EXPECT_TRUE(near(f.edges[kEdgeNorth].back(), f.corners[1]));
    EXPECT_TRUE(near(f.edges[kEdgeSouth].front(), f.corners[3]));
    EXPECT_TRUE(near(f.edges[kEdgeSouth].back(), f.corners[2]));
    EXPECT_TRUE(near(f.edges[kEdgeWest].back(), f.corners[3]));
    EXPECT_TRUE(near(f.edges[kEdgeEast].front(), f.corners[1]));
    // West of the central meridian 117: eastings below 500 km, northing near 4.43e6.
    EXPECT_LT(f.corners[1].x, 500000.0);
    EXPECT_NEAR(f.corners[0].y, 4.43e6, 2e4);
    // Corner angles are in packed DMS, so 114°15' reads 114.15 and 40 - 10' reads 39.5.
    EXPECT_DOUBLE_EQ(f.cornerLatitudeDms[0], 40.0);
    EXPECT_NEAR(f.cornerLongitudeDms[1], 114.15, 1e-9);
    EXPECT_NEAR(f.cornerLatitudeDms[2], 39.5, 1e-9);

    // Scale index 9 is beyond the known scales, so the frame cannot be computed.
    SheetExtent bad = *e.value;
    bad.scaleIndex = 9;
    auto rb = computeSheet(bad, kSystem1980);
    EXPECT_FALSE(rb);
    EXPECT_EQ(rb.message, "不知道地图比例，不能计算图幅坐标!");
}

TEST(ComputeSheet, SystemsDifferByTheEllipsoid) {
    auto e = parseSheetNumber("J50");
    ASSERT_TRUE(e);
    auto a = computeSheet(*e.value, kSystem1954);
    auto b = computeSheet(*e.value, kSystem1980);
    ASSERT_TRUE(a && b);
    // Krassovsky's larger axis puts the 40th parallel some 80 m further north.
    const double dy = a.value->corners[0].y - b.value->corners[0].y;
    EXPECT_GT(dy, 50.0);
    EXPECT_LT(dy, 150.0);
    // A 6 by 4 degree sheet: 21600"/3 + 1 = 7201 and 14400"/3 + 1 = 4801.
    EXPECT_EQ(a.value->edges[kEdgeNorth].size(), 7201u);
    EXPECT_EQ(a.value->edges[kEdgeWest].size(), 4801u);
}

// DDD.MMSS packing: 30.3 is 30°30', or 30.5 degrees. A negative value negates the whole angle, not
// only the degrees.
TEST(Dms, ConvertsBothWays) {
    EXPECT_NEAR(dmsToRadians(30.3), 30.5 * kDeg, 1e-12);
    EXPECT_NEAR(radiansToDms(30.5 * kDeg), 30.3, 1e-9);
    EXPECT_NEAR(dmsToRadians(-117.3045), -(117 + 30.0 / 60 + 45.0 / 3600) * kDeg, 1e-12);
    EXPECT_NEAR(radiansToDms((117 + 30.0 / 60 + 45.0 / 3600) * kDeg), 117.3045, 1e-9);
    for (double v : {0.0, 3.0, 56.0, 72.1234, 137.5959, 111.0}) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(radiansToDms(dmsToRadians(v)), v, 1e-9);
    }
}

// Latitude 3 to 56 and the longitude bounds are inclusive. Point 0 lies on the central meridian,
// so its easting is exactly the 500 km false easting.
TEST(ManualCorners, ValidatesRangesInclusive) {
    std::array<double, 4> lon = {111.0, 111.1, 111.1, 111.0};
    std::array<double, 4> lat = {56.0, 56.0, 3.0, 3.0};
    auto ok = projectManualCorners(lon, lat, 111.0, kSystem1980);
    ASSERT_TRUE(ok) << ok.message;
    EXPECT_NEAR(ok.value->at(0).x, 500000.0, 1e-6);
    // In DMS, 56.0001 is 56°00'01", one second past the limit; the message carries the array index
    // of the offending point.
    lat[1] = 56.0001;
    auto bad = projectManualCorners(lon, lat, 111.0, kSystem1980);
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.message, "第1点输入的纬度超出国界!");
    lat[1] = 56.0;
    lon[2] = 71.5959;
    EXPECT_EQ(projectManualCorners(lon, lat, 111.0, kSystem1980).message, "第2点输入的经度超出国界!");
    // A central meridian of 139 fails before the corners are projected, even with a bad longitude
    // present.
    EXPECT_EQ(projectManualCorners(lon, lat, 139.0, kSystem1980).message, "中央经线已经超出国界!");
}

}  // namespace
}  // namespace kestrik
