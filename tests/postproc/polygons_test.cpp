// Polygons and boundary points: ring tracing on a parcel sheet, the inside test,
// overlay points and the two kinds of boundary points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "common/ascii_raster.h"
#include "postproc/parcel_fixture.h"
#include "postproc/polygons.h"
#include "vector/store_fixture.h"

namespace kestrik {
namespace {

using testing::addLine;
using testing::pointsOf;
using testing::smallSheet;

// Appends the first point, so a ring listed open (4 corners) becomes closed (5 points). Every ring
// these tests pass to PointInRing, RingArea and RingIsSimple goes through this form.
std::vector<VecPoint> closedRing(std::vector<VecPoint> r) {
    r.push_back(r.front());
    return r;
}

// Walks the records in store order and keeps offsets of lines that IsPolygonRecord accepts.
// Records for which lineAt yields no line are skipped.
std::vector<RecordOffset> polygonsOf(const VectorStore& store) {
    std::vector<RecordOffset> v;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto l = store.lineAt(*off);
        if (l && IsPolygonRecord(*l)) v.push_back(*off);
    }
    return v;
}

// The U parcel from the fixture is concave. At the notch point (700, 650), a ray to the right
// crosses the walls at x = 800 and x = 900, and a ray to the left crosses them at x = 600 and x =
// 500. That is two crossings either way, so the point is outside. Only counting every crossing
// gets this right.
TEST(PointInRing, CountsEveryCrossingOnConcaveRings) {
    const auto u = closedRing(testing::parcelTruth()[8]);
    struct Case {
        VecPoint p;
        bool inside;
    } cases[] = {
        {{550, 650}, true},   // left arm
        {{850, 650}, true},   // right arm
        {{700, 530}, true},   // the bar
        {{700, 650}, false},  // the notch: the first two crossings would call it inside
        {{450, 650}, false},
        {{950, 650}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PointInRing(u, c.p), c.inside) << c.p.x << "," << c.p.y;
    // The U's bounding box is 400 × 200 = 80000. Take away the 200 × 140 notch (x 600–800, y
    // 560–700) and the area is 52000.
    EXPECT_DOUBLE_EQ(RingArea(u), 400.0 * 200 - 200.0 * 140);
}

// The bow tie's first and third segments cross. The pinched ring visits (5, 5) twice. The third
// case puts vertex (5, 0) on the interior of segment (0, 0)–(10, 0). Each of these must be
// refused, while the concave U is accepted.
TEST(RingIsSimple, RefusesRingsThatTouchOrCrossThemselves) {
    struct Case {
        const char* name;
        std::vector<VecPoint> ring;
        bool simple;
    } cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        {"U", testing::parcelTruth()[8], true},
        {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, false},
        {"pinched at a vertex", {{0, 0}, {10, 0}, {10, 10}, {5, 5}, {8, 2}, {2, 2}, {5, 5}, {0, 10}}, false},
        {"vertex on a segment", {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}, false},
    };
    // Cases are listed open and closed here, so each ring ends on its first point as RingIsSimple
    // sees it.
    for (const Case& c : cases) EXPECT_EQ(RingIsSimple(closedRing(c.ring)), c.simple) << c.name;
}

// Each stored polygon's label must lie inside its own ring and inside exactly one truth parcel,
// and its area must agree within 1e-4 of that parcel's area. The matched count then shows no truth
// parcel was found twice or missed. The inner parcel's label is outside the U ring, so the U and
// the inner parcel never both claim a label.
TEST(ConstructPolygons, ParcelSheetGivesExactlyTheTruthParcelsOnce) {
    VectorStore store(smallSheet());
    testing::addParcelSheet(store);
    // Overlay must run before tracing. This splits the frame and band lines where the walls'
    // T-junction ends meet them. A positive linesSplit shows the sheet really had such junctions.
    const OverlayCounts ov = CreateOverlayPoints(store);
    EXPECT_GT(ov.linesSplit, 0);
    PolygonOptions options;
    const PolygonCounts first = ConstructPolygons(store, options, nullptr);
    const auto truth = testing::parcelTruth();
    // Ten truth parcels, ten polygons added on the first run.
    EXPECT_EQ(first.added, static_cast<long>(truth.size()));
    const auto polys = polygonsOf(store);
    ASSERT_EQ(polys.size(), truth.size());
    std::vector<int> matched(truth.size(), 0);
    for (RecordOffset off : polys) {
        auto l = store.lineAt(off);
        const auto ring = pointsOf(store, off);
        const VecPoint label{l->labelX(), l->labelY()};
        EXPECT_TRUE(PointInRing(ring, label));
        int hits = 0;
        for (size_t t = 0; t < truth.size(); ++t) {
            const auto tr = closedRing(truth[t]);
            if (!PointInRing(tr, label)) continue;
            ++hits;
            ++matched[t];
            EXPECT_NEAR(RingArea(ring), RingArea(tr), 1e-4 * RingArea(tr)) << "parcel " << t;
        }
        EXPECT_EQ(hits, 1);
    }
    for (size_t t = 0; t < truth.size(); ++t) EXPECT_EQ(matched[t], 1) << "parcel " << t;
    // No mark is left behind.
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) EXPECT_NE(store.deletedOf(*off), 2);

