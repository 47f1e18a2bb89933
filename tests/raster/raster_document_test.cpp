/*
 * Exercises the raster model and the commands built on it. It covers the header accessors for the
 * 12-byte core and 40-byte info header forms, row padding, adopting raw blocks, palette markers
 * and colour feature tables. It also covers document initialisation, loading and saving by
 * extension, and the pixel commands for decolor, deskew and crop. The last test checks that
 * size-changing commands reinitialise the document. Rasters come from the in-code fixtures, files
 * go to a temporary directory, and the scripted operator records every message so tests can check
 * both text and order.
 */
#include "raster/raster_document.h"

#include <gtest/gtest.h>

#include "base/message_text.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "raster/raster_codec.h"
#include "raster_fixtures.h"

namespace kestrik {
namespace {

using testing::patternRaster;
using testing::valuesOf;

// A raw block with the given header form, bit count and colours-used field.
std::vector<uint8_t> rawBlock(uint32_t headerSize, int32_t w, int32_t h, uint16_t bitCount, uint32_t colours,
                              uint32_t tableEntries, uint32_t pixelBytes) {
    // Core headers (size 12) hold 3-byte table entries and info headers 4-byte ones, so a 1-bit
    // table is 6 or 8 bytes.
    const uint32_t entry = headerSize == 12 ? 3 : 4;
    std::vector<uint8_t> b(headerSize + tableEntries * entry + pixelBytes, 0);
    writeU32(b.data(), headerSize);
    // The core form has 16-bit width and height at 4 and 6, planes at 8 and bit count at 10, and
    // no colours-used field, so `colours` is ignored there; the info form has signed 32-bit sizes
    // and colours-used at 32. All other bytes stay zero.
    if (headerSize == 12) {
        writeU16(b.data() + 4, static_cast<uint16_t>(w));
        writeU16(b.data() + 6, static_cast<uint16_t>(h));
        writeU16(b.data() + 8, 1);
        writeU16(b.data() + 10, bitCount);
    } else {
        writeI32(b.data() + 4, w);
        writeI32(b.data() + 8, h);
        writeU16(b.data() + 12, 1);
        writeU16(b.data() + 14, bitCount);
        writeU32(b.data() + 32, colours);
    }
    return b;
}

TEST(RasterModelTest, HeaderRoutinesWorkForBothHeaderForms) {
    struct Case {
        const char* name;
        uint32_t headerSize;
        uint16_t bitCount;
        uint32_t coloursUsed;
        uint32_t expectBits;
        uint32_t expectColours;
        uint32_t expectTable;
    };
    // Worked rows: 8 bits with 20 used gives a 20 × 4 = 80-byte table; core 8 bits gives 256 × 3 =
    // 768; bit count 0 with 2 colours reads as 1 bit; 24 bits has no table.
    const Case cases[] = {
        {"info 1 bit", 40, 1, 0, 1, 2, 8},
        {"info 4 bit", 40, 4, 0, 4, 16, 64},
        {"info 8 bit with 20 used", 40, 8, 20, 8, 20, 80},
        {"info 24 bit", 40, 24, 0, 24, 0, 0},
        {"bit count 0 with 2 colours is binary", 40, 0, 2, 1, 2, 8},
        {"bit count 0 otherwise is 8 bits", 40, 0, 0, 8, 256, 1024},
        {"core 8 bit", 12, 8, 0, 8, 256, 768},
        {"core 1 bit", 12, 1, 0, 1, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No table or pixel bytes are allocated, so every accessor here must read header fields
        // only.
        const auto b = rawBlock(c.headerSize, 5, 3, c.bitCount, c.coloursUsed, 0, 0);
        EXPECT_EQ(dib::bitCount(b.data()), c.expectBits);
        EXPECT_EQ(dib::colourCount(b.data()), c.expectColours);
        EXPECT_EQ(dib::colourTableSize(b.data()), c.expectTable);
        // Pixels start right after header and table, e.g. 40 + 1024 for bit count 0 with no
        // colours used.
        EXPECT_EQ(dib::pixelOffset(b.data()), c.headerSize + c.expectTable);
        EXPECT_EQ(dib::width(b.data()), 5);
        EXPECT_EQ(dib::height(b.data()), 3);
    }
}

TEST(RasterModelTest, RowsArePaddedToFourBytes) {
    // Rows round up to whole 32-bit words: 9 × 4 = 36 bits and 33 × 1 = 33 bits each take two
    // words, 8 bytes; 3 × 24 = 72 bits takes three, 12 bytes.
    EXPECT_EQ(dib::rowBytes(32, 1), 4u);
    EXPECT_EQ(dib::rowBytes(33, 1), 8u);  // one pixel past 32 rounds up to the next 4 bytes
    EXPECT_EQ(dib::rowBytes(9, 4), 8u);
    EXPECT_EQ(dib::rowBytes(5, 8), 8u);
    EXPECT_EQ(dib::rowBytes(3, 24), 12u);
    RasterImage img;
    ASSERT_TRUE(img.create(33, 2, 1));
    EXPECT_EQ(img.rowBytes(), 8u);
    // 40-byte header, two 4-byte table entries, two padded rows of 8 bytes.
    EXPECT_EQ(img.blockSize(), 40u + 8u + 16u);
    BitPlane p = img.bitPlane();
    EXPECT_EQ(p.stride, 8);
    // Storage is bottom-up, so with two rows image row 0 is stored row 1. Pixel 32 is the top bit
    // of byte 4, and ink is a 0 bit, so the byte becomes 0x7F, its other bits keeping what
    // create() gave them.
    p.setInk(32, 0, true);  // image row 0 is the last stored row
    EXPECT_EQ(img.storedRow(1)[4], 0x7F);
}

TEST(RasterModelTest, AdoptedBlocksAreCheckedAndTurnedBottomUp) {
    // A negative height marks a top-down block. The 256-entry table takes 1024 bytes, and a
    // 2-pixel 8-bit row pads to 4 bytes, so the second row starts 4 bytes later.
    auto b = rawBlock(40, 2, -2, 8, 0, 256, 8);
    b[40 + 1024] = 7;      // first stored row: top row (top-down)
    b[40 + 1024 + 4] = 9;  // second: bottom row
    RasterImage img;
    std::string error;
    // adopt() turns the block bottom-up, yet image row 0 must still be the block's first, top row.
    ASSERT_TRUE(img.adopt(b, &error)) << error;
    EXPECT_EQ(img.height(), 2);
    EXPECT_EQ(img.pixel(0, 0), 7u);
    EXPECT_EQ(img.pixel(0, 1), 9u);
    // Truncated pixel rows, a colour count too large for the depth, a bad depth.
    EXPECT_FALSE(img.adopt(rawBlock(40, 100, 100, 8, 0, 256, 50), &error));
    EXPECT_NE(error.find("truncated"), std::string::npos);
    // Three colours used cannot fit a 1-bit depth, and 7 is not a supported bit count.
    EXPECT_FALSE(img.adopt(rawBlock(40, 2, 2, 1, 3, 3, 8), &error));
    EXPECT_FALSE(img.adopt(rawBlock(40, 2, 2, 7, 0, 0, 64), &error));
}

TEST(RasterModelTest, MarkerColoursOnlyWhenEntriesZeroAndLastAreGray) {
    RasterImage gray;
    // A fresh 8-bit raster has a gray table, as entry 248 shows, so the markers at 249 and above
    // are placed.
    ASSERT_TRUE(gray.create(4, 4, 8));
    LogicalPalette pal;
    ASSERT_TRUE(buildRasterPalette(gray, pal, true));
    EXPECT_EQ(pal.version, 0x300);
    ASSERT_EQ(pal.entries.size(), 256u);
    EXPECT_EQ(pal.entries[249], (Rgb{255, 0, 0}));
    EXPECT_EQ(pal.entries[254], (Rgb{0, 255, 255}));
    // The markers are written into the raster's own table as well as the logical palette.
    EXPECT_EQ(gray.colour(252), (Rgb{0, 0, 255}));  // the raster's own table too
    EXPECT_EQ(pal.entries[248], (Rgb{248, 248, 248}));

    RasterImage colour;
    ASSERT_TRUE(colour.create(4, 4, 8));
    // Entry 255 is no longer gray, so no markers are placed and 249 keeps its gray.
    colour.setColour(255, {255, 250, 255});
    ASSERT_TRUE(buildRasterPalette(colour, pal, true));
    EXPECT_EQ(pal.entries[249], (Rgb{249, 249, 249}));

    RasterImage trueColour;
    ASSERT_TRUE(trueColour.create(4, 4, 24));
    // A 24-bit raster has no table to build from.
    EXPECT_FALSE(buildRasterPalette(trueColour, pal, false));
}

TEST(RasterModelTest, ColourFeatureTablesFollowTheirFormulas) {
    RasterImage img;
    ASSERT_TRUE(img.create(1, 1, 8));
    // Worked: for (0,255,0), intensity is 255 / 3 = 85 and red excess is (0 − 255 − 0) / 2. For
    // (200,10,51), intensity is 261 / 3 = 87 and red minus blue is 200 − 51.
    img.setColour(3, {0, 255, 0});
    img.setColour(4, {200, 10, 51});
    const ColourFeatureTables t = computeColourFeatureTables(img);
    EXPECT_EQ(t.intensity[3], 85);
    EXPECT_EQ(t.redExcess[3], -127);  // -255 / 2 truncates toward zero
    EXPECT_EQ(t.redMinusBlue[4], 149);
    EXPECT_EQ(t.redExcess[4], 169);  // (400 - 51 - 10) / 2
    EXPECT_EQ(t.red[4], 200);
    EXPECT_EQ(t.intensity[4], 87);
}

// The raster is taken by value and swapped into a new library image, so the document owns its only
// copy.
RasterDocument documentWith(RasterImage img) {
    RasterDocument doc;
    doc.library = std::make_unique<LibraryImage>();
    doc.library->block().swap(img);
    return doc;
}

TEST(RasterModelTest, InitialisationStoresSizesPaletteAndTables) {
    RasterDocument doc = documentWith(patternRaster(1, 33, 7));
    // With `true` (black background) the binary colours are replaced for display, with ink at
    // index 0 shown blue and paper at index 1 black.
    initialiseRaster(doc, true);
    EXPECT_EQ(doc.rasterWidth, 33u);
    EXPECT_EQ(doc.rasterHeight, 7u);
    // 33 one-bit pixels need two 32-bit words, so each row takes 8 bytes.
    EXPECT_EQ(doc.rowBytes, 8u);
    EXPECT_EQ(doc.bitsPerPixel, 1u);
    EXPECT_EQ(doc.sizeX, 33);
    EXPECT_EQ(doc.paletteBitCount, 1u);
    // Black background: ink shows blue, paper black.
    EXPECT_EQ(doc.rasterHandle()->colour(0), (Rgb{0, 0, 254}));
    EXPECT_EQ(doc.rasterHandle()->colour(1), (Rgb{0, 0, 0}));
    ASSERT_TRUE(doc.rasterPalette);

    RasterDocument gray = documentWith(patternRaster(8));
    initialiseRaster(gray, false);
    EXPECT_TRUE(gray.paletteIsColour);  // the fixture's table is not gray
    // The fixture's entry i has red i, so the red table at index 10 is 10.
    EXPECT_EQ(gray.colourTables.red[10], 10);
    RasterDocument colour = documentWith(patternRaster(24));
    initialiseRaster(colour, false);
    EXPECT_FALSE(colour.rasterPalette);
}

TEST(RasterCommandsTest, LoadPicksTheCodecByExtensionAndReportsFailures) {
    testing::TempDir dir;
    std::string error;
    // The upper-case extension must still select the TIFF codec.
    ASSERT_TRUE(saveImage(patternRaster(1), dir.file("sheet.TIF"), ImageFormatCode::Tiff, error)) << error;
    testing::ScriptedOperator op;
    RasterDocument doc;
    // The buffer is filled first so the test can see a successful load clear it.
    doc.thinBuffer.assign(10, 1);
    ASSERT_TRUE(loadRasterCommand(doc, dir.file("sheet.TIF"), false, op));
    EXPECT_EQ(doc.rasterWidth, 37u);
    EXPECT_TRUE(doc.thinBuffer.empty());
    EXPECT_TRUE(op.messages.empty());

    // An unrecognised extension only shows the open-image prompt; the loaded raster stays.
    EXPECT_FALSE(loadRasterCommand(doc, dir.file("notes.txt"), false, op));
    EXPECT_TRUE(op.saw("请打开影像文件"));
    EXPECT_NE(doc.rasterHandle(), nullptr);  // an unknown extension changes nothing

    // A .png that is not a PNG: the decoder fails after the old raster has been dropped.
    testing::writeFileBytes(dir.file("broken.png"), "not a png");
    EXPECT_FALSE(loadRasterCommand(doc, dir.file("broken.png"), false, op));
    EXPECT_TRUE(op.saw(std::string(MessageText(MessageId::LoadRasterError))));
    // messages[0] is the prompt from the .txt attempt, so the library's text naming PNG is
    // messages[1].
    EXPECT_EQ(op.messages.size(), 3u);  // the library's text, then the load error
    EXPECT_NE(op.messages[1].text.find("PNG"), std::string::npos);
    EXPECT_EQ(doc.rasterHandle(), nullptr);  // the previous raster is gone
}

TEST(RasterCommandsTest, SaveNamesFollowTheFilterAndTheExtensionPicksTheFormat) {
    // Filter 4 appends .tif and filter 1 appends nothing; an existing extension is kept; the dot
    // in the directory name is not taken as an extension.
    EXPECT_EQ(rasterSaveName("out", 4), "out.tif");
    EXPECT_EQ(rasterSaveName("out", 1), "out");
    EXPECT_EQ(rasterSaveName("out.TIFF", 2), "out.TIFF");
    EXPECT_EQ(rasterSaveName("dir.v2/out", 9), "dir.v2/out.png");

    testing::TempDir dir;
    testing::ScriptedOperator op;
    RasterDocument doc = documentWith(patternRaster(8));
    initialiseRaster(doc, false);
    // The .TIFF extension picks the format, whatever the filter index.
    ASSERT_TRUE(saveRasterAs(doc, dir.file("a.TIFF"), 1, op));
    RasterImage back;
    std::string error;
    ASSERT_TRUE(loadImage(dir.file("a.TIFF"), ImageFormatCode::Tiff, back, error)) << error;  // it is a TIFF
    EXPECT_EQ(valuesOf(back), valuesOf(patternRaster(8)));

    // An unknown extension gives the file-name error; .thn and .wmf are also refused, and the save
    // error message is shown.
    EXPECT_FALSE(saveRasterAs(doc, dir.file("a.xyz"), 1, op));
    EXPECT_TRUE(op.saw("影像文件名错!"));
    EXPECT_FALSE(saveRasterAs(doc, dir.file("a.thn"), 1, op));
    EXPECT_FALSE(saveRasterAs(doc, dir.file("a.wmf"), 1, op));
    EXPECT_TRUE(op.saw(std::string(MessageText(MessageId::SaveRasterError))));
}

TEST(RasterCommandsTest, BinaryRastersAreSavedBlackOnWhiteAndKeepTheirDisplayColours) {
    // Each format must write plain black ink on white paper, keep the pixel values unchanged, and
    // leave the document's display colours as they were.
    for (const char* name : {"a.pcx", "a.bmp", "a.png"}) {
        SCOPED_TRACE(name);
        testing::TempDir dir;
        testing::ScriptedOperator op;
        RasterDocument doc = documentWith(patternRaster(1));
        initialiseRaster(doc, true);  // blue on black
        ASSERT_TRUE(saveRasterAs(doc, dir.file(name), 1, op));
        EXPECT_EQ(doc.rasterHandle()->colour(0), (Rgb{0, 0, 254}));
        EXPECT_EQ(doc.rasterHandle()->colour(1), (Rgb{0, 0, 0}));
        ImageFormatCode code;
        ASSERT_TRUE(rasterFormatForPath(name, code));
        RasterImage back;
        std::string error;
        ASSERT_TRUE(loadImage(dir.file(name), code, back, error)) << error;
        EXPECT_EQ(back.colour(0), (Rgb{0, 0, 0}));
        EXPECT_EQ(back.colour(1), (Rgb{255, 255, 255}));
        EXPECT_EQ(valuesOf(back), valuesOf(patternRaster(1)));  // ink is still ink
    }
}

TEST(RasterCommandsTest, BitmapFilesReadAndWriteWholeBlocks) {
    testing::TempDir dir;
    std::string error;
    RasterImage img = patternRaster(4);
    ASSERT_TRUE(writeBitmapFile(img, dir.file("a.thn"), error)) << error;
    const std::string bytes = testing::readFileBytes(dir.file("a.thn"));
    ASSERT_EQ(bytes.size(), 14 + img.blockSize());
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // The pixel offset at byte 10 is the 14-byte file header plus the 40-byte header plus 16 × 4
    // table bytes.
    EXPECT_EQ(readU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 10), 14u + 40u + 64u);
    RasterImage back;
    ASSERT_TRUE(readBitmapFile(dir.file("a.thn"), back, error)) << error;
    EXPECT_EQ(back.block(), img.block());
    // A three-byte file cannot hold a header; the failed read must leave `back` empty even though
    // it held a raster.
    testing::writeFileBytes(dir.file("b.thn"), "BM\x10");
    EXPECT_FALSE(readBitmapFile(dir.file("b.thn"), back, error));
    EXPECT_TRUE(back.empty());
}

TEST(RasterCommandsTest, GrayMapAddIndexColorFreesTheMarkerIndexes) {
    RasterImage img;
    ASSERT_TRUE(img.create(4, 1, 8));
    img.setPixel(0, 0, 10);
    img.setPixel(1, 0, 248);
    img.setPixel(2, 0, 249);
    img.setPixel(3, 0, 255);
    RasterDocument doc = documentWith(img);
    initialiseRaster(doc, false);
    // Indexes 249 to 255 are folded to 248 so the marker colours own them, while 248 and below
    // stay as they are.
    ASSERT_TRUE(grayMapAddIndexColor(doc));
    EXPECT_EQ(valuesOf(*doc.rasterHandle()), (std::vector<uint32_t>{10, 248, 248, 248}));
    EXPECT_EQ(doc.rasterPalette->entries[249], (Rgb{255, 0, 0}));
    EXPECT_EQ(doc.rasterHandle()->colour(255), (Rgb{255, 255, 255}));

    RasterDocument binary = documentWith(patternRaster(1));
    const auto before = binary.rasterHandle()->block();
    // A binary raster is refused and its block left byte for byte as it was.
    EXPECT_FALSE(grayMapAddIndexColor(binary));
    EXPECT_EQ(binary.rasterHandle()->block(), before);
}

TEST(RasterCommandsTest, DecolorInvertsPixelBytesAndTwiceRestores) {
    for (uint32_t bits : {1u, 4u, 8u}) {
        SCOPED_TRACE(bits);
        RasterImage img = patternRaster(bits);
        clearRowPadding(img);
        const RasterImage original = img;
        ASSERT_TRUE(decolorRaster(img));
        // Each value becomes the depth's maximum minus itself (1, 15 or 255), and the table is
        // untouched.
        EXPECT_EQ(img.pixel(0, 0), (bits == 1 ? 1u : (1u << bits) - 1u) - original.pixel(0, 0));
        EXPECT_EQ(img.palette(), original.palette());
        ASSERT_TRUE(decolorRaster(img));
        EXPECT_EQ(img.block(), original.block());
    }
    RasterImage colour = patternRaster(24);
    EXPECT_FALSE(decolorRaster(colour));
}

TEST(RasterCommandsTest, DeskewTurnsAboutTheFirstStoredPixel) {
    RasterImage img = patternRaster(8, 40, 30);
    const RasterImage original = img;
    // A zero angle must leave every byte as it was.
    ASSERT_TRUE(deskewRaster(img, 0.0));
    EXPECT_EQ(img.block(), original.block());

    // A small turn: the first stored row's first pixels and the first column's lowest
    // pixels stay; the far corner moves.
    ASSERT_TRUE(deskewRaster(img, 0.02));
    // The turn is about stored row 0, column 0 (the bottom-left pixel), so pixels near it barely
    // move while the far corner shifts.
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(img.storedRow(0)[x], original.storedRow(0)[x]);
    for (int32_t r = 0; r < 5; ++r) EXPECT_EQ(img.storedRow(r)[0], original.storedRow(r)[0]);
    EXPECT_NE(img.storedRow(29)[39], original.storedRow(29)[39]);

    // Binary: uncovered pixels are background.
    RasterImage bin;
    ASSERT_TRUE(bin.create(64, 64, 1));
    // Zeroing every byte makes the whole raster ink.
    for (size_t i = 0; i < bin.pixelBytes(); ++i) bin.pixels()[i] = 0;  // all ink
    ASSERT_TRUE(deskewRaster(bin, 0.3));
    // Pixels whose source falls outside the raster are filled with background (1), not ink.
    EXPECT_EQ(bin.pixel(63, 0), 1u);  // top right: its source lies outside

    RasterImage sixteen = patternRaster(4);
    EXPECT_FALSE(deskewRaster(sixteen, 0.1));
}

TEST(RasterCommandsTest, ClipStartsBinaryRowsOnAByteBoundary) {
    RasterImage img = patternRaster(1, 40, 20);
    const RasterImage original = img;
    // Worked: rows 2 to 9 give height 8 and width is 30 − 13 + 1 = 18, but a binary row must start
    // on a byte, so column 13 moves back to 8.
    ASSERT_TRUE(cropToSelection(img, 13, 2, 30, 9));
    EXPECT_EQ(img.width(), 18);
    EXPECT_EQ(img.height(), 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 18; ++x) ASSERT_EQ(img.pixel(x, y), original.pixel(8 + x, 2 + y)) << x << "," << y;
    // Offset 20 is the image-size field: 18 bits pad to 4 bytes, times 8 rows.
    EXPECT_EQ(readU32(img.header() + 20), 4u * 8u);

    RasterImage colour = patternRaster(24, 40, 20);
    const RasterImage colourOriginal = colour;
    ASSERT_TRUE(cropToSelection(colour, 13, 2, 30, 9));
    // True colour has no byte rule, so the crop starts exactly at column 13.
    EXPECT_EQ(colour.pixel(0, 0), colourOriginal.pixel(13, 2));

    // Nothing for x0 = x1 = 0; a selection past the edges is clipped, not read past.
    EXPECT_FALSE(cropToSelection(colour, 0, 3, 0, 5));
    RasterImage edge = patternRaster(1, 40, 20);
    // Columns 37 to 39 and rows 0 to 19 remain after clipping the selection to the raster.
    ASSERT_TRUE(cropToSelection(edge, 37, -5, 100, 100));
    EXPECT_EQ(edge.width(), 3);
    EXPECT_EQ(edge.height(), 20);

    // Saving writes the cropped raster.
    testing::TempDir dir;
    std::string error;
    ASSERT_TRUE(saveImage(img, dir.file("c.bmp"), ImageFormatCode::Bmp, error)) << error;
    RasterImage back;
    ASSERT_TRUE(loadImage(dir.file("c.bmp"), ImageFormatCode::Bmp, back, error)) << error;
    EXPECT_EQ(back.width(), 18);
    EXPECT_EQ(valuesOf(back), valuesOf(img));
}

TEST(RasterCommandsTest, SizeChangingCommandsReinitialiseTheDocument) {
    RasterDocument doc = documentWith(patternRaster(1, 37, 11));
    initialiseRaster(doc, false);
    // 37 × 0.5 and 11 × 0.5 truncate to 18 × 5, and the document's fields are refreshed.
    RasterChange c = resampleByFactor(doc, 0.5, false);
    EXPECT_TRUE(c.sizeChanged);
    EXPECT_EQ(doc.rasterWidth, 18u);
    EXPECT_EQ(doc.rasterHeight, 5u);
    // Zero and negative factors are refused.
    EXPECT_FALSE(resampleByFactor(doc, 0, false).done);
    EXPECT_FALSE(resampleByFactor(doc, -2, false).done);
    // Rotating right swaps the sizes, giving 5 × 18.
    c = runRasterCommand(doc, RasterCommand::RotateRight, false);
    EXPECT_TRUE(c.sizeChanged);
    EXPECT_EQ(doc.sizeX, 5);
    EXPECT_EQ(doc.sizeY, 18);
    // 90.9 is taken as 90 whole degrees, turning back to width 18.
    c = rotateByAngle(doc, 90.9, false);  // whole degrees: 90
    EXPECT_EQ(doc.rasterWidth, 18u);
    // Columns 1 to 9 give width 9, and 9 bits round up to one 4-byte word per row.
    c = clipRaster(doc, 1, 1, 9, 3, false);
    EXPECT_TRUE(c.sizeChanged);
    EXPECT_EQ(doc.rasterWidth, 9u);
    EXPECT_EQ(doc.rowBytes, 4u);
    RasterDocument empty;
    // A document with no raster refuses any command.
    EXPECT_FALSE(runRasterCommand(empty, RasterCommand::Dilate, false).done);
}

}  // namespace
}  // namespace kestrik
