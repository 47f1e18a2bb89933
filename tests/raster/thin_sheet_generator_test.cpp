// The synthetic sheets the thinning tests and benchmarks run on, and the bitmap
// loader of the thinning command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "raster/raster_codec.h"
#include "raster/raster_image.h"
#include "raster/synthetic_sheet.h"
#include "raster/thin_input.h"
#include "thin_test_support.h"

namespace kestrik {
namespace {

using testing::TempDir;

// Sheets are 800 x 600 unless a test overrides the width or height, and noise is off by default.
SyntheticSheetOptions options(SheetKind kind, uint64_t seed, bool noise = false) {
    SyntheticSheetOptions o;
    o.width = 800;
    o.height = 600;
    o.kind = kind;
    o.seed = seed;
    o.noise = noise;
    return o;
}

// For all three kinds, the same seed must give identical bits and a different seed must give
// different bits.
TEST(SyntheticSheet, IsDeterministicAndDependsOnTheSeed) {
    for (SheetKind kind : {SheetKind::Contour, SheetKind::Parcel, SheetKind::Mixed}) {
        const SyntheticSheet a = generateSyntheticSheet(options(kind, 4, true));
        const SyntheticSheet b = generateSyntheticSheet(options(kind, 4, true));
        const SyntheticSheet c = generateSyntheticSheet(options(kind, 5, true));
        EXPECT_EQ(a.bits, b.bits);
        EXPECT_NE(a.bits, c.bits);
    }
}

TEST(SyntheticSheet, HasTheRasterLayoutAndPlausibleInk) {
    for (SheetKind kind : {SheetKind::Contour, SheetKind::Parcel, SheetKind::Mixed}) {
        SyntheticSheetOptions o = options(kind, 1);
        o.width = 811;  // 104 bytes per row, 21 padding bits
        SyntheticSheet s = generateSyntheticSheet(o);
        ASSERT_EQ(s.bits.size(), 104u * 600u);
        // Padding bits stay background.
        for (int32_t r = 0; r < s.height; ++r) EXPECT_EQ(s.bits[static_cast<size_t>(r) * 104 + 103] & 0x07, 0x07);
        // The ink fraction is taken over the visible pixels only and must lie between 2 and 40
        // percent.
        const double ink = static_cast<double>(testing::inkCount(s.plane())) / (811.0 * 600.0);
        EXPECT_GT(ink, 0.02) << static_cast<int>(kind);
        EXPECT_LT(ink, 0.4) << static_cast<int>(kind);
        // The frame: a 4-pixel border line 20 pixels in.
        const BitPlane p = s.plane();
        // For 600 rows m is 15, so ink is expected at row 15 and at column 15, with background
        // five rows further out.
        const int32_t m = std::max(12, 600 / 40);
        EXPECT_TRUE(p.isInk(400, m));
        EXPECT_TRUE(p.isInk(m, 300));
        EXPECT_FALSE(p.isInk(400, m - 5));
    }
}

TEST(SyntheticSheet, NoiseAddsSpecksAndPinholes) {
    SyntheticSheet clean = generateSyntheticSheet(options(SheetKind::Contour, 2, false));
    SyntheticSheet noisy = generateSyntheticSheet(options(SheetKind::Contour, 2, true));
    // The test only checks that noise changes the bits for the same seed.
    EXPECT_NE(clean.bits, noisy.bits);
}

TEST(SyntheticSheet, RejectsBadSizesAndParsesKinds) {
    SyntheticSheetOptions o;
    o.width = 0;
    // A zero width throws std::invalid_argument; an unknown kind name gives an empty optional.
    EXPECT_THROW(generateSyntheticSheet(o), std::invalid_argument);
    EXPECT_EQ(parseSheetKind("contour"), SheetKind::Contour);
    EXPECT_EQ(parseSheetKind("parcel"), SheetKind::Parcel);
    EXPECT_EQ(parseSheetKind("mixed"), SheetKind::Mixed);
    EXPECT_FALSE(parseSheetKind("river").has_value());
}

TEST(LoadBinarySheet, ReadsTheWrittenBitmapBack) {
    TempDir dir;
    SyntheticSheetOptions o = options(SheetKind::Parcel, 8, true);
    // A width of 333 leaves padding bits in every row. The loaded pixels must equal the generated
    // buffer byte for byte, padding included.
    o.width = 333;
    SyntheticSheet s = generateSyntheticSheet(o);
    std::string error;
    ASSERT_TRUE(writeSheetBitmap(dir.file("p.bmp"), s.plane(), error)) << error;
    std::optional<BinarySheet> back = loadBinarySheet(dir.file("p.bmp"), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, 333);
    EXPECT_EQ(back->height, 600);
    EXPECT_EQ(back->pixels, s.bits);
}

// Each damaged copy of a valid 64 x 32 bitmap must be refused with a message that contains the
// file name.
TEST(LoadBinarySheet, RefusesOtherFilesClearly) {
    TempDir dir;
    SyntheticSheetOptions o = options(SheetKind::Parcel, 8);
    o.width = 64;
    o.height = 32;
    SyntheticSheet s = generateSyntheticSheet(o);
    std::string error;
    ASSERT_TRUE(writeSheetBitmap(dir.file("good.bmp"), s.plane(), error));
    const std::string good = testing::readFileBytes(dir.file("good.bmp"));
    // Returns a copy of the good file with the one byte at `at` replaced.
    auto patched = [&](size_t at, char v) {
        std::string b = good;
        b[at] = v;
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* expect;  // part of the message
    } cases[] = {
        {"png_in_bmp", "\x89PNG\r\n\x1a\n", "x.bmp: "},
        {"empty", "", "x.bmp: "},
        {"short_header", good.substr(0, 30), "x.bmp: "},
        {"eight_bits", patched(28, 8), "x.bmp: "},
        {"rows_missing", good.substr(0, good.size() - 1), "x.bmp: "},
        {"huge_width", patched(21, '\x7f'), "x.bmp: "},
    };
    for (const auto& c : cases) {
        // Every case reuses the same file name, so each expected message carries that name
        // followed by a colon.
        testing::writeFileBytes(dir.file("x.bmp"), c.bytes);
        std::string message;
        EXPECT_FALSE(loadBinarySheet(dir.file("x.bmp"), message)) << c.name;
        EXPECT_NE(message.find(c.expect), std::string::npos) << c.name << ": " << message;
    }
    std::string message;
    // A missing file must be reported with the text "cannot open".
    EXPECT_FALSE(loadBinarySheet(dir.file("none.bmp"), message));
    EXPECT_NE(message.find("cannot open"), std::string::npos);
}

// The thinning command reads every binary encoding the codecs know, to the same bits,
// and refuses a raster that is not binary with a message that says so.
TEST(LoadBinarySheet, ReadsAnyBinaryEncodingAndRefusesGrey) {
    TempDir dir;
    SyntheticSheetOptions o = options(SheetKind::Contour, 11);
    o.width = 203;
    o.height = 97;
    SyntheticSheet s = generateSyntheticSheet(o);
    std::string error;
    ASSERT_TRUE(writeSheetBitmap(dir.file("a.bmp"), s.plane(), error)) << error;
    RasterImage image;
    // The bitmap is decoded by the general codec and saved again as TIFF and PNG. Each copy must
    // load back to exactly the generated bits.
    ASSERT_TRUE(loadImage(dir.file("a.bmp"), ImageFormatCode::Bmp, image, error)) << error;
    for (auto [name, code] : {std::pair{"a.tif", ImageFormatCode::Tiff}, std::pair{"a.png", ImageFormatCode::Png}}) {
        ASSERT_TRUE(saveImage(image, dir.file(name), code, error)) << error;
        std::optional<BinarySheet> back = loadBinarySheet(dir.file(name), error);
        ASSERT_TRUE(back) << name << ": " << error;
        EXPECT_EQ(back->pixels, s.bits) << name;
    }
    RasterImage grey;
    // The grey image is saved as PNG and must be refused with a message that names the problem.
    ASSERT_TRUE(grey.create(16, 8, 8, &error)) << error;
    ASSERT_TRUE(saveImage(grey, dir.file("g.png"), ImageFormatCode::Png, error)) << error;
    std::string message;
    EXPECT_FALSE(loadBinarySheet(dir.file("g.png"), message));
    EXPECT_NE(message.find("not a binary raster"), std::string::npos) << message;
}

}  // namespace
}  // namespace kestrik
