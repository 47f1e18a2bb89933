// The Raster menu's mosaic and tile statistics through the command registry, on a
// document opened from files: the combined raster, the current sheet's unsaved
// vectors moved with it, the refusals that leave the sheet as it was, and a tile batch
// that leaves the open sheet alone.
#include "app/mosaic_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/command_registry.h"
#include "base/message_text.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "georef/store_locating.h"
#include "raster/raster_codec.h"
#include "vector/vector_store.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;
using Fields = std::vector<std::pair<std::string, std::string>>;

// A binary sheet with a cross of ink at (cx, cy).
RasterImage Cross(int w, int h, int cx, int cy) {
    RasterImage img;
    EXPECT_TRUE(img.create(w, h, 1));
    for (int d = -6; d <= 6; ++d) {
        img.setPixel(cx + d, cy, 0);
        img.setPixel(cx, cy + d, 0);
    }
    return img;
}

struct Sheets {
    TempDir dir;
    Document doc;
    ScriptedOperator op;
    ToolContext tools;
    CommandHost host{doc, op, tools};
    int sheetChanges = 0;

    Sheets() : doc(ConfigPaths::InDirectory(dir.path())) {
        doc.rememberLastFile = false;
        host.sheetChanged = [this] { ++sheetChanges; };
    }
    void save(const RasterImage& img, const std::string& name) {
        ImageFormatCode code{};
        ASSERT_TRUE(rasterFormatForPath(name, code));
        std::string error;
        ASSERT_TRUE(saveImage(img, dir.file(name), code, error)) << error;
    }
    // The second sheet's vector file with control points at second-sheet pixels.
    void secondVectors(const std::string& name, int w, int h, const std::vector<std::array<double, 3>>& pts) {
        std::filesystem::remove(dir.file(name));  // a new file, not points added to an old one
        std::filesystem::remove(dir.file(name.substr(0, name.size() - 3) + "idx"));
        StoreEnvironment env;
        env.rasterWidth = static_cast<uint32_t>(w);
        env.rasterHeight = static_cast<uint32_t>(h);
        auto store = VectorStore::Create(env, dir.file(name), nullptr);
        for (const auto& p : pts)
            ASSERT_EQ(addControlPoint(*store, static_cast<int>(p[0]), p[1], p[2]), VecErrorCode::NoError);
        ASSERT_EQ(store->Save(), VecErrorCode::NoError);
    }
};

// Control points 1..5 at first-sheet pixels, in the part both sheets show; the second
// sheet sees the same ground 60 pixels further right and 20 further down (it lies left
// of and above the first).
const std::vector<std::array<double, 3>> kFirstPoints = {
    {1, 10, 10}, {2, 50, 12}, {3, 55, 60}, {4, 8, 55}, {5, 30, 35}};

TEST(MosaicCommands, JoinsASheetLeftOfTheFirstAndMovesTheFirstSheetsVectors) {
    Sheets s;
    s.save(Cross(180, 120, 100, 60), "first.bmp");
    s.save(Cross(120, 90, 30, 30), "second.bmp");  // its cross lands at first (-30, 10)
    std::vector<std::array<double, 3>> secondPts;
    for (const auto& p : kFirstPoints) secondPts.push_back({p[0], p[1] + 60, p[2] + 20});
    s.secondVectors("second.vec", 120, 90, {secondPts[0], secondPts[3], secondPts[4], {1, 0, 0}});  // 1 twice
    ASSERT_EQ(s.doc.OpenPath(s.op, s.dir.file("first.bmp")), OpenOutcome::Raster);
    VectorStore& store = *s.doc.store();
    for (const auto& p : kFirstPoints) ASSERT_EQ(addControlPoint(store, int(p[0]), p[1], p[2]), VecErrorCode::NoError);
    // An edit not saved yet: it must survive, moved with the sheet.
    ASSERT_EQ(store.AddCircle(100, 60, AttributeBlock::defaults(0, 0xFFFFFF), 5), VecErrorCode::NoError);
    const RecordOffset circle = store.lastAdded();
    const std::vector<uint8_t> rasterBefore = s.doc.raster()->block();

    // Refused first: a control point numbered twice on the second sheet.
    s.op.formAnswers.push_back(Fields{{"joinType", "0"}, {"second", s.dir.file("second.bmp")}});
    ASSERT_TRUE(CoreCommands().run(cmd::kMosaic, s.host));
    EXPECT_TRUE(s.op.saw(MessageText(MessageId::ControlPointError)));
    EXPECT_EQ(s.doc.raster()->block(), rasterBefore);
    EXPECT_EQ(store.objectAt(circle)->x1(), 100.0f);

    s.secondVectors("second.vec", 120, 90, secondPts);
    s.op.formAnswers.push_back(Fields{{"joinType", "0"}, {"second", s.dir.file("second.bmp")}});
    ASSERT_TRUE(CoreCommands().run(cmd::kMosaic, s.host));
    const RasterImage& r = *s.doc.raster();
    EXPECT_EQ(r.width(), 240);                  // 60 columns of the second sheet added at the left
    EXPECT_EQ(r.height(), 140);                 // 20 rows at the top
    EXPECT_EQ(r.pixel(100 + 60, 60 + 20), 0u);  // the first sheet's cross, moved
    EXPECT_EQ(r.pixel(30, 30), 0u);             // the second sheet's cross, where it was in its own sheet
    EXPECT_EQ(store.objectAt(circle)->x1(), 160.0f);
    EXPECT_EQ(store.objectAt(circle)->y1(), 80.0f);
    EXPECT_EQ(store.header().width(), 240u);
    EXPECT_TRUE(store.modified());
    const ControlPointList moved = controlPointsOf(store);
    ASSERT_EQ(moved.size(), 5u);
    EXPECT_DOUBLE_EQ(moved[0].x, 70);
    EXPECT_DOUBLE_EQ(moved[0].y, 30);
    EXPECT_EQ(s.sheetChanges, 1);
}

