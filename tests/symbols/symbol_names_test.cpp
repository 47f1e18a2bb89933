/*
 * Checks how ParseSymbolNames reads Symbol.name text. The text holds two point-symbol counts that
 * are summed, then a line-symbol count, the point entries, one separator line, and line entries
 * with optional "#" group headings. The tests cover lookups by section index and by symbol number,
 * early ends, how entry lines are split, the cap on groups and the range errors on counts. They
 * also cover a round trip through FormatSymbolNames and the messages LoadSymbolNames gives the
 * operator.
 */
#include "symbols/symbol_names.h"

#include <gtest/gtest.h>

#include <string>

#include "common/scripted_operator.h"
#include "common/temp_dir.h"

namespace kestrik {
namespace {

// Keeps the error in a local so a caller that only wants the table passes no pointer; the text is
// copied out only when a pointer is given.
std::optional<SymbolNameTable> parse(const std::string& text, std::string* errorOut = nullptr) {
    std::string error;
    auto t = ParseSymbolNames(text, error);
    if (errorOut) *errorOut = error;
    return t;
}

TEST(SymbolNamesTest, ReadsPointAndLineSectionsWithGroups) {
    // Counts 2 + 1 give pointCount 3, so entries 0..2 are point entries; line count 3 takes 201,
    // 202 and 203 as entries 3..5, and 204 is never read, leaving 6 entries.
    auto t = parse(
        "2\n1\n3\n"  // P = 2 + 1, L = 3
        "0 none 0\n"
        "101 tri\t7\n"
        "102 well 9\n"
        "==========\n"
        "#roads\n"
        "201 path 1\n"
        "202 track 2\n"
        "#fences\n"
        "203 fence 3\n"
        "204 beyond-L 4\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pointCount, 3);
    EXPECT_EQ(t->lineCount, 3);
    ASSERT_EQ(t->entries.size(), 6u);
    EXPECT_EQ(*t->pointEntry(1), (SymbolNameEntry{101, "tri", 7}));
    EXPECT_EQ(*t->pointEntry(2), (SymbolNameEntry{102, "well", 9}));
    EXPECT_EQ(t->pointEntry(0), nullptr);  // entry 0 is never a drawable symbol
    EXPECT_EQ(t->pointEntry(3), nullptr);
    // lineEntry counts from the first line entry: index 2 is the third, 203, and index 3 equals
    // lineCount.
    EXPECT_EQ(*t->lineEntry(2), (SymbolNameEntry{203, "fence", 3}));
    EXPECT_EQ(t->lineEntry(3), nullptr);
    ASSERT_EQ(t->groups.size(), 2u);
    // Group lines use up no entry: each group starts at the next entry.
    EXPECT_EQ(t->groups[0], (SymbolGroup{3, "roads"}));
    EXPECT_EQ(t->groups[1], (SymbolGroup{5, "fences"}));
}

TEST(SymbolNamesTest, PointSymbolOfACodeIsItsEntryIndex) {
    // Point entries 1..3; the line section repeats number 102, which must not match.
    auto t = parse("4\n0\n1\n0 none 0\n101 tri 7\n102 well 9\n101 tri-again 8\n==\n102 road 1\n");
    ASSERT_TRUE(t);
    const struct {
        int64_t code;
        uint16_t symbol;
    } cases[] = {{101, 1}, {102, 2}, {0, 0}, {-5, 0}, {103, 0}, {4294967397LL, 0}};
    for (const auto& c : cases) EXPECT_EQ(t->pointSymbolForCode(c.code), c.symbol) << c.code;
}

TEST(SymbolNamesTest, FileEndingEarlyLeavesTheEntriesRead) {
    // Counts 1 + 1 give two point entries; the line section declares 5 but has one entry before
    // the empty line, and "8 d 3" is never read.
    auto t = parse("1\n1\n5\n0 a 0\n1 b 1\n=\n#g\n7 c 2\n\n8 d 3\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pointCount, 2);
    EXPECT_EQ(t->lineCount, 1);  // the empty line ends the section
    EXPECT_EQ(t->lineEntry(0)->number, 7u);
}

TEST(SymbolNamesTest, PointSectionEndingOnTheSeparatorReadsNoExtraLine) {
    // Five point symbols are declared but the section stops at "=": the next line is
    // already the first line symbol.
    auto t = parse("5\n0\n2\n0 a 0\n1 b 1\n=\n9 first 1\n10 second 2\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pointCount, 5);
    EXPECT_EQ(t->lineCount, 2);
    EXPECT_EQ(t->lineEntry(0)->name, "first");
    // A full point section is followed by a separator of any text, skipped.
    auto u = parse("2\n0\n1\n0 a 0\n1 b 1\nnot a symbol\n9 first 1\n");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->lineCount, 1);
    EXPECT_EQ(u->lineEntry(0)->number, 9u);
}

TEST(SymbolNamesTest, SplittingRules) {
    // Counts 5 + 0 give point entries 0..4, so entries[1] to entries[4] are the four cases below
    // in order.
    auto t = parse(
        "5\n0\n1\n"
        "0 a 0\n"
        "12345678901 toolong 3\n"                  // no separator within 10 characters
        "2 abcdefghijabcdefghijabcdefghijXYZ 4\n"  // name cut at 30 bytes
        "3 noindex\n"                              // no library index
        "4 big 70000\n"                            // index beyond 16 bits
        "=\n"
        "1 l 1\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->entries[1], SymbolNameEntry{});  // its slot stays empty
    EXPECT_EQ(t->entries[2].name, "abcdefghijabcdefghijabcdefghij");
    EXPECT_EQ(t->entries[2].libraryIndex, 4);
    EXPECT_EQ(t->entries[3].libraryIndex, 0);
    EXPECT_EQ(t->entries[4].libraryIndex, 0);
}

TEST(SymbolNamesTest, ElevenGroupsOverwriteTheTenth) {
    // One point entry at index 0, then eleven groups of one line entry each, so group gN heads
    // entry N + 1.
    std::string text = "1\n0\n11\n0 a 0\n=\n";
    for (int g = 0; g < 11; ++g) text += "#g" + std::to_string(g) + "\n" + std::to_string(g) + " s 1\n";
    auto t = parse(text);
    ASSERT_TRUE(t);
    // Only ten groups are kept; the eleventh heading replaces the tenth slot while its entry is
    // still read, giving lineCount 11.
    ASSERT_EQ(t->groups.size(), 10u);
    EXPECT_EQ(t->groups[9], (SymbolGroup{11, "g10"}));
    EXPECT_EQ(t->lineCount, 11);
}

TEST(SymbolNamesTest, BadCountsGiveNoTableAndSayWhere) {
    struct Case {
        const char* text;
        const char* error;
    };
    // 31999 + 1 sums to 32000, one past the limit, while -5 + 6 sums to 1 and is accepted;
    // 999999999999 fails as not a number rather than as out of range.
    const Case cases[] = {
        {"", "line 1: missing first point-symbol count"},
        {"3\n", "line 2: missing second point-symbol count"},
        {"x\n0\n1\n", "line 1: first point-symbol count is not a number"},
        {"0\n0\n1\n", "point-symbol count 0 is outside 1..31999"},
        {"31999\n1\n1\n", "point-symbol count 32000 is outside 1..31999"},
        {"-5\n6\n1\n", ""},  // a sum of 1 is fine
        {"1\n0\n0\n", "line-symbol count 0 is outside 1..31999"},
        {"1\n0\n32000\n", "line-symbol count 32000 is outside 1..31999"},
        {"999999999999\n0\n1\n", "first point-symbol count is not a number"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto t = parse(c.text, &error);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(t) << c.text;
            continue;
        }
        EXPECT_FALSE(t) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // rfind at position 0 only tests for a prefix, so every error must begin with
        // "Symbol.name: ".
        EXPECT_EQ(error.rfind("Symbol.name: ", 0), 0u) << error;
    }
}

TEST(SymbolNamesTest, FormatReadsBack) {
    SymbolNameTable t;
    t.pointCount = 3;
    t.lineCount = 2;
    // The second name is raw non-ASCII bytes, so the round trip also checks that name bytes pass
    // through unchanged.
    t.entries = {{0, "none", 0}, {5, "\xC8\xFD\xBD\xC7\xB5\xE3", 1}, {6, "spot", 2}, {7, "path", 1}, {8, "fence", 2}};
    t.groups = {{3, "roads"}, {4, "fences"}};
    auto back = parse(FormatSymbolNames(t));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pointCount, 3);
    EXPECT_EQ(back->lineCount, 2);
    EXPECT_EQ(back->entries, t.entries);
    EXPECT_EQ(back->groups, t.groups);
}

TEST(SymbolNamesTest, MissingFileIsReported) {
    testing::TempDir tmp;
    testing::ScriptedOperator op;
    // The temporary directory holds no Symbol.name, so loading fails with exactly one operator
    // message.
    EXPECT_FALSE(LoadSymbolNames(ConfigPaths::InDirectory(tmp.path()), op));
    EXPECT_EQ(op.messageTexts(), std::vector<std::string>{"不能打开符号名文件(Symbol.name)!"});

    // A readable file with line count 0 also fails; the message carries the parse error after the
    // open-failure text and a newline.
    testing::writeFileBytes(tmp.file("Symbol.name"), "1\n0\n0\n");
    testing::ScriptedOperator op2;
    EXPECT_FALSE(LoadSymbolNames(ConfigPaths::InDirectory(tmp.path()), op2));
    ASSERT_EQ(op2.messages.size(), 1u);
    EXPECT_EQ(op2.messages[0].text,
              "不能打开符号名文件(Symbol.name)!\nSymbol.name: line 3: line-symbol count 0 is outside 1..31999");
}

}  // namespace
}  // namespace kestrik