    // A second run over a store that already holds the polygons must add none, and the polygon
    // count must stay at ten.
    const PolygonCounts second = ConstructPolygons(store, options, nullptr);
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(polygonsOf(store).size(), truth.size());
    // An empty result from validate means the tile index agrees with the record block after all
    // the splitting and adding.
    EXPECT_FALSE(store.tileIndex().validate(store.recordBlock()).has_value());
}

// Take d = (60, 40) as an example. Then a = (300, 300), b = (360, 340) and c = (360, 300), giving
// a right triangle with area 1200. Only the first line, a to b, is slanted, and across the four
// cases it points into each quadrant in turn.
TEST(ConstructPolygons, SeedsFallOnBothSidesOfEverySegmentDirection) {
    // A triangle of three lines meeting at their ends, the first line running in each
    // of the four quadrant directions: the polygon is found from the first line.
    const VecPoint dirs[] = {{60, 40}, {-60, 40}, {-60, -40}, {60, -40}};
    for (VecPoint d : dirs) {
        VectorStore store(smallSheet());
        // c shares b's x and a's y, so the legs b–c and c–a are axis-parallel.
        const VecPoint a{300, 300}, b{300 + d.x, 300 + d.y}, c{300 + d.x, 300};
        addLine(store, {a, b});
        addLine(store, {b, c});
        addLine(store, {c, a});
        EXPECT_EQ(ConstructPolygons(store, PolygonOptions{}, nullptr).added, 1) << d.x << "," << d.y;
    }
}

TEST(ConstructPolygons, ClosedDiamondWhoseFirstSegmentRunsDownLeft) {
    // The seeds of the first segment (dx < 0 < dy) must fall on both sides of it,
    // not on the line itself.
    VectorStore store(smallSheet());
    // The first segment goes from (300, 200) to (200, 300), so dx = −100 and dy = 100.
    addLine(store, {{300, 200}, {200, 300}, {300, 400}, {400, 300}, {300, 200}});
    EXPECT_EQ(ConstructPolygons(store, PolygonOptions{}, nullptr).added, 1);
}

// The square is 100 × 100 = 10000. The triangle (200, 200), (170, 190), (180, 170) has area
// |(−30)(−30) − (−10)(−20)| / 2 = 350 and lies inside the square. The face between them is stored
// with the square as its outer ring, so it is 10000 and not 9650.
TEST(ConstructPolygons, AFaceWithALoopHungOnItsOutlineIsStoredAsItsOuterRing) {
    // A square of two lines and a triangle of two lines hung on its corner (200, 200):
    // the walk round the face between them passes that corner twice. Both faces are
    // stored, the outer one as the square.
    VectorStore store(smallSheet());
    addLine(store, {{100, 100}, {200, 100}, {200, 200}});
    addLine(store, {{100, 100}, {100, 200}, {200, 200}});  // both square lines end at the corner
    addLine(store, {{200, 200}, {170, 190}, {180, 170}});
    addLine(store, {{180, 170}, {200, 200}});
    EXPECT_EQ(ConstructPolygons(store, PolygonOptions{}, nullptr).added, 2);
    std::vector<double> areas;
    for (RecordOffset off : polygonsOf(store)) areas.push_back(RingArea(pointsOf(store, off)));
    std::sort(areas.begin(), areas.end());
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_NEAR(areas[0], 350.0, 1e-3);
    EXPECT_NEAR(areas[1], 10000.0, 1e-3);
    // A rerun finds both faces already stored.
    EXPECT_EQ(ConstructPolygons(store, PolygonOptions{}, nullptr).added, 0);
}

