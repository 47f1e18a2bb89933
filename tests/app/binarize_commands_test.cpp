// The binarization and clean-up commands and their tools, run through the command
// registry on a document opened from small rasters.
#include "app/binarize_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_tools.h"
#include "app/command_registry.h"
#include "base/message_text.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "raster/raster_codec.h"
#include "view/colour_sample_tool.h"
#include "view/raster_edit_tools.h"
#include "view/tool_set.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;

// The fixture wires the document, the scripted operator, the tool context and the tool set into
// one CommandHost, and counts the host's sheetChanged calls.
struct Bench {
    TempDir dir;
    Document doc;
    ScriptedOperator op;
    ToolContext ctx;
    ToolSet tools{ctx};
    CommandHost host{doc, op, ctx, &tools};
    int sheetChanges = 0;

    Bench() : doc(Paths(dir)) {
        doc.rememberLastFile = false;
        host.sheetChanged = [this] { ++sheetChanges; };
        AddAppTools(tools, host);
        // TheBinarizeSession() returns state shared by every bench, so it is reset here to keep
        // one test's samples out of the next.
        TheBinarizeSession() = BinarizeSession{};
    }
    static ConfigPaths Paths(const TempDir& d) {
        ConfigPaths p = ConfigPaths::InDirectory(d.path());
        // The source tree's data directory is added after the temporary directory's own paths.
        p.dataDirs.push_back(std::filesystem::path(KESTRIK_SOURCE_DIR) / "data");
        return p;
    }
    // The image is saved in the temporary directory in the format chosen by the file extension,
    // then opened. An ASSERT failing in this helper ends only the helper, not the calling test.
    void open(const RasterImage& img, const std::string& name = "sheet.bmp") {
        ImageFormatCode code{};
        ASSERT_TRUE(rasterFormatForPath(name, code));
        std::string error;
        ASSERT_TRUE(saveImage(img, dir.file(name), code, error)) << error;
        ASSERT_EQ(doc.OpenPath(op, dir.file(name)), OpenOutcome::Raster);
    }
    bool run(int id) { return CoreCommands().run(id, host); }
    // This relies on AddAppTools having registered a ColourSampleTool under kToolColourSample.
    ColourSampleTool& sampler() { return *dynamic_cast<ColourSampleTool*>(tools.tool(kToolColourSample)); }
    const BinarizationResult& result() { return doc.rasterDocument().binaryResult; }
};

// A true-colour sheet: paper with a brown cross and a blue bar.
RasterImage ColourSheet() {
    RasterImage img;
    EXPECT_TRUE(img.create(40, 30, 24));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // The paper darkens by 0 to 2 per channel with (x + y) % 3. By the colour comments,
            // values hold red in the low byte and blue in the high byte.
            uint32_t c = 0xE0F0F5u - static_cast<uint32_t>((x + y) % 3) * 0x010101u;  // slightly varied paper
            // The cross covers columns 9..11 and rows 11..13. The bar, drawn after it, covers row
            // 25 at x 6..34 and overwrites the cross column there.
            if ((x >= 9 && x <= 11) || (y >= 11 && y <= 13)) c = 0x1E5096u;       // brown (150, 80, 30)
            if (y == 25 && x > 5 && x < 35) c = 0xC85A28u;                        // blue (40, 90, 200)
            img.setPixel(x, y, c);
        }
    return img;
}

