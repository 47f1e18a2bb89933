// Layer changes, visibility and attribute tests, shared ends, geometry helpers and
// the automatic save.
#include <gtest/gtest.h>

#include <map>

#include "common/temp_dir.h"
#include "store_fixture.h"
#include "vector/vector_file.h"
#include "vector/vector_geometry.h"

namespace kestrik {
namespace {

using testing::addLine;
using testing::smallSheet;

// Records on layer 3 (and one on layer 4 that no operation may touch).
struct LayerSheet {
    // Each fixture starts from the default 2000 x 1500 sheet, so every test case gets records at
    // the same offsets.
    VectorStore s{smallSheet()};
    // Names map to record offsets. std::map walks them in name order, which is the order the
    // checking loops report in.
    std::map<std::string, RecordOffset> rec;
    LayerSheet() {
        // Layer 9's table colour is what a move with the colour option gives when the target takes
        // its layer colour. The current colour is what it gives otherwise.
        s.environment().layers[9].colour = 0x00AA00;
        s.environment().currentColour = 0x0000BB;
        // Everything below goes on layer 3 with colour 1. The coded copy differs only by code 12,
        // which makes it count as attributed.
        const AttributeBlock plain = AttributeBlock::defaults(3, 0x000001);
        AttributeBlock coded = plain;
        coded.code = 12;
        // Adds a point at (50,50), records its offset, then sets its deleted byte. The values 0, 1
        // and 3 are used to show which states each operation touches.
        auto point = [&](const char* name, const AttributeBlock& a, uint8_t del) {
            s.AddPoint(50, 50, a, 0);
            rec[name] = s.lastAdded();
            s.setDeletedOf(s.lastAdded(), del);
        };
        // Stores a line through addLine, which clears the join context first. It then sets the
        // deleted byte, so 1 and 2 can be told apart by Delete and Restore.
        auto line = [&](const char* name, std::initializer_list<VecPoint> pts, const AttributeBlock& a, uint8_t del) {
            rec[name] = addLine(s, pts, a);
            s.setDeletedOf(rec[name], del);
        };
        point("point free", plain, 0);
        point("point coded", coded, 0);
        point("point deleted", plain, 1);
        point("point removed", plain, 3);
        line("open free", {{100, 100}, {200, 100}}, plain, 0);
        // Two coded lines meeting at (600,600): "meets" ends where "met" starts.
        line("met", {{600, 600}, {700, 650}}, coded, 0);
        // Added after "met" so that its last point (600,600) matches met's first point. End node 5
        // makes its last point count as not free.
        line("meets", {{500, 500}, {600, 600}}, coded, 0);
        s.lineAt(rec["meets"])->setEndNode(5);
        // First point equals last and a label is set, so the operations treat it as an area. "ring
        // without label" closes the same way but stays out of both area lists.
        line("area coded", {{1000, 1000}, {1100, 1000}, {1100, 1100}, {1000, 1000}}, coded, 0);
        s.lineAt(rec["area coded"])->setLabel(1080, 1020);
        line("area plain", {{1200, 1000}, {1300, 1000}, {1300, 1100}, {1200, 1000}}, plain, 0);
        s.lineAt(rec["area plain"])->setLabel(1280, 1020);
        line("ring without label", {{1400, 1000}, {1500, 1000}, {1500, 1100}, {1400, 1000}}, plain, 0);
        line("line deleted", {{100, 900}, {200, 900}}, plain, 1);
        line("line marked", {{100, 950}, {200, 950}}, plain, 2);
        s.AddText(10, 10, "T", plain, 20, 10);
        rec["text"] = s.lastAdded();
        s.AddCircle(30, 30, plain, 5);
        rec["circle deleted"] = s.lastAdded();
        s.setDeletedOf(s.lastAdded(), 1);
        // Layer 4 with colour 1; every case expects this record to keep layer 4 and deleted 0.
        s.AddPoint(60, 60, AttributeBlock::defaults(4, 0x000001), 0);
        rec["other layer"] = s.lastAdded();
    }
    // Reads the layer straight from the record bytes, 61 past the record start, instead of through
    // an accessor under test.
    uint8_t layerOf(const std::string& n) const { return s.recordBlock().base()[rec.at(n) + 61]; }
};

TEST(ChangeLayer, MovesExactlyTheRecordsEachOperationSelects) {
    struct Case {
        LayerOperation op;
        std::vector<std::string> moved;
    };
    // Move takes every layer-3 record whatever its deleted byte. The other operations leave out
    // deleted (1) and marked (2) lines.
    const Case cases[] = {
        {LayerOperation::Move,
         {"point free", "point coded", "point deleted", "point removed", "open free", "met", "meets", "area coded",
          "area plain", "ring without label", "line deleted", "line marked", "text", "circle deleted"}},
        // Free open lines: first point not shared, or a free last point not shared.
        {LayerOperation::MoveFreeOpenLines, {"open free", "met", "meets"}},
        {LayerOperation::MoveAttributedAreas, {"area coded"}},
        {LayerOperation::MoveUnattributed, {"point free", "open free", "area plain", "ring without label"}},
        {LayerOperation::MoveUnattributedAreas, {"area plain"}},
    };
    for (const Case& c : cases) {
        // A fresh sheet per case, because each ChangeLayer rewrites the layer bytes the next case
        // would read.
        LayerSheet f;
        // The last argument false keeps the colours, so only the layer bytes are checked.
        f.s.ChangeLayer(3, 9, c.op, false);
        for (const auto& [name, off] : f.rec) {
            const bool want = std::find(c.moved.begin(), c.moved.end(), name) != c.moved.end();
            // Expected layer: 4 for the record on layer 4, 9 for those the case lists, 3 for all
            // others.
            EXPECT_EQ(f.layerOf(name), name == "other layer" ? 4
                                       : want                ? 9
                                                             : 3)
                << "operation " << static_cast<int>(c.op) << ": " << name;
        }
    }
}

TEST(ChangeLayer, FreeOpenLineTestLooksAtTheLastPointOnlyWithAFreeEndNode) {
    LayerSheet f;
    // "meets" has endNode 5 and its last point is shared by "met": its first point
    // is free, so it still moves; make its first point shared too and it stays.
    addLine(f.s, {{400, 400}, {500, 500}}, AttributeBlock::defaults(7, 1));
    f.s.ChangeLayer(3, 9, LayerOperation::MoveFreeOpenLines, false);
    EXPECT_EQ(f.layerOf("meets"), 3);
    EXPECT_EQ(f.layerOf("met"), 9);
}

TEST(ChangeLayer, DeleteAndRestoreOnlyToggleBetweenZeroAndOne) {
    LayerSheet f;
    // Delete only turns 0 into 1. Values 2 and 3 survive, and layer 4 is not touched.
    f.s.ChangeLayer(3, 9, LayerOperation::Delete, false);
    const std::map<std::string, uint8_t> afterDelete = {{"point free", 1}, {"point deleted", 1},  {"point removed", 3},
                                                        {"open free", 1},  {"line deleted", 1},   {"line marked", 2},
                                                        {"text", 1},       {"circle deleted", 1}, {"other layer", 0}};
    for (const auto& [name, del] : afterDelete) EXPECT_EQ(f.s.deletedOf(f.rec[name]), del) << name;
    // Restore turns 1 back into 0 for records marked by Delete and for those that were 1 from the
    // start.
    f.s.ChangeLayer(3, 9, LayerOperation::Restore, false);
    const std::map<std::string, uint8_t> afterRestore = {{"point free", 0}, {"point deleted", 0}, {"point removed", 3},
                                                         {"open free", 0},  {"line deleted", 0},  {"line marked", 2},
                                                         {"text", 0},       {"circle deleted", 0}};
    for (const auto& [name, del] : afterRestore) EXPECT_EQ(f.s.deletedOf(f.rec[name]), del) << name;
    EXPECT_EQ(f.layerOf("point free"), 3);  // deleting never moves
}

TEST(ChangeLayer, MovedRecordsTakeTheTargetLayerColourWhenAsked) {
    LayerSheet f;
    // With the colour flag set, a record moved to layer 9 takes its table colour 0x00AA00.
    f.s.ChangeLayer(3, 9, LayerOperation::Move, true);
    EXPECT_EQ(f.s.lineAt(f.rec["open free"])->colour(), 0x00AA00u);
    f.s.environment().layers[9].takesLayerColour = false;
    // Moves everything back to layer 3 so the next move to 9 recolours again, now without the
    // layer colour.
    f.s.ChangeLayer(9, 3, LayerOperation::Move, true);
    f.s.ChangeLayer(3, 9, LayerOperation::Move, true);
    EXPECT_EQ(f.s.lineAt(f.rec["open free"])->colour(), 0x0000BBu);  // the current colour
    // Layer 120 is past the layer table, so the moved point gets the current colour while its
    // layer byte still becomes 120.
    f.s.ChangeLayer(9, 120, LayerOperation::Move, true);             // no table entry above 79
    EXPECT_EQ(f.s.pointAt(f.rec["point free"])->colour(), 0x0000BBu);
    EXPECT_EQ(f.s.pointAt(f.rec["point free"])->layer(), 120);
}

TEST(StoreQueries, IsHiddenFollowsFilterLayerTableAndLayer255) {
    VectorStore s(smallSheet());
    // Only bit 5 is cleared in the colour mask; the case table's first comment names the colour it
    // filters.
    s.environment().colourMask = static_cast<uint16_t>(0xFFFF & ~(1u << 5));  // red (0x0000FF) off
    s.environment().layers[7].visible = false;
    // Cases cover the colour filter, the layer table (layers up to 79), the always-visible 80..254
    // and the always-hidden 255.
    const struct {
        uint8_t layer;
        uint32_t colour;
        bool hidden;
    } cases[] = {
        {1, 0x0000FF, true},                          // filtered colour
        {1, 0xFF0000FF, true},                        // only the low 24 bits count
        {1, 0x0000FE, false},                         // a colour outside the table is never filtered
        {1, 0x00FF00, false},   {7, 0x00FF00, true},  // invisible table layer
        {80, 0x00FF00, false},                        // 80..254 always visible
        {254, 0x00FF00, false}, {255, 0x00FF00, true},
    };
    for (const auto& c : cases) EXPECT_EQ(s.IsHidden(c.layer, c.colour), c.hidden) << int(c.layer) << " " << c.colour;
}

TEST(StoreQueries, IsUnattributedNeedsNoCodeNoElevationAndABlankDescriptor) {
    // A default block has code 0, the 10000.0 elevation and an empty descriptor, so it counts as
    // unattributed.
    AttributeBlock a;
    EXPECT_TRUE(VectorStore::IsUnattributed(a));
    a.setDescriptor("  \t ");
    EXPECT_TRUE(VectorStore::IsUnattributed(a));
    a.setDescriptor(" x ");
    EXPECT_FALSE(VectorStore::IsUnattributed(a));
    a = AttributeBlock{};
    // 10000.0 is read as no elevation; any other value, such as 9998.5, makes the block
    // attributed.
    a.elevation = 10000.0;
    EXPECT_TRUE(VectorStore::IsUnattributed(a));
    a.elevation = 9998.5;
    EXPECT_FALSE(VectorStore::IsUnattributed(a));
    a = AttributeBlock{};
    a.code = 3;
    EXPECT_FALSE(VectorStore::IsUnattributed(a));
    a = AttributeBlock{};
    a.attr[2] = 5;  // user attributes do not count
    EXPECT_TRUE(VectorStore::IsUnattributed(a));
}

TEST(StoreQueries, EndIsSharedOnlyByOtherLiveVisibleLinesExactly) {
    VectorStore s(smallSheet());
    const RecordOffset self = addLine(s, {{300, 300}, {500, 300}});
    // The only line so far is the excluded record itself, so nothing shares its end.
    EXPECT_FALSE(s.EndIsShared(300, 300, self));
    const RecordOffset other = addLine(s, {{300, 300}, {300, 100}});
    EXPECT_TRUE(s.EndIsShared(300, 300, self));
    // Ends are compared exactly: a 0.01 offset in y is not a match.
    EXPECT_FALSE(s.EndIsShared(300, 300.01f, self));
    s.lineAt(other)->setDeleted(1);
    EXPECT_FALSE(s.EndIsShared(300, 300, self));
    s.lineAt(other)->setDeleted(0);
    // Layer 255 is always hidden, so a hidden line no longer shares the end.
    s.lineAt(other)->setLayer(255);
    EXPECT_FALSE(s.EndIsShared(300, 300, self));
    // A line passing through the point without ending there does not count.
    addLine(s, {{200, 300}, {300, 300}, {400, 250}});
    EXPECT_FALSE(s.EndIsShared(300, 300, self));
    // The match can be this line's last point as well as its first.
    addLine(s, {{300, 500}, {300, 300}});  // last point counts
    EXPECT_TRUE(s.EndIsShared(300, 300, self));
}

TEST(StoreQueries, DistanceAndAngles) {
    EXPECT_FLOAT_EQ(Distance(0.0f, 0.0f, 3.0f, 4.0f), 5.0f);
    EXPECT_DOUBLE_EQ(Distance(1.0, 1.0, 4.0, 5.0), 5.0);
    struct Case {
        // Each vector is given as start x, start y, end x, end y.
        double a[4], b[4];
        double cosine, angle;
    };
    const Case cases[] = {
        {{0, 0, 1, 0}, {0, 0, 0, 1}, 0.0, 1.5707963267948966},
        {{0, 0, 2, 0}, {5, 5, 7, 5}, 1.0, 0.0},
        {{0, 0, 2, 0}, {5, 5, 3, 5}, -1.0, 3.1415926535},
        {{0, 0, 0, 0}, {0, 0, 1, 1}, 1.0, 0.0},  // zero-length vector
        {{0, 0, 1, 1}, {0, 0, 1, 0}, 0.7071067811865475, 0.7853981633974483},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CosAngle(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]), c.cosine, 1e-12);
        EXPECT_NEAR(Angle(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3]), c.angle, 1e-12);
    }
    // Exactly opposite gives the stated pi, not acos(-1).
    EXPECT_EQ(Angle(0, 0, 3, 0, 0, 0, -7, 0), 3.1415926535);
}

