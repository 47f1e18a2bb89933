// The raster menu commands run through the command registry on a document opened from
// small drawn rasters: the pixels and size they leave, the vector file header that
// follows a new size, what the view is told, and the refusals.
#include "app/raster_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/message_text.h"
#include "app/command_registry.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "raster/raster_codec.h"
#include "raster/thin_file.h"
#include "vector/vector_store.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;

using Art = std::vector<std::string>;

// A 1-bit raster from ASCII art: '#' ink, anything else background.
RasterImage Binary(const Art& rows) {
    // The width comes from the first row, so every row should have that length. The one-bit image
    // starts as background, and only '#' cells are set to ink.
    RasterImage img;
    EXPECT_TRUE(img.create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 1));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#') img.bitPlane().setInk(static_cast<int>(x), static_cast<int>(y), true);
    return img;
}

// Reads pixel value 0 as ink, which is how ink set through Binary reads back. So ToArt(Binary(a))
// returns a for art made of '#' and '.'.
Art ToArt(const RasterImage& img) {
    Art out;
    for (int y = 0; y < img.height(); ++y) {
        std::string row;
        for (int x = 0; x < img.width(); ++x) row += img.pixel(x, y) == 0 ? '#' : '.';
        out.push_back(row);
    }
    return out;
}

// A document with its raster opened from a file and a host that counts what the
// view was told.
struct Bench {
    TempDir dir;
    Document doc;
    ScriptedOperator op;
    ToolContext tools;
    CommandHost host{doc, op, tools};
    // sheetChanged and redraw are counted separately. A new raster size goes through sheetChanged
    // and a pixel-only change through redraw.
    int sheetChanges = 0;
    int redraws = 0;

    Bench() : doc(Paths(dir)) {
        doc.rememberLastFile = false;
        host.sheetChanged = [this] { ++sheetChanges; };
        host.redraw = [this] { ++redraws; };
    }
    // Roots the config in the temporary directory and adds the source tree's data directory to its
    // data directories.
    static ConfigPaths Paths(const TempDir& d) {
        ConfigPaths p = ConfigPaths::InDirectory(d.path());
        p.dataDirs.push_back(std::filesystem::path(KESTRIK_SOURCE_DIR) / "data");
        return p;
    }
    // Saves `img` as name (format by extension) and opens it.
    void open(const RasterImage& img, const std::string& name = "sheet.bmp") {
        // The format is chosen from the name's extension. The document must open the file as a
        // raster and have a vector store afterwards.
        ImageFormatCode code{};
        ASSERT_TRUE(rasterFormatForPath(name, code));
        std::string error;
        ASSERT_TRUE(saveImage(img, dir.file(name), code, error)) << error;
        ASSERT_EQ(doc.OpenPath(op, dir.file(name)), OpenOutcome::Raster);
        ASSERT_NE(doc.store(), nullptr);
    }
    // run reports true even for a disabled command, as NothingRunsWithoutARaster shows, so the
    // tests judge commands by their effects.
    bool run(int id) { return CoreCommands().run(id, host); }
    // This dereferences the document's raster, so call it only after open.
    const RasterImage& raster() const { return *doc.raster(); }
};

// One command case: a name for the trace, the command id and the expected art after the command
// runs on kStart.
struct GeometryCase {
    const char* name;
    int id;
    Art expected;
};

// The drawing every case starts from: 3 wide, 2 high, with no symmetry.
const Art kStart = {
    "##.",
    "...",
};

