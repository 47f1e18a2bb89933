// The Post-processing menu through the command registry: prompts that start at the
// current setting, values refused with the form's message, the passes they start, and
// the menu texts.
#include "app/postproc_commands.h"

#include "app/edge_match_commands.h"
#include "app/trace_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/command_registry.h"
#include "app/command_table.h"
#include "base/message_text.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "postproc/edge_match_fixture.h"
#include "postproc/parcel_fixture.h"
#include "postproc/polygons.h"
#include "postproc/vector_cleanup.h"
#include "raster/raster_codec.h"
#include "vector/store_fixture.h"
#include "view/digitizing_tools.h"
#include "view/tool_set.h"

namespace kestrik {
namespace {

using testing::TempDir;

// Records the value each prompt starts with.
class PromptRecorder : public testing::ScriptedOperator {
public:
    // One entry per prompt call, in call order, holding the value the prompt opened with; the
    // tests compare it with the setting as it stood before each run.
    std::vector<std::string> defaults;
    // Records the starting value first, then defers to the scripted operator, so the queued
    // promptAnswers are still consumed one per call.
    std::optional<std::string> prompt(std::string_view label, std::string_view value) override {
        defaults.emplace_back(value);
        return ScriptedOperator::prompt(label, value);
    }
};

// The members are built in declaration order, so dir exists before doc's constructor reads
// dir.path(), and host is built after the doc, op and tools it refers to.
struct Desk {
    TempDir dir;
    Document doc;
    PromptRecorder op;
    ToolContext tools;
    CommandHost host{doc, op, tools};
    int redraws = 0;

