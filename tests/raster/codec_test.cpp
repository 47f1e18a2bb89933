/*
 * Exercises the image codecs through encodeImage and decodeImage on byte buffers, and through
 * saveImage and loadImage on files. The tests cover lossless round trips for every writable format
 * and depth, lossy GIF and JPEG, 1-bit rasters normalised so that bit 0 is ink, and BMP, TIFF,
 * PNG, GIF and ICO files built by hand or with libtiff, libpng and giflib. Inputs come from small
 * helpers. scannerTiff writes 1-bit TIFFs from ASCII art, and bmpFile assembles BMP bytes field by
 * field. grayTable makes palette ramps, and gifToVector collects giflib output in memory. Damaged,
 * oversized and metafile inputs must be refused with a message and leave the output image empty.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstring>
#include <fstream>

#include "common/temp_dir.h"
#include "raster/codecs.h"
#include "raster/raster_codec.h"
#include "raster_fixtures.h"

namespace kestrik {
namespace {

using testing::patternRaster;
using testing::pictureOf;
using testing::valuesOf;

// One parameter set for the round-trip suite: a format and the depth of the pattern raster written
// in it.
struct RoundTripCase {
    ImageFormatCode format;
    uint32_t bits;
};

// Joins formatName with the depth, so each instance gets a readable name ending in "bit".
std::string caseName(const ::testing::TestParamInfo<RoundTripCase>& info) {
    return std::string(formatName(info.param.format)) + "_" + std::to_string(info.param.bits) + "bit";
}

class LosslessRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Save then load gives the same depth, the same palette and the same pixel values.
TEST_P(LosslessRoundTrip, GivesTheSameBitsAndPalette) {
    const RoundTripCase c = GetParam();
    RasterImage img = patternRaster(c.bits);
    img.setDpi(300, 300);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(encodeImage(img, c.format, bytes, error)) << error;
    RasterImage back;
    ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), c.format, back, error)) << error;
    EXPECT_EQ(back.bitsPerPixel(), c.bits);
    EXPECT_EQ(back.width(), img.width());
    EXPECT_EQ(back.height(), img.height());
    // The whole palette must come back unchanged, along with the depth, so a codec may not widen
    // 1- or 4-bit data.
    EXPECT_EQ(back.palette(), img.palette());
    EXPECT_EQ(valuesOf(back), valuesOf(img));
    // Only these four formats are expected to carry resolution, and only the x value is checked.
    const bool carriesDpi = c.format == ImageFormatCode::Bmp || c.format == ImageFormatCode::Tiff ||
                            c.format == ImageFormatCode::Png || c.format == ImageFormatCode::Pcx;
    if (carriesDpi) {
        EXPECT_EQ(back.xDpi(), 300);
    }
}

// GIF has no 24-bit case because it quantises true colour (see the next test), and WBMP has only
// the 1-bit case.
INSTANTIATE_TEST_SUITE_P(
    EveryWritableFormatAndKind, LosslessRoundTrip,
    ::testing::Values(RoundTripCase{ImageFormatCode::Bmp, 1}, RoundTripCase{ImageFormatCode::Bmp, 4},
                      RoundTripCase{ImageFormatCode::Bmp, 8}, RoundTripCase{ImageFormatCode::Bmp, 24},
                      RoundTripCase{ImageFormatCode::Tiff, 1}, RoundTripCase{ImageFormatCode::Tiff, 4},
                      RoundTripCase{ImageFormatCode::Tiff, 8}, RoundTripCase{ImageFormatCode::Tiff, 24},
                      RoundTripCase{ImageFormatCode::Png, 1}, RoundTripCase{ImageFormatCode::Png, 4},
                      RoundTripCase{ImageFormatCode::Png, 8}, RoundTripCase{ImageFormatCode::Png, 24},
                      RoundTripCase{ImageFormatCode::Gif, 1}, RoundTripCase{ImageFormatCode::Gif, 4},
                      RoundTripCase{ImageFormatCode::Gif, 8}, RoundTripCase{ImageFormatCode::Pcx, 1},
                      RoundTripCase{ImageFormatCode::Pcx, 4}, RoundTripCase{ImageFormatCode::Pcx, 8},
                      RoundTripCase{ImageFormatCode::Pcx, 24}, RoundTripCase{ImageFormatCode::Tga, 1},
                      RoundTripCase{ImageFormatCode::Tga, 4}, RoundTripCase{ImageFormatCode::Tga, 8},
                      RoundTripCase{ImageFormatCode::Tga, 24}, RoundTripCase{ImageFormatCode::Ico, 1},
                      RoundTripCase{ImageFormatCode::Ico, 4}, RoundTripCase{ImageFormatCode::Ico, 8},
                      RoundTripCase{ImageFormatCode::Ico, 24}, RoundTripCase{ImageFormatCode::Wbmp, 1}),
    caseName);

TEST(CodecTest, GifKeepsTrueColourExactWhenItHasFewColoursAndQuantisesOtherwise) {
    RasterImage few;
    ASSERT_TRUE(few.create(20, 6, 24));
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 20; ++x) few.setPixel(x, y, (x % 3 == 0) ? 0x0000FFu : (y % 2 ? 0x00FF00u : 0x102030u));
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(encodeImage(few, ImageFormatCode::Gif, bytes, error)) << error;
    RasterImage back;
    ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), ImageFormatCode::Gif, back, error)) << error;
    // pictureOf compares the colours shown, not the stored values, so the raster may come back as
    // an 8-bit palette.
    EXPECT_EQ(pictureOf(back), pictureOf(few));

    // The 24-bit pattern must still encode, as an 8-bit raster of the same width.
    RasterImage many = patternRaster(24, 64, 64);
    ASSERT_TRUE(encodeImage(many, ImageFormatCode::Gif, bytes, error)) << error;
    ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), ImageFormatCode::Gif, back, error)) << error;
    EXPECT_EQ(back.bitsPerPixel(), 8u);
    EXPECT_EQ(back.width(), 64);
}

TEST(CodecTest, JpegKeepsGrayAsGrayAndColourCloseToTheOriginal) {
    RasterImage gray;
    ASSERT_TRUE(gray.create(40, 30, 8));  // gray ramp palette
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) gray.setPixel(x, y, static_cast<uint32_t>(x * 6));
    gray.setDpi(200, 200);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(encodeImage(gray, ImageFormatCode::Jpeg, bytes, error)) << error;
    RasterImage back;
    ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), ImageFormatCode::Jpeg, back, error)) << error;
    EXPECT_EQ(back.bitsPerPixel(), 8u);
    EXPECT_EQ(back.xDpi(), 200);
    int worst = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) worst = std::max(worst, std::abs(static_cast<int>(back.pixel(x, y)) - x * 6));
    // JPEG is lossy, so a gray error of up to 8 levels is allowed.
    EXPECT_LE(worst, 8);

    RasterImage colour;
    ASSERT_TRUE(colour.create(32, 16, 24));
    // The packed value 0x204080 is read back as r 0x80, g 0x40, b 0x20, so red sits in the lowest
    // byte.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x) colour.setPixel(x, y, 0x204080u);
    ASSERT_TRUE(encodeImage(colour, ImageFormatCode::Jpeg, bytes, error)) << error;
    ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), ImageFormatCode::Jpeg, back, error)) << error;
    ASSERT_EQ(back.bitsPerPixel(), 24u);
    const Rgb c = back.pixelColour(10, 10);
    EXPECT_NEAR(c.r, 0x80, 4);
    EXPECT_NEAR(c.g, 0x40, 4);
    EXPECT_NEAR(c.b, 0x20, 4);
}

// A 1-bit file whose palette puts white first must still load with bit 0 as ink,
// showing the same picture.
TEST(CodecTest, BinaryFilesWithWhiteFirstAreNormalisedSoBitZeroIsInk) {
    RasterImage img = patternRaster(1);
    const std::string before = pictureOf(img);
    // Same picture, stored the other way round.
    for (size_t i = 0; i < img.pixelBytes(); ++i) img.pixels()[i] = static_cast<uint8_t>(~img.pixels()[i]);
    img.setColour(0, {255, 255, 255});
    img.setColour(1, {0, 0, 0});
    ASSERT_EQ(pictureOf(img), before);
    for (ImageFormatCode f : {ImageFormatCode::Bmp, ImageFormatCode::Png, ImageFormatCode::Pcx, ImageFormatCode::Gif,
                              ImageFormatCode::Tga, ImageFormatCode::Tiff, ImageFormatCode::Wbmp}) {
        SCOPED_TRACE(formatName(f));
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(encodeImage(img, f, bytes, error)) << error;
        RasterImage back;
        ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), f, back, error)) << error;
        ASSERT_EQ(back.bitsPerPixel(), 1u);
        // Whatever order the raster was stored in, the decoded palette must put black first, with
        // the picture unchanged.
        EXPECT_EQ(back.colour(0), (Rgb{0, 0, 0}));
        EXPECT_EQ(pictureOf(back), before);
    }
}

// Writes a 1-bit TIFF the way scanners do (min-is-white, G4, or min-is-black), with
// libtiff directly, from ASCII art.
std::vector<uint8_t> scannerTiff(const testing::TempDir& dir, const std::vector<std::string>& art, uint16_t photometric,
                                 uint16_t compression, bool tiled = false) {
    const std::string path = dir.file("scan.tif");
    // libtiff writes by path, so the TIFF is written to scan.tif (overwritten on each call) and
    // its bytes are read back.
    TIFF* t = TIFFOpen(path.c_str(), "w");
    const uint32_t w = static_cast<uint32_t>(art[0].size()), h = static_cast<uint32_t>(art.size());
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 400.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 400.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Under min-is-white a set bit is black, so '#' sets the bit. Under min-is-black a clear bit
    // is black, so '.' sets it.
    auto bitFor = [&](char ch) {
        const bool black = ch == '#';
        return photometric == PHOTOMETRIC_MINISWHITE ? black : !black;
    };
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        // A 16-pixel tile row takes 2 bytes, so pixel (x, y) of a tile sits at byte y * 2 + x / 8.
        // Edge tiles are filled with zero bits past the art.
        std::vector<uint8_t> tile(TIFFTileSize(t));
        for (uint32_t ty = 0; ty < h; ty += 16)
            for (uint32_t tx = 0; tx < w; tx += 16) {
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t y = 0; y < 16 && ty + y < h; ++y)
                    for (uint32_t x = 0; x < 16 && tx + x < w; ++x)
                        if (bitFor(art[ty + y][tx + x])) tile[y * 2 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
            }
    } else {
        // Three rows per strip make the 7-row art span three strips, the last one only partly
        // filled.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 3);
        // A 23-pixel row needs (23 + 7) / 8 = 3 bytes.
        std::vector<uint8_t> line((w + 7) / 8);
        for (uint32_t y = 0; y < h; ++y) {
            std::fill(line.begin(), line.end(), 0);
            for (uint32_t x = 0; x < w; ++x)
                if (bitFor(art[y][x])) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            TIFFWriteScanline(t, line.data(), y, 0);
        }
    }
    TIFFClose(t);
    const std::string s = testing::readFileBytes(path);
    return {s.begin(), s.end()};
}

std::vector<std::string> inkArt(const RasterImage& img) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < img.height(); ++y) {
        std::string r;
        // Value 0 is ink after decoding, whatever photometric the file used.
        for (int32_t x = 0; x < img.width(); ++x) r += img.pixel(x, y) == 0 ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

TEST(CodecTest, ScannerTiffsOfEveryEncodingDecodeToTheSameInk) {
    // The art is 23 pixels wide, so the last byte of each row has one padding bit.
    const std::vector<std::string> art = {
        "#.................#..##", ".#####.........####...#", ".#...#...##.......#...#", ".#####..####......#####",
        "......................#", "#####################.#", "..#.#.#.#.#.#.#.#.#.#..",
    };
    testing::TempDir dir;
    struct Case {
        const char* name;
        uint16_t photometric;
        uint16_t compression;
        bool tiled;
    };
    const Case cases[] = {
        {"min-is-white G4", PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, false},
        {"min-is-white G3", PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3, false},
        {"min-is-black uncompressed", PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false},
        {"min-is-black LZW", PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, false},
        {"min-is-white PackBits", PHOTOMETRIC_MINISWHITE, COMPRESSION_PACKBITS, false},
        {"min-is-white tiled", PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = scannerTiff(dir, art, c.photometric, c.compression, c.tiled);
        RasterImage img;
        std::string error;
        ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), ImageFormatCode::Tiff, img, error)) << error;
        EXPECT_EQ(img.kind(), RasterKind::Binary);
        EXPECT_EQ(img.colour(0), (Rgb{0, 0, 0}));
        EXPECT_EQ(inkArt(img), art);
        EXPECT_EQ(img.xDpi(), 400);
        // Padding past the last pixel is background.
        EXPECT_EQ(img.storedRow(0)[2] & 0x01, 0x01);
        EXPECT_EQ(img.storedRow(0)[3], 0xFF);
    }
}

TEST(CodecTest, BinaryTiffIsWrittenAsG4MinIsWhite) {
    RasterImage img = patternRaster(1);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(encodeImage(img, ImageFormatCode::Tiff, bytes, error)) << error;
    testing::TempDir dir;
    testing::writeFileBytes(dir.file("a.tif"), std::string(bytes.begin(), bytes.end()));
    // The TIFF tags are read straight back with libtiff rather than through the codec under test.
    TIFF* t = TIFFOpen(dir.file("a.tif").c_str(), "r");
    ASSERT_NE(t, nullptr);
    uint16_t compression = 0, photometric = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFClose(t);
    EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
}

// Hand-made BMP files: a file header, a header, a table and rows.
std::vector<uint8_t> bmpFile(uint32_t headerSize, int32_t w, int32_t h, uint16_t bits, uint32_t compression,
                             const std::vector<Rgb>& table, const std::vector<uint8_t>& data) {
    // The 12-byte core header uses 3-byte table entries, and larger headers use 4-byte ones.
    const uint32_t entry = headerSize == 12 ? 3 : 4;
    // The buffer first holds the 14-byte file header, the header and the table, so its size at
    // this point is where the pixel data will start.
    std::vector<uint8_t> f(14 + headerSize + table.size() * entry, 0);
    f[0] = 'B';
    f[1] = 'M';
    writeU32(&f[10], static_cast<uint32_t>(f.size()));
    uint8_t* hd = &f[14];
    writeU32(hd, headerSize);
    if (headerSize == 12) {
        // The core header stores width, height, planes and bits as 16-bit fields. The 40-byte
        // header stores 32-bit width and height and adds compression and colours used.
        writeU16(hd + 4, static_cast<uint16_t>(w));
        writeU16(hd + 6, static_cast<uint16_t>(h));
        writeU16(hd + 8, 1);
        writeU16(hd + 10, bits);
    } else {
        writeI32(hd + 4, w);
        writeI32(hd + 8, h);
        writeU16(hd + 12, 1);
        writeU16(hd + 14, bits);
        writeU32(hd + 16, compression);
        writeU32(hd + 32, static_cast<uint32_t>(table.size()));
    }
    for (size_t i = 0; i < table.size(); ++i) {
        uint8_t* e = &f[14 + headerSize + i * entry];
        // Table entries are stored as blue, green, red. Any fourth byte stays 0.
        e[0] = table[i].b;
        e[1] = table[i].g;
        e[2] = table[i].r;
    }
    f.insert(f.end(), data.begin(), data.end());
    // The file size is written last, once the data has been appended.
    writeU32(&f[2], static_cast<uint32_t>(f.size()));
    return f;
}

std::vector<Rgb> grayTable(uint32_t n) {
    std::vector<Rgb> t;
    // Entry i is i * 10 cast to a byte, so entry 5 is gray 50.
    for (uint32_t i = 0; i < n; ++i) t.push_back({uint8_t(i * 10), uint8_t(i * 10), uint8_t(i * 10)});
    return t;
}

TEST(BmpTest, ReadsRle8Rle4CoreHeadersAndTopDownRows) {
    std::string error;
    RasterImage img;
    // RLE8, 5 x 2: bottom row "3 3 3 1 2", top row: delta, then "7".
    const std::vector<uint8_t> rle8 = {3, 3, 1, 1, 1, 2, 0, 0, 0, 2, 2, 0, 1, 7, 0, 1};
    auto f = bmpFile(40, 5, 2, 8, 1, grayTable(8), rle8);
    ASSERT_TRUE(decodeImage(f.data(), f.size(), ImageFormatCode::Bmp, img, error)) << error;
    // valuesOf lists rows from the top. The top row holds 7 at x=2 with the skipped pixels left at
    // 0, and the bottom row reads 3 3 3 1 2.
    EXPECT_EQ(valuesOf(img), (std::vector<uint32_t>{0, 0, 7, 0, 0, 3, 3, 3, 1, 2}));

    // RLE4, 7 x 1: a run of 4 alternating 1,2 then an absolute run 5,6,7.
    const std::vector<uint8_t> rle4 = {4, 0x12, 0, 3, 0x56, 0x70, 0, 0, 0, 1};
    f = bmpFile(40, 7, 1, 4, 2, grayTable(16), rle4);
    ASSERT_TRUE(decodeImage(f.data(), f.size(), ImageFormatCode::Bmp, img, error)) << error;
    EXPECT_EQ(valuesOf(img), (std::vector<uint32_t>{1, 2, 1, 2, 5, 6, 7}));

    // Core header, 8-bit, 3 x 2, 3-byte table entries.
    f = bmpFile(12, 3, 2, 8, 0, grayTable(256), {1, 2, 3, 0, 4, 5, 6, 0});
    ASSERT_TRUE(decodeImage(f.data(), f.size(), ImageFormatCode::Bmp, img, error)) << error;
    EXPECT_EQ(valuesOf(img), (std::vector<uint32_t>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(img.colour(5), (Rgb{50, 50, 50}));

    // Top-down (negative height): first stored row is the top; it reads bottom-up.
    f = bmpFile(40, 3, -2, 8, 0, grayTable(8), {1, 2, 3, 0, 4, 5, 6, 0});
    ASSERT_TRUE(decodeImage(f.data(), f.size(), ImageFormatCode::Bmp, img, error)) << error;
    EXPECT_GT(img.height(), 0);
    EXPECT_EQ(valuesOf(img), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(BmpTest, ReadsSixteenAndThirtyTwoBitsAsTrueColour) {
    std::string error;
    RasterImage img;
    // 16-bit 5-5-5: pure red and pure blue.
    auto f = bmpFile(40, 2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00});
    ASSERT_TRUE(decodeImage(f.data(), f.size(), ImageFormatCode::Bmp, img, error)) << error;
    ASSERT_EQ(img.bitsPerPixel(), 24u);
    EXPECT_EQ(img.pixelColour(0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(img.pixelColour(1, 0), (Rgb{0, 0, 255}));
    // 32-bit plain: the fourth byte is unused.
    f = bmpFile(40, 1, 1, 32, 0, {}, {10, 20, 30, 0});
    ASSERT_TRUE(decodeImage(f.data(), f.size(), ImageFormatCode::Bmp, img, error)) << error;
    EXPECT_EQ(img.pixelColour(0, 0), (Rgb{30, 20, 10}));
}

TEST(CodecTest, DamagedFilesGiveAClearMessage) {
    for (ImageFormatCode f : {ImageFormatCode::Bmp, ImageFormatCode::Tiff, ImageFormatCode::Png, ImageFormatCode::Jpeg,
                              ImageFormatCode::Gif, ImageFormatCode::Pcx, ImageFormatCode::Tga, ImageFormatCode::Ico,
                              ImageFormatCode::Wbmp}) {
        SCOPED_TRACE(formatName(f));
        // WBMP can only hold 1-bit images, so that format gets a 1-bit pattern and the others a
        // 24-bit one.
        RasterImage img = patternRaster(f == ImageFormatCode::Wbmp ? 1 : 24, 40, 30);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(encodeImage(img, f, bytes, error)) << error;
        RasterImage back;
        // Empty, a few bytes, and the first half of the file.
        for (size_t keep : {size_t(0), size_t(5), bytes.size() / 2}) {
            error.clear();
            EXPECT_FALSE(decodeImage(bytes.data(), keep, f, back, error)) << keep;
            EXPECT_FALSE(error.empty());
            // After a failed decode the output image must be empty, even though an earlier case
            // may have used the same object.
            EXPECT_TRUE(back.empty());
        }
    }
}

TEST(CodecTest, TiffErrorsStayOffStandardError) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(encodeImage(patternRaster(1, 200, 100), ImageFormatCode::Tiff, bytes, error));
    bytes.resize(bytes.size() - 30);  // cuts into the directory at the end
    // Bytes 8 to 39 are also XORed, damaging data near the start of the file.
    for (size_t i = 8; i < 40 && i < bytes.size(); ++i) bytes[i] ^= 0x5A;
    ::testing::internal::CaptureStderr();
    RasterImage img;
    decodeImage(bytes.data(), bytes.size(), ImageFormatCode::Tiff, img, error);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(error.empty());
}

TEST(CodecTest, MetafilesAreRefusedWithAClearText) {
    RasterImage img = patternRaster(1);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(encodeImage(img, ImageFormatCode::Metafile, bytes, error));
    EXPECT_NE(error.find("WMF"), std::string::npos);
    const uint8_t wmf[] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0};
    // A few bytes decoded as a metafile must be refused with a text that names WMF, just as
    // encoding is.
    EXPECT_FALSE(decodeImage(wmf, sizeof wmf, ImageFormatCode::Metafile, img, error));
    EXPECT_NE(error.find("WMF"), std::string::npos);
}

TEST(CodecTest, SaveReplacesTheFileOnlyWhenTheWholeImageWasWritten) {
    testing::TempDir dir;
    const std::string path = dir.file("sheet.ico");
    testing::writeFileBytes(path, "old contents");
    std::string error;
    // Too large for an icon: the save fails and the old file stays.
    EXPECT_FALSE(saveImage(patternRaster(1, 300, 10), path, ImageFormatCode::Ico, error));
    EXPECT_EQ(testing::readFileBytes(path), "old contents");
    // The directory must hold only the original file after the failed save, so no partly written
    // file may remain beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    ASSERT_TRUE(saveImage(patternRaster(1), path, ImageFormatCode::Ico, error)) << error;
    RasterImage back;
    ASSERT_TRUE(loadImage(path, ImageFormatCode::Ico, back, error)) << error;
    EXPECT_EQ(valuesOf(back), valuesOf(patternRaster(1)));
    // TIFF goes through its own file path.
    ASSERT_TRUE(saveImage(patternRaster(24), dir.file("s.tif"), ImageFormatCode::Tiff, error)) << error;
    ASSERT_TRUE(loadImage(dir.file("s.tif"), ImageFormatCode::Tiff, back, error)) << error;
    EXPECT_EQ(valuesOf(back), valuesOf(patternRaster(24)));
}

TEST(CodecTest, HugeClaimsAreRefusedBeforeAllocating) {
    RasterImage img;
    std::string error;
    DecodeLimits limits;
    // The limit is 1 MiB of pixel data.
    limits.maxPixelBytes = 1 << 20;
    // An RLE bitmap claiming 60000 x 60000 pixels: its size cannot be checked against
    // the data, so the limit refuses it.
    const auto rle = bmpFile(40, 60000, 60000, 8, 1, grayTable(8), {0, 1});
    EXPECT_FALSE(decodeImage(rle.data(), rle.size(), ImageFormatCode::Bmp, img, error, limits));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    // A WBMP header claiming 100000 x 100000 pixels with no data: refused as truncated.
    const uint8_t wbmp[] = {0, 0, 0x86, 0x8D, 0x20, 0x86, 0x8D, 0x20};
    // This is decoded with the default limits and must still be refused, here as truncated.
    EXPECT_FALSE(decodeImage(wbmp, sizeof wbmp, ImageFormatCode::Wbmp, img, error));
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

// What a viewer shows: alpha laid over white, 16-bit samples reduced to 8 bits.
TEST(CodecTest, AlphaIsLaidOverWhiteAndSixteenBitSamplesAreReduced) {
    // PNG, 16-bit RGBA: opaque red, half-transparent black, fully transparent blue.
    png_image pi{};
    pi.version = PNG_IMAGE_VERSION;
    pi.width = 3;
    pi.height = 1;
    // Linear 16-bit RGBA gives four samples per pixel in the array below.
    pi.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
    const uint16_t px[12] = {65535, 0, 0, 65535, 0, 0, 0, 32768, 0, 0, 65535, 0};
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the size needed. The second writes into a
    // buffer of that size.
    ASSERT_TRUE(png_image_write_to_memory(&pi, nullptr, &size, 0, px, 0, nullptr));
    std::vector<uint8_t> bytes(size);
    ASSERT_TRUE(png_image_write_to_memory(&pi, bytes.data(), &size, 0, px, 0, nullptr));
    RasterImage img;
    std::string error;
    ASSERT_TRUE(decodeImage(bytes.data(), size, ImageFormatCode::Png, img, error)) << error;
    ASSERT_EQ(img.bitsPerPixel(), 24u);
    EXPECT_EQ(img.pixelColour(0, 0), (Rgb{255, 0, 0}));
    // Half-transparent black over white must come out as a mid gray, within 2 of 128.
    EXPECT_NEAR(img.pixelColour(1, 0).r, 128, 2);
    EXPECT_EQ(img.pixelColour(2, 0), (Rgb{255, 255, 255}));

    // TIFF, 16-bit gray (min-is-black) and 8-bit RGBA.
    testing::TempDir dir;
    const std::string path = dir.file("g.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // 0xFF00 must become 0xFF. This shows that the 16-bit reduction keeps the high byte: dividing
    // by 257 would give 254.
    uint16_t gray[2] = {0x1234, 0xFF00};
    TIFFWriteScanline(t, gray, 0, 0);
    TIFFClose(t);
    ASSERT_TRUE(loadImage(path, ImageFormatCode::Tiff, img, error)) << error;
    ASSERT_EQ(img.bitsPerPixel(), 8u);
    EXPECT_EQ(img.pixelColour(0, 0), (Rgb{0x12, 0x12, 0x12}));
    EXPECT_EQ(img.pixelColour(1, 0), (Rgb{0xFF, 0xFF, 0xFF}));

    t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The fourth sample is declared as unassociated alpha.
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    // Pixel 0 is opaque blue and pixel 1 is fully transparent black, which must show as white.
    uint8_t rgba[8] = {0, 0, 255, 255, 0, 0, 0, 0};
    TIFFWriteScanline(t, rgba, 0, 0);
    TIFFClose(t);
    ASSERT_TRUE(loadImage(path, ImageFormatCode::Tiff, img, error)) << error;
    ASSERT_EQ(img.bitsPerPixel(), 24u);
    EXPECT_EQ(img.pixelColour(0, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(img.pixelColour(1, 0), (Rgb{255, 255, 255}));
}

TEST(CodecTest, PaletteAndGrayTiffsKeepTheirColours) {
    testing::TempDir dir;
    const std::string path = dir.file("p.tif");
    // 4-bit gray, min-is-white: 0 is white.
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 4);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // 0x0F holds two 4-bit pixels, 0 and 15. Under min-is-white, 0 is white and 15 is black.
    uint8_t row[1] = {0x0F};
    TIFFWriteScanline(t, row, 0, 0);
    TIFFClose(t);
    RasterImage img;
    std::string error;
    ASSERT_TRUE(loadImage(path, ImageFormatCode::Tiff, img, error)) << error;
    EXPECT_EQ(img.pixelColour(0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(img.pixelColour(1, 0), (Rgb{0, 0, 0}));
    // 2-bit palette widens to 4 bits with the map's colours.
    t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 2);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    // The colour map uses 16-bit values, so 65535 must read back as 255.
    uint16_t r[4] = {0, 65535, 0, 0}, g[4] = {0, 0, 65535, 0}, b[4] = {0, 0, 0, 65535};
    TIFFSetField(t, TIFFTAG_COLORMAP, r, g, b);
    uint8_t idx[1] = {0x1B};  // 0 1 2 3
    TIFFWriteScanline(t, idx, 0, 0);
    TIFFClose(t);
    ASSERT_TRUE(loadImage(path, ImageFormatCode::Tiff, img, error)) << error;
    // The 2-bit indexes are widened to 4 bits and kept as 0 to 3.
    ASSERT_EQ(img.bitsPerPixel(), 4u);
    EXPECT_EQ(valuesOf(img), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(img.colour(2), (Rgb{0, 255, 0}));
}

// Output callback for giflib: it appends each block to the vector passed as user data, and returns
// n so giflib counts all of it as written.
int gifToVector(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// An interlaced GIF with a transparent index: rows come back in picture order and the
// transparent colour shows as white.
TEST(CodecTest, GifInterlacedRowsAndTransparency) {
    std::vector<uint8_t> bytes;
    int err = 0;
    GifFileType* gif = EGifOpen(&bytes, gifToVector, &err);
    ASSERT_NE(gif, nullptr);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // The screen is 2 x 10 with colour resolution 2 and background index 0, using the four-colour
    // map.
    ASSERT_EQ(EGifPutScreenDesc(gif, 2, 10, 2, 0, map), GIF_OK);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 3;
    GifByteType ext[4];
    // A graphics control block carrying transparent index 3 is placed before the image.
    const size_t len = EGifGCBToExtension(&gcb, ext);
    ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext), GIF_OK);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 2, 10, true, nullptr), GIF_OK);
    // Row y holds (y % 3, 3): written in the interlaced order.
    for (int pass : {0, 1, 2, 3}) {
        // These are GIF's four interlace passes: rows 0 and 8, then 4, then 2 and 6, then every
        // odd row. The decoder must put these rows back in picture order.
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int y = start[pass]; y < 10; y += step[pass]) {
            GifPixelType row[2] = {static_cast<GifPixelType>(y % 3), 3};
            ASSERT_EQ(EGifPutLine(gif, row, 2), GIF_OK);
        }
    }
    ASSERT_EQ(EGifCloseFile(gif, &err), GIF_OK);
    GifFreeMapObject(map);
    RasterImage img;
    std::string error;
    ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), ImageFormatCode::Gif, img, error)) << error;
    ASSERT_EQ(img.height(), 10);
    // Column 0 holds y % 3, so each row shows whether it landed in its place.
    for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(img.pixel(0, y), static_cast<uint32_t>(y % 3)) << y;
    // Column 1 uses the transparent index and must show as white.
    EXPECT_EQ(img.pixelColour(1, 4), (Rgb{255, 255, 255}));
}

// A 32-bit icon: its alpha channel is laid over white; a PNG-compressed icon is read
// through the PNG reader.
TEST(CodecTest, IconsWithAlphaOrPngInside) {
    // The buffer holds a 6-byte directory header, one 16-byte entry, a 40-byte bitmap header, 8
    // bytes of 32-bit pixels and 8 more bytes left zero.
    std::vector<uint8_t> ico(6 + 16 + 40 + 8 + 8, 0);
    // Offset 2 marks the file as an icon (type 1), and offset 4 gives one image.
    writeU16(&ico[2], 1);
    writeU16(&ico[4], 1);
    ico[6] = 2;  // 2 x 1
    ico[7] = 1;
    // Within the entry, +6 is the bit count, +8 the image size and +12 its offset: 22, just past
    // the directory and the single entry.
    writeU16(&ico[6 + 6], 32);
    writeU32(&ico[6 + 8], 40 + 8 + 8);
    writeU32(&ico[6 + 12], 22);
    uint8_t* h = &ico[22];
    writeU32(h, 40);
    writeI32(h + 4, 2);
    writeI32(h + 8, 2);  // doubled height
    writeU16(h + 12, 1);
    writeU16(h + 14, 32);
    // Pixels are stored blue, green, red, alpha, so the first is opaque red and the second fully
    // transparent.
    const uint8_t px[8] = {0, 0, 255, 255, 0, 0, 0, 0};  // opaque red, transparent black
    std::memcpy(h + 40, px, 8);
    RasterImage img;
    std::string error;
    ASSERT_TRUE(decodeImage(ico.data(), ico.size(), ImageFormatCode::Ico, img, error)) << error;
    ASSERT_EQ(img.bitsPerPixel(), 24u);
    EXPECT_EQ(img.pixelColour(0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(img.pixelColour(1, 0), (Rgb{255, 255, 255}));

    std::vector<uint8_t> png;
    ASSERT_TRUE(encodeImage(patternRaster(8, 16, 16), ImageFormatCode::Png, png, error)) << error;
    // The second icon's entry gives a 16 x 16 size, the PNG's length and offset 22, and the PNG
    // bytes follow the entry directly.
    std::vector<uint8_t> pico(22, 0);
    writeU16(&pico[2], 1);
    writeU16(&pico[4], 1);
    pico[6] = 16;
    pico[7] = 16;
    writeU32(&pico[6 + 8], static_cast<uint32_t>(png.size()));
    writeU32(&pico[6 + 12], 22);
    pico.insert(pico.end(), png.begin(), png.end());
    ASSERT_TRUE(decodeImage(pico.data(), pico.size(), ImageFormatCode::Ico, img, error)) << error;
    EXPECT_EQ(valuesOf(img), valuesOf(patternRaster(8, 16, 16)));
}

}  // namespace
}  // namespace kestrik
