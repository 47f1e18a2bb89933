/*
 * Tests how a Document opens sheets and what it reports. OpenPath pairs a raster with a vector
 * file of the same stem. A vector file opened alone takes its sheet size from its header. Each
 * refused path yields exactly one message. OpenCommand offers to save a modified store before its
 * file dialog. It also checks the menu and tool tables and auto-vectorizing. A ScriptedOperator
 * hands out queued answers in order and records every question and message, so each test queues
 * answers before the call that consumes them.
 */
#include "app/document.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/command_table.h"
#include "base/profile.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "raster/raster_codec.h"
#include "vector/vector_store.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;

// Writes an image of the given size with one inked pixel at (3, 4). An ASSERT inside this void
// helper only returns from the helper, so the calling test carries on after a failure.
void WriteTiff(const std::string& path, int w, int h) {
    RasterImage img;
    ASSERT_TRUE(img.create(w, h, 1));
    img.bitPlane().setInk(3, 4, true);
    std::string error;
    ASSERT_TRUE(saveImage(img, path, ImageFormatCode::Tiff, error)) << error;
}

// The settings directory of a test, with the shipped symbol libraries behind it.
ConfigPaths TestPaths(const TempDir& dir) {
    ConfigPaths p = ConfigPaths::InDirectory(dir.path());
    p.dataDirs.push_back(std::filesystem::path(KESTRIK_SOURCE_DIR) / "data");
    return p;
}

TEST(Document, OpeningARasterOpensOrCreatesItsVectorFile) {
    TempDir dir;
    Document doc(TestPaths(dir));
    // Turning this off keeps these tests from writing the last-file profile entry; the OpenCommand
    // test leaves it on and checks that entry.
    doc.rememberLastFile = false;
    const std::string tif = dir.file("Map.TIF");
    WriteTiff(tif, 700, 450);
    ScriptedOperator op;
    EXPECT_EQ(doc.OpenPath(op, tif), OpenOutcome::Raster);
    EXPECT_TRUE(op.messages.empty());
    ASSERT_NE(doc.store(), nullptr);
    // The vector file sits beside the raster with the extension swapped: Map.TIF gives Map.vec.
    EXPECT_EQ(doc.store()->vectorPath(), dir.file("Map.vec"));
    EXPECT_EQ(doc.currentPath(), tif);
    EXPECT_EQ(doc.sheetWidth(), 700);
    EXPECT_EQ(doc.sheetHeight(), 450);
    // The image was created with a last argument of 1 and reads back as binary.
    EXPECT_TRUE(doc.binaryRaster());
    // A line added and saved is there when the raster is opened again.
    VectorStore& s = *doc.store();
    const VecPoint pts[2] = {{10, 10}, {100, 20}};
    s.AddLineFromArray(pts, 0, 2, 0, AttributeBlock::defaults(0, 0), LineStyle{});
    // Adding a record marks the document modified, and a successful save clears the flag.
    EXPECT_TRUE(doc.modified());
    EXPECT_TRUE(doc.SaveVectorCommand(op));
    EXPECT_FALSE(doc.modified());
    EXPECT_TRUE(std::filesystem::exists(dir.file("Map.vec")));
    // Reopening reloads the saved .vec, so a line at record 0 proves the save reached disk.
    EXPECT_EQ(doc.OpenPath(op, tif), OpenOutcome::Raster);
    EXPECT_TRUE(doc.store()->lineAt(0).has_value());
}

TEST(Document, VectorFileAloneGivesTheHeaderSheet) {
    TempDir dir;
    Document doc(TestPaths(dir));
    doc.rememberLastFile = false;
    const std::string tif = dir.file("a.tif");
    WriteTiff(tif, 900, 300);
    ScriptedOperator op;
    ASSERT_EQ(doc.OpenPath(op, tif), OpenOutcome::Raster);
    ASSERT_TRUE(doc.SaveVectorCommand(op));
    // With the raster gone, the 900 x 300 size can only come from the saved vector header.
    std::filesystem::remove(tif);
    EXPECT_EQ(doc.OpenPath(op, dir.file("a.vec")), OpenOutcome::VectorOnly);
    EXPECT_EQ(doc.raster(), nullptr);
    EXPECT_EQ(doc.sheetWidth(), 900);
    EXPECT_EQ(doc.sheetHeight(), 300);
}

TEST(Document, RefusedPathsAreReportedOnce) {
    TempDir dir;
    Document doc(TestPaths(dir));
    doc.rememberLastFile = false;
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {"a.b", "打开文件错!"},
        {dir.file("noext"), "打开文件错!"},
        {dir.file("sheet.doc"), "请打开影像文件"},
        {dir.file("missing.tif"), "打开影像文件错!"},
        {dir.file("missing.vec"), "打开文件错!"},
    };
    // Each case gets a fresh operator so the message count is per path; after all refusals the
    // document still has no store.
    for (const Case& c : cases) {
        ScriptedOperator op;
        EXPECT_EQ(doc.OpenPath(op, c.path), OpenOutcome::Refused) << c.path;
        ASSERT_EQ(op.messages.size(), 1u) << c.path;
        EXPECT_EQ(op.messages[0].text, c.message) << c.path;
    }
    EXPECT_EQ(doc.store(), nullptr);
}