// The closed line by itself yields one polygon. The loose line bounds no face.
TEST(ConstructPolygons, ClosedLineAndLooseLines) {
    VectorStore store(smallSheet());
    addLine(store, {{10, 10}, {60, 10}, {60, 60}, {10, 60}, {10, 10}});
    addLine(store, {{200, 200}, {260, 210}});  // neither closed nor connected
    EXPECT_EQ(ConstructPolygons(store, PolygonOptions{}, nullptr).added, 1);
    EXPECT_EQ(polygonsOf(store).size(), 1u);
}

// The seed (700, 650) lies in the inner parcel, so the traced ring is 200 × 140 = 28000. Store
// size and point buffer are both unchanged, so nothing was written, and the buffer is left empty.
TEST(TraceRingAt, TheToolTracesWithoutStoring) {
    VectorStore store(smallSheet());
    testing::addParcelSheet(store);
    CreateOverlayPoints(store);
    const size_t used = store.usedSize();
    TracedRing r = TraceRingAt(store, {700, 650}, false, PolygonOptions{});
    EXPECT_TRUE(r.closed);
    EXPECT_TRUE(r.seedInside);
    EXPECT_FALSE(r.added);
    EXPECT_NEAR(RingArea(r.points), 200.0 * 140, 1e-3);
    EXPECT_EQ(store.usedSize(), used);
    EXPECT_EQ(store.pointBuffer().count(), 0);
    EXPECT_FALSE(TraceRingAt(store, {1500, 1200}, false, PolygonOptions{}).closed);  // nothing within 70 px
}

// Covers what overlay repairs before tying ends. A two-point line whose points are equal ends up
// with deleted() == 1. A repeated first vertex is dropped. The bridge's ends sit 1 px from each
// wall and must be moved onto the walls.
TEST(CreateOverlayPoints, RepairsEndsAndTiesBothEnds) {
    VectorStore store(smallSheet());
    const RecordOffset degenerate = addLine(store, {{10, 10}, {10, 10}, {10, 10}});  // stored as 2 equal points? no: cleaned
    (void)degenerate;
    // Written by hand: a 2-point line of equal points and a line with a repeated first point.
    const RecordOffset two = addLine(store, {{30, 30}, {40, 30}});
    // The point is set after the line is stored, so the store now holds a two-point line with
    // equal points.
    store.lineAt(two)->setPoint(1, {30, 30});
    const RecordOffset rep = addLine(store, {{50, 50}, {60, 50}, {70, 52}, {80, 50}});
    store.lineAt(rep)->setPoint(1, {50, 50});
    // A line with both ends lying on other lines (1 px away): both are tied.
    const RecordOffset wallA = addLine(store, {{200, 100}, {200, 300}});
    const RecordOffset wallB = addLine(store, {{400, 100}, {400, 300}});
    const RecordOffset bridge = addLine(store, {{201, 200}, {399, 200}});
    const OverlayCounts c = CreateOverlayPoints(store);
    EXPECT_EQ(store.lineAt(two)->deleted(), 1);
    // The duplicate (50, 50) is removed, so four points become three.
    EXPECT_EQ(pointsOf(store, rep), (std::vector<VecPoint>{{50, 50}, {70, 52}, {80, 50}}));
    // Each bridge end is tied once, and each wall is split once, at y = 200.
    EXPECT_EQ(c.endsTied, 2);
    EXPECT_EQ(c.linesSplit, 2);
    // The ends (201, 200) and (399, 200) are moved onto the walls, to x = 200 and x = 400.
    EXPECT_EQ(pointsOf(store, bridge), (std::vector<VecPoint>{{200, 200}, {400, 200}}));
    EXPECT_NE(store.lineAt(bridge)->startNode(), 0);
    EXPECT_NE(store.lineAt(bridge)->endNode(), 0);
    // The split walls end up with deleted state 3, which is different from the 1 given to the
    // emptied line.
    EXPECT_EQ(store.lineAt(wallA)->deleted(), 3);
    EXPECT_EQ(store.lineAt(wallB)->deleted(), 3);
    EXPECT_TRUE(store.EndIsShared(200, 200, bridge));
    EXPECT_FALSE(store.tileIndex().validate(store.recordBlock()).has_value());
}