TEST(RasterCommands, GeometryAndPixelCommandsOnADrawnRaster) {
    // Worked case: kStart has ink at (0, 0) and (1, 0). A clockwise quarter turn makes the 3 x 2
    // image 2 x 3, with that ink in the right column on rows 0 and 1. Dilate fills all six pixels,
    // including (2, 1) through its diagonal neighbour (1, 0), so eight neighbours count.
    const GeometryCase cases[] = {
        {"quarter turn clockwise", cmd::kRotate90, {".#", ".#", ".."}},
        {"half turn", cmd::kRotate180, {"...", ".##"}},
        {"quarter turn anticlockwise", cmd::kRotate270, {"..", "#.", "#."}},
        {"left-right mirror", cmd::kMirror, {".##", "..."}},
        {"top-bottom flip", cmd::kFlip, {"...", "##."}},
        {"invert", cmd::kInvert, {"..#", "###"}},
        {"dilate", cmd::kDilate, {"###", "###"}},
    };
    // Each case gets a fresh Bench, so the commands do not stack.
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.open(Binary(kStart));
        // The raster revision must rise with every command here, whether it changes the size or
        // not.
        const uint64_t before = b.doc.rasterRevision();
        ASSERT_TRUE(CoreCommands().enabled(c.id, b.host));
        ASSERT_TRUE(b.run(c.id));
        EXPECT_EQ(ToArt(b.raster()), c.expected);
        EXPECT_GT(b.doc.rasterRevision(), before);
        // The vector file header holds the raster's size, whatever the command did.
        EXPECT_EQ(b.doc.store()->header().width(), static_cast<uint32_t>(b.raster().width()));
        EXPECT_EQ(b.doc.store()->header().height(), static_cast<uint32_t>(b.raster().height()));
        // Only the sum is fixed at one: each command here tells the view exactly once, by one of
        // the two hooks.
        EXPECT_EQ(b.sheetChanges + b.redraws, 1);
        EXPECT_TRUE(b.op.messages.empty());
    }
}

TEST(RasterCommands, ANewSizeReachesTheStoreAndResetsTheView) {
    Bench b;
    RasterImage img;
    ASSERT_TRUE(img.create(1300, 500, 1));
    b.open(img);
    VectorStore& s = *b.doc.store();
    // With a 500-wide raster after the turn, both points lie beyond its width. The header and the
    // tile grid still take the new size.
    const VecPoint pts[2] = {{1200, 100}, {1290, 450}};  // beyond the raster once it is turned
    s.AddLineFromArray(pts, 0, 2, 0, AttributeBlock::defaults(0, 0), LineStyle{});
    // Before the turn, the 1300 x 500 sheet has a 3 x 2 tile grid. After it, 500 x 1300 gives 1 x
    // 4.
    ASSERT_EQ(s.tileColumns(), 3u);
    ASSERT_EQ(s.tileRows(), 2u);

    ASSERT_TRUE(b.run(cmd::kRotate90));
    EXPECT_EQ(b.raster().width(), 500);
    EXPECT_EQ(b.raster().height(), 1300);
    EXPECT_EQ(s.header().width(), 500u);
    EXPECT_EQ(s.header().height(), 1300u);
    EXPECT_EQ(s.environment().rasterWidth, 500u);
    EXPECT_EQ(s.tileColumns(), 1u);  // the grid follows the header
    EXPECT_EQ(s.tileRows(), 4u);
    // The document's sheet size and the raster document's width follow the turn too. Only
    // sheetChanged fires.
    EXPECT_EQ(b.doc.sheetWidth(), 500);
    EXPECT_EQ(b.doc.sheetHeight(), 1300);
    EXPECT_EQ(b.doc.rasterDocument().rasterWidth, 500u);
    EXPECT_EQ(b.sheetChanges, 1);
    EXPECT_EQ(b.redraws, 0);

    // A filter changes pixels only: a repaint, no new scroll range.
    ASSERT_TRUE(b.run(cmd::kSmooth));
    EXPECT_EQ(b.sheetChanges, 1);
    EXPECT_EQ(b.redraws, 1);
}

