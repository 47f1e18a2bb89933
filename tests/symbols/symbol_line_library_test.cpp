/*
 * Tests the line-symbol library: parsing a file of a title, a symbol count, an element count and
 * blocks of keyed element lines into symbols that each cover a run of elements, the messages for
 * malformed files, the file and size factor chosen for each map scale, and drawing dashes, offsets
 * and marks along polylines onto a recording canvas. Millimetre values in the file are stored ten
 * times larger, as pixels of 0.1 mm, which is the arithmetic behind most expected coordinates.
 */
#include "symbols/symbol_line_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "symbols/symbol_recording_canvas.h"

namespace kestrik {
namespace {

using testing::SymbolRecordingCanvas;
using Kind = SymbolRecordingCanvas::Call::Kind;

LineSymbolLibrary parseOk(const std::string& text) {
    std::string error;
    // "Symbol.line" is only the name used in error messages.
    auto lib = ParseLineSymbols(text, "Symbol.line", error);
    EXPECT_TRUE(lib) << error;
    // On a parse error the EXPECT records the failure and an empty library is returned, so the
    // test can go on.
    return lib ? *lib : LineSymbolLibrary{};
}

// One symbol made of the given element lines.
LineSymbolLibrary oneSymbol(const std::string& elementLines, int elements = 1) {
    // The header declares one symbol with `elements` elements, the symbol line is "1 test" and a
    // blank line closes the block.
    return parseOk("title\n1\n" + std::to_string(elements) + "\n1 test\n" + elementLines + "\n");
}

void expectPoint(CanvasPoint p, double x, double y, const std::string& what) {
    // Coordinates are compared within 1e-6 pixels.
    EXPECT_NEAR(p.x, x, 1e-6) << what;
    EXPECT_NEAR(p.y, y, 1e-6) << what;
}

TEST(LineSymbolParseTest, ReadsEveryKeyScaledByTen) {
    auto lib = parseOk(
        "My library\r\n2\r\n3\r\n"
        "1 dashed\r\n"
        "Cycle 2 -1.5 0\r\n"
        "LineW 0.15\r\n"
        "LineH 1\r\n"
        "VYOff -0.5\r\n"
        "HXOff 2\r\n"
        "Block 1\r\n"
        "Color 255\r\n"
        "Other 99\r\n"
        "\r\n"
        "2 edges\r\n"
        "Cycle\r\n"
        "VYOff X\r\n"
        "Cycle \r\n"
        "VYOff -x\r\n"
        "\r\n");
    EXPECT_EQ(lib.title, "My library");
    ASSERT_EQ(lib.symbols.size(), 2u);
    // Three elements: "Other 99" raises no error and sets no field, and lowercase "-x" reads like
    // "-X".
    ASSERT_EQ(lib.elements.size(), 3u);
    // Each symbol keeps its name line, the index of its first element and its number of elements.
    EXPECT_EQ(lib.symbols[0], (LineSymbol{"1 dashed", 0, 1}));
    EXPECT_EQ(lib.symbols[1], (LineSymbol{"2 edges", 1, 2}));
    const LineSymbolElement& e = lib.elements[0];
    EXPECT_EQ(e.patternLength, 3);
    EXPECT_FLOAT_EQ(e.pattern[0], 20.0f);
    EXPECT_FLOAT_EQ(e.pattern[1], -15.0f);
    EXPECT_FLOAT_EQ(e.pattern[2], 0.0f);
    EXPECT_FLOAT_EQ(e.lineWidth, 1.5f);
    EXPECT_FLOAT_EQ(e.lineHeight, 10.0f);
    EXPECT_FLOAT_EQ(e.verticalOffset, -5.0f);
    EXPECT_FLOAT_EQ(e.horizontalOffset, 20.0f);
    // Block and Color are integers and are not multiplied by ten.
    EXPECT_EQ(e.block, 1);
    EXPECT_EQ(e.colour, 255u);
    // An empty cycle is one unbroken line; X and -x are the two edges.
    EXPECT_EQ(lib.elements[1].patternLength, 1);
    EXPECT_EQ(lib.elements[1].pattern[0], LineSymbolElement::kUnbroken);
    // X and -X are stored as plus and minus 999999, which drawing turns into the edge offset.
    EXPECT_EQ(lib.elements[1].verticalOffset, 999999.0f);
    EXPECT_EQ(lib.elements[2].patternLength, 1);
    EXPECT_EQ(lib.elements[2].verticalOffset, -999999.0f);
}

TEST(LineSymbolParseTest, NewElementStartsFromZeroAndKeysBeforeACycleAreIgnored) {
    // "LineW 9" comes before any Cycle and is dropped; the second Cycle starts element 1 with
    // every field at zero.
    auto lib = oneSymbol("LineW 9\nCycle 1\nLineW 2\nColor 5\nCycle 1\n", 2);
    ASSERT_EQ(lib.elements.size(), 2u);
    EXPECT_FLOAT_EQ(lib.elements[0].lineWidth, 20.0f);
    EXPECT_EQ(lib.elements[1].lineWidth, 0.0f);
    EXPECT_EQ(lib.elements[1].colour, 0u);
}

TEST(LineSymbolParseTest, FileEndingEarlyKeepsTheSymbolsRead) {
    // Three symbols are declared but the text ends after two; the second has no closing blank line
    // yet keeps its element.
    auto lib = parseOk("t\n3\n3\n1 a\nCycle 1\n\n2 b\nCycle 2\n");
    ASSERT_EQ(lib.symbols.size(), 2u);
    EXPECT_EQ(lib.symbols[1].elementCount, 1u);
}

TEST(LineSymbolParseTest, MalformedFilesSayWhatAndWhere) {
    struct Case {
        std::string text;
        const char* error;
    };
    // The symbol count must lie in 1..1500. The element count's lower bound follows the symbol
    // count: two symbols with one element report 2..7500, while one symbol accepts one element. At
    // most 12 dash lengths are allowed, and 1e39, which overflows a float, and nan are refused
    // like text.
    const Case cases[] = {
        {"", "Symbol.line: empty file"},
        {"t\n0\n1\n", "line 2: symbol count must be a number in 1..1500"},
        {"t\n1501\n1501\n", "line 2: symbol count"},
        {"t\nabc\n1\n", "line 2: symbol count"},
        {"t\n2\n1\n", "line 3: element count must be a number in 2..7500"},
        {"t\n1\n7501\n", "line 3: element count"},
        {"t\n1\n1\n1 a\nCycle 1\nCycle 2\n\n", "line 6: more elements than the 1 declared"},
        {"t\n1\n1\n1 a\nCycle 1 2 3 4 5 6 7 8 9 10 11 12 13\n\n", "line 5: more than 12 dash lengths"},
        {"t\n1\n1\n1 a\nCycle 1 x\n\n", "line 5: dash length \"x\" is not a number"},
        {"t\n1\n1\n1 a\nCycle 1e39\n\n", "dash length \"1e39\" is not a number"},
        {"t\n1\n1\n1 a\nCycle 1\nLineW nan\n\n", "line 6: LineW value \"nan\" is not a number"},
        {"t\n1\n1\n1 a\nCycle 1\nVYOff 1y\n\n", "line 6: VYOff value"},
        {"t\n1\n1\n1 a\nCycle 1\nBlock 70000\n\n", "line 6: Block value \"70000\""},
        {"t\n1\n1\n1 a\nCycle 1\nColor -1\n\n", "line 6: Color value \"-1\""},
    };
    for (const auto& c : cases) {
        std::string error;
        // Each message starts with the file name passed in.
        EXPECT_FALSE(ParseLineSymbols(c.text, "Symbol.line", error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error;
    }
}

TEST(LineSymbolParseTest, FormatReadsBack) {
    auto lib = parseOk(
        "Lib\n3\n5\n1 dashed\nCycle 2 -1\nLineW 0.15\n\n2 fence\nCycle\nCycle 3\nLineH 0.8\nHXOff 1.5\nBlock 1\n"
        "Color 16711680\n\n3 road\nCycle\nVYOff X\nLineH 1\nCycle\nVYOff -X\n\n");
    std::string error;
    // Formatting and parsing again must give back the title, symbols and elements exactly, edge
    // markers and a large colour included.
    auto back = ParseLineSymbols(FormatLineSymbols(lib), "Symbol.line", error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->title, lib.title);
    EXPECT_EQ(back->symbols, lib.symbols);
    EXPECT_EQ(back->elements, lib.elements);
}

TEST(LineSymbolLibraryTest, MapScaleChoosesFileAndSize) {
    struct Case {
        int32_t scale;
        const char* file;
        double factor;
    };
    // Scales 0 to 2 share Symbol.line and differ only in size factor: 0.5, 1 and 2.
    const Case cases[] = {{0, "Symbol.line", 0.5}, {1, "Symbol.line", 1},   {2, "Symbol.line", 2},
                          {3, "1wSymbol.line", 1}, {4, "1wSymbol.line", 1}, {5, "5wSymbol.line", 1},
                          {6, "5wSymbol.line", 1}, {7, "User.line", 1}};
    for (const auto& c : cases) {
        auto choice = LineSymbolLibraryForScale(c.scale);
        ASSERT_TRUE(choice) << c.scale;
        EXPECT_EQ(choice->fileName, c.file);
        EXPECT_EQ(choice->sizeFactor, c.factor);
    }
    // Scales outside 0..7 have no library.
    EXPECT_FALSE(LineSymbolLibraryForScale(-1));
    EXPECT_FALSE(LineSymbolLibraryForScale(8));
}

TEST(LineSymbolLibraryTest, MissingFileIsSilentAndMalformedIsReported) {
    testing::TempDir tmp;
    testing::ScriptedOperator op;
    // Scale 3 needs 1wSymbol.line, which the empty directory lacks, so the load fails without a
    // message.
    EXPECT_FALSE(LoadLineSymbols(ConfigPaths::InDirectory(tmp.path()), 3, op));
    EXPECT_TRUE(op.messages.empty());
    testing::writeFileBytes(tmp.file("User.line"), "t\n0\n0\n");
    EXPECT_FALSE(LoadLineSymbols(ConfigPaths::InDirectory(tmp.path()), 7, op));
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text.rfind("User.line: line 2:", 0), 0u);
    testing::writeFileBytes(tmp.file("Symbol.line"), "t\n1\n1\n1 a\nCycle 1\n\n");
    // Scale 0 reads Symbol.line and the loaded library carries the 0.5 size factor.
    auto lib = LoadLineSymbols(ConfigPaths::InDirectory(tmp.path()), 0, op);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->sizeFactor, 0.5);
}

// ---- drawing --------------------------------------------------------------------

const std::vector<CanvasPoint> kStraight = {{0, 0}, {100, 0}};

TEST(LineSymbolDrawTest, NoSymbolMeansThePlainLine) {
    auto lib = oneSymbol("Cycle 1\n");
    // 0, a negative number and 2, past the only symbol, all return false and draw nothing.
    for (long n : {0L, -2L, 2L}) {
        SymbolRecordingCanvas c;
        EXPECT_FALSE(DrawLineSymbol(c, lib, n, kStraight, 0, 1.0)) << n;
        EXPECT_TRUE(c.calls.empty());
    }
    // A symbol without elements cannot be drawn either.
    auto empty = parseOk("t\n1\n1\n1 a\n\n");
    SymbolRecordingCanvas c;
    EXPECT_FALSE(DrawLineSymbol(c, empty, 1, kStraight, 0, 1.0));
}

TEST(LineSymbolDrawTest, DashesFollowTheCycle) {
    // 2 mm dashes and 1 mm gaps at 1 pixel per 0.1 mm: 20 on, 10 off.
    auto lib = oneSymbol("Cycle 2 -1\nLineW 0.3\n");
    SymbolRecordingCanvas c;
    ASSERT_TRUE(DrawLineSymbol(c, lib, 1, kStraight, 0x123456, 1.0));
    auto dashes = c.ofKind(Kind::Polyline);
    // 100 px holds dashes at 0-20, 30-50 and 60-80, plus a last dash from 90 that is cut at the
    // line end.
    ASSERT_EQ(dashes.size(), 4u);
    const double expected[4][2] = {{0, 20}, {30, 50}, {60, 80}, {90, 100}};
    for (std::size_t i = 0; i < 4; ++i) {
        expectPoint(dashes[i].pts.front(), expected[i][0], 0, "dash start " + std::to_string(i));
        expectPoint(dashes[i].pts.back(), expected[i][1], 0, "dash end " + std::to_string(i));
        // LineW 0.3 gives a 3-pixel pen; with no Color key the pen takes the colour passed to the
        // call.
        EXPECT_EQ(dashes[i].pen.width, 3);
        EXPECT_EQ(dashes[i].pen.colour, 0x123456u);
    }
}

TEST(LineSymbolDrawTest, DashesTurnCornersAndScaleWithTheLibrary) {
    auto lib = oneSymbol("Cycle 3 -1\n");
    lib.sizeFactor = 0.5;  // 1:500 draws at half size: 15 on, 5 off
    SymbolRecordingCanvas c;
    // The path is 20 px long with a corner at 10, so the first 15 px dash runs round the corner to
    // (10, 5) and the 5 px gap reaches the end.
    ASSERT_TRUE(DrawLineSymbol(c, lib, 1, {{0, 0}, {10, 0}, {10, 10}}, 0, 1.0));
    auto dashes = c.ofKind(Kind::Polyline);
    ASSERT_EQ(dashes.size(), 1u);  // 15 on reaches the end at 20
    ASSERT_EQ(dashes[0].pts.size(), 3u);
    expectPoint(dashes[0].pts[1], 10, 0, "the corner is kept");
    expectPoint(dashes[0].pts[2], 10, 5, "dash end after the corner");
}

TEST(LineSymbolDrawTest, OffsetIsToTheLeftOfTheDirection) {
    // Running to +x on screen (y down), the left side is -y.
    auto lib = oneSymbol("Cycle\nVYOff 1\n");
    SymbolRecordingCanvas c;
    // VYOff 1 is 10 px, doubled to 20 by the final argument 2.0.
    ASSERT_TRUE(DrawLineSymbol(c, lib, 1, kStraight, 0, 2.0));
    auto lines = c.ofKind(Kind::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    expectPoint(lines[0].pts.front(), 0, -20, "offset start");
    expectPoint(lines[0].pts.back(), 100, -20, "offset end");
}

TEST(LineSymbolDrawTest, OffsetCornersAreMitred) {
    auto lib = oneSymbol("Cycle\nVYOff -1\n");
    SymbolRecordingCanvas c;
    // Right then down (a right turn on screen): the right side is the inside.
    ASSERT_TRUE(DrawLineSymbol(c, lib, 1, {{0, 0}, {100, 0}, {100, 100}}, 0, 1.0));
    auto lines = c.ofKind(Kind::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].pts.size(), 3u);
    // VYOff -1 is 10 px to the right: +y on the first leg and -x on the second, so the two offset
    // legs meet at (90, 10).
    expectPoint(lines[0].pts[0], 0, 10, "start");
    expectPoint(lines[0].pts[1], 90, 10, "inside corner");
    expectPoint(lines[0].pts[2], 90, 100, "end");
}

TEST(LineSymbolDrawTest, TicksStandAcrossTheLineAtEveryDash) {
    // Ticks every 3 mm starting 1.5 mm along, 0.8 mm long, in their own colour.
    auto lib = oneSymbol("Cycle 3\nLineH 0.8\nHXOff 1.5\nBlock 1\nColor 255\n");
    SymbolRecordingCanvas c;
    // Cycle 3 gives a 30 px period and HXOff 1.5 a 15 px start, so ticks fall at 15, 45 and 75,
    // and the next, at 105, would lie past the end.
    ASSERT_TRUE(DrawLineSymbol(c, lib, 1, kStraight, 0xFFFFFF, 1.0));
    auto ticks = c.ofKind(Kind::Line);
    ASSERT_EQ(ticks.size(), 3u);
    std::vector<double> xs;
    for (const auto& t : ticks) {
        EXPECT_NEAR(t.pts[0].y, 0, 1e-9);
        EXPECT_NEAR(t.pts[1].y, -8, 1e-9);  // to the left: up the screen
        EXPECT_NEAR(t.pts[0].x, t.pts[1].x, 1e-9);
        // The element's Color 255 wins over the colour passed to the call.
        EXPECT_EQ(t.pen.colour, 255u);
        xs.push_back(t.pts[0].x);
    }
    EXPECT_EQ(xs, (std::vector<double>{15, 45, 75}));
    EXPECT_EQ(c.ofKind(Kind::Polyline).size(), 0u);  // marks draw no dashes
}

TEST(LineSymbolDrawTest, CirclesAndDiscsAsMarks) {
    // Element 0 draws Block 2 rings every 50 px from 0, with radius 5, half of LineH's 10 px;
    // element 1 draws Block 3 discs every 50 px from 25.
    auto lib = parseOk("t\n1\n2\n1 a\nCycle 5\nLineH 1\nBlock 2\nCycle 5\nLineH 0.5\nHXOff 2.5\nBlock 3\n\n");
    SymbolRecordingCanvas c;
    ASSERT_TRUE(DrawLineSymbol(c, lib, 1, kStraight, 0x00FF00, 1.0));
    auto rings = c.ofKind(Kind::Ellipse);
    auto discs = c.ofKind(Kind::Polygon);
    ASSERT_EQ(rings.size(), 3u);  // at 0, 50, 100
    ASSERT_EQ(discs.size(), 2u);  // at 25, 75
    EXPECT_DOUBLE_EQ(rings[0].rx, 5.0);
    expectPoint(rings[1].pts[0], 50, 0, "second ring");
    // Discs are filled with the call's colour, since the element has no Color key.
    EXPECT_EQ(discs[0].fill, 0x00FF00u);
}

TEST(LineSymbolDrawTest, PointSymbolMarksTurnWithTheLine) {
    // Point symbol 1: a stroke from the anchor to (2, 0) units.
    auto marks = BuildPointSymbolLibrary({{EncodeStrokeWord(0, 400), 99}});
    // Cycle 10 places a mark every 100 px, and Block 101 takes that mark from the point library
    // passed last.
    auto lib = oneSymbol("Cycle 10\nBlock 101\n");
    SymbolRecordingCanvas c;
    // A line running down the screen: the symbol's x axis follows it.
    ASSERT_TRUE(DrawLineSymbol(c, lib, 1, {{0, 0}, {0, 150}}, 0, 1.0, &marks));
    auto strokes = c.ofKind(Kind::Line);
    // 150 px of line holds marks at 0 and 100.
    ASSERT_EQ(strokes.size(), 2u);  // at 0 and 100
    expectPoint(strokes[1].pts[0], 0, 100, "anchor on the line");
    // The symbol's stroke along its own x axis comes out 2 px down the screen, along the line.
    expectPoint(strokes[1].pts[1], 0, 102, "stroke along the line");
}

TEST(LineSymbolDrawTest, EdgeOffsetUsesHalfTheTallestElement) {
    // Element 0 is 10 px tall, so X shifts by half of that, 5 px, to the left (-y) and -X by 5 px
    // to the right.
    auto lib = parseOk("t\n1\n2\n1 road\nCycle\nLineH 1\nVYOff X\nCycle\nVYOff -X\n\n");
    SymbolRecordingCanvas c;
    ASSERT_TRUE(DrawLineSymbol(c, lib, 1, kStraight, 0, 1.0));
    auto lines = c.ofKind(Kind::Polyline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0].pts[0].y, -5, 1e-9);
    EXPECT_NEAR(lines[1].pts[0].y, 5, 1e-9);
}

TEST(LineSymbolDrawTest, FineCyclesAndLongLinesStayBounded) {
    // A cycle finer than a pixel is drawn as the line it looks like.
    auto fine = oneSymbol("Cycle 0.01 -0.01\n");
    SymbolRecordingCanvas c1;
    ASSERT_TRUE(DrawLineSymbol(c1, fine, 1, kStraight, 0, 1.0));
    // Dashes and gaps of 0.1 px would need 500 dashes along 100 px; a single call is expected
    // instead.
    EXPECT_EQ(c1.calls.size(), 1u);
    // A line far longer than any screen is cut off after a fixed number of dashes.
    auto dashed = oneSymbol("Cycle 0.1 -0.1\n");
    SymbolRecordingCanvas c2;
    // 1 px dashes and gaps over 1e12 px would make 5e11 dashes; the number of calls must stay
    // between 1000 and 200000.
    ASSERT_TRUE(DrawLineSymbol(c2, dashed, 1, {{0, 0}, {1e12, 0}}, 0, 1.0));
    EXPECT_LE(c2.calls.size(), 200000u);
    EXPECT_GT(c2.calls.size(), 1000u);
    // Degenerate lines draw nothing but still count as symbolized.
    SymbolRecordingCanvas c3;
    // A zero-length path: true with no calls.
    EXPECT_TRUE(DrawLineSymbol(c3, dashed, 1, {{5, 5}, {5, 5}}, 0, 1.0));
    EXPECT_TRUE(c3.calls.empty());
}

}  // namespace
}  // namespace kestrik