// Only interior vertices get points. The 5-point line yields (20, 55), (30, 50) and (40, 55). The
// 2-point line yields none.
TEST(BoundaryPointsOnLines, InteriorVerticesOnceWithTheTemplateKept) {
    VectorStore store(smallSheet());
    addLine(store, {{10, 10}, {20, 10}});                                   // 2 points: none
    addLine(store, {{10, 50}, {20, 55}, {30, 50}, {40, 55}, {50, 50}});     // 5 points: 3
    AttributeBlock tmpl = AttributeBlock::defaults(7, 0x123456);
    tmpl.code = 5;
    tmpl.attr[0] = 42;
    const AttributeBlock before = tmpl;
    // The template is passed by reference, but its layer and code must come back unchanged.
    EXPECT_EQ(BoundaryPointsOnLines(store, tmpl), 3);
    // The rerun finds a point already at each vertex and adds none.
    EXPECT_EQ(BoundaryPointsOnLines(store, tmpl), 0);  // a rerun adds no coincident duplicate
    EXPECT_EQ(tmpl.layer, before.layer);
    EXPECT_EQ(tmpl.code, before.code);
    int points = 0;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto p = store.pointAt(*off);
        if (!p) continue;
        ++points;
        const AttributeBlock a = p->attributes();
        // Stored points take code 0 and the vertex layer and colour, but keep the template's attr
        // values.
        EXPECT_EQ(a.code, 0);
        EXPECT_EQ(a.layer, kVertexPointLayer);
        EXPECT_EQ(a.colour, kVertexPointColour);
        EXPECT_EQ(a.attr[0], 42);
    }
    EXPECT_EQ(points, 3);
}

// The skeleton has a plus at (40, 30) with four branches, and a bend at (90, 30) with two. Only
// the plus is also a place where vector lines meet, so one point is made. The plus at (115, 20)
// has no vectors and yields nothing.
TEST(BoundaryPointsAtCrossings, SkeletonCrossingsConfirmedByTheVectors) {
    // A skeleton with a plus crossing at (40, 30) and a bend at (90, 30) (two
    // branches only), and the vectors that meet there.
    testing::AsciiRaster raster(140, 60);
    BitPlane plane = raster.plane();
    for (int x = 20; x <= 60; ++x) plane.setInk(x, 30, true);
    for (int y = 10; y <= 50; ++y) plane.setInk(40, y, true);
    for (int x = 70; x <= 90; ++x) plane.setInk(x, 30, true);
    for (int y = 30; y <= 50; ++y) plane.setInk(90, y, true);
    // A skeleton crossing that no vectors confirm.
    for (int x = 100; x <= 130; ++x) plane.setInk(x, 20, true);
    for (int y = 10; y <= 30; ++y) plane.setInk(115, y, true);
    VectorStore store(smallSheet(140, 60));
    // Four lines, each running from an arm's far end into (40, 30), confirm the plus.
    for (VecPoint far : {VecPoint{20, 30}, VecPoint{60, 30}, VecPoint{40, 10}, VecPoint{40, 50}})
        addLine(store, {far, {40, 30}});
    // A single bent line through (90, 30) adds a vertex there but no meeting of lines.
    addLine(store, {{70, 30}, {90, 30}, {90, 50}});
    AttributeBlock tmpl = AttributeBlock::defaults(7, 0x123456);
    EXPECT_EQ(BoundaryPointsAtCrossings(store, plane, tmpl, nullptr, nullptr), 1);
    // The rerun adds no second point at (40, 30).
    EXPECT_EQ(BoundaryPointsAtCrossings(store, plane, tmpl, nullptr, nullptr), 0);
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto p = store.pointAt(*off);
        if (!p) continue;
        EXPECT_EQ(p->x(), 40);
        EXPECT_EQ(p->y(), 30);
        EXPECT_EQ(p->attributes().layer, kCrossingPointLayer);
        EXPECT_EQ(p->attributes().colour, kCrossingPointColour);
    }
}


using Polyline = std::vector<VecPoint>;

// Fills the store's point buffer, clears the join context, then calls AddDigitizedLine and returns
// the record it added. Both buffers are cleared first, so points or join state left by an earlier
// call cannot leak into this line.
RecordOffset addPolyline(VectorStore& store, const Polyline& pts) {
    store.pointBuffer().clear();
    for (VecPoint p : pts) store.pointBuffer().push(p);
    store.joinContext().clear();
    store.AddDigitizedLine(false, 0, AttributeBlock::defaults(0, 0xFFFFFF));
    return store.lastAdded();
}

