// The stored record layouts, byte for byte, as the vector file carries them.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace kestrik {
namespace {

using testing::blockBytes;
using testing::Bytes;
using testing::fillBuffer;
using testing::smallSheet;

// Fills every named field of the attribute block with distinct values, including a negative code
// and the largest int32, so a field at a wrong offset or width shows up in the byte comparison.
AttributeBlock sampleAttributes() {
    AttributeBlock a = AttributeBlock::defaults(7, 0x00123456);
    a.code = -42;
    a.setDescriptor("road");
    a.elevation = 12.5;
    a.attr = {1, -2, 3, 0x7FFFFFFF, -5};
    return a;
}

// Offsets 1..72 of a record holding sampleAttributes() with the given colour.
void putAttributes(Bytes& b, uint32_t colour) {
    // Attribute block layout at record offsets: int32 code at 1, descriptor text from 5, double
    // elevation at 33, five int32 values at 41..60, layer byte at 61 and uint32 colour at 65;
    // every other byte is expected to be zero.
    b.put<int32_t>(1, -42).str(5, "road").put<double>(33, 12.5);
    const int32_t attrs[5] = {1, -2, 3, 0x7FFFFFFF, -5};
    for (int i = 0; i < 5; ++i) b.put<int32_t>(41 + 4 * static_cast<size_t>(i), attrs[i]);
    b.put<uint8_t>(61, 7).put<uint32_t>(65, colour);
}

TEST(RecordLayout, LineRecordBytes) {
    StoreEnvironment env = smallSheet();
    env.currentLineSymbol = -2;
    env.currentLineWidth = 3.5f;
    VectorStore s(env);
    fillBuffer(s, {{10.5f, 20.25f}, {30, 40}, {50, 60}});
    ASSERT_EQ(s.AddDigitizedLine(false, 0, sampleAttributes()), VecErrorCode::NoError);
    ASSERT_EQ(s.lastAdded(), 0);

    // A line record is a 105-byte head plus 8 bytes per point, one float x and one float y, so 3
    // points give 129 bytes. Kind byte 1, int16 symbol at 75, float width at 81, and two uint16
    // counts at 89 and 91, both 3 here.
    Bytes want(105 + 3 * 8);
    want.put<uint8_t>(0, 1);
    putAttributes(want, 0x00123456);
    want.put<int16_t>(75, -2).put<float>(81, 3.5f).put<uint16_t>(89, 3).put<uint16_t>(91, 3);
    const float pts[6] = {10.5f, 20.25f, 30, 40, 50, 60};
    for (size_t i = 0; i < 6; ++i) want.put<float>(105 + 4 * i, pts[i]);
    EXPECT_EQ(blockBytes(s, 0, want.vec().size()), want.vec());
    EXPECT_EQ(s.usedSize(), want.vec().size());
}

TEST(RecordLayout, PointRecordBytes) {
    StoreEnvironment env = smallSheet();
    env.currentPointSymbol = 513;
    VectorStore s(env);
    ASSERT_EQ(s.AddPoint(100.5f, 200.0f, sampleAttributes(), 900), VecErrorCode::NoError);
    // A point record is 89 bytes: kind byte 0, uint16 symbol at 75, a byte 1 at 77, the last
    // AddPoint argument as uint16 at 79, then float x and y at 81 and 85.
    Bytes want(89);
    want.put<uint8_t>(0, 0);
    putAttributes(want, 0x00123456);
    want.put<uint16_t>(75, 513)
        .put<uint8_t>(77, 1)
        .put<uint16_t>(79, 900)
        .put<float>(81, 100.5f)
        .put<float>(85, 200.0f);
    EXPECT_EQ(blockBytes(s, 0, 89), want.vec());
}

TEST(RecordLayout, TextCircleArcBytes) {
    StoreEnvironment env = smallSheet();
    env.textColour = 0x00ABCDEF;
    env.textStyle.setting = 0xDEADBEEF;
    env.textStyle.setting2 = 0x1234;
    for (size_t i = 0; i < env.textStyle.font.size(); ++i) env.textStyle.font[i] = static_cast<uint8_t>(i + 1);
    VectorStore s(env);
    ASSERT_EQ(s.AddText(1, 2, "Hello  ", sampleAttributes(), 3, 4), VecErrorCode::NoError);
    ASSERT_EQ(s.AddCircle(100, 200, sampleAttributes(), 25), VecErrorCode::NoError);
    ASSERT_EQ(s.AddArc(300, 400, sampleAttributes(), 50, 350, 400, 300, 350), VecErrorCode::NoError);

    // Texts, circles and arcs share one 217-byte layout: the style word at 117, the second setting
    // at 121, which only the text record carries, and 60 font bytes at 157..216. Kinds are 3, 4
    // and 6.
    auto common = [&](uint8_t kind, uint32_t colour, uint16_t setting2) {
        Bytes b(217);
        b.put<uint8_t>(0, kind);
        putAttributes(b, colour);
        b.put<uint32_t>(117, 0xDEADBEEF).put<uint16_t>(121, setting2);
        for (size_t i = 0; i < 60; ++i) b.put<uint8_t>(157 + i, static_cast<uint8_t>(i + 1));
        return b;
    };
    Bytes text = common(3, 0x00ABCDEF, 0x1234);  // texts take the text colour
    // Trailing blanks are trimmed, so "Hello  " is stored as "Hello"; the four coordinates go to
    // 125..137.
    text.str(73, "Hello").put<float>(125, 1).put<float>(129, 2).put<float>(133, 3).put<float>(137, 4);
    Bytes circle = common(4, 0x00123456, 0);
    // A circle keeps centre and radius at 125..133 and, at 141 and 145, the centre shifted by the
    // radius: 100 + 25 = 125 and 200 + 25 = 225.
    circle.put<float>(125, 100).put<float>(129, 200).put<float>(133, 25).put<float>(141, 125).put<float>(145, 225);
    Bytes arc = common(6, 0x00123456, 0);
    arc.put<float>(125, 300).put<float>(129, 400).put<float>(133, 50);
    // An arc keeps centre and radius, then its two end points at 141..153.
    arc.put<float>(141, 350).put<float>(145, 400).put<float>(149, 300).put<float>(153, 350);

    EXPECT_EQ(blockBytes(s, 0, 217), text.vec());
    EXPECT_EQ(blockBytes(s, 217, 217), circle.vec());
    EXPECT_EQ(blockBytes(s, 434, 217), arc.vec());
    // All three are listed in slot 0 with their kind as second word.
    EXPECT_EQ(testing::tileEntries(s, -1, 0), (std::vector<TileEntry>{{0, 3}, {217, 4}, {434, 6}}));
}

TEST(RecordLayout, TextIsTrimmedCutAndEmptyRefused) {
    VectorStore s(smallSheet());
    // Text of blanks only trims to nothing: the call still reports no error but appends no record.
    EXPECT_EQ(s.AddText(1, 1, "   ", AttributeBlock{}, 2, 2), VecErrorCode::NoError);
    EXPECT_EQ(s.lastAdded(), kNoRecord);
    EXPECT_EQ(s.usedSize(), 0u);
    const std::string longText(60, 'x');
    ASSERT_EQ(s.AddText(1, 1, longText, AttributeBlock{}, 2, 2), VecErrorCode::NoError);
    auto obj = s.objectAt(s.lastAdded());
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->text(), std::string(41, 'x'));
    // A 60-character text is cut to 41 characters and a zero follows them at 73 + 41.
    EXPECT_EQ(obj->bytes()[73 + 41], 0);  // the field stays terminated
}

