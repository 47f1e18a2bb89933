/*
 * Checks the reader for two attribute-type tables, each a count line followed by that many types
 * of a name line, eight item lines and a blank separator. Items come back padded or cut to 20
 * characters, every error names the file and line, and a formatted table set parses back to an
 * equal one.
 */
#include "symbols/symbol_attr_types.h"

#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"

namespace kestrik {
namespace {

// One type: its name, numbered items, then the blank separator line.
std::string type(const std::string& name, int items) {
    std::string s = name + "\n";
    for (int i = 0; i < items; ++i) s += "item" + std::to_string(i) + "\n";
    return s + "\n";
}

TEST(AttrTypesTest, ReadsBothTablesPaddingItemsToTwentyCharacters) {
    // CR LF after the first count is accepted, and the over-long item is cut to its first 20
    // characters.
    std::string text = "2\r\n" + type("roads", 8) + type("rivers", 8) + "1\n" +
                       "points\nabcdefghijabcdefghijTOO LONG\n2\n3\n4\n5\n6\n7\n8\n";  // last separator missing
    std::string error;
    auto t = ParseAttrTypes(text, error);
    ASSERT_TRUE(t) << error;
    ASSERT_EQ(t->first.size(), 2u);
    ASSERT_EQ(t->second.size(), 1u);
    EXPECT_EQ(t->first[1].name, "rivers");
    EXPECT_EQ(t->first[0].items[7], "item7" + std::string(15, ' '));
    EXPECT_EQ(t->second[0].items[0], "abcdefghijabcdefghij");
    EXPECT_EQ(t->second[0].items[7], "8" + std::string(19, ' '));
}

TEST(AttrTypesTest, BadCountsAndShortTypesAreErrors) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"", "line 1: missing count of the first table"},
        {"101\n", "line 1: count of the first table must be a number in 0..100"},
        {"-1\n", "count of the first table must be"},
        {"1\n" + type("a", 8), "line 12: missing count of the second table"},
        {"1\nname\nx\ny\n", "type \"name\" has fewer than 8 items"},
        {"0\n2\n" + type("a", 8), "the second table ends inside a type"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseAttrTypes(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error;
        EXPECT_EQ(error.rfind("AttrType.txt: line ", 0), 0u) << error;
    }
}

TEST(AttrTypesTest, FormatReadsBack) {
    AttrTypeTables t;
    AttrType a;
    a.name = "\xB5\xC0\xC2\xB7";  // 道路
    // Items of exactly 20 characters, each a different letter, so neither padding nor truncation
    // changes them on the way back.
    for (std::size_t i = 0; i < a.items.size(); ++i) a.items[i] = std::string(20, static_cast<char>('a' + i));
    t.first = {a, a};
    t.second = {a};
    std::string error;
    auto back = ParseAttrTypes(FormatAttrTypes(t), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, t);
}

}  // namespace
}  // namespace kestrik