TEST(RasterCommands, ResampleAndRotateByAngleAskTheirValues) {
    struct Case {
        int id;
        const char* answer;
        int width, height;  // expected; the start is 40 x 20
    };
    // Resample truncates: 40 x 0.33 = 13.2 gives 13, and 20 x 0.33 = 6.6 gives 6. A zero, negative
    // or non-numeric factor, including the trailing x in 2x, leaves 40 x 20. An angle of 90.7
    // still swaps the sides, 180 keeps them, and an empty angle changes nothing.
    const Case cases[] = {
        {cmd::kResample, "0.5", 20, 10},   {cmd::kResample, "2", 80, 40},   {cmd::kResample, "0.33", 13, 6},
        {cmd::kResample, "0", 40, 20},     {cmd::kResample, "-2", 40, 20},  {cmd::kResample, "abc", 40, 20},
        {cmd::kResample, "2x", 40, 20},    {cmd::kRotateByAngle, "90.7", 20, 40},
        {cmd::kRotateByAngle, "180", 40, 20}, {cmd::kRotateByAngle, "", 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + (c.id == cmd::kResample ? " resample" : " rotate"));
        Bench b;
        RasterImage img;
        ASSERT_TRUE(img.create(40, 20, 8));
        b.open(img);
        // One answer is queued for the single prompt each command asks.
        b.op.promptAnswers.push_back(c.answer);
        ASSERT_TRUE(b.run(c.id));
        // Exactly one question is asked even when the answer is refused, and it is the command's
        // own prompt.
        EXPECT_EQ(b.op.questions, (std::vector<std::string>{c.id == cmd::kResample ? kResamplePrompt
                                                                                    : kRotateAnglePrompt}));
        EXPECT_EQ(b.raster().width(), c.width);
        EXPECT_EQ(b.raster().height(), c.height);
        EXPECT_EQ(b.doc.store()->header().width(), static_cast<uint32_t>(c.width));
    }
    // Cancelling the prompt changes nothing.
    Bench b;
    RasterImage img;
    ASSERT_TRUE(img.create(40, 20, 8));
    b.open(img);
    b.op.promptAnswers.push_back(std::nullopt);
    ASSERT_TRUE(b.run(cmd::kResample));
    EXPECT_EQ(b.raster().width(), 40);
    EXPECT_EQ(b.sheetChanges + b.redraws, 0);
}

TEST(RasterCommands, CropTakesTheRangeToolsRectangle) {
    Bench b;
    // A 40 x 20 blank drawing with three ink pixels, at (8, 5), (20, 10) and (30, 15).
    Art art(20, std::string(40, '.'));
    art[5][8] = '#';
    art[10][20] = '#';
    art[15][30] = '#';
    b.open(Binary(art));

    // No range chosen: nothing happens.
    ASSERT_TRUE(b.run(cmd::kCrop));
    EXPECT_EQ(b.raster().width(), 40);
    EXPECT_EQ(b.sheetChanges + b.redraws, 0);

    // Columns 13..30 and rows 2..15 (right and bottom exclusive in the range): the
    // binary raster's left edge falls back to the byte boundary at column 8 while the
    // width stays 18.
    b.tools.selectionRect = SheetRect{13, 2, 31, 16};
    ASSERT_TRUE(b.run(cmd::kCrop));
    ASSERT_EQ(b.raster().width(), 18);
    ASSERT_EQ(b.raster().height(), 14);
    EXPECT_EQ(b.raster().pixel(0, 3), 0u);    // old (8, 5)
    EXPECT_EQ(b.raster().pixel(12, 8), 0u);   // old (20, 10)
    // Counting all the ink shows that only two of the three pixels survived, beyond the two
    // sampled ones.
    int ink = 0;
    for (const std::string& row : ToArt(b.raster())) ink += static_cast<int>(std::count(row.begin(), row.end(), '#'));
    EXPECT_EQ(ink, 2);  // (30, 15) lies in the last row, but at new column 22: outside
    EXPECT_EQ(b.doc.store()->header().width(), 18u);
    EXPECT_EQ(b.doc.store()->header().height(), 14u);
    // A crop clears the selection, so running crop again does nothing until a new range is chosen.
    EXPECT_TRUE(b.tools.selectionRect.empty());
    EXPECT_EQ(b.sheetChanges, 1);

    // The cropped raster is what a save writes.
    b.op.fileAnswers.push_back(b.dir.file("crop.png"));
    ASSERT_TRUE(b.run(cmd::kRasterSaveAs));
    RasterImage back;
    std::string error;
    ASSERT_TRUE(loadImage(b.dir.file("crop.png"), ImageFormatCode::Png, back, error)) << error;
    EXPECT_EQ(ToArt(back), ToArt(b.raster()));
}

