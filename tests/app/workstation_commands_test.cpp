// The attribute, text and output commands run through the registry on a document
// opened from a small vector file: each form's answers land where new objects take
// them from, bad answers change nothing, the overlay output writes an image with the
// vectors in it, and the overlay and attach commands read and write vector files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/attribute_commands.h"
#include "app/command_registry.h"
#include "app/document.h"
#include "app/output_commands.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "raster/raster_codec.h"
#include "raster/raster_image.h"
#include "vector/object_record.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;
namespace fs = std::filesystem;
using Answers = std::vector<std::pair<std::string, std::string>>;

// A 1000 x 800 sheet: a line on layer 1 along row 100 from x 50 to 400, a line on
// layer 2 along row 600, a text.
struct Sheet {
    // dir is declared before doc, so the temporary directory exists when the document's config is
    // rooted in it.
    TempDir dir;
    Document doc{ConfigPaths::InDirectory(dir.path())};
    ScriptedOperator op;
    ToolContext tools;
    int redraws = 0;
    CommandHost host{doc, op, tools};

    // The inner scope ends the building store's lifetime before the document opens the same file.
    Sheet() {
        doc.rememberLastFile = false;
        host.redraw = [this] { ++redraws; };
        const std::string vec = dir.file("sheet.vec");
        {
            VectorStore s;
            // A new header for a 1000 x 800 sheet comes first. The tile grid and the index are
            // then built from it, before anything is added.
            s.header() = VectorFileHeader::makeNew(1000, 800, 0);
            s.updateGridFromHeader();
            s.RebuildIndex();
            s.setVectorPath(vec);
            const VecPoint a[2] = {{50, 100}, {400, 100}};
            s.AddLineFromArray(a, 0, 2, 0, AttributeBlock::defaults(1, 0xFFFFFF), LineStyle{});
            const VecPoint b[2] = {{100, 600}, {300, 600}};
            s.AddLineFromArray(b, 0, 2, 0, AttributeBlock::defaults(2, 0x00FF00), LineStyle{});
            // The text is anchored at (500, 400), with its second point at (530, 400).
            s.AddText(500, 400, "map", AttributeBlock::defaults(1, 0), 530, 400);
            EXPECT_EQ(s.Save(), VecErrorCode::NoError);
        }
        EXPECT_EQ(doc.OpenPath(op, vec), OpenOutcome::VectorOnly);
        tools.store = doc.store();
    }
    bool run(int id) { return CoreCommands().run(id, host); }
    // Lists the layers of live line records in record order. Texts and deleted lines are skipped,
    // so the starting sheet gives {1, 2}.
    std::vector<int> layersOfLines() const {
        std::vector<int> out;
        for (auto r = doc.store()->firstRecord(); r; r = doc.store()->nextRecord(*r))
            if (const auto l = doc.store()->lineAt(*r); l && l->live()) out.push_back(l->layer());
        return out;
    }
};

TEST(AttributeCommands, TextFormSetsTheFontHeightAngleAndColourOfNewTexts) {
    Sheet s;
    // Height 25 is stored as -25 in the first four bytes of the font block, and angle 30 as 300 at
    // byte 8. The face name starts at byte 28.
    s.op.formAnswers.push_back(Answers{{"font", "Arial"}, {"height", "25"}, {"angle", "30"}, {"colour", "FF0000"}});
    ASSERT_TRUE(s.run(32831));
    VectorStore& st = *s.doc.store();
    st.AddText(100, 200, "new", AttributeBlock::defaults(1, 0), 150, 200);
    const auto t = st.objectAt(st.lastAdded());
    int32_t h = 0, esc = 0;
    std::memcpy(&h, t->font().data(), 4);
    std::memcpy(&esc, t->font().data() + 8, 4);
    EXPECT_EQ(h, -25);
    EXPECT_EQ(esc, 300);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t->font().data() + 28)), "Arial");
    EXPECT_EQ(t->colour(), 0x0000FFu);  // red as 0x00BBGGRR
    // Bad answers change nothing and say why.
    for (const Answers& bad : {Answers{{"height", "0"}}, Answers{{"colour", "red"}}, Answers{{"angle", "x"}}}) {
        s.op.formAnswers.push_back(bad);
        ASSERT_TRUE(s.run(32831));
        EXPECT_EQ(st.environment().textColour, 0x0000FFu);
        std::memcpy(&h, st.environment().textStyle.font.data(), 4);
        EXPECT_EQ(h, -25);
    }
    EXPECT_EQ(s.op.messages.size(), 3u);
}

