// The file commands run through the registry on a document opened from a small
// vector file: every export writes its file under the default extension, the DXF
// import writes a new vector file, the point import adds points with the current
// point attributes, the delete commands ask first, and the two save-as commands
// write files that read back with the expected records.
#include "app/file_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/command_registry.h"
#include "app/document.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"
#include "vector/vector_pack.h"

namespace kestrik {
namespace {

using testing::readFileBytes;
using testing::ScriptedOperator;
using testing::TempDir;
using testing::writeFileBytes;
namespace fs = std::filesystem;

using FormAnswer = std::optional<std::vector<std::pair<std::string, std::string>>>;
const FormAnswer kDefaults = std::vector<std::pair<std::string, std::string>>{};

// Records by kind (0 point, 1 line, 3 text) and whether deleted.
struct Counts {
    int points = 0, lines = 0, texts = 0, deleted = 0;
    bool operator==(const Counts&) const = default;
};

Counts CountRecords(const VectorStore& s) {
    Counts c;
    for (auto r = s.firstRecord(); r; r = s.nextRecord(*r)) {
        if (s.deletedOf(*r) != 0) {
            ++c.deleted;
            continue;
        }
        const auto k = s.kindAt(*r);
        if (k == RecordKind::Point) ++c.points;
        if (k == RecordKind::Line) ++c.lines;
        if (k == RecordKind::Text) ++c.texts;
    }
    return c;
}

std::unique_ptr<VectorStore> OpenFile(const std::string& path) {
    auto s = VectorStore::Create(StoreEnvironment{}, path, nullptr);
    EXPECT_EQ(s->error(), VecErrorCode::NoError);
    return s;
}

// A 1000 x 800 sheet at resolution 0 (one output unit per pixel), not located: a
// point first (code 5, descriptor "3", elevation 12.5, at pixel (10, 20)), then two
// lines without elevation, a third line deleted by the user, and a text. The point
// comes first in its tile, so every point-writing format starts with it.
struct Sheet {
    TempDir dir;
    Document doc{ConfigPaths::InDirectory(dir.path())};
    ScriptedOperator op;
    ToolContext tools;
    int redraws = 0;
    int sheetChanges = 0;
    CommandHost host{doc, op, tools};

