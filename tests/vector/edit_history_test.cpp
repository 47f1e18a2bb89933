// Undo and redo of store edits: a random sequence of 200 edits of every kind (appends
// of all record kinds, deletions, reversals, vertex edits, moves, copies, layer
// changes, attribute changes), with automatic saves in between, undone to the start
// gives the opened store byte for byte, and redone gives the edited store byte for byte.
#include "vector/edit_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/temp_dir.h"
#include "vector/object_edit.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"
#include "vector/vertex_edit.h"

namespace kestrik {
namespace {

using testing::TempDir;

// Everything the vector and index files are written from.
struct Image {
    std::vector<uint8_t> records, index, header;
    int32_t nodes = 0;
    bool operator==(const Image&) const = default;
};

Image Snap(const VectorStore& s) {
    Image i;
    i.records.assign(s.recordBlock().base(), s.recordBlock().base() + s.recordBlock().used());
    i.index.assign(s.tileIndex().bytes(), s.tileIndex().bytes() + s.tileIndex().usedSize());
    i.header.assign(s.header().bytes().begin(), s.header().bytes().end());
    i.nodes = s.nodeCounter();
    return i;
}

std::vector<RecordOffset> Live(VectorStore& s, RecordKind kind) {
    std::vector<RecordOffset> out;
    for (auto off = s.firstRecord(); off; off = s.nextRecord(*off))
        if (s.kindAt(*off) == kind && s.deletedOf(*off) == 0) out.push_back(*off);
    return out;
}

// A sheet of 1300 x 900 pixels saved to a file and opened again, with a few lines.
std::unique_ptr<VectorStore> OpenedSheet(const TempDir& dir, int autosave) {
    const std::string path = dir.file("sheet.vec");
    {
        VectorStore s;
        s.header() = VectorFileHeader::makeNew(1300, 900, 300);
        s.updateGridFromHeader();
        s.RebuildIndex();
        s.setVectorPath(path);
        for (int k = 0; k < 5; ++k) {
            const VecPoint p[3] = {{10.0f + 50 * k, 20}, {200.0f + 50 * k, 300}, {400.0f + 50 * k, 310}};
            s.AddLineFromArray(p, 0, 3, 0, AttributeBlock::defaults(1, 0xFFFFFF), LineStyle{});
        }
        EXPECT_EQ(s.Save(), VecErrorCode::NoError);
    }
    StoreEnvironment env;
    env.autosaveEdits = autosave;
    auto s = VectorStore::Create(env, path, nullptr);
    EXPECT_EQ(s->error(), VecErrorCode::NoError);
    return s;
}

// One random edit; returns false when it changed nothing.
void RandomEdit(VectorStore& s, std::mt19937& rng) {
    auto coord = [&](float hi) { return std::uniform_real_distribution<float>(1, hi)(rng); };
    auto pick = [&](const std::vector<RecordOffset>& v) {
        return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
    };
    const auto lines = Live(s, RecordKind::Line);
    const auto points = Live(s, RecordKind::Point);
    const auto circles = Live(s, RecordKind::Circle);
    const int what = std::uniform_int_distribution<int>(0, 12)(rng);
    switch (what) {
        case 0: {  // many lines in the first tile: its list has to grow and move
            const VecPoint p[3] = {{coord(600), coord(390)}, {coord(600), coord(390)}, {coord(1290), coord(890)}};
            s.AddLineFromArray(p, 0, 3, 0, AttributeBlock::defaults(2, 0x00FF00), LineStyle{3, 0, 2.5f});
            break;
        }
        case 1:
            s.AddPoint(coord(1290), coord(890), AttributeBlock::defaults(3, 0xFF), 0);
            break;
        case 2:
            s.AddText(coord(1200), coord(800), "T" + std::to_string(rng() % 100), AttributeBlock::defaults(4, 0),
                      coord(1290), coord(890));
            break;
        case 3:
            s.AddCircle(coord(1200), coord(800), AttributeBlock::defaults(5, 0xFF00), coord(50));
            break;
        case 4:
            s.AddArc(600, 400, AttributeBlock::defaults(6, 0xFF00), 50, 650, 400, 600, 350);
            break;
        case 5:
            if (!lines.empty()) s.setDeletedOf(pick(lines), 1);
            break;
        case 6:
            if (!lines.empty()) s.ReverseLine(pick(lines));
            break;
        case 7:
            if (!lines.empty()) {
                const RecordOffset l = pick(lines);
                InsertVertex(s, {coord(1290), coord(890)}, l, 0);
            }
            break;
        case 8:
            if (!lines.empty()) DeleteVertex(s, pick(lines), 0);
            break;
        case 9:
            if (!circles.empty()) MoveObject(s, pick(circles), 3, -2);
            break;
        case 10:
            if (!points.empty()) CopyRecord(s, pick(points), 5, 5);
            break;
        case 11:
            s.ChangeLayer(2, 7, LayerOperation::Move, false);
            break;
        default:
            if (!lines.empty()) {
                AttributeBlock a = s.lineAt(pick(lines))->attributes();
                a.code = static_cast<int32_t>(rng() % 1000);
                s.lineAt(pick(lines))->setAttributes(a);
            }
            break;
    }
    s.AutosaveTick();
}

TEST(EditHistory, TwoHundredRandomEditsUndoneAndRedoneByteForByte) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        TempDir dir;
        auto s = OpenedSheet(dir, 7);  // an automatic save every 7 edits
        const Image opened = Snap(*s);
        std::mt19937 rng(seed);
        size_t steps = 0;
        std::vector<Image> after;  // the store after each step
        for (int i = 0; i < 200; ++i) {
            RandomEdit(*s, rng);
            if (s->history().commitStep(*s)) {
                ++steps;
                after.push_back(Snap(*s));
            }
        }
        ASSERT_GT(steps, 120u);  // a few random edits find nothing to act on
        EXPECT_EQ(s->history().undoSteps(), steps);
        const Image edited = Snap(*s);
        // Memory per step is what it changed, far below a copy of the store per step.
        EXPECT_LT(s->history().stepBytes(), steps * (edited.records.size() + edited.index.size()) / 10);

