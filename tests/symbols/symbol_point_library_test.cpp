/*
 * Tests the point-symbol library. The checks cover how a 32-bit stroke word packs q in its low
 * half and v in its high half, how DecodeStrokeWord splits them into digits, and how
 * DrawPointSymbol turns a point entry into canvas calls. Drawing goes from a symbol number through
 * the SymbolNameTable's library index into a library built by BuildPointSymbolLibrary. It then
 * walks that symbol's words from the anchor until the end code or the last word, and
 * SymbolRecordingCanvas captures each call. Byte loading, the missing-file message and
 * PointSymbolSize are checked last.
 */
#include "symbols/symbol_point_library.h"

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

// q = 99 is the end code that stops a symbol's strokes.
constexpr uint32_t kEnd = 99;  // q = 99, v = 0

// Name table whose point entries 1..n map to library symbols 1..n.
SymbolNameTable namesFor(int n) {
    // Entries sized n + 2 hold point entries 0..n plus one line entry for lineCount 1; entry 0
    // stays default, so only entries 1..n name library symbols.
    SymbolNameTable t;
    t.pointCount = n + 1;
    t.lineCount = 1;
    t.entries.resize(static_cast<std::size_t>(n + 2));
    for (int i = 1; i <= n; ++i)
        t.entries[static_cast<std::size_t>(i)] = {static_cast<uint32_t>(i), "s", static_cast<uint16_t>(i)};
    return t;
}

void expectPoint(CanvasPoint p, double x, double y, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-6) << what;
    EXPECT_NEAR(p.y, y, 1e-6) << what;
}

TEST(StrokeWordTest, DecodesOperationModeAndOffsets) {
    struct Case {
        int q, v;
        int t, u, a, b;
    };
    // t and u are q / 10 and q % 10, a and b are v / 100 and v % 100, truncating toward zero: 43
    // gives 4 and 3, 1234 gives 12 and 34, -13 gives -1 and -3.
    const Case cases[] = {
        {10, 0, 1, 0, 0, 0},         {2, 406, 0, 2, 4, 6},  {43, 1234, 4, 3, 12, 34},         {99, 0, 9, 9, 0, 0},
        {-13, -406, -1, -3, -4, -6}, {22, 30, 2, 2, 0, 30}, {32767, 32767, 3276, 7, 327, 67},
    };
    for (const auto& c : cases) {
        StrokeWord w = DecodeStrokeWord(EncodeStrokeWord(c.q, c.v));
        EXPECT_EQ(w.q, c.q);
        EXPECT_EQ(w.v, c.v);
        EXPECT_EQ(w.t, c.t) << c.q;
        EXPECT_EQ(w.u, c.u) << c.q;
        EXPECT_EQ(w.a, c.a) << c.v;
        EXPECT_EQ(w.b, c.b) << c.v;
    }
    // q sits in the low half, v in the high half.
    EXPECT_EQ(EncodeStrokeWord(10, 0x0102), 0x0102000Au);
}

TEST(PointSymbolTest, MoveWithZeroOffsetReturnsToTheAnchor) {
    // Move to (2, 0), draw back to the anchor, move to the anchor with word 10 / v = 0,
    // draw to (0, 3). Offsets are halved: a = 4 gives 2 units, b = 6 gives 3.
    auto lib = BuildPointSymbolLibrary({{EncodeStrokeWord(10, 400), EncodeStrokeWord(0, 0), EncodeStrokeWord(0, 400),
                                         EncodeStrokeWord(10, 0), EncodeStrokeWord(0, 6), kEnd}});
    SymbolRecordingCanvas c;
    ASSERT_TRUE(DrawPointSymbol(c, namesFor(1), lib, 1, {100, 100}, 0, 0x0000FF, 10.0));
    auto lines = c.ofKind(Kind::Line);
    ASSERT_EQ(lines.size(), 3u);
    expectPoint(lines[0].pts[0], 120, 100, "from (2, 0)");
    expectPoint(lines[0].pts[1], 100, 100, "to the anchor");
    expectPoint(lines[1].pts[1], 120, 100, "back out");
    expectPoint(lines[2].pts[0], 100, 100, "word 10 with v = 0 is the anchor");
    expectPoint(lines[2].pts[1], 100, 70, "y up is screen y down");
    EXPECT_EQ(lines[0].pen.width, 2);
    EXPECT_EQ(lines[0].pen.colour, 0x0000FFu);
    EXPECT_EQ(lines[0].pen.style, PenStyle::Solid);
}

