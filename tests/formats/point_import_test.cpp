// Import of x,y point lists.
#include "formats/point_import.h"

#include <gtest/gtest.h>

#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "export_sheet.h"

namespace kestrik::testing {
namespace {

TEST(PointImport, ParsesCommaOrBlankSeparatedPairs) {
    struct Case {
        const char* line;
        bool ok;
        double x, y;
    };
    // Accepted: a comma or a blank between the numbers, signs, exponents and a trailing CR LF.
    // Rejected: a leading letter, a leading blank, a semicolon and an empty line.
    const Case cases[] = {
        {"123.4,567.8", true, 123.4, 567.8}, {"123.4 567.8", true, 123.4, 567.8},
        {"-5, +6\r\n", true, -5, 6},         {"+1.5e2,2", true, 150, 2},
        {"A123.4,567.8", false, 0, 0},       {" 123.4,567.8", false, 0, 0},
        {"123.4;567.8", false, 0, 0},        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        double x = 0, y = 0;
        EXPECT_EQ(parsePointLine(c.line, x, y), c.ok) << c.line;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(x, c.x) << c.line;
            EXPECT_DOUBLE_EQ(y, c.y) << c.line;
        }
    }
    double x, y;
    // A 200-character line is rejected even though its text reads as two numbers.
    EXPECT_FALSE(parsePointLine("1," + std::string(198, '2'), x, y));  // 200 characters
}

TEST(PointImport, AddsPixelPointsOnAnUnlocatedSheetAndMapPointsOnALocatedOne) {
    for (bool located : {false, true}) {
        auto store = makeExportSheet(located);
        size_t before = 0;
        for (auto off = store->firstRecord(); off; off = store->nextRecord(*off)) ++before;
        TempDir dir;
        // Each file has two good lines, one unparsable line and one point off the sheet. On the
        // located sheet, x = (499000 - 500000) / 0.5 = -2000.
        writeFileBytes(dir.file("p.txt"), located ? "500100,2999800\n500100 2999700\nabc\n499000,2999800\n"
                                                  : "200,400\n200 300\nabc\n-20,400\n");
        PointImportStats stats;
        ASSERT_TRUE(importPoints(*store, dir.file("p.txt"), AttributeBlock::defaults(9, 0xFF), &stats));
        EXPECT_EQ(stats.added, 2);
        EXPECT_EQ(stats.skipped, 2);
        std::vector<std::pair<float, float>> added;
        size_t n = 0;
        for (auto off = store->firstRecord(); off; off = store->nextRecord(*off))
            if (++n > before) added.push_back({store->pointAt(*off)->x(), store->pointAt(*off)->y()});
        // Located: y = (3000000 - 2999700) / 0.5 = 600; the first line gives (200, 400) either
        // way.
        const float second = located ? 600 : 300;
        EXPECT_EQ(added, (std::vector<std::pair<float, float>>{{200, 400}, {200, second}})) << located;
    }
}

TEST(PointImport, CommandAsksOnAnUnlocatedSheetAndReportsAMissingFile) {
    auto store = makeExportSheet(false);
    ScriptedOperator op;
    // Answering yes to the question ends the command before any file is asked for.
    op.yesNoAnswers.push_back(true);  // exit
    runPointImportCommand(store.get(), op, {});
    // The only question asked is this exact prompt about the unlocated sheet.
    EXPECT_EQ(op.questions, std::vector<std::string>{"当前文件没定向!\n退出?"});

    ScriptedOperator op2;
    op2.yesNoAnswers.push_back(false);
    op2.fileAnswers.push_back(std::string("/nonexistent/p.txt"));
    runPointImportCommand(store.get(), op2, {});
    // After the user chooses to go on, a path that cannot be opened gives this error message.
    EXPECT_TRUE(op2.saw("打开文件错!"));
}

}  // namespace
}  // namespace kestrik::testing
