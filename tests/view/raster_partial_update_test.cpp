// A hand edit refreshes only the changed part of the reduced copies: afterwards every
// built level equals the level a full rebuild gives, for binary and colour rasters.
#include <gtest/gtest.h>

#include <cstring>

#include "raster/raster_edit.h"
#include "raster/raster_image.h"
#include "view/raster_display.h"

namespace kestrik {
namespace {

// Builds a w by h test raster whose pixels depend on x and y. 1-bit: 0 where (3x+y) mod 5 is 0.
// 8-bit: (7x+13y) mod 256 indexes a ramp palette. 24-bit: (7x+13y) times 0x010203, so (1,0) gives
// 0x070E15.
RasterImage Patterned(uint32_t bits, int w, int h) {
    RasterImage img;
    EXPECT_TRUE(img.create(w, h, bits));
    if (bits == 8)
        for (uint32_t i = 0; i < 256; ++i) img.setColour(i, {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = static_cast<uint32_t>(x * 7 + y * 13);
            img.setPixel(x, y, bits == 1 ? ((x * 3 + y) % 5 == 0 ? 0u : 1u) : bits == 8 ? v & 255u : v * 0x010203u);
        }
    return img;
}

// For each depth the test builds five levels and edits the image. It then refreshes only the
// returned rectangles and compares every level byte for byte with a pyramid built fresh from the
// edited image.
TEST(RasterPartialUpdate, EditedRectanglesGiveTheSameLevelsAsARebuild) {
    for (uint32_t bits : {1u, 8u, 24u}) {
        SCOPED_TRACE(bits);
        RasterImage img = Patterned(bits, 203, 141);
        RasterDisplay shown;
        shown.setRaster(&img);
        BinaryPyramid binary;
        ColourPyramid colour;
        std::vector<uint32_t> palette;
        // Packs each palette entry with red in the low byte, then green, then blue, as the
        // CanvasBitmap table holds it.
        for (const Rgb& c : img.palette()) palette.push_back(uint32_t{c.r} | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16));
        // The source points at img's own pixel buffer, so the later edits are seen through it
        // without a new setSource.
        const CanvasBitmap source{img.pixels(), img.width(), img.height(), static_cast<int>(bits),
                                  static_cast<int>(img.rowBytes()), palette.empty() ? nullptr : palette.data()};
        if (bits == 1)
            binary.setSource(img.bitPlane());
        else
            colour.setSource(source, false);
        // Levels 1 to 5 are built before the edits, so update has stale levels to refresh instead
        // of empty ones.
        for (int k = 1; k <= 5; ++k) bits == 1 ? (void)binary.level(k) : (void)colour.level(k);

        // Edits: an eraser square, a pen line, a square at the far corner.
        const PixelRect edits[] = {
            bits == 24 ? PixelRect{10, 10, 19, 19} : eraseRect(img, 10, 10, 18, 18),
            bits == 8 || bits == 1 ? drawPenLine(img, 30, 100, 180, 40, 3, {0, 0, 0}) : PixelRect{},
            bits == 24 ? PixelRect{198, 136, 203, 141} : eraseRect(img, 198, 136, 210, 150),
        };
        // The 24-bit rows are edited by hand. The rectangles given above cover these loops with
        // right and bottom one past the last pixel: 10..18 gives {10,10,19,19}.
        if (bits == 24)
            for (int y = 10; y < 19; ++y)
                for (int x = 10; x < 19; ++x) img.setPixel(x, y, 0xFFFFFF);
        // The corner square reaches the image's last column (202) and row (140). eraseRect's
        // request up to 210,150 reaches past the edge of the 203 by 141 image.
        if (bits == 24)
            for (int y = 136; y < 141; ++y)
                for (int x = 198; x < 203; ++x) img.setPixel(x, y, 0);
        for (const PixelRect& e : edits) {
            // The 24-bit case has no pen line, so its empty rectangle is skipped.
            if (e.empty()) continue;
            if (bits == 1)
                binary.update(e.left, e.top, e.right, e.bottom);
            else
                colour.update(e.left, e.top, e.right, e.bottom);
        }
        // Built from the edited image, so these are the levels a full rebuild gives.
        BinaryPyramid freshBinary;
        ColourPyramid freshColour;
        if (bits == 1)
            freshBinary.setSource(img.bitPlane());
        else
            freshColour.setSource(source, false);
        for (int k = 1; k <= 5; ++k) {
            if (bits == 1) {
                const BitPlane a = binary.level(k), b = freshBinary.level(k);
                // The sizes must match before memcmp, or the comparison would read past the
                // shorter buffer.
                ASSERT_EQ(a.byteSize(), b.byteSize());
                EXPECT_EQ(std::memcmp(a.bits, b.bits, a.byteSize()), 0) << "level " << k;
            } else {
                const CanvasBitmap a = colour.level(k), b = freshColour.level(k);
                ASSERT_EQ(a.stride * a.height, b.stride * b.height);
                EXPECT_EQ(std::memcmp(a.bits, b.bits, static_cast<size_t>(a.stride * a.height)), 0) << "level " << k;
            }
        }
        shown.pixelsChanged(0, 0, 1, 1);  // no levels built yet: nothing to do, no fault
    }
}

}  // namespace
}  // namespace kestrik