TEST(PointSymbolTest, ModesMirrorTheOffset) {
    struct Case {
        int mode;
        double x, y;
    };
    // Offset (2, 3) units at size 1, anchor (0, 0).
    const Case cases[] = {{0, 2, -3}, {1, 2, -3}, {2, -2, -3}, {3, -2, 3}, {4, 2, 3}};
    for (const auto& cs : cases) {
        auto lib = BuildPointSymbolLibrary({{EncodeStrokeWord(cs.mode, 406), kEnd}});
        SymbolRecordingCanvas c;
        ASSERT_TRUE(DrawPointSymbol(c, namesFor(1), lib, 1, {0, 0}, 0, 0, 1.0));
        ASSERT_EQ(c.calls.size(), 1u);
        expectPoint(c.calls[0].pts[1], cs.x, cs.y, std::to_string(cs.mode).c_str());
    }
}

TEST(PointSymbolTest, IntegerHalvingDropsOddHalves) {
    // a = 5, b = 7 halve to 2 and 3.
    auto lib = BuildPointSymbolLibrary({{EncodeStrokeWord(0, 507), kEnd}});
    SymbolRecordingCanvas c;
    DrawPointSymbol(c, namesFor(1), lib, 1, {0, 0}, 0, 0, 10.0);
    ASSERT_EQ(c.calls.size(), 1u);
    // At size 10 the halved (2, 3) units become 20 pixels right and 30 up.
    expectPoint(c.calls[0].pts[1], 20, -30, "halved");
}

TEST(PointSymbolTest, AngleRotatesCounterClockwiseOnTheSheet) {
    auto lib = BuildPointSymbolLibrary({{EncodeStrokeWord(0, 400), kEnd}});
    SymbolRecordingCanvas c;
    // The angle is in tenths of a degree; the looser tolerance allows for the inexact sine and
    // cosine.
    DrawPointSymbol(c, namesFor(1), lib, 1, {50, 50}, 900, 0, 1.0);  // 90.0 degrees
    ASSERT_EQ(c.calls.size(), 1u);
    // (2, 0) turned a quarter turn is (0, 2) up the sheet: 2 pixels up the screen.
    EXPECT_NEAR(c.calls[0].pts[1].x, 50, 1e-4);
    EXPECT_NEAR(c.calls[0].pts[1].y, 48, 1e-4);
}

TEST(PointSymbolTest, CirclesRectanglesAndTriangles) {
    auto lib = BuildPointSymbolLibrary({{
        EncodeStrokeWord(21, 8),    // ring, radius from b = 8: 4 units
        EncodeStrokeWord(22, 2),    // disc, radius 1 unit
        EncodeStrokeWord(31, 406),  // outlined rectangle, half-sides (2, 3)
        EncodeStrokeWord(32, 202),  // filled rectangle, half-sides (1, 1)
        EncodeStrokeWord(40, 400),
        EncodeStrokeWord(40, 4),
        EncodeStrokeWord(40, 0),    // one triangle
        EncodeStrokeWord(40, 200),  // a fourth corner alone fills nothing
        kEnd,
    }});
    // At size 2 each unit is 2 pixels: ring radius 4 units gives rx 8, filled corner (-1, -1)
    // lands at (8, 12), and triangle corners (2, 0), (0, 2), (0, 0) land at (14, 10), (10, 6),
    // (10, 10).
    SymbolRecordingCanvas c;
    ASSERT_TRUE(DrawPointSymbol(c, namesFor(1), lib, 1, {10, 10}, 0, 0x00FF00, 2.0));
    auto ellipses = c.ofKind(Kind::Ellipse);
    ASSERT_EQ(ellipses.size(), 1u);
    EXPECT_DOUBLE_EQ(ellipses[0].rx, 8.0);
    expectPoint(ellipses[0].pts[0], 10, 10, "ring around the anchor");

    auto polygons = c.ofKind(Kind::Polygon);
    // The disc is drawn as a filled polygon, not an ellipse, and the lone fourth code-40 corner
    // adds no polygon.
    ASSERT_EQ(polygons.size(), 3u);  // disc, filled rectangle, triangle
    EXPECT_EQ(polygons[0].fill, 0x00FF00u);
    for (const auto& p : polygons[0].pts) EXPECT_NEAR(std::hypot(p.x - 10, p.y - 10), 2.0, 1e-9);
    ASSERT_EQ(polygons[1].pts.size(), 4u);
    expectPoint(polygons[1].pts[0], 8, 12, "filled rectangle corner");
    ASSERT_EQ(polygons[2].pts.size(), 3u);
    expectPoint(polygons[2].pts[0], 14, 10, "triangle");
    expectPoint(polygons[2].pts[1], 10, 6, "triangle");
    expectPoint(polygons[2].pts[2], 10, 10, "triangle");

    auto outlines = c.ofKind(Kind::Polyline);
    ASSERT_EQ(outlines.size(), 1u);
    // The outline repeats its first corner to close: four corners plus one.
    ASSERT_EQ(outlines[0].pts.size(), 5u);  // closed
    expectPoint(outlines[0].pts[0], 6, 16, "outlined rectangle (-2, -3) units");
    expectPoint(outlines[0].pts[2], 14, 4, "outlined rectangle (2, 3) units");
}