TEST(RecordLayout, AttributeBlockKeepsReservedBytesWhenCopied) {
    uint8_t rec[89] = {};
    for (size_t i = 0; i < sizeof rec; ++i) rec[i] = static_cast<uint8_t>(0xA0 + i);
    const AttributeBlock a = AttributeBlock::read(rec);
    uint8_t copy[89] = {};
    // Read then write copies all 72 bytes at offsets 1..72, including bytes no named field maps,
    // while offset 0 and offset 73 onward are left alone.
    a.write(copy);
    EXPECT_EQ(0, std::memcmp(rec + 1, copy + 1, 72));
    EXPECT_EQ(copy[0], 0);   // the kind byte is not part of the block
    EXPECT_EQ(copy[73], 0);  // nor is anything after it
}

TEST(RecordLayout, HeaderFieldsAndSheetTransform) {
    VectorFileHeader h = VectorFileHeader::makeNew(640, 480, 254);
    Bytes want(272);
    want.put<uint32_t>(0, 640).put<uint32_t>(4, 480).put<uint16_t>(8, 254);
    // The four corner points hold the last pixel, not the size: (0, 0), (0, 479), (639, 0) and
    // (639, 479) for a 640 by 480 sheet.
    want.put<double>(48, 0).put<double>(56, 0).put<double>(64, 0).put<double>(72, 479);
    want.put<double>(80, 639).put<double>(88, 0).put<double>(96, 639).put<double>(104, 479);
    want.put<float>(256, 1.0f);
    EXPECT_EQ(std::vector<uint8_t>(h.bytes().begin(), h.bytes().end()), want.vec());

    SheetTransform t;
    t.toUserX = {1, 2, 3, 4};
    t.toUserY = {5, 6, 7, 8};
    t.toPixelX = {9, 10, 11, 12};
    t.toPixelY = {13, 14, 15, 16};
    // The four coefficient sets land at 120, 152, 192 and 224, 8 bytes per double, leaving
    // 184..191 between them.
    h.setSheetTransform(t);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(loadLE<double>(&h.bytes()[120 + 8 * static_cast<size_t>(i)]), 1 + i);
        EXPECT_EQ(loadLE<double>(&h.bytes()[152 + 8 * static_cast<size_t>(i)]), 5 + i);
        EXPECT_EQ(loadLE<double>(&h.bytes()[192 + 8 * static_cast<size_t>(i)]), 9 + i);
        EXPECT_EQ(loadLE<double>(&h.bytes()[224 + 8 * static_cast<size_t>(i)]), 13 + i);
    }
    EXPECT_EQ(loadLE<double>(&h.bytes()[184]), 0.0);  // the gap before ToPixelX stays untouched
    const SheetTransform back = h.sheetTransform();
    EXPECT_EQ(back.toPixelY, t.toPixelY);
    // apply takes c0 * x * y + c1 * x + c2 * y + c3; for x = 2, y = 3 that is 6 + 4 + 9 + 4 = 23.
    EXPECT_DOUBLE_EQ(SheetTransform::apply(t.toUserX, 2, 3), 1 * 6 + 2 * 2 + 3 * 3 + 4);
}

TEST(RecordLayout, ErrorTexts) {
    const std::pair<int, const char*> cases[] = {{0, "No Err"},
                                                 {1, "FILE OPEN ERR"},
                                                 {2, "FILE RW ERR"},
                                                 {3, "FILE SEEK ERR"},
                                                 {4, "FILE CREAT ERR"},
                                                 {5, "FILE SIZE ERR"},
                                                 {6, "FILE NAME ERR"},
                                                 {7, "FILE CLOSE ERR"},
                                                 {8, "MEMALLOC ERR"},
                                                 {9, "VECTABOVERFLOW"},
                                                 {10, ""}};
    // Codes 0..9 each map to a fixed text, and a code past the last one gives an empty text.
    for (const auto& [code, text] : cases) EXPECT_EQ(vecErrorText(static_cast<VecErrorCode>(code)), text) << code;
}

}  // namespace
}  // namespace kestrik
