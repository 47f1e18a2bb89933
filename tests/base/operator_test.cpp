#include <gtest/gtest.h>

#include "base/operator.h"
#include "base/text_encoding.h"
#include "common/scripted_operator.h"

namespace kestrik {
namespace {

TEST(OperatorTest, ProgressWritesLabelPercentAndSignToPaneThree) {
    testing::ScriptedOperator op;
    op.progress("Thinning: ", 42);
    // Each progress call adds one entry to pane 3, built from the label followed by the number and
    // a percent sign.
    ASSERT_EQ(op.status[3].size(), 1u);
    EXPECT_EQ(op.status[3][0], "Thinning: 42%");
}

TEST(OperatorTest, WaitCursorIsBalancedOnScopeExit) {
    testing::ScriptedOperator op;
    {
        // Construction raises the depth by one, and leaving the scope lowers it again.
        WaitCursor w(op);
        EXPECT_EQ(op.waitCursorDepth, 1);
    }
    EXPECT_EQ(op.waitCursorDepth, 0);
}

TEST(OperatorTest, FormFieldsConvertTheirTextValues) {
    Form f{"t", {{FormField::Kind::Integer, "gap", "Gap", "20", {}, true},
                 {FormField::Kind::Real, "k", "K", "1.25", {}, true},
                 {FormField::Kind::Check, "snap", "Snap", "1", {}, true}}};
    EXPECT_EQ(f.find("gap")->intValue(), 20);
    EXPECT_DOUBLE_EQ(f.find("k")->realValue(), 1.25);
    EXPECT_TRUE(f.find("snap")->checked());
    // Lookup is by field name; an unknown name gives a null pointer rather than a default field.
    EXPECT_EQ(f.find("none"), nullptr);
}

struct EncodingCase {
    const char* name;
    std::string utf8;
    std::string gb;
};

TEST(TextEncodingTest, RoundTripsChineseAndAscii) {
    const EncodingCase cases[] = {
        {"ascii", "Kestrik 1:500", "Kestrik 1:500"},
        {"chinese", "\xE7\x94\xB2\xE4\xB9\x99", "\xBC\xD7\xD2\xD2"},  // 甲乙
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToGb2312(c.utf8), c.gb) << c.name;
        EXPECT_EQ(gb2312ToUtf8(c.gb), c.utf8) << c.name;
    }
}

TEST(TextEncodingTest, BadInputIsReplacedNotDropped) {
    // A lone lead byte of a two-byte GB 2312 character at the end of the text.
    EXPECT_EQ(gb2312ToUtf8("ab\xBC"), "ab\xEF\xBF\xBD");
    // An emoji has no GB 2312 form.
    EXPECT_EQ(utf8ToGb2312("x\xF0\x9F\x98\x80y"), "x?y");
}

}  // namespace
}  // namespace kestrik