// Collects the points of live lines that are not polygon records, which are the pieces left after
// splitting.
std::vector<Polyline> liveLines(const VectorStore& store) {
    std::vector<Polyline> v;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto l = store.lineAt(*off);
        if (l && l->live() && !IsPolygonRecord(*l)) v.push_back(pointsOf(store, *off));
    }
    return v;
}

// Two segments share a point other than a common end of their two lines.
std::string meetingInside(const std::vector<Polyline>& lines) {
    // Sign of the cross product of a→b and a→c, computed in double. It is +1 for a
    // counter-clockwise turn in x-right, y-up axes, 0 when collinear, and −1 otherwise.
    auto orient = [](VecPoint a, VecPoint b, VecPoint c) {
        const double v = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
        return (v > 0) - (v < 0);
    };
    // True when p is collinear with a–b and inside its bounding box, meaning on the closed segment
    // with its ends included.
    auto on = [&](VecPoint p, VecPoint a, VecPoint b) {
        return orient(a, b, p) == 0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
               p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
    };
    // Checks each pair of distinct lines once (i < j). A line is never compared with itself.
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j) {
            const Polyline &a = lines[i], &b = lines[j];
            auto isEnd = [](const Polyline& l, VecPoint p) { return p == l.front() || p == l.back(); };
            for (size_t k = 0; k + 1 < a.size(); ++k)
                for (size_t m = 0; m + 1 < b.size(); ++m) {
                    const VecPoint a0 = a[k], a1 = a[k + 1], b0 = b[m], b1 = b[m + 1];
                    // This is a proper crossing: each segment has its ends strictly on opposite
                    // sides of the other. Touching or collinear contact makes a product 0 and is
                    // left to the vertex checks.
                    if (orient(a0, a1, b0) * orient(a0, a1, b1) < 0 && orient(b0, b1, a0) * orient(b0, b1, a1) < 0)
                        return "lines " + std::to_string(i) + " and " + std::to_string(j) + " cross";
                    // A vertex on the other line's segment is allowed only when it is an end of
                    // both lines, that is, a shared endpoint.
                    for (VecPoint p : {b0, b1})
                        if (on(p, a0, a1) && !(isEnd(a, p) && isEnd(b, p)))
                            return "a vertex of line " + std::to_string(j) + " lies inside line " + std::to_string(i);
                    for (VecPoint p : {a0, a1})
                        if (on(p, b0, b1) && !(isEnd(a, p) && isEnd(b, p)))
                            return "a vertex of line " + std::to_string(i) + " lies inside line " + std::to_string(j);
                }
        }
    // An empty string means no fault, and the tests compare against "".
    return "";
}

// Expected counts after splitting. A crossing gives four halves. An end inside a segment gives two
// pieces plus the other line, three in all. Each V splits at (350, 350) into four. Overlap 300–360
// with 340–400 leaves 300–340, 340–360 twice, and 360–400. The self-crossing Z splits at (350,
// 350) into three. The hair-apart ends are merged, so two lines remain.
TEST(SplitAtCrossings, LinesMeetOnlyAtTheirEndsAfterwards) {
    struct Case {
        const char* name;
        std::vector<Polyline> lines;
        size_t linesAfter;
    } cases[] = {
        {"crossing", {{{300, 300}, {400, 400}}, {{300, 400}, {400, 300}}}, 4},
        {"end inside a segment", {{{300, 350}, {400, 350}}, {{350, 350}, {350, 450}}}, 3},
        {"through one shared vertex", {{{300, 300}, {350, 350}, {400, 300}}, {{300, 400}, {350, 350}, {400, 400}}}, 4},
        {"vertex on the other's segment", {{{300, 350}, {400, 350}}, {{320, 400}, {350, 350}, {380, 400}}}, 4},
        {"end a hair off the line", {{{300, 350}, {400, 350}}, {{350, 350.0005f}, {350, 450}}}, 3},
        {"ends a hair apart", {{{300, 300}, {350, 350}}, {{350.001f, 350}, {400, 300}}}, 2},
        {"collinear overlap", {{{300, 300}, {360, 300}}, {{340, 300}, {400, 300}}}, 4},
        {"line crossing itself", {{{300, 300}, {400, 400}, {400, 300}, {300, 400}}}, 3},
        {"apart", {{{300, 300}, {400, 300}}, {{300, 310}, {400, 310}}}, 2},
    };
    for (const Case& c : cases) {
        VectorStore store(smallSheet());
        for (const Polyline& l : c.lines) addPolyline(store, l);
        SplitAtCrossings(store);
        const auto after = liveLines(store);
        EXPECT_EQ(after.size(), c.linesAfter) << c.name;
        // Besides the counts, no piece may meet another except at shared ends.
        EXPECT_EQ(meetingInside(after), "") << c.name;
        EXPECT_FALSE(store.tileIndex().validate(store.recordBlock()).has_value()) << c.name;
    }
}