TEST(AttributeCommands, ColourLineTypeAndMapType) {
    Sheet s;
    // Colours are entered as RRGGBB and stored with red and blue swapped: 0000FF becomes 0xFF0000,
    // while 00FF00 reads the same either way.
    s.op.formAnswers.push_back(Answers{{"line", "00FF00"}, {"point", "0000FF"}});
    ASSERT_TRUE(s.run(32847));
    EXPECT_EQ(s.tools.attributes.line.colour, 0x00FF00u);
    EXPECT_EQ(s.tools.attributes.point.colour, 0xFF0000u);
    // A non-hex digit refuses the whole answer, so the line colour stays 0x00FF00.
    s.op.formAnswers.push_back(Answers{{"line", "GG0000"}});
    ASSERT_TRUE(s.run(32847));
    EXPECT_EQ(s.tools.attributes.line.colour, 0x00FF00u);

    s.op.formAnswers.push_back(Answers{{"symbol", "3"}, {"width", "5"}});
    ASSERT_TRUE(s.run(32853));
    EXPECT_EQ(s.doc.store()->environment().currentLineSymbol, 3);
    EXPECT_FLOAT_EQ(s.doc.store()->environment().currentLineWidth, 5.0f);
    // A fractional symbol number is refused, and symbol 3 stays.
    s.op.formAnswers.push_back(Answers{{"symbol", "2.5"}});
    ASSERT_TRUE(s.run(32853));
    EXPECT_EQ(s.doc.store()->environment().currentLineSymbol, 3);

    int symbolReloads = 0;
    // The hook counts symbol reloads, and the new scale must cause exactly one.
    s.host.symbolsChanged = [&] { ++symbolReloads; };
    s.op.formAnswers.push_back(Answers{{"scale", "2"}});
    ASSERT_TRUE(s.run(32879));
    EXPECT_EQ(s.doc.settings().mapScale, 2);
    EXPECT_EQ(symbolReloads, 1);
}

TEST(AttributeCommands, TransLayerAppliesTheChosenOperation) {
    struct Case {
        Answers answers;
        std::vector<int> layers;
    };
    // Moving layer 2 to 7 relabels the second line. Deleting layer 1 leaves only the layer 2 line.
    // Layer 300 is refused, and nothing changes.
    const Case cases[] = {
        {{{"from", "2"}, {"to", "7"}, {"operation", "0"}}, {1, 7}},    // move
        {{{"from", "1"}, {"to", "1"}, {"operation", "1"}}, {2}},       // delete
        {{{"from", "300"}, {"to", "7"}, {"operation", "0"}}, {1, 2}},  // refused
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh sheet.
        Sheet s;
        s.op.formAnswers.push_back(c.answers);
        ASSERT_TRUE(s.run(32982));
        EXPECT_EQ(s.layersOfLines(), c.layers);
    }
}

TEST(OutputCommands, OverlayOutputWritesTheSheetWithItsVectors) {
    Sheet s;
    // On a black background, the white line, the green line and the background can each be told
    // apart by colour.
    s.doc.display().backgroundBlack = true;
    // Scale 0.5 halves the 1000 x 800 sheet to 500 x 400, so row 100 maps to row 50 and row 600 to
    // row 300. After halving, x 100 lies inside both lines.
    s.op.formAnswers.push_back(Answers{{"extent", "1"}, {"scale", "0.5"}});
    s.op.fileAnswers.push_back(s.dir.file("over.png"));
    ASSERT_TRUE(s.run(32836));
    RasterImage img;
    std::string error;
    ASSERT_TRUE(loadImage(s.dir.file("over.png"), ImageFormatCode::Png, img, error)) << error;
    EXPECT_EQ(img.width(), 500);
    // The height is compared as an absolute value, so a negative stored height also passes.
    EXPECT_EQ(std::abs(img.height()), 400);
    EXPECT_EQ(img.pixelColour(100, 50), (Rgb{255, 255, 255}));  // the white line at row 100, half size
    // Ten rows below the line, the background shows.
    EXPECT_EQ(img.pixelColour(100, 60), (Rgb{0, 0, 0}));
    EXPECT_EQ(img.pixelColour(100, 300), (Rgb{0, 255, 0}));  // the green line at row 600
    // An unknown image kind is refused with a message and writes nothing.
    s.op.formAnswers.push_back(Answers{{"extent", "1"}});
    s.op.fileAnswers.push_back(s.dir.file("over.jpg"));
    ASSERT_TRUE(s.run(32836));
    EXPECT_FALSE(fs::exists(s.dir.file("over.jpg")));
    EXPECT_EQ(s.op.messages.size(), 1u);
}

TEST(OutputCommands, OverlayVectorFileIsReadOnlyAndAttachWritesBesideAnotherRaster) {
    Sheet s;
    // Attaching to other.bmp writes other.vec and other.idx beside it.
    s.op.fileAnswers.push_back(s.dir.file("other.bmp"));
    ASSERT_TRUE(s.run(32870));
    ASSERT_TRUE(fs::exists(s.dir.file("other.vec")));
    ASSERT_TRUE(fs::exists(s.dir.file("other.idx")));

    s.op.fileAnswers.push_back(s.dir.file("other.vec"));
    ASSERT_TRUE(s.run(32928));
    // The overlay is reached through OverlayVectorStore. It is opened read-only and has the same
    // used size as the document's store that wrote it.
    const VectorStore* overlay = OverlayVectorStore();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->openedReadOnly());
    EXPECT_EQ(overlay->usedSize(), s.doc.store()->usedSize());
    EXPECT_GE(s.redraws, 1);
    // Cancelling the dialog takes the overlay away.
    s.op.fileAnswers.push_back(std::nullopt);
    ASSERT_TRUE(s.run(32928));
    EXPECT_EQ(OverlayVectorStore(), nullptr);
    // A file that is not a vector file is reported.
    testing::writeFileBytes(s.dir.file("bad.vec"), "not a vector file");
    s.op.fileAnswers.push_back(s.dir.file("bad.vec"));
    ASSERT_TRUE(s.run(32928));
    EXPECT_EQ(OverlayVectorStore(), nullptr);
    EXPECT_FALSE(s.op.messages.empty());
}

}  // namespace
}  // namespace kestrik