TEST(PointSymbolTest, StopsAtTheEndCodeOrTheEndOfTheLibrary) {
    // Symbol 1 ends with 99; symbol 2 runs off the end of the library.
    auto lib =
        BuildPointSymbolLibrary({{EncodeStrokeWord(0, 400), kEnd}, {EncodeStrokeWord(0, 400), EncodeStrokeWord(0, 4)}});
    // Symbol 2 has no end code, so its walk ends at the library's last word after drawing both
    // strokes.
    SymbolRecordingCanvas c1, c2;
    ASSERT_TRUE(DrawPointSymbol(c1, namesFor(2), lib, 1, {0, 0}, 0, 0, 1.0));
    EXPECT_EQ(c1.calls.size(), 1u);  // symbol 2's strokes follow but are not drawn
    ASSERT_TRUE(DrawPointSymbol(c2, namesFor(2), lib, 2, {0, 0}, 0, 0, 1.0));
    EXPECT_EQ(c2.calls.size(), 2u);
}

TEST(PointSymbolTest, OutOfRangeNumbersDrawNothing) {
    auto lib = BuildPointSymbolLibrary({{EncodeStrokeWord(0, 400), kEnd}});
    SymbolNameTable names = namesFor(1);
    names.entries.resize(5);
    names.pointCount = 5;
    names.entries[2].libraryIndex = 0;    // not a library symbol
    names.entries[3].libraryIndex = 207;  // beyond the directory
    names.entries[4].libraryIndex = 5;    // directory word 4 is 0: no strokes
    // 0 and -1 are below any drawable entry, 2, 3 and 4 have unusable library indexes, and 5 and
    // 100000 are at or past pointCount 5; each must return false with no canvas call.
    for (long n : {0L, -1L, 2L, 3L, 4L, 5L, 100000L}) {
        SymbolRecordingCanvas c;
        EXPECT_FALSE(DrawPointSymbol(c, names, lib, n, {0, 0}, 0, 0, 1.0)) << n;
        EXPECT_TRUE(c.calls.empty()) << n;
    }
    // A directory entry pointing beyond the file.
    std::vector<uint32_t> words(206, 0);
    // 5000 sits in the high half of word 0, far past the 206 words the library holds, so symbol 1
    // cannot be drawn.
    words[0] = 5000u << 16;
    SymbolRecordingCanvas c;
    EXPECT_FALSE(DrawPointSymbol(c, names, PointSymbolLibrary(words), 1, {0, 0}, 0, 0, 1.0));
}

TEST(PointSymbolLibraryTest, BytesAreLittleEndianWords) {
    std::string error;
    // Three bytes cannot make a four-byte word, so loading fails.
    EXPECT_FALSE(PointSymbolLibrary::FromBytes("abc", error));
    EXPECT_NE(error.find("Symbol.lib: shorter than one word"), std::string::npos);
    // Seven bytes hold one whole word; the three left over are dropped, and toBytes writes back
    // only four.
    auto lib = PointSymbolLibrary::FromBytes(std::string("\x0A\x00\x02\x01"
                                                         "xyz",
                                                         7),
                                             error);
    ASSERT_TRUE(lib);
    ASSERT_EQ(lib->words().size(), 1u);
    EXPECT_EQ(lib->words()[0], 0x0102000Au);
    EXPECT_EQ(lib->toBytes(), std::string("\x0A\x00\x02\x01", 4));
}

TEST(PointSymbolLibraryTest, MissingFileIsReported) {
    testing::TempDir tmp;
    testing::ScriptedOperator op;
    // The temporary directory holds no Symbol.lib, so loading fails with one operator message.
    EXPECT_FALSE(LoadPointSymbols(ConfigPaths::InDirectory(tmp.path()), op));
    EXPECT_EQ(op.messageTexts(), std::vector<std::string>{"不能打开Symbol.lib文件!"});
}

TEST(PointSymbolLibraryTest, SizeIsScreenPixelsPerTenthMillimetre) {
    // Results match first / (254 × second): 254 / 254 = 1 and 508 / 1016 = 0.5; a zero second
    // argument gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(PointSymbolSize(254, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(PointSymbolSize(508, 4.0), 0.5);
    EXPECT_EQ(PointSymbolSize(300, 0.0), 0.0);
}

}  // namespace
}  // namespace kestrik
