// Texts, circles and arcs drawn with the tools of the second tool bar leave the sheet
// through the DXF export and come back through the DXF import with their geometry;
// GDAL opens the DXF and the E00 written from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "export_run.h"
#include "formats/dxf_import.h"
#include "vector/object_record.h"
#include "view/shape_tools.h"
#include "view/view_input.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;
using testing::TempDir;

constexpr uint32_t kW = 600, kH = 400;

// A 600 x 400 sheet at 254 dpi (0.1 mm a pixel) with a circle, an arc and a text
// drawn by the tools.
std::unique_ptr<VectorStore> DrawnSheet() {
    StoreEnvironment env;
    env.rasterWidth = kW;
    env.rasterHeight = kH;
    auto s = std::make_unique<VectorStore>(env);
    s->header() = VectorFileHeader::makeNew(kW, kH, 254);
    s->updateGridFromHeader();
    s->RebuildIndex();
    Viewport view;
    view.setSheetSize(kW, kH, true);
    view.setClientSize(kW, kH);
    ScriptedOperator op;
    ToolContext ctx;
    ctx.store = s.get();
    ctx.view = &view;
    ctx.op = &op;
    ctx.attributes.line = AttributeBlock::defaults(3, 0x00FF00);
    ToolSet tools(ctx);
    ViewInput input(ctx, tools);
    ctx.syncView();
    tools.choose(kToolCircle);
    input.leftDown(300, 200);
    input.leftUp(340, 230);  // radius 50
    tools.choose(kToolArc);
    input.leftDown(150, 150);
    input.leftUp(190, 150);  // radius 40, starting east
    input.leftDown(150, 100);
    input.leftUp(150, 100);  // ending north
    tools.choose(kToolTextInput);
    op.promptAnswers = {std::string("20"), std::string("ROAD")};
    input.rightDown(0, 0);
    input.rightUp(0, 0);  // height 20 pixels
    input.leftDown(400, 300);
    input.leftUp(480, 300);
    return s;
}

std::vector<RecordOffset> RecordsOf(const VectorStore& s, RecordKind kind) {
    std::vector<RecordOffset> out;
    for (auto off = s.firstRecord(); off; off = s.nextRecord(*off))
        if (s.kindAt(*off) == kind) out.push_back(*off);
    return out;
}

TEST(DrawnObjects, SurviveADxfRoundTrip) {
    auto s = DrawnSheet();
    ASSERT_EQ(RecordsOf(*s, RecordKind::Circle).size(), 1u);
    ASSERT_EQ(RecordsOf(*s, RecordKind::Arc).size(), 1u);
    ASSERT_EQ(RecordsOf(*s, RecordKind::Text).size(), 1u);
    TempDir dir;
    ExportOptions options;
    options.workDirectoryBase = dir.path().string();
    testing::ExportResult ex;
    // Offsets 1000, 2000, export scale 1: one pixel of 0.1 mm is 0.1 output units, as
    // the import at 1:1000 reads them.
    testing::runExport(*s, ExportMode::Dxf, dir, "in.dxf", {"1000", "2000", "1", "0", "0"}, options, ex);
    ASSERT_EQ(ex.code, 0) << ex.bytes;

    ScriptedOperator op;
    op.formAnswers.push_back(
        std::vector<std::pair<std::string, std::string>>{{"x0", "1000"}, {"y0", "2000"}, {"scale", "1000"}});
    ASSERT_EQ(importDxf(dir.file("in.dxf"), dir.file("out.vec"), op), 0);
    auto back = VectorStore::Create(StoreEnvironment{}, dir.file("out.vec"), nullptr);
    ASSERT_EQ(back->error(), VecErrorCode::NoError);
    // The imported sheet is taller: its rows count from its own top.
    const float dy = static_cast<float>(back->sheetHeight()) - static_cast<float>(kH);

    const auto circles = RecordsOf(*back, RecordKind::Circle);
    ASSERT_EQ(circles.size(), 1u);
    const auto c = back->objectAt(circles[0]);
    EXPECT_NEAR(c->x1(), 300, 0.01);
    EXPECT_NEAR(c->y1(), 200 + dy, 0.01);
    EXPECT_NEAR(c->radius(), 50, 0.01);

    const auto arcs = RecordsOf(*back, RecordKind::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    const auto a = back->objectAt(arcs[0]);
    EXPECT_NEAR(a->x1(), 150, 0.01);
    EXPECT_NEAR(a->y1(), 150 + dy, 0.01);
    EXPECT_NEAR(a->radius(), 40, 0.01);
    EXPECT_NEAR(a->extra(0), 190, 0.01);  // start east
    EXPECT_NEAR(a->extra(1), 150 + dy, 0.01);
    EXPECT_NEAR(a->extra(2), 150, 0.01);  // end north
    EXPECT_NEAR(a->extra(3), 110 + dy, 0.01);

    const auto texts = RecordsOf(*back, RecordKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    const auto t = back->objectAt(texts[0]);
    EXPECT_EQ(t->text(), "ROAD");
    EXPECT_NEAR(t->x1(), 400, 0.01);
    // Exporter and importer place a text by its baseline and height: the reference
    // point comes back within the text's height.
    EXPECT_NEAR(t->y1(), 300 + dy, 20);
}

TEST(DrawnObjects, GdalOpensTheDxfAndTheE00) {
    if (!testing::haveProgram("ogrinfo")) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    auto s = DrawnSheet();
    for (ExportMode mode : {ExportMode::Dxf, ExportMode::E00Single}) {
        TempDir dir;
        ExportOptions options;
        options.workDirectoryBase = dir.path().string();
        testing::ExportResult ex;
        const std::string name = mode == ExportMode::Dxf ? "s.dxf" : "s.e00";
        testing::runExport(*s, mode, dir, name, {"1000", "2000", "1", "0", "0"}, options, ex);
        ASSERT_EQ(ex.code, 0);
        std::string out;
        ASSERT_EQ(testing::runCommand("ogrinfo -ro -al -q '" + dir.file(name) + "'", out), 0) << out;
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
        SCOPED_TRACE(out);
        // X = 1000 + 0.1 x, Y = 2000 + 0.1 (399 - y): the circle (centre 300, 200,
        // radius 50) starts at its east point, the arc (centre 150, 150, radius 40) at
        // its start point east of the centre; the text keeps its x.
        // The E00 coverage carries lines, labels and texts only.
        if (mode == ExportMode::Dxf) {
            EXPECT_TRUE(std::regex_search(out, std::regex("1035\\.000\\d* 2019\\.900")));
            EXPECT_TRUE(std::regex_search(out, std::regex("1019(\\.0+)? 2024\\.900")));
        }
        EXPECT_NE(out.find("Text (String) = ROAD"), std::string::npos);
        EXPECT_NE(out.find("POINT (1040.0 "), std::string::npos);
    }
}

}  // namespace
}  // namespace kestrik