TEST(RasterCommands, SaveAsWritesTheEditedRasterAndRefusesBadNames) {
    Bench b;
    // The raster is opened from a TIFF, so Save Raster at the end writes back to that file in that
    // format.
    b.open(Binary({"#...#...#.", ".#.....#..", "..#####..."}), "map.tif");
    ASSERT_TRUE(b.run(cmd::kMirror));
    const Art mirrored = ToArt(b.raster());

    struct Case {
        const char* name;
        ImageFormatCode code;
        bool written;
    };
    // Extension matching ignores case, so OUT.TIFF is written as TIFF. No extension, .thn and an
    // unknown extension are each refused with the same message, and no file is written.
    const Case cases[] = {
        {"out.bmp", ImageFormatCode::Bmp, true},   {"OUT.TIFF", ImageFormatCode::Tiff, true},
        {"out.pcx", ImageFormatCode::Pcx, true},   {"out", ImageFormatCode::Bmp, false},
        {"out.thn", ImageFormatCode::Bmp, false},  {"out.xyz", ImageFormatCode::Bmp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages are cleared for each case, so each check sees only its own case's messages.
        b.op.messages.clear();
        b.op.fileAnswers.push_back(b.dir.file(c.name));
        ASSERT_TRUE(b.run(cmd::kRasterSaveAs));
        EXPECT_EQ(std::filesystem::exists(b.dir.file(c.name)), c.written);
        if (c.written) {
            EXPECT_TRUE(b.op.messages.empty());
            RasterImage back;
            std::string error;
            ASSERT_TRUE(loadImage(b.dir.file(c.name), c.code, back, error)) << error;
            EXPECT_EQ(ToArt(back), mirrored);
        } else {
            // The refusal is checked against this exact message text.
            EXPECT_EQ(b.op.messageTexts(), (std::vector<std::string>{"影像文件名错!"}));
        }
    }
    // A cancelled file choice writes nothing.
    b.op.messages.clear();
    b.op.fileAnswers.push_back(std::nullopt);
    ASSERT_TRUE(b.run(cmd::kRasterSaveAs));
    EXPECT_TRUE(b.op.messages.empty());

    // Save Raster writes over the opened file.
    ASSERT_TRUE(b.run(cmd::kSaveRaster));
    RasterImage back;
    std::string error;
    ASSERT_TRUE(loadImage(b.dir.file("map.tif"), ImageFormatCode::Tiff, back, error)) << error;
    EXPECT_EQ(ToArt(back), mirrored);
}

TEST(RasterCommands, CommandsThatNeedAKindLeaveOtherRastersAlone) {
    {
        // At 24 bits, invert leaves both the pixel and the view untouched.
        SCOPED_TRACE("invert leaves a true-colour raster alone");
        Bench b;
        RasterImage img;
        ASSERT_TRUE(img.create(4, 3, 24));
        img.setPixel(1, 1, 0x102030);
        b.open(img);
        ASSERT_TRUE(b.run(cmd::kInvert));
        EXPECT_EQ(b.raster().pixel(1, 1), 0x102030u);
        EXPECT_EQ(b.sheetChanges + b.redraws, 0);
    }
    {
        SCOPED_TRACE("invert turns palette indexes of an 8-bit raster");
        Bench b;
        RasterImage img;
        ASSERT_TRUE(img.create(4, 3, 8));
        img.setPixel(2, 0, 10);
        b.open(img);
        ASSERT_TRUE(b.run(cmd::kInvert));
        // Invert maps index v to 255 - v: 10 becomes 245, and the untouched 0 becomes 255.
        EXPECT_EQ(b.raster().pixel(2, 0), 245u);
        EXPECT_EQ(b.raster().pixel(0, 0), 255u);
        EXPECT_EQ(b.raster().colour(10), (Rgb{10, 10, 10}));  // the colour table is untouched
        EXPECT_EQ(b.redraws, 1);
    }
    {
        SCOPED_TRACE("thinning refuses a raster that is not binary");
        Bench b;
        RasterImage img;
        ASSERT_TRUE(img.create(30, 30, 8));
        b.open(img);
        // A spur length is queued in case the command asks for it. The refusal message is the
        // output being checked.
        b.op.promptAnswers.push_back("15");
        ASSERT_TRUE(b.run(cmd::kThin));
        EXPECT_EQ(b.op.messageTexts(), (std::vector<std::string>{std::string(MessageText(MessageId::ShouldBeThinFile))}));
        EXPECT_TRUE(b.doc.rasterDocument().thinBuffer.empty());
        EXPECT_EQ(b.sheetChanges + b.redraws, 0);
    }
    {
        SCOPED_TRACE("grey normalisation: 8-bit only, frees 249..255 for the marker colours");
        Bench b;
        RasterImage img;
        ASSERT_TRUE(img.create(4, 2, 8));
        // Index 250 is in the freed range and is pulled down to 248. Index 248 lies below that
        // range and stays.
        img.setPixel(0, 0, 250);
        img.setPixel(1, 0, 248);
        b.open(img);
        ASSERT_TRUE(b.run(cmd::kGreyNormalise));
        EXPECT_EQ(b.raster().pixel(0, 0), 248u);
        EXPECT_EQ(b.raster().pixel(1, 0), 248u);
        // Afterwards, index 249 holds pure red as a marker colour.
        EXPECT_EQ(b.raster().colour(249), (Rgb{255, 0, 0}));
        EXPECT_EQ(b.redraws, 1);

        // A binary raster is left unchanged, and the view is not told anything.
        Bench one;
        one.open(Binary(kStart));
        ASSERT_TRUE(one.run(cmd::kGreyNormalise));
        EXPECT_EQ(ToArt(one.raster()), kStart);
        EXPECT_EQ(one.sheetChanges + one.redraws, 0);
    }
}

TEST(RasterCommands, NothingRunsWithoutARaster) {
    // Every command in this list must be disabled and do nothing while the document has no raster.
    const int ids[] = {cmd::kRasterSaveAs, cmd::kSaveRaster, cmd::kRotate90,   cmd::kRotate180,     cmd::kRotate270,
                       cmd::kRotateByAngle, cmd::kMirror,    cmd::kFlip,       cmd::kDilate,        cmd::kErode,
                       cmd::kMedian,        cmd::kSharpen,   cmd::kContrast,   cmd::kBrighten,      cmd::kDarken,
                       cmd::kSmooth,        cmd::kInvert,    cmd::kThin,       cmd::kEdgeDetect,    cmd::kResample,
                       cmd::kGreyNormalise, cmd::kCrop};
    Bench b;
    // A selection is set, so crop's refusal comes from the missing raster, not from an empty
    // range.
    b.tools.selectionRect = SheetRect{0, 0, 10, 10};
    for (int id : ids) {
        EXPECT_FALSE(CoreCommands().enabled(id, b.host)) << id;
        // Run anyway (as a script might): no question, no message, no change.
        ASSERT_TRUE(b.run(id)) << id;
    }
    EXPECT_TRUE(b.op.questions.empty());
    EXPECT_TRUE(b.op.messages.empty());
    EXPECT_EQ(b.sheetChanges + b.redraws, 0);
}

TEST(RasterCommands, ThinTurnsTheRasterIntoItsSkeletonAndKeepsIt) {
    Bench b;
    // A 60 x 40 blank drawing with a bar four pixels high, rows 18 to 21, running from column 10
    // to 50.
    Art art(40, std::string(60, '.'));
    for (int y = 18; y <= 21; ++y)
        for (int x = 10; x <= 50; ++x) art[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    b.open(Binary(art), "bar.bmp");
    b.op.promptAnswers.push_back("55");  // brought down to 40
    // A yes to the second question, the save question, which writes the thin file beside bar.bmp.
    b.op.yesNoAnswers.push_back(true);
    ASSERT_TRUE(b.run(cmd::kThin));
    EXPECT_EQ(b.op.questions, (std::vector<std::string>{"删毛刺长度(0-40):", std::string(MessageText(MessageId::SaveThinFile))}));
    // Every column in the middle of the bar keeps exactly one ink pixel.
    for (int x = 20; x <= 40; ++x) {
        int ink = 0;
        for (int y = 0; y < 40; ++y) ink += b.raster().pixel(x, y) == 0;
        EXPECT_EQ(ink, 1) << "column " << x;
    }
    EXPECT_FALSE(b.doc.rasterDocument().thinBuffer.empty());
    EXPECT_EQ(b.doc.settings().regionMode, 0);
    EXPECT_EQ(b.doc.settings().spurLength, 39);  // the trimming step caps it
    EXPECT_TRUE(std::filesystem::exists(thinFilePath(b.dir.file("bar.bmp"))));
    EXPECT_EQ(b.redraws, 1);

    // Any later change of the pixels drops the skeleton, which no longer matches.
    ASSERT_TRUE(b.run(cmd::kFlip));
    EXPECT_TRUE(b.doc.rasterDocument().thinBuffer.empty());
}

}  // namespace
}  // namespace kestrik
