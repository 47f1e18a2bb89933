/*
 * Drives the thinning commands through a scripted operator that supplies typed answers and yes/no
 * replies and records prompts, messages and status text. A Document holds a synthetic 1-bit sheet
 * whose plane the target points into, so thinning in place shows up in sheet.bits, together with
 * the thin buffer and settings the commands update. thinRasterCommand asks for a spur length,
 * thins the displayed raster, keeps a copy in the buffer and saves on Yes. ensureThinned reuses a
 * filled buffer, else loads the thin file beside the raster, else offers to thin a copy; expected
 * skeletons come from running the standard chain on a separate copy.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/scripted_operator.h"
#include "base/message_text.h"
#include "common/temp_dir.h"
#include "raster/synthetic_sheet.h"
#include "raster/thin_chain.h"
#include "raster/thin_commands.h"
#include "raster/thin_file.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;

// A document's binary raster held by the test.
struct Document {
    SyntheticSheet sheet;
    ThinRasterTarget target;
    std::vector<uint8_t> thinBuffer;
    ThinSettings settings;

    // bits sets only target.bitsPerPixel; the pixels stay the 1-bit plane, so any refusal at
    // another depth rests on that field alone.
    explicit Document(const std::string& path, int bits = 1) {
        SyntheticSheetOptions o;
        o.width = 301;
        o.height = 211;
        o.kind = SheetKind::Mixed;
        o.noise = true;
        o.seed = 9;
        sheet = generateSyntheticSheet(o);
        target.path = path;
        target.bitsPerPixel = bits;
        target.pixels = sheet.plane();
        target.header = oneBitBitmapHeader(o.width, o.height);
        // Starting from mode 2 and a rectangle lets the tests see the commands reset regionMode to
        // 0.
        settings.regionMode = 2;
        settings.selectionRect = {10, 10, 50, 50};
    }
};

// The skeleton the standard chain makes of the document's raster with a spur length.
std::vector<uint8_t> expectedSkeleton(const Document& doc, int16_t spur) {
    // A copy, so the document's sheet stays as generated; the mark buffer is ten bytes longer than
    // the rows, as everywhere in these tests.
    SyntheticSheet copy = doc.sheet;
    ThinSettings s;
    s.spurLength = spur;
    std::vector<uint8_t> marks(copy.bits.size() + 10);
    runThinChain(copy.plane(), marks, s, nullptr);
    return copy.bits;
}

std::vector<uint8_t> rowsOf(const std::vector<uint8_t>& thinBuffer, size_t size) {
    // Thin buffers carry ten bytes past the rows, so only the first size bytes are compared.
    return {thinBuffer.begin(), thinBuffer.begin() + static_cast<std::ptrdiff_t>(size)};
}

TEST(ThinRasterCommand, ClampsAndTruncatesTheSpurLength) {
    // Pairs of typed text and expected length: negatives become 0, values over 40 become 40, and
    // fractions are cut off, 12.9 giving 12.
    const std::pair<const char*, int16_t> cases[] = {{"15", 15}, {"-5", 0}, {"55.7", 40}, {"12.9", 12}, {"40", 40}};
    for (const auto& [typed, used] : cases) {
        TempDir dir;
        Document doc(dir.file("sheet.bmp"));
        ScriptedOperator op;
        op.promptAnswers.push_back(typed);
        op.yesNoAnswers.push_back(false);
        EXPECT_TRUE(thinRasterCommand(op, &doc.target, doc.thinBuffer, doc.settings));
        // The prompt is checked word for word, range included.
        EXPECT_EQ(op.questions.front(), "删毛刺长度(0-40):");
        // Step 5 caps 40 at 39.
        EXPECT_EQ(doc.settings.spurLength, used > 39 ? 39 : used) << typed;
        // Mode 2 from the Document is reset to 0.
        EXPECT_EQ(doc.settings.regionMode, 0);
    }
}

TEST(ThinRasterCommand, ThinsTheRasterKeepsACopyAndSavesOnYes) {
    TempDir dir;
    Document doc(dir.file("sheet.bmp"));
    // Computed first, because the command thins doc.sheet in place.
    const std::vector<uint8_t> expected = expectedSkeleton(doc, 15);
    ScriptedOperator op;
    op.promptAnswers.push_back("15");
    op.yesNoAnswers.push_back(true);
    ASSERT_TRUE(thinRasterCommand(op, &doc.target, doc.thinBuffer, doc.settings));
    EXPECT_EQ(doc.sheet.bits, expected);  // the displayed raster is now the skeleton
    // The buffer takes the row bytes plus ten.
    ASSERT_EQ(doc.thinBuffer.size(), doc.sheet.bits.size() + 10);
    EXPECT_EQ(rowsOf(doc.thinBuffer, expected.size()), expected);
    EXPECT_EQ(op.questions.back(), std::string(MessageText(MessageId::SaveThinFile)));
    EXPECT_FALSE(op.status[3].empty());
    EXPECT_EQ(op.status[3].front(), "Thinning: 0%");
    // A depth of 0 means every wait cursor shown was taken down again.
    EXPECT_EQ(op.waitCursorDepth, 0);
    const std::string saved = testing::readFileBytes(dir.file("sheet.thn"));
    // 62 header bytes, 14 + 40 + 8, come before the rows.
    ASSERT_EQ(saved.size(), 62 + expected.size());
    EXPECT_EQ(saved.substr(62), std::string(expected.begin(), expected.end()));
}

TEST(ThinRasterCommand, NoSaveOnNoAndRefusals) {
    TempDir dir;
    {
        Document doc(dir.file("sheet.bmp"));
        ScriptedOperator op;
        op.promptAnswers.push_back("10");
        op.yesNoAnswers.push_back(false);
        EXPECT_TRUE(thinRasterCommand(op, &doc.target, doc.thinBuffer, doc.settings));
        // Answering No leaves no thin file beside the raster.
        EXPECT_FALSE(std::filesystem::exists(dir.file("sheet.thn")));
    }
    {
        Document doc(dir.file("grey.bmp"), 8);
        const std::vector<uint8_t> before = doc.sheet.bits;
        ScriptedOperator op;
        op.promptAnswers.push_back("10");
        // Refused at 8 bits with the ShouldBeThinFile message, the raster untouched and no buffer
        // filled.
        EXPECT_FALSE(thinRasterCommand(op, &doc.target, doc.thinBuffer, doc.settings));
        EXPECT_EQ(op.messageTexts(), std::vector<std::string>{std::string(MessageText(MessageId::ShouldBeThinFile))});
        EXPECT_EQ(doc.sheet.bits, before);
        EXPECT_TRUE(doc.thinBuffer.empty());
    }
    {
        std::vector<uint8_t> thinBuffer;
        ThinSettings settings;
        ScriptedOperator op;
        op.promptAnswers.push_back("10");
        // A null target fails with no message at all, unlike ensureThinned, which reports it.
        EXPECT_FALSE(thinRasterCommand(op, nullptr, thinBuffer, settings));
        EXPECT_TRUE(op.messages.empty());
    }
    {
        Document doc(dir.file("cancel.bmp"));
        const std::vector<uint8_t> before = doc.sheet.bits;
        ScriptedOperator op;
        // No answer to the prompt counts as cancelling, and the raster stays as it was.
        op.promptAnswers.push_back(std::nullopt);
        EXPECT_FALSE(thinRasterCommand(op, &doc.target, doc.thinBuffer, doc.settings));
        EXPECT_EQ(doc.sheet.bits, before);
    }
}

TEST(EnsureThinned, NoRasterAndExistingBuffer) {
    std::vector<uint8_t> thinBuffer;
    ThinSettings settings;
    ScriptedOperator op;
    EXPECT_FALSE(ensureThinned(op, nullptr, thinBuffer, settings));
    EXPECT_EQ(op.messageTexts(), std::vector<std::string>{"No raster file"});

    TempDir dir;
    Document doc(dir.file("sheet.bmp"));
    // Any non-empty buffer counts as already thinned; its contents are not checked.
    doc.thinBuffer.assign(5, 1);
    ScriptedOperator quiet;
    EXPECT_TRUE(ensureThinned(quiet, &doc.target, doc.thinBuffer, doc.settings));
    EXPECT_TRUE(quiet.questions.empty());
    // The buffer keeps its five bytes; nothing is loaded or thinned.
    EXPECT_EQ(doc.thinBuffer.size(), 5u);
}

TEST(EnsureThinned, ReadsTheThinFileBesideTheRaster) {
    TempDir dir;
    // The raster ends in .tiff, so the thin file read is sheet.tthn.
    Document doc(dir.file("sheet.tiff"));
    // A thin file with made-up content: it is trusted as it stands.
    std::vector<uint8_t> stored(doc.sheet.bits.size(), 0xA5);
    // The stored plane uses the target's stride, so the file has the row size the reader expects.
    const BitPlane storedPlane{stored.data(), doc.sheet.width, doc.sheet.height, doc.target.pixels.stride};
    ASSERT_TRUE(writeThinFile(dir.file("sheet.tthn"), storedPlane, doc.target.header).ok());
    const std::vector<uint8_t> before = doc.sheet.bits;
    ScriptedOperator op;
    EXPECT_TRUE(ensureThinned(op, &doc.target, doc.thinBuffer, doc.settings));
    EXPECT_TRUE(op.messages.empty());
    EXPECT_TRUE(op.questions.empty());
    // The file's rows land in the buffer as they are, while the displayed raster is left alone.
    EXPECT_EQ(rowsOf(doc.thinBuffer, stored.size()), stored);
    EXPECT_EQ(doc.sheet.bits, before);
}

TEST(EnsureThinned, MissingFileAsksAndNoReleasesTheBuffer) {
    TempDir dir;
    Document doc(dir.file("sheet.bmp"));
    ScriptedOperator op;
    op.yesNoAnswers.push_back(false);
    EXPECT_FALSE(ensureThinned(op, &doc.target, doc.thinBuffer, doc.settings));
    // A missing file is reported first, then thinning is offered.
    EXPECT_EQ(op.messageTexts(), std::vector<std::string>{"Load thin file error."});
    EXPECT_EQ(op.questions, std::vector<std::string>{"Thin raster?"});
    // No leaves the buffer empty and the call false.
    EXPECT_TRUE(doc.thinBuffer.empty());
}

TEST(EnsureThinned, ShortFileAsksWithoutAMessageAndYesThinsACopy) {
    TempDir dir;
    Document doc(dir.file("sheet.bmp"));
    // 100 bytes cannot hold 62 header bytes plus the rows, yet unlike a missing file this draws no
    // message, only the question.
    testing::writeFileBytes(dir.file("sheet.thn"), std::string(100, 'x'));
    const std::vector<uint8_t> before = doc.sheet.bits;
    // The skeleton a spur length of 10 gives, which the settings also end up holding.
    const std::vector<uint8_t> expected = expectedSkeleton(doc, 10);
    ScriptedOperator op;
    op.yesNoAnswers.push_back(true);
    int repaints = 0;
    EXPECT_TRUE(ensureThinned(op, &doc.target, doc.thinBuffer, doc.settings, [&] { ++repaints; }));
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(op.questions, std::vector<std::string>{"Thin raster?"});
    // The repaint callback runs once after thinning.
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(doc.sheet.bits, before);  // the displayed raster is unchanged
    EXPECT_EQ(rowsOf(doc.thinBuffer, expected.size()), expected);
    EXPECT_EQ(doc.settings.spurLength, 10);
    EXPECT_EQ(doc.settings.regionMode, 0);
    // Written without asking, and good for the next session.
    const std::string saved = testing::readFileBytes(dir.file("sheet.thn"));
    // The rows after the 62-byte header are the skeleton.
    EXPECT_EQ(saved.substr(62), std::string(expected.begin(), expected.end()));
}

TEST(EnsureThinned, RefusesARasterThatIsNotBinary) {
    TempDir dir;
    Document doc(dir.file("sheet.bmp"), 24);
    ScriptedOperator op;
    // A 24-bit raster is refused with a message before any question.
    EXPECT_FALSE(ensureThinned(op, &doc.target, doc.thinBuffer, doc.settings));
    EXPECT_EQ(op.messageTexts(), std::vector<std::string>{std::string(MessageText(MessageId::ShouldBeThinFile))});
    EXPECT_TRUE(doc.thinBuffer.empty());
}

}  // namespace
}  // namespace kestrik