TEST(BinarizeCommands, AColourScanIsConvertedThenSampledAndBinarizedIntoAPlaneOfItsOwn) {
    Bench b;
    b.open(ColourSheet());
    // No samples yet: the conversion is offered, then the sampling tool starts.
    b.op.yesNoAnswers.push_back(true);
    ASSERT_TRUE(b.run(cmd::kClusterBinarize));
    ASSERT_EQ(b.doc.raster()->bitsPerPixel(), 8u);
    EXPECT_EQ(b.tools.currentId(), kToolColourSample);
    EXPECT_TRUE(b.op.saw(MessageText(MessageId::ClickMouseLeftButtonSelectObject)));
    EXPECT_GE(b.sheetChanges, 1);

    // The third argument is the class. Blue is sampled with the paper, so it must come out as
    // background.
    b.sampler().addSample(10, 5, 0);   // brown
    b.sampler().addSample(30, 5, 1);   // paper
    b.sampler().addSample(20, 25, 1);  // blue
    // x 40 is one past the last column of the 40-pixel-wide raster.
    b.sampler().addSample(40, 5, 0);   // off the raster: refused
    ASSERT_EQ(TheBinarizeSession().samples.count(), 3);
    const std::vector<uint8_t> pixels(b.doc.raster()->block());

    ASSERT_TRUE(b.run(cmd::kClusterBinarize));
    EXPECT_TRUE(b.op.saw(MessageText(MessageId::RedDotBeBinaryResult)));
    ASSERT_FALSE(b.result().empty());
    const BitPlane p = b.result().plane();
    // (10, 3) lies on the cross column and (30, 12) on the cross row. (20, 25) lies on the blue
    // bar and (30, 5) on the paper.
    EXPECT_TRUE(p.isInk(10, 3));
    EXPECT_TRUE(p.isInk(30, 12));
    EXPECT_FALSE(p.isInk(20, 25));
    EXPECT_FALSE(p.isInk(30, 5));
    // Neither the raster nor the skeleton buffer holds the result.
    EXPECT_EQ(b.doc.raster()->block(), pixels);
    EXPECT_TRUE(b.doc.rasterDocument().thinBuffer.empty());

    // The network methods train on first use and report it.
    ASSERT_TRUE(b.run(cmd::kCombinedBinarize));
    EXPECT_TRUE(TheBinarizeSession().network.has_value());
    EXPECT_TRUE(b.result().plane().isInk(10, 3));
    // The gray method refuses a colour palette.
    ASSERT_TRUE(b.run(cmd::kGrayBinarize));
    EXPECT_TRUE(b.op.saw(MessageText(MessageId::ShouldBeGrayRaster)));
}

TEST(BinarizeCommands, SaveBinaryFileWritesTheResultAndAFailedSaveKeepsIt) {
    Bench b;
    b.open(ColourSheet());
    // The two prompt answers are consumed in order by the automatic method.
    b.op.promptAnswers = {std::string("9"), std::string("0.2")};
    ASSERT_TRUE(b.run(cmd::kAutoBinarize));
    ASSERT_FALSE(b.result().empty());
    EXPECT_TRUE(b.result().plane().isInk(10, 20));

    // The directory does not exist, so the save fails. A message is shown and the result stays.
    b.op.fileAnswers.push_back(b.dir.file("no/such/dir/out.bmp"));
    ASSERT_TRUE(b.run(cmd::kSaveBinaryResult));
    EXPECT_FALSE(b.result().empty());
    EXPECT_FALSE(b.op.messages.empty());

    b.op.fileAnswers.push_back(b.dir.file("out.bmp"));
    ASSERT_TRUE(b.run(cmd::kSaveBinaryResult));
    EXPECT_TRUE(b.result().empty());
    RasterImage saved;
    std::string error;
    ASSERT_TRUE(loadImage(b.dir.file("out.bmp"), ImageFormatCode::Bmp, saved, error)) << error;
    EXPECT_EQ(saved.bitsPerPixel(), 1u);
    // In the saved 1-bit file the ink at (10, 20) reads 0 and the paper reads 1.
    EXPECT_EQ(saved.pixel(10, 20), 0u);
    EXPECT_EQ(saved.pixel(30, 5), 1u);
}

TEST(BinarizeCommands, ClearingTheLastSampleKeepsTheOthers) {
    Bench b;
    RasterImage gray;
    ASSERT_TRUE(gray.create(8, 8, 8));
    b.open(gray);
    // Three class-0 samples are taken at (0, 0), (1, 1) and (2, 2). After clearing the last one,
    // both the sample set and the point list hold 2.
    for (int i = 0; i < 3; ++i) b.sampler().addSample(i, i, 0);
    ASSERT_TRUE(b.run(cmd::kClearLastSample));
    EXPECT_EQ(TheBinarizeSession().samples.count(), 2);
    EXPECT_EQ(TheBinarizeSession().points.size(), 2u);
    ASSERT_TRUE(b.run(cmd::kClearSamples));
    EXPECT_EQ(TheBinarizeSession().samples.count(), 0);
}