    Sheet() {
        doc.rememberLastFile = false;
        host.redraw = [this] { ++redraws; };
        host.sheetChanged = [this] { ++sheetChanges; };
        const std::string vec = dir.file("sheet.vec");
        {
            VectorStore s;
            s.header() = VectorFileHeader::makeNew(1000, 800, 0);
            s.updateGridFromHeader();
            s.RebuildIndex();
            s.setVectorPath(vec);
            AttributeBlock p = AttributeBlock::defaults(1, 0x0000FF);
            p.code = 5;
            p.setDescriptor("3");
            p.elevation = 12.5;
            s.AddPoint(10, 20, p, 0);
            const VecPoint a[3] = {{50, 100}, {400, 100}, {400, 300}};
            s.AddLineFromArray(a, 0, 3, 0, AttributeBlock::defaults(1, 0x0000FF), LineStyle{});
            const VecPoint b[2] = {{100, 600}, {300, 600}};
            s.AddLineFromArray(b, 0, 2, 0, AttributeBlock::defaults(2, 0x00FF00), LineStyle{});
            const VecPoint c[2] = {{700, 700}, {900, 700}};
            s.AddLineFromArray(c, 0, 2, 0, AttributeBlock::defaults(2, 0x00FF00), LineStyle{});
            s.setDeletedOf(s.lastAdded(), 1);
            s.AddText(500, 400, "map", AttributeBlock::defaults(1, 0), 530, 400);
            EXPECT_EQ(s.Save(), VecErrorCode::NoError);
        }
        EXPECT_EQ(doc.OpenPath(op, vec), OpenOutcome::VectorOnly);
        tools.store = doc.store();
    }
    bool run(int id) { return CoreCommands().run(id, host); }
};

TEST(FileCommands, EveryExportWritesItsFormatUnderTheDefaultExtension) {
    struct Case {
        int id;
        const char* extension;
        const char* start;       // the file's first bytes
        const char* symbolCode;  // answer to "符号码:", or null when not asked
    };
    const Case cases[] = {
        {32923, "mif", "Version 300\r\nCharset \"WindowsSimpChinese\"\r\n", nullptr},
        {32776, "e00", "EXP  0\r\nARC  2\r\n", nullptr},
        {32946, "e00", "EXP  0\r\nARC  3\r\n", nullptr},
        {32780, "dxf", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n", nullptr},
        // Only the point has an elevation: y = (800 - 1) - 20.
        {32878, "dat", "10.000 779.000 12.500\r\n", nullptr},
        {32947, "dot", "12,10.00,779.00,12.50\r\n", "3"},
        {32926, "dot", "10.000, 779.000,3, 12.500\r\n", "5"},
        {32995, "szt", "POINT 10.000,779.000,12.500\r\n5,255,1\r\ncode=5\r\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Sheet s;
        EXPECT_TRUE(CoreCommands().enabled(c.id, s.host));
        if (c.id == 32780) s.op.formAnswers.push_back(kDefaults);  // DXF options
        const std::string name = "out" + std::to_string(c.id);
        s.op.fileAnswers.push_back(s.dir.file(name));  // typed without extension
        s.op.formAnswers.push_back(kDefaults);         // export frame: offsets 0, scale 1:1
        if (c.symbolCode) s.op.promptAnswers.push_back(std::string(c.symbolCode));
        ASSERT_TRUE(s.run(c.id));
        const std::string path = s.dir.file(name + "." + c.extension);
        ASSERT_TRUE(fs::exists(path));
        EXPECT_FALSE(fs::exists(s.dir.file(name)));
        const std::string bytes = readFileBytes(path);
        EXPECT_EQ(bytes.substr(0, std::strlen(c.start)), c.start);
        EXPECT_EQ(s.op.messageTexts(), std::vector<std::string>{"矢量已导出!"});
        if (c.id == 32923) {
            EXPECT_TRUE(fs::exists(s.dir.file(name + ".mid")));
        }
        if (c.id == 32780) {
            EXPECT_NE(bytes.find("EOF"), std::string::npos);
        }
    }
}

TEST(FileCommands, ExportsNeedAStoreAndCancelWritesNothing) {
    TempDir dir;
    Document doc(ConfigPaths::InDirectory(dir.path()));
    ScriptedOperator op;
    ToolContext tools;
    CommandHost host{doc, op, tools};
    for (int id : {32923, 32776, 32946, 32780, 32878, 32947, 32926, 32995, 32974, 32839, 32869, 32932})
        EXPECT_FALSE(CoreCommands().enabled(id, host)) << id;
    // The DXF import and deleting a vector file need no open sheet.
    EXPECT_TRUE(CoreCommands().enabled(32962, host));
    EXPECT_TRUE(CoreCommands().enabled(32840, host));

    Sheet s;
    s.op.fileAnswers.push_back(s.dir.file("x.dat"));
    s.op.formAnswers.push_back(std::nullopt);  // the export frame cancelled
    s.run(32878);
    EXPECT_FALSE(fs::exists(s.dir.file("x.dat")));
    EXPECT_EQ(s.op.messageTexts(), std::vector<std::string>{"保存文件错!"});
}

TEST(FileCommands, DxfImportWritesANewVectorFileAndLeavesTheSheetAlone) {
    Sheet s;
    const std::string dxf = s.dir.file("in.dxf");
    // 1:500, default sheet 250 m: 20 pixels per metre, a 5300 x 5300 raster.
    writeFileBytes(dxf,
                   "  0\nSECTION\n  2\nENTITIES\n"
                   "  0\nPOINT\n  8\nA\n 10\n10.0\n 20\n10.0\n 30\n0.0\n"
                   "  0\nLINE\n  8\nB\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n100.0\n 21\n50.0\n 31\n0.0\n"
                   "  0\nENDSEC\n  0\nEOF\n");
    const Counts before = CountRecords(*s.doc.store());
    s.op.fileAnswers.push_back(dxf);
    s.op.fileAnswers.push_back(s.dir.file("converted"));
    s.op.formAnswers.push_back(kDefaults);
    ASSERT_TRUE(s.run(32962));
    EXPECT_TRUE(s.op.messages.empty()) << s.op.messageTexts()[0];
    auto v = OpenFile(s.dir.file("converted.vec"));
    EXPECT_EQ(v->sheetWidth(), 5300u);
    EXPECT_EQ(CountRecords(*v), (Counts{1, 1, 0, 0}));
    const auto p = v->pointAt(*v->firstRecord());
    ASSERT_TRUE(p.has_value());
    EXPECT_FLOAT_EQ(p->x(), 200.0f);
    EXPECT_EQ(CountRecords(*s.doc.store()), before);
    EXPECT_EQ(s.sheetChanges, 0);

    // A DXF that cannot be read: the core's message, then "Transform Error!".
    s.op.fileAnswers.push_back(s.dir.file("missing.dxf"));
    s.op.fileAnswers.push_back(s.dir.file("other.vec"));
    s.run(32962);
    EXPECT_EQ(s.op.messageTexts(), (std::vector<std::string>{"打开DXF文件错!", "Transform Error!"}));
    EXPECT_FALSE(fs::exists(s.dir.file("other.vec")));
}

TEST(FileCommands, PointImportAddsPointsWithTheCurrentPointAttributes) {
    Sheet s;
    const std::string list = s.dir.file("points.dot");
    writeFileBytes(list, "123.4,567.8\n100 200\nabc 1 2\n5000,5000\n");
    AttributeBlock& a = s.tools.attributes.point;
    a.code = 77;
    a.layer = 3;
    a.elevation = 41.0;
    const Counts before = CountRecords(*s.doc.store());
    s.op.yesNoAnswers.push_back(false);  // "not located, exit?": no
    s.op.fileAnswers.push_back(list);
    ASSERT_TRUE(s.run(32974));
    EXPECT_EQ(s.op.questions.front(), "当前文件没定向!\n退出?");
    const VectorStore& st = *s.doc.store();
    EXPECT_EQ(CountRecords(st).points, before.points + 2);
    std::vector<std::pair<float, float>> added;
    for (auto r = st.firstRecord(); r; r = st.nextRecord(*r))
        if (auto p = st.pointAt(*r); p && p->attributes().code == 77) {
            EXPECT_EQ(p->attributes().layer, 3);
            EXPECT_EQ(p->attributes().elevation, 41.0);
            added.emplace_back(p->x(), p->y());
        }
    EXPECT_EQ(added, (std::vector<std::pair<float, float>>{{123.4f, 567.8f}, {100.f, 200.f}}));
    EXPECT_EQ(s.redraws, 1);
}

TEST(FileCommands, DeleteCurrentVectorAsksAndEmptiesTheStore) {
    Sheet s;
    const size_t used = s.doc.store()->usedSize();
    s.op.yesNoAnswers.push_back(false);
    ASSERT_TRUE(s.run(32839));
    EXPECT_EQ(s.op.questions, std::vector<std::string>{kDeleteCurrentVectorQuestion});
    EXPECT_EQ(s.doc.store()->usedSize(), used);
    EXPECT_EQ(s.redraws, 0);

    s.op.yesNoAnswers.push_back(true);
    s.run(32839);
    VectorStore& st = *s.doc.store();
    EXPECT_EQ(st.usedSize(), 0u);
    EXPECT_FALSE(st.firstRecord().has_value());
    EXPECT_TRUE(st.modified());  // the file still holds them until saved
    EXPECT_EQ(s.redraws, 1);
    EXPECT_EQ(CountRecords(*OpenFile(s.dir.file("sheet.vec"))), (Counts{1, 2, 1, 1}));
    // The emptied store takes new records at offset 0.
    st.AddPoint(5, 5, AttributeBlock::defaults(0, 0), 0);
    EXPECT_EQ(st.lastAdded(), 0);
}

TEST(FileCommands, DeleteVectorFileRemovesOnlyAConfirmedVectorFile) {
    Sheet s;
    const std::string vec = s.dir.file("old.vec"), idx = s.dir.file("old.idx"), txt = s.dir.file("notes.txt");
    fs::copy_file(s.dir.file("sheet.vec"), vec);
    writeFileBytes(idx, "x");
    writeFileBytes(txt, "keep");

    s.op.fileAnswers.push_back(vec);
    s.op.yesNoAnswers.push_back(false);
    s.run(32840);
    EXPECT_EQ(s.op.questions.back(), "删除矢量文件!\n" + vec);
    EXPECT_TRUE(fs::exists(vec));
    EXPECT_TRUE(fs::exists(idx));

    s.op.fileAnswers.push_back(vec);
    s.op.yesNoAnswers.push_back(true);
    s.run(32840);
    EXPECT_FALSE(fs::exists(vec));
    EXPECT_FALSE(fs::exists(idx));
    EXPECT_TRUE(fs::exists(s.dir.file("sheet.vec")));

    // Any other file is refused before any question.
    const size_t asked = s.op.questions.size();
    s.op.fileAnswers.push_back(txt);
    s.run(32840);
    EXPECT_TRUE(fs::exists(txt));
    EXPECT_EQ(s.op.questions.size(), asked + 1);  // the file dialog only
    EXPECT_EQ(s.op.messageTexts(), std::vector<std::string>{"文件名错!"});
}

TEST(FileCommands, SaveAsCopiesAndPackDropsDeletedRecords) {
    Sheet s;
    VectorStore& st = *s.doc.store();
    // Shorten the first line in place: the record keeps three point slots.
    RecordOffset firstLine = kNoRecord;
    for (auto r = st.firstRecord(); r && firstLine == kNoRecord; r = st.nextRecord(*r))
        if (st.lineAt(*r)) firstLine = *r;
    st.lineAt(firstLine)->setPointCount(2);
    const Counts live = CountRecords(st);
    ASSERT_EQ(live, (Counts{1, 2, 1, 1}));

    s.op.fileAnswers.push_back(s.dir.file("copy"));
    ASSERT_TRUE(s.run(32932));
    EXPECT_EQ(s.op.questions.back(), "当前矢量保存为:");
    auto copy = OpenFile(s.dir.file("copy.vec"));
    EXPECT_EQ(CountRecords(*copy), live);
    EXPECT_EQ(copy->usedSize(), st.usedSize());
    EXPECT_TRUE(fs::exists(s.dir.file("copy.idx")));
    EXPECT_EQ(st.vectorPath(), s.dir.file("sheet.vec"));  // the sheet stays with its file

    s.op.fileAnswers.push_back(s.dir.file("packed.vec"));
    ASSERT_TRUE(s.run(32869));
    EXPECT_EQ(s.op.questions.back(), "当前矢量整理保存为:");
    auto packed = OpenFile(s.dir.file("packed.vec"));
    EXPECT_EQ(CountRecords(*packed), (Counts{1, 2, 1, 0}));
    // The deleted two-point line (121 bytes) and the unused slot (8 bytes) are gone.
    EXPECT_EQ(packed->usedSize(), st.usedSize() - 121 - 8);
    for (auto r = packed->firstRecord(); r; r = packed->nextRecord(*r))
        if (auto l = packed->lineAt(*r)) {
            EXPECT_EQ(l->capacity(), l->pointCount());
        }
    EXPECT_TRUE(fs::exists(s.dir.file("packed.idx")));
    EXPECT_EQ(CountRecords(st), live);  // the open store is untouched
    EXPECT_TRUE(s.op.messages.empty());

    // An existing file is overwritten only when confirmed.
    const std::string old = readFileBytes(s.dir.file("copy.vec"));
    s.op.fileAnswers.push_back(s.dir.file("copy.vec"));
    s.op.yesNoAnswers.push_back(false);
    s.run(32869);
    EXPECT_EQ(s.op.questions.back(), "矢量文件已存在,是否复盖?");
    EXPECT_EQ(readFileBytes(s.dir.file("copy.vec")), old);
    // A name that is not a vector file name is refused.
    s.op.fileAnswers.push_back(s.dir.file("a.b"));
    s.run(32932);
    EXPECT_EQ(s.op.messageTexts(), std::vector<std::string>{"文件名错!"});
    EXPECT_FALSE(fs::exists(s.dir.file("a.b")));
}

TEST(FileCommands, PackMovesTheFrameLinesWithTheirRecords) {
    TempDir dir;
    VectorStore s;
    s.header() = VectorFileHeader::makeNew(1000, 800, 0);
    s.header().setLocatePointCount(4);
    s.updateGridFromHeader();
    s.RebuildIndex();
    const VecPoint a[2] = {{10, 10}, {900, 10}};
    const VecPoint b[2] = {{10, 700}, {900, 700}};
    s.AddLineFromArray(a, 0, 2, 0, AttributeBlock::defaults(0, 0), LineStyle{});  // deleted below
    const RecordOffset deleted = s.lastAdded();
    s.AddLineFromArray(b, 0, 2, 0, AttributeBlock::defaults(0, 0), LineStyle{});
    const RecordOffset kept = s.lastAdded();
    s.setDeletedOf(deleted, 3);
    s.header().setFirstFrameLine(kept);
    s.header().setSecondFrameLine(deleted);
    PackStats stats;
    ASSERT_EQ(PackVector(s, dir.file("p.vec"), &stats), VecErrorCode::NoError);
    EXPECT_EQ(stats.kept, 1u);
    EXPECT_EQ(stats.dropped, 1u);
    const std::string bytes = readFileBytes(dir.file("p.vec"));
    ASSERT_GE(bytes.size(), 272u);
    VectorFileHeader h;
    std::memcpy(h.bytes().data(), bytes.data(), 272);
    EXPECT_EQ(h.firstFrameLine(), 0);    // the kept line is now the first record
    EXPECT_EQ(h.secondFrameLine(), -1);  // its record was dropped
    EXPECT_EQ(h.locatePointCount(), 4);
}

TEST(FileCommands, DefaultExtensionOnlyForNamesWithout) {
    EXPECT_EQ(WithDefaultExtension("dir/sheet", "dxf"), "dir/sheet.dxf");
    EXPECT_EQ(WithDefaultExtension("dir/sheet.DXF", "dxf"), "dir/sheet.DXF");
    EXPECT_EQ(WithDefaultExtension("dir.v1/sheet", "vec"), "dir.v1/sheet.vec");
    EXPECT_EQ(WithDefaultExtension("", "vec"), "");
}

}  // namespace
}  // namespace kestrik