// All three ends lie within 0.0015 of (350, 350), and each line must end exactly there. Three
// lines fanning from one point close no face, so no polygon is made.
TEST(SplitAtCrossings, EndsAHairApartBecomeOnePosition) {
    VectorStore store(smallSheet());
    addPolyline(store, {{300, 300}, {350, 350}});
    addPolyline(store, {{350.001f, 350}, {400, 300}});
    addPolyline(store, {{350, 350.0015f}, {350, 450}});
    SplitAtCrossings(store);
    const auto after = liveLines(store);
    ASSERT_EQ(after.size(), 3u);
    for (const Polyline& l : after) EXPECT_TRUE(l.front() == (VecPoint{350, 350}) || l.back() == (VecPoint{350, 350}));
    EXPECT_EQ(ConstructPolygons(store, PolygonOptions{}, nullptr).added, 0);
}

TEST(SplitAtCrossings, CrossingsComputedAHairApartAreOneNode) {
    // Three lines through nearly one point: the three crossings, computed pair by
    // pair, differ in the last bits; they must make one node, not a knot of slivers.
    VectorStore store(smallSheet());
    addPolyline(store, {{300, 300}, {400, 400}});
    addPolyline(store, {{300, 400}, {400, 300}});
    addPolyline(store, {{300, 350.001f}, {400, 350.0002f}});  // 0.0006 px above the others' crossing
    // One node is made for the three near crossings.
    EXPECT_EQ(SplitAtCrossings(store), 1);
    const auto after = liveLines(store);
    // Each of the three lines is split once, giving six pieces.
    ASSERT_EQ(after.size(), 6u);
    std::set<std::pair<float, float>> inner;
    for (const Polyline& l : after)
        for (VecPoint p : {l.front(), l.back()})
            if (p.x > 300 && p.x < 400) inner.emplace(p.x, p.y);
    // Only one distinct inner end position may remain. Slivers between nearly coincident nodes
    // would give extra positions and faces.
    EXPECT_EQ(inner.size(), 1u);
    EXPECT_EQ(ConstructPolygons(store, PolygonOptions{}, nullptr).added, 0);
}