    Desk() : doc(ConfigPaths::InDirectory(dir.path())) {
        doc.rememberLastFile = false;
        host.redraw = [this] { ++redraws; };
    }
    // Writes a blank 2000 x 1500 raster of the given bit depth as sheet.bmp and opens it. A
    // failing ASSERT here returns only from open, not from the calling test.
    void open(int bits = 1) {
        RasterImage img;
        ASSERT_TRUE(img.create(2000, 1500, static_cast<uint32_t>(bits)));
        ImageFormatCode code{};
        ASSERT_TRUE(rasterFormatForPath("sheet.bmp", code));
        std::string error;
        ASSERT_TRUE(saveImage(img, dir.file("sheet.bmp"), code, error)) << error;
        ASSERT_EQ(doc.OpenPath(op, dir.file("sheet.bmp")), OpenOutcome::Raster);
        ASSERT_NE(doc.store(), nullptr);
        op.messages.clear();  // what opening reported (missing symbol files and the like)
    }
    // Returns the registry's result. A command that refuses its input still returns true, as the
    // edge-match test below relies on.
    bool run(int id) { return CoreCommands().run(id, host); }
    VectorStore& store() { return *doc.store(); }
};

TEST(PostprocCommands, ThresholdPromptsStoreOnlyAcceptedValues) {
    Desk d;
    d.open();
    testing::addLine(d.store(), {{10, 10}, {22, 10}});   // 12 px
    testing::addLine(d.store(), {{10, 40}, {60, 40}});   // 50 px
    // Refused and out-of-range answers are never stored, so this value stays the default for all
    // four prompts.
    const int16_t before = d.doc.settings().maxShortLine;
    // 70000 would wrap to 4464 in the 16-bit setting: refused with the form's message.
    d.op.promptAnswers = {std::string("70000"), std::string("0"), std::string("-3"), std::string("20")};
    // The four answers are used one per run, in order: 70000, then 0, then -3, then 20.
    d.run(cmd::kDeleteShortLines);
    ASSERT_EQ(d.op.messages.size(), 1u);
    EXPECT_EQ(d.op.messages[0].text, MessageText(MessageId::InputValueError));
    EXPECT_EQ(d.doc.settings().maxShortLine, before);
    d.run(cmd::kDeleteShortLines);  // 0: nothing, silently
    d.run(cmd::kDeleteShortLines);  // -3: nothing, silently
    EXPECT_EQ(d.op.messages.size(), 1u);
    EXPECT_EQ(d.doc.settings().maxShortLine, before);
    EXPECT_EQ(CountLiveLines(d.store()), 2);
    // With 20 the 12 px line is shorter than the limit and is deleted, while the 50 px line stays;
    // 20 becomes the setting.
    d.run(cmd::kDeleteShortLines);
    EXPECT_EQ(d.doc.settings().maxShortLine, 20);
    EXPECT_EQ(CountLiveLines(d.store()), 1);
    // Every prompt started at the setting as it stood.
    EXPECT_EQ(d.op.defaults, (std::vector<std::string>{std::to_string(before), std::to_string(before),
                                                       std::to_string(before), std::to_string(before)}));
    // The last prompt's label is the fixed max-length text.
    EXPECT_EQ(d.op.questions.back(), kMaxLengthPrompt);
}

TEST(PostprocCommands, ZeroGapLeavesTheGapAtOneForTheNextPrompt) {
    Desk d;
    d.open();
    // The two lines meet end to start at (150,100), a gap of zero.
    testing::addLine(d.store(), {{100, 100}, {150, 100}});
    testing::addLine(d.store(), {{150, 100}, {200, 100}});
    d.run(cmd::kConnectZeroGap);
    EXPECT_EQ(d.doc.settings().maxGap, 1);
    // A cancelled prompt changes nothing, but it still shows the setting that kConnectZeroGap left
    // behind, which is 1.
    d.op.promptAnswers = {std::nullopt};  // cancel
    d.run(cmd::kConnectBrokenLines);
    EXPECT_EQ(d.op.defaults.back(), "1");
    EXPECT_EQ(d.op.questions.back(), kMaxScopePrompt);
    // After the zero-gap join only the two outer ends, at x = 100 and x = 200, remain free.
    EXPECT_EQ(CountFreeEnds(d.store()), 2);  // the two lines now share a node
}

TEST(PostprocCommands, JoinEndPointsScopeOutsideItsRangeDoesNothing) {
    Desk d;
    d.open();
    for (VecPoint p : {VecPoint{201, 200}, VecPoint{199, 201}, VecPoint{200, 198}})
        testing::addLine(d.store(), {p, {p.x + 60 * (p.x - 200), p.y + 60 * (p.y - 200)}});
    // 101 and 0 are outside the accepted scope and leave the store and messages untouched; only
    // the third answer, 3, runs the pass.
    d.op.promptAnswers = {std::string("101"), std::string("0"), std::string("3")};
    d.run(cmd::kJoinEndPoints);
    d.run(cmd::kJoinEndPoints);
    EXPECT_EQ(CountLiveLines(d.store()), 3);
    EXPECT_TRUE(d.op.messages.empty());
    d.run(cmd::kJoinEndPoints);
    EXPECT_EQ(CountLiveLines(d.store()), 6);
    // Each prompt opened at 3, which shows that neither 101 nor 0 was stored.
    EXPECT_EQ(d.op.defaults, (std::vector<std::string>{"3", "3", "3"}));
}

TEST(PostprocCommands, PolygonsAndBoundaryPoints) {
    Desk d;
    // Without vectors the boundary-point commands say so.
    d.run(cmd::kBoundaryPointsOnLines);
    d.run(cmd::kBoundaryPointsAtCrossings);
    ASSERT_EQ(d.op.messages.size(), 2u);
    EXPECT_EQ(d.op.messages[0].text, kPleaseOpenFile);
    EXPECT_EQ(d.op.messages[1].text, kPleaseOpenFile);
    d.op.messages.clear();

    d.open();
    testing::addParcelSheet(d.store());
    // Polygon records take their layer from the current line attribute template, here 90.
    d.tools.attributes.line.layer = 90;
    d.run(cmd::kCreateOverlayPoints);
    d.run(cmd::kConstructPolygons);
    int polygons = 0;
    for (auto off = d.store().firstRecord(); off; off = d.store().nextRecord(*off)) {
        auto l = d.store().lineAt(*off);
        if (l && IsPolygonRecord(*l)) {
            ++polygons;
            EXPECT_EQ(l->layer(), 90);  // the current attribute template
        }
    }
    // The parcel fixture yields ten polygon records.
    EXPECT_EQ(polygons, 10);
    d.tools.attributes.point.layer = 7;
    d.run(cmd::kBoundaryPointsOnLines);
    // The command may use its own point attributes, but the operator's point template must come
    // back unchanged.
    EXPECT_EQ(d.tools.attributes.point.layer, 7);  // the operator's template stays
    EXPECT_TRUE(d.op.messages.empty());
}

TEST(PostprocCommands, JoinAttributesForm) {
    Desk d;
    // The first answer is accepted; fields it does not name, such as sameDescriptor, end up false.
    // The second answer, nullopt, cancels.
    d.op.formAnswers = {std::vector<std::pair<std::string, std::string>>{{"sameLayer", "1"}, {"sameElevation", "1"}},
                        std::nullopt};
    d.run(cmd::kDefineJoinAttributes);
    EXPECT_TRUE(d.doc.joinChecks().sameLayer);
    EXPECT_TRUE(d.doc.joinChecks().sameElevation);
    EXPECT_FALSE(d.doc.joinChecks().sameDescriptor);
    d.run(cmd::kDefineJoinAttributes);  // cancelled: unchanged
    EXPECT_TRUE(d.doc.joinChecks().sameLayer);
    ASSERT_EQ(d.op.formsShown.size(), 2u);
    // The first form shown carries the join-attribute title.
    EXPECT_EQ(d.op.formsShown[0], "接边线的属性要求:");
}

TEST(EdgeMatchCommands, OptionsAskTheClipMarginsThenTheJoinChecks) {
    Desk d;
    d.open();
    // The options command shows two forms in order: the clip margins first, then the same
    // join-attribute form as kDefineJoinAttributes.
    d.op.formAnswers = {std::vector<std::pair<std::string, std::string>>{{"dx", "25"}, {"dy", "15"}},
                        std::vector<std::pair<std::string, std::string>>{{"sameDescriptor", "1"}}};
    ASSERT_TRUE(d.run(cmd::kEdgeMatchOptions));
    EXPECT_FLOAT_EQ(d.doc.edgeMatch().margins.dx, 25.0f);
    EXPECT_FLOAT_EQ(d.doc.edgeMatch().margins.dy, 15.0f);
    EXPECT_TRUE(d.doc.joinChecks().sameDescriptor);
    ASSERT_EQ(d.op.formsShown.size(), 2u);
    EXPECT_EQ(d.op.formsShown[1], "接边线的属性要求:");
}

TEST(TraceCommands, InteractiveVectorizingChoosesTheTraceTool) {
    Desk d;
    d.open();
    // The ToolSet is built over the desk's context, and the store pointer and the tool set are
    // given to the host before the enabled check.
    ToolSet tools(d.tools);
    d.tools.store = d.doc.store();
    d.host.toolSet = &tools;
    ASSERT_TRUE(CoreCommands().enabled(cmd::kInteractiveVectorizing, d.host));
    ASSERT_TRUE(d.run(cmd::kInteractiveVectorizing));
    EXPECT_EQ(tools.currentId(), kToolTrace);
}

TEST(PostprocCommands, MenuTextsAreTheCommandsOwn) {
    // A null English text skips the English comparison for that entry; the Chinese text is always
    // checked.
    const std::tuple<int, const char*, const char*> texts[] = {
        {cmd::kDeleteShortLines, "删除短线", "Delete short_line"},
        {cmd::kConnectBrokenLines, "连接断线", "Connect break_line"},
        {cmd::kConnectZeroGap, "连接零距离断线", "Connect break_line of zero dist. "},
        {cmd::kDeleteCharacters, "删除字符", nullptr},
        {cmd::kStraighten, "直线化", "Straight line"},
        {cmd::kJoinEndPoints, "合并端点", "Join EndPoint"},
        {cmd::kConstructPolygons, "构建多边形", "Construct polygon"},
        {cmd::kCreateOverlayPoints, "产生叠压点", "Create overlay point"},
        {cmd::kBoundaryPointsAtCrossings, "产生交叉点上的界址点", nullptr},
        {cmd::kBoundaryPointsOnLines, "产生折线上的界址点", nullptr},
        {cmd::kDefineJoinAttributes, "接边线的属性要求", "Define join attribute"},
    };
    for (const auto& [id, chinese, english] : texts) {
        const CommandEntry* e = FindCommand(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(std::string(e->chinese), chinese) << id;
        if (english) {
            EXPECT_EQ(std::string(e->english), english) << id;
        }
        EXPECT_TRUE(CoreCommands().has(id)) << id;
    }
}

}  // namespace
}  // namespace kestrik

namespace kestrik {
namespace {

TEST(EdgeMatchCommands, SaveVectorWritesOnlyTheMainSheetWhileASecondIsLoaded) {
    Desk d;
    d.open();
    // The main sheet is located and given one line, then saved; the saved bytes are kept so the
    // header can be compared after the second sheet has been used.
    testing::locateMain(d.store());
    testing::addLine(d.store(), {{800, 300}, {946, 300}});
    ASSERT_TRUE(d.doc.SaveVectorCommand(d.op));
    const std::string mainPath = d.store().vectorPath();
    const std::string saved = testing::readFileBytes(mainPath);
    const std::string second = d.dir.file("east.vec");
    // The second sheet's file holds one line of its own; the main file must never receive it.
    testing::writeSecond(second, {{{44, 312}, {200, 312}}});

    // Save Second without a loaded second sheet is refused: the file is not touched.
    const std::string secondBytes = testing::readFileBytes(second);
    // No second sheet is loaded, so the command is refused; it still reports true, and the file
    // keeps its bytes.
    ASSERT_TRUE(d.run(cmd::kSaveSecondVector));
    EXPECT_EQ(testing::readFileBytes(second), secondBytes);

    d.op.fileAnswers = {second};
    ASSERT_TRUE(d.run(cmd::kLoadSecondRight));
    ASSERT_TRUE(d.doc.edgeMatch().second.has_value());
    // The scope answer for the automatic join, which adds a connector between the sheets.
    d.op.promptAnswers = {std::string("20")};
    ASSERT_TRUE(d.run(cmd::kAutoVectorJoin));
    // Save Vector (and so the autosave): the main file gets the main sheet and the
    // connector, under its own header; never the second sheet's line.
    ASSERT_TRUE(d.doc.SaveVectorCommand(d.op));
    VectorStore reopened;
    ASSERT_EQ(OpenVector(reopened, mainPath, nullptr), VecErrorCode::NoError);
    // The first kVectorHeaderSize bytes match the first save, so loading and joining the second
    // sheet left the main header alone.
    EXPECT_EQ(0, std::memcmp(reopened.header().bytes().data(), saved.data(), kVectorHeaderSize));
    int lines = 0;
    for (auto off = reopened.firstRecord(); off; off = reopened.nextRecord(*off)) lines += reopened.lineAt(*off) ? 1 : 0;
    // Two lines: the main sheet's own line and the connector.
    EXPECT_EQ(lines, 2);
    // The second file's name must differ from the main file's.
    d.op.fileAnswers = {mainPath};
    ASSERT_TRUE(d.run(cmd::kSaveSecondVector));
    ASSERT_FALSE(d.op.messages.empty());
    EXPECT_EQ(d.op.messages.back().text, MessageText(MessageId::SecondVectorFileNameError));
}

}  // namespace
}  // namespace kestrik