TEST(Document, OpenCommandOffersToSaveAndStartsFromTheProfile) {
    TempDir dir;
    Document doc(TestPaths(dir));
    const std::string tif = dir.file("s.tif");
    WriteTiff(tif, 100, 100);
    ScriptedOperator op;
    // The store is unmodified at this point, so this first command asks no save question.
    op.fileAnswers.push_back(tif);
    EXPECT_EQ(doc.OpenCommand(op), OpenOutcome::Raster);
    const VecPoint pts[2] = {{10, 10}, {50, 20}};
    doc.store()->AddLineFromArray(pts, 0, 2, 0, AttributeBlock::defaults(0, 0), LineStyle{});
    // Modified: asked to save (yes), then the dialog is cancelled.
    op.yesNoAnswers.push_back(true);
    // Cancelling the second dialog still leaves the save done, since modified is false afterwards.
    op.fileAnswers.push_back(std::nullopt);
    EXPECT_EQ(doc.OpenCommand(op), OpenOutcome::Cancelled);
    // Questions: the first dialog, the save question, the second dialog.
    ASSERT_EQ(op.questions.size(), 3u);
    EXPECT_EQ(op.questions[1], "保存当前矢量文件?");
    EXPECT_FALSE(doc.modified());
    // The next open command starts from the profile entry written here.
    EXPECT_EQ(LoadLastOpenedFile(dir.path()), tif);
}

TEST(CommandTable, MenusInOrderAndIdsKnown) {
    const auto menus = MenuTable();
    ASSERT_EQ(menus.size(), 11u);
    const char* names[] = {"文件", "编辑", "层", "矢量", "影像", "定位", "显示", "后处理", "属性", "文字", "配准"};
    for (size_t i = 0; i < menus.size(); ++i) EXPECT_EQ(menus[i].chinese, names[i]);
    EXPECT_EQ(FindCommand(cmd::kOpen)->chinese, "打开影像和矢量文件");
    EXPECT_EQ(FindCommand(cmd::kSaveVector)->english, "Save Vector");
    EXPECT_EQ(FindTool(32792)->tip, "矢量删除或恢复: 左键对线, 右键对点");
    // Ids of 0 are skipped; every other toolbar id must resolve to a command.
    for (int id : MainToolBar())
        if (id != 0) {
            EXPECT_NE(FindCommand(id), nullptr) << id;
        }
    EXPECT_EQ(ToolTable().size(), 39u);  // every tool mode of the table
}

}  // namespace
}  // namespace kestrik

namespace kestrik {
namespace {

TEST(Document, AutoVectorizingTracesTheRasterIntoTheStore) {
    TempDir dir;
    Document doc(TestPaths(dir));
    doc.rememberLastFile = false;
    RasterImage img;
    ASSERT_TRUE(img.create(400, 300, 1));
    // Draws a horizontal stroke three pixels thick, from x = 50 to 349 on rows 150 to 152.
    for (int x = 50; x < 350; ++x)
        for (int t = 0; t < 3; ++t) img.bitPlane().setInk(x, 150 + t, true);
    std::string error;
    ASSERT_TRUE(saveImage(img, dir.file("v.tif"), ImageFormatCode::Tiff, error));
    ScriptedOperator op;
    ASSERT_EQ(doc.OpenPath(op, dir.file("v.tif")), OpenOutcome::Raster);
    // The dialog as offered, but for two answers that the settings block must keep.
    op.formAnswers.push_back(
        std::vector<std::pair<std::string, std::string>>{{"snapRightAngles", "1"}, {"maxGap", "7"}});
    // Four "no" answers are queued for the command's yes/no questions.
    for (int i = 0; i < 4; ++i) op.yesNoAnswers.push_back(false);
    EXPECT_TRUE(doc.AutoVectorizeCommand(op, SheetRect{}));
    EXPECT_EQ(doc.settings().snapRightAngles, 1);
    EXPECT_EQ(doc.settings().maxGap, 7);
    int lines = 0;
    float minX = 1e9f, maxX = 0;
    // Walks every record, counting live lines and tracking the x extent of their usable points.
    for (auto r = doc.store()->firstRecord(); r; r = doc.store()->nextRecord(*r))
        if (auto l = doc.store()->lineAt(*r); l && l->live()) {
            ++lines;
            for (size_t i = 0; i < l->usablePointCount(); ++i) {
                minX = std::min(minX, l->x(i));
                maxX = std::max(maxX, l->x(i));
            }
        }
    EXPECT_GE(lines, 1);
    // The traced lines must reach within 20 pixels of both stroke ends, 50 and 349.
    EXPECT_LT(minX, 70.0f);
    EXPECT_GT(maxX, 330.0f);
}

}  // namespace
}  // namespace kestrik
