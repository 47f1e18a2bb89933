// Clean-up passes on demand: typed thresholds, straightening, end-point joining and the
// attribute-checked join.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "base/message_text.h"
#include "common/scripted_operator.h"
#include "postproc/checked_join.h"
#include "postproc/vector_cleanup.h"
#include "raster/raster_image.h"
#include "vector/store_fixture.h"

namespace kestrik {
namespace {

using testing::addLine;
using testing::pointsOf;
using testing::smallSheet;

// Each case runs one typed string through CheckThreshold with the range lo..hi and checks the
// verdict. Text at or below zero gives NoEffect, text above hi gives Invalid, and a fraction is
// cut to its integer part, so "20.9" gives 20. When tooLargeNoEffect is set, too large gives
// NoEffect instead, so "101" against hi 100 is NoEffect while "100" is Accepted.
TEST(CheckThreshold, TypedValuesAreCheckedBeforeTheyReachA16BitSetting) {
    // `value` is compared only when the expected verdict is Accepted.
    struct Case {
        const char* typed;
        int lo, hi;
        bool tooLargeNoEffect;
        ThresholdCheck expect;
        int value;
    } cases[] = {
        {"20", 1, 32767, false, ThresholdCheck::Accepted, 20},
        {"20.9", 1, 32767, false, ThresholdCheck::Accepted, 20},  // the integer part
        {" 7 ", 1, 32767, false, ThresholdCheck::Accepted, 7},
        {"32767", 1, 32767, false, ThresholdCheck::Accepted, 32767},
        {"70000", 1, 32767, false, ThresholdCheck::Invalid, 0},  // would wrap to 4464
        {"32768", 1, 32767, false, ThresholdCheck::Invalid, 0},
        {"0", 1, 32767, false, ThresholdCheck::NoEffect, 0},
        {"0.5", 1, 32767, false, ThresholdCheck::NoEffect, 0},
        {"-5", 1, 32767, false, ThresholdCheck::NoEffect, 0},
        {"abc", 1, 32767, false, ThresholdCheck::Invalid, 0},
        {"12px", 1, 32767, false, ThresholdCheck::Invalid, 0},
        {"", 1, 32767, false, ThresholdCheck::Invalid, 0},
        {"nan", 1, 32767, false, ThresholdCheck::Invalid, 0},
        {"101", 1, 100, true, ThresholdCheck::NoEffect, 0},  // join scope
        {"100", 1, 100, true, ThresholdCheck::Accepted, 100},
    };
    for (const Case& c : cases) {
        // v starts at 0 for each case, and nothing is asserted about it after a refusal.
        int v = 0;
        EXPECT_EQ(CheckThreshold(c.typed, c.lo, c.hi, v, c.tooLargeNoEffect), c.expect) << c.typed;
        if (c.expect == ThresholdCheck::Accepted) {
            EXPECT_EQ(v, c.value) << c.typed;
        }
    }
}

// The lines straddle the straightening limit: a bend of 5 degrees is kept and one of 3 degrees is
// dropped. Lines with the hidden attributes and deleted lines are left untouched.
TEST(Straighten, DropsOnlyNearlyStraightInteriorVertices) {
    VectorStore store(smallSheet());
    const RecordOffset collinear = addLine(store, {{10, 10}, {20, 10}, {30, 10}});
    // 5 degrees off straight at the middle point: kept.
    const float dy = 10.0f * std::tan(2.5f * 3.1415926f / 180.0f);
    const RecordOffset bent = addLine(store, {{10, 50}, {20, 50 + dy}, {30, 50}});
    // 3 degrees off: dropped.
    const float dy3 = 10.0f * std::tan(1.5f * 3.1415926f / 180.0f);
    const RecordOffset slight = addLine(store, {{10, 80}, {20, 80 + dy3}, {30, 80}});
    // An interior point that coincides with its neighbour has the angle 0: kept.
    const RecordOffset repeated = addLine(store, {{10, 100}, {20, 100}, {20, 100}, {30, 100}});
    // The line carrying these attributes keeps all three points after Straighten.
    AttributeBlock hiddenAttr = AttributeBlock::defaults(255, 0xFFFFFF);
    const RecordOffset hidden = addLine(store, {{10, 130}, {20, 130}, {30, 130}}, hiddenAttr);
    const RecordOffset deleted = addLine(store, {{10, 160}, {20, 160}, {30, 160}});
    store.lineAt(deleted)->setDeleted(1);

    // pointsRemoved is 2: the middle points of `collinear` and `slight`. Every other line keeps
    // its count.
    const CleanupCounts c = Straighten(store);
    EXPECT_EQ(pointsOf(store, collinear).size(), 2u);
    EXPECT_EQ(pointsOf(store, bent).size(), 3u);
    EXPECT_EQ(pointsOf(store, slight).size(), 2u);
    EXPECT_EQ(pointsOf(store, repeated).size(), 4u);
    EXPECT_EQ(pointsOf(store, hidden).size(), 3u);
    EXPECT_EQ(pointsOf(store, deleted).size(), 3u);
    EXPECT_EQ(c.pointsRemoved, 2);
    // A second run changes nothing.
    EXPECT_EQ(Straighten(store).pointsRemoved, 0);
}

// Straighten must rebuild a line's tile entries in full, including a tile that lists the same
// record twice.
TEST(Straighten, LeavesNoStaleTileEntryOfALineListedTwiceInATile) {
    // The line leaves tile (0,0), runs through tile (1,0) and comes back: tile (0,0)
    // lists it twice. Its collinear vertex goes; the index must then be exactly that
    // of the straightened line registered afresh.
    const std::initializer_list<VecPoint> before = {{100, 100}, {300, 100}, {700, 100}, {700, 300}, {100, 300}};
    const std::initializer_list<VecPoint> after = {{100, 100}, {700, 100}, {700, 300}, {100, 300}};
    VectorStore store(smallSheet());
    const RecordOffset off = addLine(store, before);
    // Counts how often tile (0,0) lists this record. The assert fails the test here if the line is
    // not registered twice as set up.
    int listed = 0;
    for (const TileEntry& e : testing::tileEntries(store, 0, 0)) listed += e.record == uint32_t(off);
    ASSERT_EQ(listed, 2);
    Straighten(store);
    ASSERT_EQ(pointsOf(store, off), std::vector<VecPoint>(after));

    // The fresh store must hand out the same offset, or its tile entries would name a different
    // record and the comparison below would fail.
    VectorStore fresh(smallSheet());
    ASSERT_EQ(addLine(fresh, after), off);
    // Compares every tile of the 4 x 4 range between the two stores.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(testing::tileEntries(store, c, r), testing::tileEntries(fresh, c, r)) << c << "," << r;
    // validate returns a value only when it finds a problem, so an empty result means the index
    // agrees with the record block.
    EXPECT_FALSE(store.tileIndex().validate(store.recordBlock()).has_value());
}

// Lines whose far ends lie well apart, pointing away from (205, 205).
std::vector<RecordOffset> spokes(VectorStore& store, const std::vector<VecPoint>& nearEnds, bool nearEndIsLast) {
    // Each far end lies 80 px from the near end, in the direction from (205, 205) to that near
    // end. For (201, 200): dx = -4, dy = -5, len ≈ 6.40, so the far end is about (151.0, 137.5).
    std::vector<RecordOffset> out;
    for (const VecPoint& p : nearEnds) {
        const float dx = p.x - 205, dy = p.y - 205;
        // len is clamped to at least 1, so a near end at (205, 205) itself gives far == p and no
        // division by zero.
        const float len = std::max(1.0f, std::hypot(dx, dy));
        const VecPoint far{p.x + 80 * dx / len, p.y + 80 * dy / len};
        // nearEndIsLast decides which end of the line lies in the cluster, so the start and the
        // last point can both be tested.
        out.push_back(nearEndIsLast ? addLine(store, {far, p}) : addLine(store, {p, far}));
    }
    return out;
}

// In the spread case, (210, 200) and (200, 210) are about 14.1 apart, beyond the scope of 10, yet
// all three ends are tied. Scopes 0 and 101 produce no lines.
TEST(JoinEndPoints, TiesClustersOfThreeFreeEndsAtTheirCentre) {
    struct Case {
        const char* name;
        std::vector<VecPoint> ends;
        bool atLast;
        int scope;
        long added;
    } cases[] = {
        {"three starts within 3 px", {{201, 200}, {199, 201}, {200, 198}}, false, 3, 3},
        {"two starts are left alone", {{201, 200}, {199, 201}}, false, 3, 0},
        // The end of a line is examined under the same rule as its start.
        {"three last points", {{201, 200}, {199, 201}, {200, 198}}, true, 3, 3},
        // Every end gathered within the scope is connected, not only those within
        // half of it.
        {"ends spread over the scope", {{200, 200}, {210, 200}, {200, 210}}, false, 10, 3},
        {"scope 0 does nothing", {{201, 200}, {199, 201}, {200, 198}}, false, 0, 0},
        {"scope 101 does nothing", {{201, 200}, {199, 201}, {200, 198}}, false, 101, 0},
    };
    // Every case starts from a fresh store, so the counts do not carry over between cases.
    for (const Case& c : cases) {
        VectorStore store(smallSheet());
        const auto lines = spokes(store, c.ends, c.atLast);
        EXPECT_EQ(JoinEndPoints(store, c.scope).linesAdded, c.added) << c.name;
        if (c.added == 0) continue;
        for (RecordOffset off : lines) {
            auto l = store.lineAt(off);
            // A nonzero node on the clustered end shows that the end is now tied.
            EXPECT_NE(c.atLast ? l->endNode() : l->startNode(), 0) << c.name << ": an end was left dangling";
        }
        // Nothing more to tie on a second run.
        EXPECT_EQ(JoinEndPoints(store, c.scope).linesAdded, 0) << c.name;
    }
}

// The JoinChecks fields are in the order layer, descriptor, elevation, as the single-check cases
// show.
TEST(CheckedJoin, RefusesLinesOfDifferentAttributesAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        JoinChecks checks;
        AttributeBlock b;
        CheckedJoinResult expect;
        MessageId message;
    };
    AttributeBlock a = AttributeBlock::defaults(3, 0xFF);
    a.elevation = 120;
    a.setDescriptor("road");
    AttributeBlock otherLayer = a, otherElevation = a, otherDescriptor = a;
    otherLayer.layer = 4;
    otherElevation.elevation = 125;
    otherDescriptor.setDescriptor("river");
    // In "layer checked first" the line differs in both layer and descriptor with every check on,
    // and the layer refusal is the one reported.
    const Case cases[] = {
        {"layer", {true, false, false}, otherLayer, CheckedJoinResult::LayerDiffers, MessageId::LayerNoIsDifferent},
        {"elevation", {false, false, true}, otherElevation, CheckedJoinResult::ElevationDiffers,
         MessageId::ContourIsDifferent},
        {"descriptor", {false, true, false}, otherDescriptor, CheckedJoinResult::DescriptorDiffers,
         MessageId::UserIdIsDifferent},
        {"layer checked first", {true, true, true}, [&] {
             AttributeBlock x = otherDescriptor;
             x.layer = 9;
             return x;
         }(), CheckedJoinResult::LayerDiffers, MessageId::LayerNoIsDifferent},
        {"unchecked difference", {false, false, false}, otherLayer, CheckedJoinResult::Added, MessageId::Count},
        {"equal", {true, true, true}, a, CheckedJoinResult::Added, MessageId::Count},
    };
    for (const Case& c : cases) {
        VectorStore store(smallSheet());
        // ra ends at (50, 10) and rb starts at (80, 10). The buffered points bridge that gap.
        const RecordOffset ra = addLine(store, {{10, 10}, {50, 10}}, a);
        const RecordOffset rb = addLine(store, {{80, 10}, {120, 10}}, c.b);
        // The size is taken before the join, so a refusal can be shown to have appended nothing.
        const size_t used = store.usedSize();
        testing::fillBuffer(store, {{50, 10}, {65, 12}, {80, 10}});
        // ra is the start line and rb is the line joined at the far end, as the endNode and
        // startNode checks below rely on.
        store.joinContext() = JoinContext{ra, true, rb, false};
        testing::ScriptedOperator op;
        const CheckedJoinResult r = AddCheckedDigitizedLine(store, c.checks, AttributeBlock::defaults(0, 0), &op);
        EXPECT_EQ(r, c.expect) << c.name;
        // The point buffer and the join context are cleared whether the line is added or refused.
        EXPECT_EQ(store.pointBuffer().count(), 0) << c.name;
        EXPECT_EQ(store.joinContext().startRecord, kNoRecord) << c.name;
        if (IsRefusal(r)) {
            EXPECT_EQ(store.usedSize(), used) << c.name;
            ASSERT_EQ(op.messages.size(), 1u) << c.name;
            EXPECT_EQ(op.messages[0].text, MessageText(c.message)) << c.name;
            // On a refusal, ra's end stays untied.
            EXPECT_EQ(store.lineAt(ra)->endNode(), 0) << c.name;
        } else {
            EXPECT_TRUE(op.messages.empty()) << c.name;
            auto added = store.lineAt(store.lastAdded());
            ASSERT_TRUE(added) << c.name;
            // The attributes passed to the call are defaults(0, 0), yet the new line carries the
            // start line's layer.
            EXPECT_EQ(added->attributes().layer, a.layer) << c.name << ": takes the start line's attributes";
            EXPECT_NE(store.lineAt(ra)->endNode(), 0) << c.name;
            EXPECT_NE(store.lineAt(rb)->startNode(), 0) << c.name;
        }
    }
}

TEST(CleanupPasses, ReuseTheJoinersPassesWithTheGivenThreshold) {
    VectorStore store(smallSheet());
    addLine(store, {{10, 10}, {15, 10}});            // 5 px, free: short
    addLine(store, {{10, 40}, {60, 40}});            // 50 px: kept
    addLine(store, {{100, 100}, {150, 100}});
    addLine(store, {{150, 100}, {200, 100}});        // coincides with the end above
    VectorizeSettings s;
    // With a threshold of 16, only the free 5 px line is shorter, so 1 line is deleted and 3 stay
    // live.
    EXPECT_EQ(DeleteShortLinesPass(store, s, 16).linesDeleted, 1);
    EXPECT_EQ(CountLiveLines(store), 3);
    // Runs with scope 1, an empty BitPlane and no operator.
    ConnectBrokenLinesPass(store, s, 1, BitPlane{}, nullptr);
    // The zero-gap join ties the two lines that meet without moving a point.
    long tied = 0;
    // Counts the live lines that have either end tied. Only the pair meeting at (150, 100) should
    // count, giving 2.
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto l = store.lineAt(*off);
        if (l && l->live() && (l->startNode() || l->endNode())) ++tied;
    }
    EXPECT_EQ(tied, 2);
    // The pass must leave joiningMode at 0 when it returns.
    EXPECT_EQ(store.tracker().joiningMode, 0);
}

TEST(JoiningRaster, OnlyABinaryRasterIsLentToTheJoining) {
    // Only the 1-bit image yields a plane with bits. The 4-, 8- and 24-bit images and a null image
    // yield null bits.
    for (uint32_t bits : {1u, 4u, 8u, 24u}) {
        RasterImage image;
        ASSERT_TRUE(image.create(64, 32, bits));
        const BitPlane p = JoiningRaster(&image);
        EXPECT_EQ(p.bits != nullptr, bits == 1) << bits;
    }
    EXPECT_EQ(JoiningRaster(nullptr).bits, nullptr);
}

}  // namespace
}  // namespace kestrik
