// The raster of a sheet held as one packed device-independent bitmap block:
//
//   header        40-byte information header (size field 40) or 12-byte core header
//   colour table  4 bytes per entry (blue, green, red, 0) after an information header,
//                 3 bytes (blue, green, red) after a core header
//   pixel rows    bottom-up: stored row r is image row height - 1 - r (image rows count
//                 from the top of the sheet); each stored row is rowBytes =
//                 ((width * bitsPerPixel + 31) / 32) * 4 bytes.
//
// 1-bit rows: pixel x lies in byte x / 8 at bit 7 - (x mod 8); bit value 0 is ink and
// 1 background. Every raster operation edits these rows in place, and the codecs save
// exactly what the rows hold.
//
// The header fields are read and written through accessors that copy bytes, so the
// block can be any byte buffer (no alignment or packing assumptions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/bit_plane.h"

namespace kestrik {

enum class RasterKind { None, Binary, Colour16, Index256, TrueColour };

// What the file extension selects when a raster is loaded or saved.
enum class ImageFormatCode : int {
    Bmp = 0,
    Gif = 1,
    Jpeg = 2,
    Png = 3,
    Ico = 4,
    Tiff = 5,
    Tga = 6,
    Pcx = 7,
    Wbmp = 8,
    Metafile = 9,  // wmf, emf: recognised, refused
};

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
    bool isGray() const { return r == g && g == b; }
    // Integer luminance 0..255 (ITU-R 601 weights), the brightness a viewer shows.
    int luminance() const { return (r * 299 + g * 587 + b * 114 + 500) / 1000; }
};

// Little-endian field access by copying bytes.
uint16_t readU16(const uint8_t* p);
uint32_t readU32(const uint8_t* p);
int32_t readI32(const uint8_t* p);
void writeU16(uint8_t* p, uint16_t v);
void writeU32(uint8_t* p, uint32_t v);
void writeI32(uint8_t* p, int32_t v);

// Routines on a header at the start of a block; each works for both header forms.
// `header` must hold at least dibHeaderSize(header) bytes (callers validate first).
namespace dib {
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kCompressionRgb = 0;
uint32_t headerSize(const uint8_t* header);
bool isCore(const uint8_t* header);
int32_t width(const uint8_t* header);
int32_t height(const uint8_t* header);  // signed: negative for a top-down bitmap
// The header's bit count, with 0 read as 1 for a 2-colour table and 8 otherwise.
uint32_t bitCount(const uint8_t* header);
// Colours-used if nonzero (information header); else 2, 16, 256 for 1, 4, 8 bits, 0
// otherwise.
uint32_t colourCount(const uint8_t* header);
uint32_t colourTableSize(const uint8_t* header);
uint32_t rowBytes(int32_t width, uint32_t bitCount);
// Offset of the first pixel row from the start of the block.
uint32_t pixelOffset(const uint8_t* header);
}  // namespace dib

class RasterImage {
public:
    RasterImage() = default;

    // A new bottom-up raster with an information header, `bitsPerPixel` 1, 4, 8 or 24,
    // all pixels 0 (1-bit: all background) and a default colour table (1 bit: black ink, white background;
    // 4 bits: the 16 standard colours; 8 bits: a gray ramp). False (and `error` set)
    // for a bad size or depth, or when the block would be too large.
    // `colours` (when not negative) sets the colour count below the depth's full table.
    bool create(int32_t width, int32_t height, uint32_t bitsPerPixel, std::string* error = nullptr,
                int32_t colours = -1);

    // Takes a block built elsewhere (a bitmap file without its file header). The block
    // is checked: header form, sizes, colour table and pixel rows must fit; a top-down
    // block is turned bottom-up. False with `error` set when it does not hold together.
    bool adopt(std::vector<uint8_t> block, std::string* error = nullptr);

    void clear() { m_block.clear(); }
    bool empty() const { return m_block.empty(); }
    void swap(RasterImage& other) noexcept { m_block.swap(other.m_block); }

    const std::vector<uint8_t>& block() const { return m_block; }
    std::vector<uint8_t>& block() { return m_block; }
    size_t blockSize() const { return m_block.size(); }

    const uint8_t* header() const { return m_block.data(); }
    uint8_t* header() { return m_block.data(); }
    uint32_t headerSize() const { return dib::headerSize(header()); }
    bool isCoreHeader() const { return dib::isCore(header()); }
    int32_t width() const { return dib::width(header()); }
    int32_t height() const { return dib::height(header()); }
    uint32_t bitsPerPixel() const { return dib::bitCount(header()); }
    uint32_t colourCount() const { return dib::colourCount(header()); }
    uint32_t colourTableSize() const { return dib::colourTableSize(header()); }
    uint32_t rowBytes() const { return dib::rowBytes(width(), bitsPerPixel()); }
    RasterKind kind() const;

    uint8_t* pixels() { return m_block.data() + dib::pixelOffset(header()); }
    const uint8_t* pixels() const { return m_block.data() + dib::pixelOffset(header()); }
    size_t pixelBytes() const { return static_cast<size_t>(rowBytes()) * static_cast<size_t>(height()); }
    uint8_t* storedRow(int32_t r) { return pixels() + static_cast<size_t>(r) * rowBytes(); }
    const uint8_t* storedRow(int32_t r) const { return pixels() + static_cast<size_t>(r) * rowBytes(); }
    uint8_t* imageRow(int32_t y) { return storedRow(height() - 1 - y); }
    const uint8_t* imageRow(int32_t y) const { return storedRow(height() - 1 - y); }

    Rgb colour(uint32_t index) const;
    void setColour(uint32_t index, Rgb c);
    std::vector<Rgb> palette() const;

    // The pixel rows of a 1-bit raster as a BitPlane (empty plane for other depths).
    BitPlane bitPlane();

    // Resolution in dots per inch from the header's pixels-per-metre fields (0 unknown).
    int32_t xDpi() const;
    int32_t yDpi() const;
    void setDpi(int32_t xDpi, int32_t yDpi);

    // Palette index (or packed 0x00BBGGRR colour for 24 bits) of pixel (x, y), y from
    // the top. Plain and slow: for tests and the rare non-hot path.
    uint32_t pixel(int32_t x, int32_t y) const;
    void setPixel(int32_t x, int32_t y, uint32_t value);
    Rgb pixelColour(int32_t x, int32_t y) const;

    // Sets the header's image-size field to rowBytes * height (uncompressed rows).
    void updateImageSize();

private:
    std::vector<uint8_t> m_block;
};

// Makes bit 0 the darker colour of a 1-bit raster: when colour-table entry 0 is lighter
// than entry 1, every pixel bit is inverted and the two entries are swapped, so the
// picture is unchanged and ink is bit 0. Returns true when it changed anything.
bool normaliseInk(RasterImage& image);

// Turns a block stored top-down (negative height) bottom-up: the rows are reversed
// and the height made positive. Returns true when it changed anything.
bool makeBottomUp(RasterImage& image);

// Sets the bits past the last pixel of every 1-bit row to background, so that code
// scanning whole bytes or words for ink never sees ink that is not in the picture.
void clearRowPadding(RasterImage& image);

}  // namespace kestrik