TEST(MosaicCommands, RefusalsLeaveTheSheetAsItWas) {
    struct Case {
        const char* what;
        std::function<void(Sheets&)> prepare;
        MessageId message;
    };
    const Case cases[] = {
        {"no vector file beside the second raster", [](Sheets& s) { s.save(Cross(50, 50, 20, 20), "second.bmp"); },
         MessageId::LoadSecondRasterLocateFileError},
        {"an unreadable second raster",
         [](Sheets& s) { testing::writeFileBytes(s.dir.file("second.bmp"), "BM not a bitmap"); },
         MessageId::LoadSecondRasterError},
        {"a gray second raster",
         [](Sheets& s) {
             RasterImage gray;
             ASSERT_TRUE(gray.create(50, 50, 8));
             s.save(gray, "second.bmp");
             s.secondVectors("second.vec", 50, 50, kFirstPoints);
         },
         MessageId::TwoRastersAreNotSameType},
        {"three shared control points",
         [](Sheets& s) {
             s.save(Cross(50, 50, 20, 20), "second.bmp");
             s.secondVectors("second.vec", 50, 50, {kFirstPoints[0], kFirstPoints[1], kFirstPoints[2]});
         },
         MessageId::ControlPointFewerThan4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheets s;
        s.save(Cross(180, 120, 100, 60), "first.bmp");
        c.prepare(s);
        ASSERT_EQ(s.doc.OpenPath(s.op, s.dir.file("first.bmp")), OpenOutcome::Raster);
        for (const auto& p : kFirstPoints)
            ASSERT_EQ(addControlPoint(*s.doc.store(), int(p[0]), p[1], p[2]), VecErrorCode::NoError);
        const std::vector<uint8_t> before = s.doc.raster()->block();
        s.op.formAnswers.push_back(Fields{{"joinType", "0"}, {"second", s.dir.file("second.bmp")}});
        ASSERT_TRUE(CoreCommands().run(cmd::kMosaic, s.host));
        EXPECT_TRUE(s.op.saw(MessageText(c.message))) << ::testing::PrintToString(s.op.messageTexts());
        EXPECT_EQ(s.doc.raster()->block(), before);
        EXPECT_EQ(s.doc.store()->header().width(), 180u);
        EXPECT_EQ(s.sheetChanges, 0);
    }
}

TEST(MosaicCommands, TileStatisticsLeaveTheOpenSheetAndTheWorkingDirectoryAlone) {
    Sheets s;
    s.save(Cross(40, 30, 10, 10), "first.bmp");
    ASSERT_EQ(s.doc.OpenPath(s.op, s.dir.file("first.bmp")), OpenOutcome::Raster);
    const std::filesystem::path tiles = s.dir.path() / "tiles";
    std::filesystem::create_directory(tiles);
    RasterImage tile;
    ASSERT_TRUE(tile.create(8, 8, 24));
    std::string error;
    ASSERT_TRUE(saveImage(tile, (tiles / "a.tif").string(), ImageFormatCode::Tiff, error));
    const std::vector<uint8_t> before = s.doc.raster()->block();
    const std::string path = s.doc.currentPath();
    const auto cwd = std::filesystem::current_path();
    s.op.formAnswers.push_back(Fields{{"directory", tiles.string()}, {"output", "rgb"}, {"left", "1"}});
    ASSERT_TRUE(CoreCommands().run(cmd::kTileStatistics, s.host));
    EXPECT_TRUE(std::filesystem::exists(tiles / "rgb"));
    EXPECT_TRUE(std::filesystem::exists(tiles / "rgb_xy"));
    EXPECT_TRUE(s.op.saw("Finished! ----- Processing 1 tif tile."));
    EXPECT_EQ(s.doc.raster()->block(), before);
    EXPECT_EQ(s.doc.currentPath(), path);
    EXPECT_EQ(std::filesystem::current_path(), cwd);
}

}  // namespace
}  // namespace kestrik