// What vectorized line work brings to the ring walk, and the faces each scene must give.
TEST(ConstructPolygons, FacesOfVectorizedLineWork) {
    // A square of eight lines, a node in the middle of each side. A walk that starts
    // at a node closes there before meeting that node's trouble, so each scene puts
    // its trouble at two nodes.
    const Polyline square[] = {{{300, 300}, {350, 300}}, {{350, 300}, {400, 300}}, {{400, 300}, {400, 350}},
                               {{400, 350}, {400, 400}}, {{400, 400}, {350, 400}}, {{350, 400}, {300, 400}},
                               {{300, 400}, {300, 350}}, {{300, 350}, {300, 300}}};
    // Builds a case's line list: the eight square lines followed by that case's extra lines.
    auto withSquare = [&](std::vector<Polyline> extra) {
        std::vector<Polyline> v(std::begin(square), std::end(square));
        v.insert(v.end(), extra.begin(), extra.end());
        return v;
    };
    // A 20 × 20 island (area 400), drawn as one closed line that starts and ends at (340, 350),
    // where the bridge from (300, 350) attaches.
    const Polyline island = {{340, 350}, {340, 340}, {360, 340}, {360, 360}, {340, 360}, {340, 350}};
    struct Case {
        const char* name;
        std::vector<Polyline> lines;
        std::vector<double> areas;  // of the polygons stored, smallest first
    } cases[] = {
        {"plain square", withSquare({}), {10000}},
        {"spurs of two lines hung on the outline",
         withSquare({{{350, 300}, {350, 320}}, {{350, 320}, {350, 330}}, {{350, 400}, {350, 380}}, {{350, 380}, {350, 370}}}),
         {10000}},
        {"spurs with a branch",
         withSquare({{{350, 300}, {350, 320}}, {{350, 320}, {340, 330}}, {{350, 320}, {360, 330}},
                     {{400, 350}, {380, 350}}, {{380, 350}, {370, 345}}, {{380, 350}, {370, 355}}}),
         {10000}},
        {"island on a bridge, a spur across",
         withSquare({{{300, 350}, {340, 350}}, island, {{400, 350}, {380, 350}}, {{380, 350}, {370, 350}}}),
         {400, 10000}},
        {"island on two bridges in a row",
         withSquare({{{300, 350}, {320, 350}}, {{320, 350}, {340, 350}}, island}), {400, 10000}},
        {"free-standing island", withSquare({{{340, 340}, {360, 340}, {360, 360}, {340, 360}, {340, 340}}}), {400, 10000}},
        {"two sides drawn twice", withSquare({{{350, 300}, {400, 300}}, {{350, 400}, {300, 400}}}), {10000}},
        {"sliver narrower than the seed distance", {{{300, 300}, {400, 300}}, {{300, 300}, {350, 300.5f}, {400, 300}}}, {25}},
        {"closed line smaller than the seed distance", {{{300, 300}, {301.7f, 300}, {301.7f, 300.65f}, {300, 300}}},
         {0.5 * 1.7 * 0.65}},
    };
    // Expected areas are sorted small to large. Spurs and doubled sides add no face, so the square
    // stays 10000. Islands add 400 beside the square's 10000. The sliver between y = 300 and the
    // bend at 300.5 is 0.5 × 100 × 0.5 = 25. The tiny closed triangle is 0.5 × 1.7 × 0.65 ≈ 0.55.
    for (const Case& c : cases) {
        VectorStore store(smallSheet());
        for (const Polyline& l : c.lines) addPolyline(store, l);
        ConstructPolygons(store, PolygonOptions{}, nullptr);
        std::vector<double> areas;
        for (RecordOffset off : polygonsOf(store)) {
            auto l = store.lineAt(off);
            const auto ring = pointsOf(store, off);
            // Every stored ring must be simple and hold its own label.
            EXPECT_TRUE(RingIsSimple(ring)) << c.name;
            EXPECT_TRUE(PointInRing(ring, {l->labelX(), l->labelY()})) << c.name << ": label outside";
            areas.push_back(RingArea(ring));
        }
        std::sort(areas.begin(), areas.end());
        EXPECT_EQ(areas.size(), c.areas.size()) << c.name;
        // If the counts differ, indexing by position would misread, so the per-area checks are
        // skipped.
        if (areas.size() != c.areas.size()) continue;
        // The tolerance is relative, so the 0.55 triangle and the 10000 square are held to the
        // same 0.1%.
        for (size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(areas[i], c.areas[i], 1e-3 * c.areas[i]) << c.name;
        for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) EXPECT_NE(store.deletedOf(*off), 2);
    }
}

// Three horizontal and three vertical lines, at 300, 350 and 400, each overhang the grid by 10 px.
TEST(ConstructPolygons, CrossingGridNodedFirstGivesItsCellsAndNoOuterRing) {
    // Three lines each way running through each other, as vectorization leaves them.
    VectorStore store(smallSheet());
    for (float v : {300.f, 350.f, 400.f}) {
        addPolyline(store, {{290, v}, {410, v}});
        addPolyline(store, {{v, 290}, {v, 410}});
    }
    // Splitting returns 9, one node per crossing of the 3 × 3 grid.
    EXPECT_EQ(SplitAtCrossings(store), 9);
    const PolygonCounts c = ConstructPolygons(store, PolygonOptions{}, nullptr);
    // The 2 × 2 cells are 50 × 50 = 2500 each. The overhangs are spurs, and the grid's outer
    // outline is not stored as a fifth polygon.
    EXPECT_EQ(c.added, 4);
    for (RecordOffset off : polygonsOf(store)) EXPECT_NEAR(RingArea(pointsOf(store, off)), 2500, 1e-6);
}

}  // namespace
}  // namespace kestrik