        // Undo step by step: each intermediate state is the one recorded.
        for (size_t k = steps; k-- > 0;) {
            ASSERT_TRUE(s->history().undo(*s));
            ASSERT_TRUE(Snap(*s) == (k == 0 ? opened : after[k - 1])) << "after undoing step " << k + 1;
        }
        EXPECT_FALSE(s->history().undo(*s));
        EXPECT_TRUE(Snap(*s) == opened);
        // Saved now, the files are the ones opened.
        ASSERT_EQ(SaveVectorAndIndex(*s, dir.file("undone.vec")), VecErrorCode::NoError);

        for (size_t k = 0; k < steps; ++k) ASSERT_TRUE(s->history().redo(*s));
        EXPECT_FALSE(s->history().redo(*s));
        EXPECT_TRUE(Snap(*s) == edited);
    }
}

TEST(EditHistory, SavedFilesOfTheUndoneStoreAreTheOpenedFiles) {
    TempDir dir;
    auto s = OpenedSheet(dir, 0);
    const std::string vec = testing::readFileBytes(dir.file("sheet.vec"));
    const std::string idx = testing::readFileBytes(dir.file("sheet.idx"));
    std::mt19937 rng(9);
    for (int i = 0; i < 40; ++i) {
        RandomEdit(*s, rng);
        s->history().commitStep(*s);
    }
    while (s->history().undo(*s)) {
    }
    ASSERT_EQ(s->Save(), VecErrorCode::NoError);
    EXPECT_EQ(testing::readFileBytes(dir.file("sheet.vec")), vec);
    EXPECT_EQ(testing::readFileBytes(dir.file("sheet.idx")), idx);
}

TEST(EditHistory, ANewEditDropsTheRedoStepsAndResetStartsAgain) {
    TempDir dir;
    auto s = OpenedSheet(dir, 0);
    s->AddPoint(10, 10, AttributeBlock::defaults(1, 0), 0);
    EXPECT_TRUE(s->history().commitStep(*s));
    EXPECT_FALSE(s->history().commitStep(*s));  // nothing changed since
    s->AddPoint(20, 20, AttributeBlock::defaults(1, 0), 0);
    // Undo closes the open step first, then takes it back.
    ASSERT_TRUE(s->history().undo(*s));
    EXPECT_EQ(Live(*s, RecordKind::Point).size(), 1u);
    EXPECT_TRUE(s->history().canRedo());
    s->AddPoint(30, 30, AttributeBlock::defaults(1, 0), 0);
    EXPECT_FALSE(s->history().redo(*s));
    EXPECT_FALSE(s->history().canRedo());
    EXPECT_EQ(Live(*s, RecordKind::Point).size(), 2u);
    s->history().reset(*s);
    EXPECT_FALSE(s->history().undo(*s));
    EXPECT_EQ(Live(*s, RecordKind::Point).size(), 2u);
    // The sheet grows to a new tile grid: the steps before cannot be undone over it.
    s->AddPoint(40, 40, AttributeBlock::defaults(1, 0), 0);
    EXPECT_TRUE(s->history().commitStep(*s));
    s->header().setWidth(2600);
    s->updateGridFromHeader();
    s->RebuildIndex();
    EXPECT_FALSE(s->history().commitStep(*s));
    EXPECT_FALSE(s->history().undo(*s));
    EXPECT_EQ(Live(*s, RecordKind::Point).size(), 3u);
    EXPECT_EQ(s->tileIndex().validate(s->recordBlock()), std::nullopt);
}

}  // namespace
}  // namespace kestrik