TEST(BinarizeCommands, CleanUpCommandsWorkOnBinaryRastersAndRefuseOthers) {
    Bench b;
    RasterImage img;
    ASSERT_TRUE(img.create(40, 20, 1));
    BitPlane p = img.bitPlane();
    // The line runs along row 10 from x 2 to 37. The specks are at (5, 4)-(6, 4) and (30, 15), and
    // the 3 x 3 block at 20..22 by 2..4 is left clear at (21, 3).
    for (int x = 2; x < 38; ++x) p.setInk(x, 10, true);  // a line
    p.setInk(5, 4, true);                                // a speck of 2
    p.setInk(6, 4, true);
    p.setInk(30, 15, true);  // another speck of 1
    for (int y = 2; y <= 4; ++y)
        for (int x = 20; x <= 22; ++x) p.setInk(x, y, x != 21 || y != 3);  // a block with a pinhole
    b.open(img);
    ASSERT_TRUE(b.run(cmd::kDeleteSpots));
    EXPECT_EQ(b.tools.currentId(), kToolSpotRegion);
    // The region is passed straight to the tool instead of being dragged. Both specks go,
    // including the one outside the region, while the whole line stays.
    dynamic_cast<SpotRegionTool*>(b.tools.tool(kToolSpotRegion))->regionChosen(SheetRect{3, 2, 9, 7});
    const BitPlane q = b.doc.rasterDocument().rasterHandle()->bitPlane();
    EXPECT_FALSE(q.isInk(5, 4));
    EXPECT_FALSE(q.isInk(30, 15));
    for (int x = 2; x < 38; ++x) EXPECT_TRUE(q.isInk(x, 10)) << x;

    // The answer "3" goes to the hole-size prompt.
    b.op.promptAnswers.push_back(std::string("3"));
    ASSERT_TRUE(b.run(cmd::kFillHoles));
    ASSERT_FALSE(b.op.questions.empty());
    EXPECT_EQ(b.op.questions.back(), MessageText(MessageId::HoleSize));
    // As in the saved file, 0 is ink here.
    EXPECT_EQ(b.doc.raster()->pixel(21, 3), 0u);  // the pinhole is filled

    // A second bench on a colour sheet checks that each clean-up command is refused with its own
    // message.
    Bench c;
    c.open(ColourSheet());
    ASSERT_TRUE(c.run(cmd::kDeleteSpots));
    ASSERT_TRUE(c.run(cmd::kFillHoles));
    EXPECT_TRUE(c.op.saw(MessageText(MessageId::ShouldBeBinaryRasterLower)));
    EXPECT_TRUE(c.op.saw(MessageText(MessageId::MustBeBinaryRaster)));
}

TEST(BinarizeCommands, RasterEraserEditsThePixelsAndReportsOnlyTheChangedPart) {
    Bench b;
    RasterImage img;
    ASSERT_TRUE(img.create(64, 48, 1));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) img.setPixel(x, y, 0);
    b.open(img);
    Viewport view;
    // Sheet and client are the same size, so the scale is 1 and client points equal sheet pixels.
    // syncView passes that to the store.
    view.setSheetSize(64, 48, true);
    view.setClientSize(64, 48);
    b.ctx.view = &view;
    b.ctx.syncView();
    ASSERT_TRUE(b.tools.choose(kToolRasterEraser));
    auto* eraser = dynamic_cast<RasterEraserTool*>(b.tools.current());
    eraser->size = 1;
    const uint64_t revision = b.doc.rasterRevision();
    // The flag is set by hand, as ViewInput would set it before calling the slot.
    eraser->leftButtonDown = true;
    eraser->OnLButtonDown(20, 0);  // the top row is reachable
    const RasterDocument& rd = b.doc.rasterDocument();
    // The raster starts as all ink (0), so erasing one pixel turns only (20, 0) to 1.
    EXPECT_EQ(b.doc.raster()->pixel(20, 0), 1u);
    EXPECT_EQ(b.doc.raster()->pixel(21, 0), 0u);
    // A pixel edit raises editRevision and records a one-pixel-wide edited rectangle, while the
    // whole-raster revision stays put.
    EXPECT_EQ(rd.editRevision, 1u);
    EXPECT_EQ(rd.editedRect.right - rd.editedRect.left, 1);
    EXPECT_EQ(b.doc.rasterRevision(), revision);  // no whole rebuild
}

}  // namespace
}  // namespace kestrik