TEST(StoreQueries, AutosaveTickSavesWhenTheCountReachesTheInterval) {
    testing::TempDir dir;
    StoreEnvironment env = smallSheet();
    // Saves on every third tick; addLine below leaves the store modified so a save has something
    // to write.
    env.autosaveEdits = 3;
    VectorStore s(env);
    s.setVectorPath(dir.file("a.vec"));
    addLine(s, {{1, 1}, {9, 9}});
    EXPECT_EQ(s.AutosaveTick(), VecErrorCode::NoError);
    EXPECT_EQ(s.AutosaveTick(), VecErrorCode::NoError);
    // After two ticks the counter is 2 and still below the interval, so no file has been written
    // yet.
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.vec")));
    EXPECT_EQ(s.autosaveCounter(), 2);
    // The third tick reaches 3. It writes both the .vec file and its .idx companion, resets the
    // counter and clears modified.
    EXPECT_EQ(s.AutosaveTick(), VecErrorCode::NoError);
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.vec")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.idx")));
    EXPECT_EQ(s.autosaveCounter(), 0);
    EXPECT_FALSE(s.modified());
    // Interval 0: never.
    s.environment().autosaveEdits = 0;
    std::filesystem::remove(dir.file("a.vec"));
    // With interval 0, ten ticks write nothing even though the removed file would be recreated by
    // a save.
    for (int i = 0; i < 10; ++i) s.AutosaveTick();
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.vec")));
}

}  // namespace
}  // namespace kestrik
