// The tile index region: fresh layout, list growth, removal, registration of lines
// and the rebuild from the records.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>

#include "store_fixture.h"

namespace kestrik {
namespace {

using testing::addLine;
using testing::smallSheet;
using testing::tileEntries;

TEST(TileIndex, FreshLayoutIsSlotArrayThenEightyEntryLists) {
    // Tiles are 640 x 400: ceil(2000/640)=4 columns and ceil(1500/400)=4 rows. That gives 16 tiles
    // plus slot 0 for the object list, 17 slots.
    VectorStore s(smallSheet(2000, 1500));  // 4 x 4 tiles, 17 slots
    const TileIndex& ix = s.tileIndex();
    EXPECT_EQ(ix.tileColumns(), 4u);
    EXPECT_EQ(ix.tileRows(), 4u);
    ASSERT_EQ(ix.slotCount(), 17u);
    // Each slot takes 8 bytes and each fresh list holds 80 entries of 8 bytes (640). So 136 + 17 ×
    // 640 = 11016 bytes are in use.
    EXPECT_EQ(ix.usedSize(), 17u * 8 + 17u * 640);
    for (size_t k = 0; k < 17; ++k) {
        // A slot holds a 32-bit list offset, then a 16-bit capacity and a 16-bit count. Slot k's
        // list starts at 136 + 640k, so the lists follow the slot array in slot order.
        EXPECT_EQ(loadLE<uint32_t>(ix.bytes() + 8 * k), 17 * 8 + k * 640) << k;
        EXPECT_EQ(loadLE<uint16_t>(ix.bytes() + 8 * k + 4), 80) << k;
        EXPECT_EQ(loadLE<uint16_t>(ix.bytes() + 8 * k + 6), 0) << k;
    }
    // Both divisions round up, so one extra unit past a whole tile adds a column or row.
    EXPECT_EQ(TileIndex::columnsFor(640), 1u);
    EXPECT_EQ(TileIndex::columnsFor(641), 2u);
    EXPECT_EQ(TileIndex::rowsFor(400), 1u);
    EXPECT_EQ(TileIndex::rowsFor(401), 2u);
}

TEST(TileIndex, FullListMovesToTheEndWithFortyMoreEntries) {
    VectorStore s(smallSheet(2000, 1500));
    const size_t fresh = s.tileIndex().usedSize();
    // Slot is 1 + row × 4 + column, so (1,2) is slot 10; (3,3) is slot 16 and (-1,0) is slot 0.
    const int64_t slot = s.tileIndex().slotOf(1, 2);
    // Eighty entries exactly fill the fresh list, so nothing moves and the used size stays put.
    for (uint32_t i = 0; i < 80; ++i) s.TileAdd(1, 2, static_cast<RecordOffset>(i), i + 1000);
    EXPECT_EQ(s.tileIndex().slot(static_cast<size_t>(slot)).capacity, 80);
    EXPECT_EQ(s.tileIndex().usedSize(), fresh);

    // The list is copied to the end of the used area with capacity 120. The used size grows by 120
    // × 8 = 960, and the old 640 bytes are left in place.
    s.TileAdd(1, 2, 80, 1080);  // the 81st entry moves the list
    TileSlot sl = s.tileIndex().slot(static_cast<size_t>(slot));
    EXPECT_EQ(sl.listOffset, fresh);
    EXPECT_EQ(sl.capacity, 120);
    EXPECT_EQ(sl.count, 81);
    EXPECT_EQ(s.tileIndex().usedSize(), fresh + 120 * 8);

    // Entry 121 overflows again: a 160-entry list goes after the 120-entry one and neither older
    // list is reclaimed.
    for (uint32_t i = 81; i < 121; ++i) s.TileAdd(1, 2, static_cast<RecordOffset>(i), i + 1000);
    sl = s.tileIndex().slot(static_cast<size_t>(slot));
    EXPECT_EQ(sl.listOffset, fresh + 120 * 8);
    EXPECT_EQ(sl.capacity, 160);
    EXPECT_EQ(s.tileIndex().usedSize(), fresh + 120 * 8 + 160 * 8);
    const auto entries = tileEntries(s, 1, 2);
    ASSERT_EQ(entries.size(), 121u);
    // Entries keep their insertion order across both moves.
    for (uint32_t i = 0; i < 121; ++i) EXPECT_EQ(entries[i], (TileEntry{i, i + 1000})) << i;
    // The neighbours' lists are untouched.
    EXPECT_TRUE(tileEntries(s, 0, 2).empty());
    EXPECT_TRUE(tileEntries(s, 2, 2).empty());
}

TEST(TileIndex, RemoveTakesTheFirstMatchAndShiftsTheRest) {
    VectorStore s(smallSheet());
    for (TileEntry e : {TileEntry{10, 0}, TileEntry{11, 3}, TileEntry{10, 1}, TileEntry{12, 0}, TileEntry{10, 0}})
        s.TileAdd(1, 1, static_cast<RecordOffset>(e.record), e.second);
    // {10,0} entries exist but the second word differs, so only {10,1} goes; the later entries
    // shift down one place.
    s.TileRemove(1, 1, 10, 1);  // both words must match
    EXPECT_EQ(tileEntries(s, 1, 1), (std::vector<TileEntry>{{10, 0}, {11, 3}, {12, 0}, {10, 0}}));
    s.TileRemove(1, 1, 10, 0);  // only the first of two equal entries
    EXPECT_EQ(tileEntries(s, 1, 1), (std::vector<TileEntry>{{11, 3}, {12, 0}, {10, 0}}));
    s.TileRemove(1, 1, 99, 0);  // absent: nothing happens
    EXPECT_EQ(tileEntries(s, 1, 1).size(), 3u);
}

TEST(TileIndex, SlotsOutsideTheArrayAreIgnored) {
    VectorStore s(smallSheet(2000, 1500));  // slots 0..16
    const size_t used = s.tileIndex().usedSize();
    s.TileAdd(3, 3, 1, 0);   // slot 16, the last one
    // Slot 17 is past the array and -5 gives a negative slot. Both calls are dropped without
    // growing the region or setting an error.
    s.TileAdd(0, 4, 2, 0);   // slot 17: ignored
    s.TileAdd(-5, 0, 3, 0);  // negative: ignored
    s.TileAdd(-1, 0, 4, 3);  // slot 0, the object list
    EXPECT_EQ(tileEntries(s, 3, 3), (std::vector<TileEntry>{{1, 0}}));
    EXPECT_EQ(tileEntries(s, -1, 0), (std::vector<TileEntry>{{4, 3}}));
    EXPECT_EQ(s.tileIndex().usedSize(), used);
    EXPECT_EQ(s.error(), VecErrorCode::NoError);
}

// Tiles a new line is registered in by the corner test, worked out by hand on a
// 2000 x 1500 sheet (4 x 4 tiles of 640 x 400).
struct RegistrationCase {
    const char* name;
    std::vector<VecPoint> points;
    // Second word per tile: the index of the segment on which the line first enters that tile.
    std::map<std::pair<int, int>, std::vector<uint32_t>> tiles;  // (column, row) -> second words
};

class NewLineRegistration : public ::testing::TestWithParam<RegistrationCase> {};

TEST_P(NewLineRegistration, TakesExactlyTheTilesTheLineCrosses) {
    const RegistrationCase& c = GetParam();
    VectorStore s(smallSheet());
    // Clears the point buffer, then pushes the case's points one by one from the vector.
    testing::fillBuffer(s, {});
    for (VecPoint p : c.points) s.pointBuffer().push(p);
    s.AddDigitizedLine(false, 0, AttributeBlock{});
    // The first record on an empty store sits at offset 0, so every entry's record word must be 0.
    ASSERT_EQ(s.lastAdded(), 0);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            std::vector<uint32_t> got;
            for (const TileEntry& e : tileEntries(s, col, row)) {
                EXPECT_EQ(e.record, 0u);
                got.push_back(e.second);
            }
            const auto it = c.tiles.find({col, row});
            EXPECT_EQ(got, it == c.tiles.end() ? std::vector<uint32_t>{} : it->second)
                << c.name << " tile " << col << "," << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewLineRegistration,
    ::testing::Values(
        RegistrationCase{"inside one tile", {{10, 10}, {600, 390}}, {{{0, 0}, {0}}}},
        RegistrationCase{"shallow, passing below a corner tile",
                         {{100, 100}, {1300, 420}},
                         {{{0, 0}, {0}}, {{1, 0}, {0}}, {{1, 1}, {0}}, {{2, 1}, {0}}}},
        RegistrationCase{"steep down one column",
                         {{50, 50}, {60, 1300}},
                         {{{0, 0}, {0}}, {{0, 1}, {0}}, {{0, 2}, {0}}, {{0, 3}, {0}}}},
        RegistrationCase{"through a tile corner exactly", {{320, 200}, {960, 600}}, {{{0, 0}, {0}}, {{1, 1}, {0}}}},
        RegistrationCase{"second segment up a diagonal",
                         {{1300, 1300}, {1250, 1250}, {100, 100}},
                         {{{2, 3}, {0}}, {{1, 3}, {0}}, {{1, 2}, {1}}, {{1, 1}, {1}}, {{0, 1}, {1}}, {{0, 0}, {1}}}}),
    [](const auto& info) {
        // Parameter names may hold only letters, digits and underscores, so every other character
        // becomes '_'.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(TileIndex, RegisterLineAddThenRemoveLeavesTheIndexAsItWas) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0, 2000), y(0, 1500);
    VectorStore s(smallSheet());
    std::vector<VecPoint> pts;
    for (int i = 0; i < 12; ++i) pts.push_back({x(rng), y(rng)});
    // Stored as a plain line (registered by the corner test), then walked again.
    int start = 0;
    // A start of -1 afterwards is what the assertion takes as success.
    s.AddPlainLine(pts.data(), start, static_cast<int>(pts.size()));
    ASSERT_EQ(start, -1);
    auto allEntries = [&] {
        std::vector<std::vector<TileEntry>> v;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) v.push_back(tileEntries(s, c, r));
        return v;
    };
    const auto before = allEntries();
    // Adding through the walk writes a second set of entries equal to the corner-test set, so the
    // lists change.
    s.RegisterLine(0, 0, true, 12);
    EXPECT_NE(allEntries(), before);
    // Removal takes the first match each time. The entries left have the same values and order, so
    // the index compares equal to before.
    s.RegisterLine(0, 0, false, 12);
    EXPECT_EQ(allEntries(), before);
}

TEST(TileIndex, RegisterLineWalksEveryTileAlongTheSegment) {
    VectorStore s(smallSheet());
    const VecPoint pts[] = {{100, 100}, {1300, 420}};
    int start = 0;
    s.AddPlainLine(pts, start, 2);
    // Removal through the walk empties every tile, so the walk and the corner test chose the same
    // tiles for this line.
    s.RegisterLine(0, 0, false, 2);  // the walk finds every entry the corner test made
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(tileEntries(s, c, r).empty()) << c << "," << r;
    s.RegisterLine(0, 0, true, 2);
    EXPECT_EQ(tileEntries(s, 0, 0), (std::vector<TileEntry>{{0, 0}}));
    EXPECT_EQ(tileEntries(s, 1, 0), (std::vector<TileEntry>{{0, 0}}));
    EXPECT_EQ(tileEntries(s, 1, 1), (std::vector<TileEntry>{{0, 0}}));
    EXPECT_EQ(tileEntries(s, 2, 1), (std::vector<TileEntry>{{0, 0}}));
    EXPECT_TRUE(tileEntries(s, 2, 0).empty());
}

TEST(TileIndex, RegisterLineFromAnInnerPointStartsAtThePreviousTile) {
    VectorStore s(smallSheet());
    const VecPoint pts[] = {{100, 100}, {700, 100}, {760, 120}, {1400, 120}};
    int start = 0;
    s.AddPlainLine(pts, start, 4);
    // Clears the corner-test entries so the walks below start from empty lists.
    s.RegisterLine(0, 0, false, 4);
    // From point 2: point 1 shares its tile, so the walk starts in tile (1,0) with
    // segment 2 and enters (2,0) on that segment.
    s.RegisterLine(0, 2, true, 4);
    EXPECT_TRUE(tileEntries(s, 0, 0).empty());
    EXPECT_EQ(tileEntries(s, 1, 0), (std::vector<TileEntry>{{0, 2}}));
    EXPECT_EQ(tileEntries(s, 2, 0), (std::vector<TileEntry>{{0, 2}}));
    // From point 1: point 0 lies in another tile, which is handled first.
    s.RegisterLine(0, 2, false, 4);
    s.RegisterLine(0, 1, true, 4);
    EXPECT_EQ(tileEntries(s, 0, 0), (std::vector<TileEntry>{{0, 0}}));
    EXPECT_EQ(tileEntries(s, 1, 0), (std::vector<TileEntry>{{0, 1}}));
    EXPECT_EQ(tileEntries(s, 2, 0), (std::vector<TileEntry>{{0, 2}}));
}

TEST(TileIndex, RegisterLineStopsAtAZeroLengthSegment) {
    VectorStore s(smallSheet());
    // Segment 1 has zero length; the walk stops there, so segment 2 toward (1400,900) is never
    // registered.
    const VecPoint pts[] = {{100, 100}, {700, 100}, {700, 100}, {1400, 900}};
    int start = 0;
    s.AddPlainLine(pts, start, 4);  // an inner repeated point is kept
    ASSERT_EQ(s.lineAt(0)->pointCount(), 4);
    ASSERT_TRUE(s.tileIndex().buildEmpty());
    s.RegisterLine(0, 0, true, 4);
    EXPECT_EQ(tileEntries(s, 0, 0), (std::vector<TileEntry>{{0, 0}}));
    EXPECT_EQ(tileEntries(s, 1, 0), (std::vector<TileEntry>{{0, 0}}));
    EXPECT_TRUE(tileEntries(s, 1, 1).empty());  // segment 2 is never walked
    EXPECT_TRUE(tileEntries(s, 2, 2).empty());
}

TEST(TileIndex, RebuildMatchesTheIndexBuiltByAppends) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> x(0, 2000), y(0, 1500);
    VectorStore s(smallSheet());
    for (int i = 0; i < 60; ++i) {
        testing::fillBuffer(s, {});
        // Lines of 2 to 8 points, with a point every fifth line and a circle every ninth, so the
        // rebuild meets all three kinds.
        const int n = 2 + i % 7;
        for (int k = 0; k < n; ++k) s.pointBuffer().push({x(rng), y(rng)});
        s.AddDigitizedLine(false, 0, AttributeBlock{});
        if (i % 5 == 0) s.AddPoint(x(rng), y(rng), AttributeBlock{}, 0);
        if (i % 9 == 0) s.AddCircle(x(rng), y(rng), AttributeBlock{}, 10);
    }
    ASSERT_EQ(s.error(), VecErrorCode::NoError);
    const std::vector<uint8_t> incremental(s.tileIndex().bytes(), s.tileIndex().bytes() + s.tileIndex().usedSize());
    ASSERT_TRUE(s.RebuildIndex());
    const std::vector<uint8_t> rebuilt(s.tileIndex().bytes(), s.tileIndex().bytes() + s.tileIndex().usedSize());
    // The whole region must match byte for byte, including list offsets and capacities, so the
    // rebuild has to grow lists in the same order as the appends.
    EXPECT_EQ(rebuilt, incremental);
}

TEST(TileIndex, RebuildStopsAtAnUnknownKindAndAtPointsOffTheSheet) {
    VectorStore s(smallSheet());
    // Segment 0 gives (0,0) and (1,0). The walk stops at (2100,100), past the 2000-wide sheet, so
    // nothing further is indexed.
    addLine(s, {{100, 100}, {700, 100}, {2100, 100}, {1500, 1200}});  // third point off the sheet
    s.AddPoint(1000, 1000, AttributeBlock{}, 0);
    const size_t goodEnd = s.usedSize();
    // A deleted point and a deleted line stay out of the rebuilt index.
    s.AddPoint(1700, 1300, AttributeBlock{}, 0);
    s.setDeletedOf(s.lastAdded(), 3);
    const RecordOffset gone = addLine(s, {{10, 1300}, {20, 1350}});
    s.setDeletedOf(gone, 1);
    // A stray kind byte, then a record that the walk must never reach.
    RecordBlock& b = s.recordBlock();
    // Reserves one byte at the end of the records, then writes kind 9 into it so the rebuild meets
    // a kind it does not know.
    ASSERT_TRUE(b.makeRoom(1, true));
    b.base()[b.used()] = 9;
    b.setUsed(b.used() + 1);
    s.AddPoint(1200, 200, AttributeBlock{}, 0);
    ASSERT_TRUE(s.RebuildIndex());
    EXPECT_EQ(tileEntries(s, 0, 0), (std::vector<TileEntry>{{0, 0}}));
    EXPECT_EQ(tileEntries(s, 1, 0), (std::vector<TileEntry>{{0, 0}}));
    EXPECT_TRUE(tileEntries(s, 2, 0).empty());  // beyond the point off the sheet
    EXPECT_TRUE(tileEntries(s, 2, 2).empty());
    // The point at (1000,1000) falls in column 1, row 2. It was the last record before goodEnd,
    // and the test takes its record as 89 bytes long.
    EXPECT_EQ(tileEntries(s, 1, 2), (std::vector<TileEntry>{{static_cast<uint32_t>(goodEnd - 89), 0}}));
    EXPECT_TRUE(tileEntries(s, 2, 3).empty());      // deleted point
    EXPECT_TRUE(tileEntries(s, 0, 3).empty());      // deleted line
    // The point at (1200,200) also lies in tile (1,0), but the rebuild stopped at the stray byte,
    // so only the line's entry is there.
    EXPECT_TRUE(tileEntries(s, 1, 0).size() == 1);  // the point after the stray byte is not indexed
}

}  // namespace
}  // namespace kestrik
