#include <gtest/gtest.h>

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

struct RoundTripCase {
    ImageFormatCode format;
    uint32_t bits;
};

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
    EXPECT_EQ(back.palette(), img.palette());
    EXPECT_EQ(valuesOf(back), valuesOf(img));
    const bool carriesDpi = c.format == ImageFormatCode::Bmp || c.format == ImageFormatCode::Tiff ||
                            c.format == ImageFormatCode::Png || c.format == ImageFormatCode::Pcx;
    if (carriesDpi) {
        EXPECT_EQ(back.xDpi(), 300);
    }
}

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
    EXPECT_EQ(pictureOf(back), pictureOf(few));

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
        for (int32_t x = 0; x < 40; ++x)
            worst = std::max(worst, std::abs(static_cast<int>(back.pixel(x, y)) - x * 6));
    EXPECT_LE(worst, 8);

    RasterImage colour;
    ASSERT_TRUE(colour.create(32, 16, 24));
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
        EXPECT_EQ(back.colour(0), (Rgb{0, 0, 0}));
        EXPECT_EQ(pictureOf(back), before);
    }
}

// Writes a 1-bit TIFF the way scanners do (min-is-white, G4, or min-is-black), with
// libtiff directly, from ASCII art.
std::vector<uint8_t> scannerTiff(const testing::TempDir& dir, const std::vector<std::string>& art, uint16_t photometric,
                                 uint16_t compression, bool tiled = false) {
    const std::string path = dir.file("scan.tif");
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
    auto bitFor = [&](char ch) {
        const bool black = ch == '#';
        return photometric == PHOTOMETRIC_MINISWHITE ? black : !black;
    };
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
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
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 3);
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
        for (int32_t x = 0; x < img.width(); ++x) r += img.pixel(x, y) == 0 ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

TEST(CodecTest, ScannerTiffsOfEveryEncodingDecodeToTheSameInk) {
    const std::vector<std::string> art = {
        "#.................#..##",
        ".#####.........####...#",
        ".#...#...##.......#...#",
        ".#####..####......#####",
        "......................#",
        "#####################.#",
        "..#.#.#.#.#.#.#.#.#.#..",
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
    const uint32_t entry = headerSize == 12 ? 3 : 4;
    std::vector<uint8_t> f(14 + headerSize + table.size() * entry, 0);
    f[0] = 'B';
    f[1] = 'M';
    writeU32(&f[10], static_cast<uint32_t>(f.size()));
    uint8_t* hd = &f[14];
    writeU32(hd, headerSize);
    if (headerSize == 12) {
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
        e[0] = table[i].b;
        e[1] = table[i].g;
        e[2] = table[i].r;
    }
    f.insert(f.end(), data.begin(), data.end());
    writeU32(&f[2], static_cast<uint32_t>(f.size()));
    return f;
}

std::vector<Rgb> grayTable(uint32_t n) {
    std::vector<Rgb> t;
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
            EXPECT_TRUE(back.empty());
        }
    }
}

TEST(CodecTest, TiffErrorsStayOffStandardError) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(encodeImage(patternRaster(1, 200, 100), ImageFormatCode::Tiff, bytes, error));
    bytes.resize(bytes.size() - 30);  // cuts into the directory at the end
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

TEST(CodecTest, LimitsRefuseHugeClaimsBeforeAllocating) {
    // A WBMP header claiming 100000 x 100000 pixels with no data.
    const uint8_t wbmp[] = {0, 0, 0x86, 0x8D, 0x20, 0x86, 0x8D, 0x20};
    RasterImage img;
    std::string error;
    DecodeLimits limits;
    limits.maxPixelBytes = 1 << 20;
    EXPECT_FALSE(decodeImage(wbmp, sizeof wbmp, ImageFormatCode::Wbmp, img, error, limits));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

}  // namespace
}  // namespace kestrik
