// The vector file and the index file: byte-exact round trips, the locating blocks,
// damaged and lying files, index checking, atomic saves and backups.
#include "vector/vector_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/operator.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "store_fixture.h"
#include "vector/vector_file_check.h"

namespace kestrik {
namespace {

using testing::addLine;
using testing::readFileBytes;
using testing::smallSheet;
using testing::TempDir;
using testing::writeFileBytes;

// Copies only the used part of the record block, from base() for usedSize() bytes, so it can be
// compared byte for byte with file contents; the committed tail beyond usedSize() is left out.
std::string blockString(const VectorStore& s) {
    return std::string(reinterpret_cast<const char*>(s.recordBlock().base()), s.usedSize());
}
// The same for the tile index: only its used size, which is what the index file is expected to
// hold.
std::string indexString(const VectorStore& s) {
    return std::string(reinterpret_cast<const char*>(s.tileIndex().bytes()), s.tileIndex().usedSize());
}
// The header's raw bytes; every expected file image in these tests begins with this string.
std::string headerString(const VectorFileHeader& h) { return std::string(h.bytes().begin(), h.bytes().end()); }

// A sheet with every record kind, a grown tile list and a deleted line.
void fillSample(VectorStore& s) {
    AttributeBlock a = AttributeBlock::defaults(3, 0x123456);
    a.code = 9;
    a.setDescriptor("sample");
    a.elevation = 250.5;
    addLine(s, {{100, 100}, {700, 150}, {1300, 420}, {1900, 1400}}, a);
    testing::fillBuffer(s, {{300, 600}, {600, 500}, {800, 800}, {300, 600}});
    s.pointBuffer()[4] = VecPoint{500, 650};
    s.AddDigitizedLine(false, 2, a);
    // Ninety points with distinct x; the checker test below expects exactly 90 live points, all
    // from this loop.
    for (int i = 0; i < 90; ++i) s.AddPoint(10.0f + static_cast<float>(i), 20, a, static_cast<uint16_t>(i));
    // This line is added only to be marked deleted, so the saved file holds a deleted record that
    // still sits in the block.
    const RecordOffset gone = addLine(s, {{50, 1400}, {60, 1300}});
    s.setDeletedOf(gone, 1);
    s.AddText(5, 6, "text", a, 7, 8);
    s.AddCircle(900, 900, a, 40);
    s.AddArc(1000, 1000, a, 30, 1030, 1000, 1000, 970);
    // An ASSERT in a void helper returns only from fillSample, so a failure here is reported but
    // the calling test still runs its own checks.
    ASSERT_EQ(s.error(), VecErrorCode::NoError);
}

TEST(VectorFile, SaveAndReopenRoundTripsEveryByte) {
    TempDir dir;
    const std::string vec = dir.file("sheet.vec");
    VectorStore s(smallSheet());
    s.setVectorPath(vec);
    fillSample(s);
    SheetTransform t;
    // The coefficients only need to survive the round trip; toPixelY is compared after reopening.
    t.toUserX = {0, 2, 0, 500000};
    t.toPixelY = {0, 0, -0.5, 3000};
    s.setSheetTransform(t);
    // A count below five keeps the header-only layout, so the file is the header followed directly
    // by the records, as the next check expects.
    s.header().setLocatePointCount(4);
    ASSERT_EQ(s.Save(), VecErrorCode::NoError);

    // The files are the header and the block, and the index region, byte for byte.
    EXPECT_TRUE(readFileBytes(vec) == headerString(s.header()) + blockString(s));
    // Save also writes the index beside the vector file, with the same stem and an idx extension,
    // holding the used part of the in-memory index.
    EXPECT_TRUE(readFileBytes(dir.file("sheet.idx")) == indexString(s));
    // A successful Save clears the modified flag.
    EXPECT_FALSE(s.modified());

    // The environment passed here is 10 by 10, yet the header compared next must equal the saved
    // one, so the header comes from the file.
    auto back = VectorStore::Create(smallSheet(10, 10), vec, nullptr);
    ASSERT_EQ(back->error(), VecErrorCode::NoError);
    EXPECT_EQ(headerString(back->header()), headerString(s.header()));
    EXPECT_TRUE(blockString(*back) == blockString(s));
    EXPECT_TRUE(indexString(*back) == indexString(s));  // taken from the file, grown list included
    EXPECT_EQ(back->sheetTransform().toPixelY, t.toPixelY);
    EXPECT_EQ(back->documentLocateCount(), 4);
    // After loading, the block commits its used size plus 49,152 bytes, which leaves room for
    // appends.
    EXPECT_EQ(back->recordBlock().committed(), s.usedSize() + 49'152);
    // Appending after the reopen continues the block.
    EXPECT_EQ(back->AddPoint(5, 5, AttributeBlock{}, 0), VecErrorCode::NoError);
    // The new record starts at offset usedSize() of the saved store, right after the last record
    // read from the file.
    EXPECT_EQ(back->lastAdded(), static_cast<RecordOffset>(s.usedSize()));
}

TEST(VectorFile, LocatingBlocksFollowTheHeaderFromFiveLocatingPoints) {
    TempDir dir;
    const std::string vec = dir.file("m.vec");
    VectorStore s(smallSheet());
    addLine(s, {{1, 1}, {9, 9}});
    // Seven locating points make the file carry the two locating blocks between the header and the
    // records.
    s.header().setLocatePointCount(7);
    // Twenty-five distinct entries in each block, so a mixed-up entry or a swapped block order
    // shows in the byte comparison.
    for (int i = 0; i < 25; ++i) {
        GeorefBlocks::setEntry(s.georefBlocks().pixelPoints, i, i * 1.5, i * 2.5);
        GeorefBlocks::setEntry(s.georefBlocks().mapPoints, i, 1e6 + i, 3e6 - i);
    }
    // SaveVector writes to the path it is given, while Save elsewhere uses the path set with
    // setVectorPath.
    ASSERT_EQ(SaveVector(s, vec), VecErrorCode::NoError);
    const auto& g = s.georefBlocks();
    const std::string blocks(g.pixelPoints.begin(), g.pixelPoints.end());
    const std::string blocks2(g.mapPoints.begin(), g.mapPoints.end());
    // Expected layout: header, pixel-point block, map-point block, then the records.
    EXPECT_TRUE(readFileBytes(vec) == headerString(s.header()) + blocks + blocks2 + blockString(s));

    VectorStore back(smallSheet());
    ASSERT_EQ(OpenVector(back, vec, nullptr), VecErrorCode::NoError);
    // The counts 7 and then 4 in these tests are in range, so documentLocateCount repeats the
    // header's count.
    EXPECT_EQ(back.georefBlocks(), s.georefBlocks());
    EXPECT_EQ(back.documentLocateCount(), 7);
    EXPECT_TRUE(blockString(back) == blockString(s));
}

TEST(VectorFile, HeaderCornersFillTheLocatingBlocksBelowFivePoints) {
    TempDir dir;
    // The arguments are width, height and resolution, matching the raster test below, where
    // makeNew(3000, 2000, 400) is built for a 3000 by 2000 raster at resolution 400.
    VectorFileHeader h = VectorFileHeader::makeNew(2000, 1500, 300);
    // Four points: below five, so the file is the header alone and the blocks are filled from the
    // header corners on open.
    h.setLocatePointCount(4);
    // Slots hold P1, P4, P2, P3.
    h.setPixelCorner(0, {10, 20});
    h.setPixelCorner(1, {11, 1490});
    h.setPixelCorner(2, {1990, 21});
    h.setPixelCorner(3, {1991, 1491});
    h.setCornerValue(0, {100, 200});
    h.setCornerValue(1, {101, 190});
    h.setCornerValue(2, {110, 201});
    h.setCornerValue(3, {111, 191});
    // The file holds only the header: no blocks and no records.
    writeFileBytes(dir.file("c.vec"), headerString(h));
    VectorStore s(smallSheet());
    ASSERT_EQ(OpenVector(s, dir.file("c.vec"), nullptr), VecErrorCode::NoError);
    const GeorefBlocks& g = s.georefBlocks();
    // Entry 0 stays zero; entries 1 to 4 take P1 to P4 from slots 0, 2, 3 and 1. For example,
    // entry 2 comes from slot 2: pixel (1990, 21), value (110, 201).
    const double px[5][2] = {{0, 0}, {10, 20}, {1990, 21}, {1991, 1491}, {11, 1490}};
    const double mp[5][2] = {{0, 0}, {100, 200}, {110, 201}, {111, 191}, {101, 190}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(GeorefBlocks::entryX(g.pixelPoints, i), px[i][0]) << i;
        EXPECT_EQ(GeorefBlocks::entryY(g.pixelPoints, i), px[i][1]) << i;
        EXPECT_EQ(GeorefBlocks::entryX(g.mapPoints, i), mp[i][0]) << i;
        EXPECT_EQ(GeorefBlocks::entryY(g.mapPoints, i), mp[i][1]) << i;
    }
}

TEST(VectorFile, HeaderOnlyFileOpensAsAnEmptySheet) {
    TempDir dir;
    // A header alone, for a 1280 by 800 sheet with resolution 0.
    writeFileBytes(dir.file("e.vec"), headerString(VectorFileHeader::makeNew(1280, 800, 0)));
    auto s = VectorStore::Create(smallSheet(), dir.file("e.vec"), nullptr);
    EXPECT_EQ(s->error(), VecErrorCode::NoError);
    EXPECT_EQ(s->usedSize(), 0u);
    EXPECT_FALSE(s->firstRecord());
    EXPECT_EQ(s->tileColumns(), 2u);
    EXPECT_EQ(s->tileRows(), 2u);
    // Even with no records, a complete empty index is built.
    EXPECT_EQ(s->tileIndex().usedSize(), 5u * 648);
}

TEST(VectorFile, OutOfRangeLocateCountIsZeroForTheDocumentButKeptInTheFile) {
    TempDir dir;
    VectorFileHeader h = VectorFileHeader::makeNew(2000, 1500, 300);
    // 60 is out of range for the document, yet 800 bytes of locating blocks are still read after
    // the header, as for any count of five or more.
    h.setLocatePointCount(60);
    // Filler for the two blocks; their content does not matter, only that these bytes are skipped
    // and not read as records.
    const std::string blocks(800, '\x5A');
    VectorStore src(smallSheet());
    addLine(src, {{1, 1}, {9, 9}});
    writeFileBytes(dir.file("l.vec"), headerString(h) + blocks + blockString(src));
    VectorStore s(smallSheet());
    ASSERT_EQ(OpenVector(s, dir.file("l.vec"), nullptr), VecErrorCode::NoError);
    // The document sees 0 while the header keeps 60, so a save writes the count back unchanged.
    EXPECT_EQ(s.documentLocateCount(), 0);
    EXPECT_EQ(s.header().locatePointCount(), 60);
    EXPECT_TRUE(blockString(s) == blockString(src));  // the 800 bytes were read as blocks
    ASSERT_EQ(SaveVector(s, dir.file("l2.vec")), VecErrorCode::NoError);
    // Saving reproduces the input byte for byte, with the filler blocks and the out-of-range count
    // included.
    EXPECT_TRUE(readFileBytes(dir.file("l2.vec")) == readFileBytes(dir.file("l.vec")));
}

// Files that are short, cut or lie about their sizes: the right code, an empty
// record block, and no read outside the file.
TEST(VectorFile, DamagedFilesGiveTheirCodeAndAnEmptySheet) {
    TempDir dir;
    VectorStore good(smallSheet());
    fillSample(good);
    // Pieces of a good file, used to build each damaged variant below.
    const std::string header = headerString(good.header());
    const std::string block = blockString(good);
    // Five locating points require 800 bytes of blocks after the 272-byte header, 1,072 bytes in
    // all, while this file has only 972.
    VectorFileHeader located = good.header();
    located.setLocatePointCount(5);
    VectorFileHeader huge = good.header();
    // Width and height at the largest 32-bit value make the tile grid too large to index.
    huge.setWidth(0xFFFFFFFF);
    huge.setHeight(0xFFFFFFFF);
    // The first record starts right after the 272-byte header, so 272 + 89 is the capacity field
    // of the first line; the claimed slots run far past the end of the file.
    std::string lyingCapacity = header + block;
    // The first line's capacity claims 60,000 slots.
    storeLE(reinterpret_cast<uint8_t*>(lyingCapacity.data()) + 272 + 89, uint16_t{60000});

    // Each case pairs the bytes of a file with the error code Create must report for it.
    const struct {
        const char* name;
        std::string bytes;
        VecErrorCode code;
    } cases[] = {
        {"empty file", "", VecErrorCode::FileRw},
        {"cut inside the header", header.substr(0, 100), VecErrorCode::FileRw},
        {"five locating points but shorter than 1072 bytes", headerString(located) + std::string(700, '\0'),
         VecErrorCode::FileRw},
        {"cut inside a record", header + block.substr(0, block.size() - 50), VecErrorCode::FileSize},
        {"a line capacity past the end", lyingCapacity, VecErrorCode::FileSize},
        {"a sheet too large for any index", headerString(huge) + block, VecErrorCode::FileSize},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("bad.vec");
        writeFileBytes(path, c.bytes);
        // The index is removed before each open, so an index left by an earlier case cannot affect
        // the result.
        std::filesystem::remove(dir.file("bad.idx"));
        auto s = VectorStore::Create(smallSheet(2000, 1500), path, nullptr);
        EXPECT_EQ(s->error(), c.code) << c.name;
        EXPECT_EQ(s->usedSize(), 0u) << c.name;
        EXPECT_FALSE(s->firstRecord()) << c.name;
        EXPECT_GT(s->tileIndex().usedSize(), 0u) << c.name;     // an empty index stands
        EXPECT_TRUE(readFileBytes(path) == c.bytes) << c.name;  // the file is left alone
        const VectorFileReport r = checkVectorFile(path);
        // The checker calls a file readable exactly when it holds at least 272 bytes, a whole
        // header; every readable damaged file must yield at least one problem.
        EXPECT_EQ(r.readable, c.bytes.size() >= 272) << c.name;
        if (r.readable) {
            EXPECT_FALSE(r.problems.empty()) << c.name;
        }
    }
}

TEST(VectorFile, StrayBytesAfterTheRecordsAreLeftOutSoAppendsStayReachable) {
    TempDir dir;
    VectorStore src(smallSheet());
    addLine(src, {{1, 1}, {9, 9}});
    src.AddPoint(5, 5, AttributeBlock{}, 0);
    const std::string path = dir.file("tail.vec");
    // Five stray bytes follow the records; the first, 0x40 = 64, is not a known record kind, and
    // the checker reports it below.
    writeFileBytes(path, headerString(src.header()) + blockString(src) + std::string("\x40junk", 5));
    auto s = VectorStore::Create(smallSheet(), path, nullptr);
    EXPECT_EQ(s->error(), VecErrorCode::NoError);
    // usedSize stops after the last whole record, leaving the junk out of the block.
    EXPECT_EQ(s->usedSize(), src.usedSize());
    s->AddPoint(7, 7, AttributeBlock{}, 0);
    RecordOffset last = kNoRecord;
    // Walking every record reaches the point just added, so the append landed right after the last
    // good record and not behind the junk.
    for (auto off = s->firstRecord(); off; off = s->nextRecord(*off)) last = *off;
    EXPECT_EQ(last, s->lastAdded());
    const VectorFileReport r = checkVectorFile(path);
    // The stray tail is the only problem the checker finds.
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_NE(r.problems[0].find("unknown kind byte 64"), std::string::npos) << r.problems[0];
}

TEST(VectorFile, LinesWithoutUsablePointsAreSafeToWalkAndEdit) {
    TempDir dir;
    // Two line records: no slots at all, and two slots claiming 0 points.
    testing::Bytes empty(105), zero(121);
    // Kind byte 1 at offset 0 makes both records lines; the first is 105 bytes with no point
    // slots.
    empty.put<uint8_t>(0, 1);
    // The 16 extra bytes hold two slots of 8 bytes each; offset 89 holds the capacity, 2, as in
    // the lying-capacity case, and the fields at 85 and 87 are set to 3.
    zero.put<uint8_t>(0, 1).put<uint16_t>(89, 2).put<uint16_t>(85, 3).put<uint16_t>(87, 3);
    const std::string path = dir.file("z.vec");
    // The two records follow the header directly, so they sit at block offsets 0 and 105.
    writeFileBytes(path, headerString(VectorFileHeader::makeNew(2000, 1500, 0)) + empty.str() + zero.str());
    auto s = VectorStore::Create(smallSheet(), path, nullptr);
    ASSERT_EQ(s->error(), VecErrorCode::NoError);
    for (RecordOffset off : {0, 105}) {
        ASSERT_TRUE(s->lineAt(off));
        // With no usable point, last() gives (0, 0) instead of reading outside the record.
        EXPECT_EQ(s->lineAt(off)->last(), (VecPoint{0, 0}));
        s->ReverseLine(off);
        s->ReverseChain(off, true);
        s->RegisterLine(off, 0, true, 5);
    }
    // Layer changes walk all records, these two lines included.
    s->ChangeLayer(0, 2, LayerOperation::MoveFreeOpenLines, false);
    s->ChangeLayer(0, 2, LayerOperation::MoveUnattributedAreas, false);
    EXPECT_FALSE(s->EndIsShared(0, 0, kNoRecord));
    // None of the edits marked the zero-point line deleted.
    EXPECT_EQ(s->lineAt(105)->deleted(), 0);
}

TEST(VectorFile, BlockLargerThanItsRegionGivesCode8) {
    TempDir dir;
    const std::string path = dir.file("big.vec");
    writeFileBytes(path, headerString(VectorFileHeader::makeNew(2000, 1500, 0)));
    // A sparse file: the size check comes before any read.
    ASSERT_EQ(::truncate(path.c_str(), 272 + 81'920'000 - 49'152 + 1), 0);
    VectorStore s(smallSheet());
    // The oversized block is rejected with MemAlloc, and the store is left empty.
    EXPECT_EQ(OpenVector(s, path, nullptr), VecErrorCode::MemAlloc);
    EXPECT_EQ(s.usedSize(), 0u);
}

TEST(VectorFile, MissingFileStartsANewSheetForTheRaster) {
    TempDir dir;
    StoreEnvironment env = smallSheet(3000, 2000);
    env.rasterResolution = 400;
    // The path does not exist, so Create starts a new sheet sized from the environment's raster
    // instead of failing.
    auto s = VectorStore::Create(env, dir.file("new.vec"), nullptr);
    EXPECT_EQ(s->error(), VecErrorCode::NoError);
    // The new header equals a fresh one for the 3000 by 2000 raster at resolution 400.
    EXPECT_EQ(headerString(s->header()), headerString(VectorFileHeader::makeNew(3000, 2000, 400)));
    EXPECT_EQ(s->tileColumns(), 5u);
    EXPECT_EQ(s->tileRows(), 5u);
    // A new sheet is writable, unlike the read-only opens below.
    EXPECT_FALSE(s->openedReadOnly());
}

TEST(VectorFile, ReadOnlyFileShowsTheMessageAndStartsEmpty) {
    TempDir dir;
    const std::string path = dir.file("ro.vec");
    VectorStore src(smallSheet());
    addLine(src, {{1, 1}, {9, 9}});
    ASSERT_EQ(SaveVector(src, path), VecErrorCode::NoError);
    ::chmod(path.c_str(), 0444);
    // Rights that override file modes, such as running as root, would let the file open for
    // writing, so the test is skipped in that case.
    if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore file modes";
    testing::ScriptedOperator op;
    auto s = VectorStore::Create(smallSheet(), path, &op);
    // A read-only file is not an error: Create reports NoError, loads no records and shows the
    // message through the operator.
    EXPECT_EQ(s->error(), VecErrorCode::NoError);
    EXPECT_EQ(s->usedSize(), 0u);
    EXPECT_TRUE(s->openedReadOnly());
    // saw matches the exact text passed to the operator, line break included.
    EXPECT_TRUE(op.saw("Can't open vector file!\n Vector file is read only!"));
}

// Index files that do not belong to the records are rebuilt instead of trusted.
TEST(VectorFile, PathThatOpensOnlyForReadingStartsEmptyWithTheMessage) {
    // A directory opens for reading but never for writing, whatever the rights.
    TempDir dir;
    // A directory carrying the vector file's name.
    std::filesystem::create_directory(dir.file("d.vec"));
    testing::ScriptedOperator op;
    auto s = VectorStore::Create(smallSheet(), dir.file("d.vec"), &op);
    EXPECT_EQ(s->error(), VecErrorCode::NoError);
    EXPECT_TRUE(s->openedReadOnly());
    EXPECT_EQ(s->usedSize(), 0u);
    EXPECT_TRUE(op.saw("Can't open vector file!\n Vector file is read only!"));
}

TEST(IndexFile, IsCheckedAndRebuiltWhenItDoesNotFit) {
    TempDir dir;
    const std::string vec = dir.file("s.vec"), idx = dir.file("s.idx");
    VectorStore s(smallSheet());
    s.setVectorPath(vec);
    fillSample(s);
    ASSERT_EQ(s.Save(), VecErrorCode::NoError);
    // The index as saved, including the list that grew in place while fillSample added records.
    const std::string goodIndex = readFileBytes(idx);
    VectorStore fresh(smallSheet());
    fillSample(fresh);
    // A store filled the same way, with its index built from scratch; every rejected index file
    // must be replaced by exactly this.
    ASSERT_TRUE(fresh.RebuildIndex());
    const std::string rebuilt = indexString(fresh);
    ASSERT_NE(rebuilt, goodIndex);  // the saved one has a list grown in place

    // Returns a copy of the saved index with one little-endian 32-bit value written at byte off,
    // so each case damages exactly one field.
    auto patch = [&](size_t off, uint32_t v) {
        std::string b = goodIndex;
        storeLE(reinterpret_cast<uint8_t*>(b.data()) + off, v);
        return b;
    };
    const size_t firstList = 17 * 8;  // slot 0's list: the texts, circles and arcs
    // An index left by an older version of the sheet: its offsets name other records.
    VectorStore older(smallSheet());
    older.AddPoint(10, 10, AttributeBlock{}, 0);
    older.AddPoint(20, 10, AttributeBlock{}, 0);
    addLine(older, {{100, 100}, {1900, 1400}});
    ASSERT_TRUE(older.RebuildIndex());
    // Each case states whether opening with that index file must rebuild the index or keep the
    // saved one.
    const struct {
        const char* name;
        std::string bytes;
        bool rebuilt;
    } cases[] = {
        {"the saved index", goodIndex, false},
        {"missing", "", true},  // written as an absent file below
        {"an entry naming the middle of a record", patch(firstList, 5), true},
        {"an entry past the block", patch(firstList, 1'000'000), true},
        {"a list outside the region", patch(8, 0x7FFFFFF0), true},
        {"a list over the slot array", patch(8, 0), true},
        {"a count above the capacity", patch(4, 0xFFFF0001), true},
        {"an index of another sheet", indexString(older), true},
        {"shorter than its slot array", goodIndex.substr(0, 40), true},
    };
    for (const auto& c : cases) {
        // The missing case deletes the index file instead of writing an empty one; an empty file
        // is tried after the loop.
        if (std::string(c.name) == "missing")
            std::filesystem::remove(idx);
        else
            writeFileBytes(idx, c.bytes);
        auto back = VectorStore::Create(smallSheet(), vec, nullptr);
        EXPECT_EQ(back->error(), VecErrorCode::NoError) << c.name;
        // A kept index equals the saved one byte for byte; a rejected one equals the fresh
        // rebuild.
        EXPECT_TRUE(indexString(*back) == (c.rebuilt ? rebuilt : goodIndex)) << c.name;
        // The checker reaches the same verdict on its own and reports indexRebuilt exactly where
        // Create rebuilt.
        EXPECT_EQ(checkVectorFile(vec).indexRebuilt, c.rebuilt) << c.name;
    }
    writeFileBytes(idx, "");
    EXPECT_TRUE(indexString(*VectorStore::Create(smallSheet(), vec, nullptr)) == rebuilt) << "empty index file";
    // An index file of 81,920,001 bytes, one more than its region, is rebuilt rather than read.
    ASSERT_EQ(::truncate(idx.c_str(), 81'920'001), 0);
    EXPECT_TRUE(indexString(*VectorStore::Create(smallSheet(), vec, nullptr)) == rebuilt) << "index past its region";
}

TEST(IndexFile, SavingAnEmptySheetLeavesTheOldIndexAlone) {
    TempDir dir;
    const std::string vec = dir.file("z.vec"), idx = dir.file("z.idx");
    // Placeholder content that must survive the save untouched.
    writeFileBytes(idx, "old index");
    VectorStore s(smallSheet());
    s.setVectorPath(vec);
    ASSERT_EQ(s.Save(), VecErrorCode::NoError);
    // With no records the vector file is the header alone, and the index file is not written.
    EXPECT_EQ(readFileBytes(vec), headerString(s.header()));
    EXPECT_EQ(readFileBytes(idx), "old index");
}

TEST(VectorFile, SaveGoesThroughATemporaryFileAndFailsCleanly) {
    TempDir dir;
    VectorStore s(smallSheet());
    addLine(s, {{1, 1}, {9, 9}});
    // The target is a directory holding a file: the rename fails, nothing is lost.
    std::filesystem::create_directory(dir.file("t.vec"));
    writeFileBytes(dir.file("t.vec") + "/keep", "keep");
    // Saving onto a directory fails with FileOpen, and the file inside it is still there
    // afterwards.
    EXPECT_EQ(SaveVector(s, dir.file("t.vec")), VecErrorCode::FileOpen);
    EXPECT_EQ(readFileBytes(dir.file("t.vec") + "/keep"), "keep");
    // A missing parent directory also gives FileOpen.
    EXPECT_EQ(SaveVector(s, dir.file("no/such/dir/t.vec")), VecErrorCode::FileOpen);
    // A good save leaves no temporary behind and keeps the old file's mode.
    writeFileBytes(dir.file("m.vec"), "old");
    ::chmod(dir.file("m.vec").c_str(), 0640);
    // Saves over an existing file whose mode is 0640.
    ASSERT_EQ(SaveVector(s, dir.file("m.vec")), VecErrorCode::NoError);
    struct stat st {};
    ::stat(dir.file("m.vec").c_str(), &st);
    // The replaced file keeps mode 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    // The non-recursive walk skips t.vec/keep, so m.vec is the only regular file left and no
    // temporary file remains.
    EXPECT_EQ(files, 1u);
}

TEST(VectorFile, BackupsAreMadeAndEitherKeptOrRestored) {
    TempDir dir;
    const std::string vec = dir.file("b.vec"), idx = dir.file("b.idx");
    // The backup name ends the extension in 1: b.vec becomes b.ve1, and the index backup below is
    // b.id1.
    EXPECT_EQ(backupPathOf(vec), dir.file("b.ve1"));
    // replaceExtension3 swaps a three-letter extension.
    EXPECT_EQ(replaceExtension3(dir.file("b.tif"), "vec"), vec);
    // Runs once discarding the new files and once keeping them.
    for (bool keep : {false, true}) {
        // A backup already present is replaced by MakeBackup.
        writeFileBytes(dir.file("b.ve1"), "older backup");
        writeFileBytes(vec, "vec v1");
        writeFileBytes(idx, "idx v1");
        // MakeBackup moves both files to their backup names, so the vector file no longer exists
        // until it is written again.
        ASSERT_TRUE(MakeBackup(vec));
        EXPECT_FALSE(std::filesystem::exists(vec));
        EXPECT_EQ(readFileBytes(dir.file("b.ve1")), "vec v1");
        EXPECT_EQ(readFileBytes(dir.file("b.id1")), "idx v1");
        writeFileBytes(vec, "vec v2");
        writeFileBytes(idx, "idx v2");
        // With keep true the new files stay; with false the backups are moved back over them.
        // Either way, no backup file remains.
        EndBackup(vec, keep);
        EXPECT_EQ(readFileBytes(vec), keep ? "vec v2" : "vec v1");
        EXPECT_EQ(readFileBytes(idx), keep ? "idx v2" : "idx v1");
        EXPECT_FALSE(std::filesystem::exists(dir.file("b.ve1")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("b.id1")));
    }
}

TEST(VectorFileCheck, ReportsCountsAndUnreadableFiles) {
    TempDir dir;
    VectorStore s(smallSheet());
    s.setVectorPath(dir.file("r.vec"));
    fillSample(s);
    ASSERT_EQ(s.Save(), VecErrorCode::NoError);
    const VectorFileReport r = checkVectorFile(dir.file("r.vec"));
    ASSERT_TRUE(r.readable);
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.counts[0][0], 90u);  // live points
    EXPECT_EQ(r.counts[1][0], 2u);   // live lines
    EXPECT_EQ(r.counts[1][1], 1u);   // deleted line
    // The text, the circle and the arc, counted across three kind rows.
    EXPECT_EQ(r.counts[3][0] + r.counts[4][0] + r.counts[6][0], 3u);
    // Every record the checker found was also loaded.
    EXPECT_EQ(r.records, r.recordsLoaded);
    // One grown list, the one whose in-place growth made the saved index differ from a rebuild in
    // the index test.
    EXPECT_EQ(r.grownLists, 1u);
    // The space a grown list left behind is counted as abandoned bytes.
    EXPECT_EQ(r.abandonedBytes, 640u);
    EXPECT_FALSE(r.indexRebuilt);
    // A file that does not exist is reported unreadable.
    EXPECT_FALSE(checkVectorFile(dir.file("absent.vec")).readable);
}

}  // namespace
}  // namespace kestrik
