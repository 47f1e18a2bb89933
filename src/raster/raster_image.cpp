/*
 * Keeps a raster as one packed bitmap block: header, colour table, then pixel rows. The dib
 * helpers read sizes, depth and colour count straight from the header bytes. create builds a fresh
 * block, and adopt validates a given one before taking it and turns a top-down block bottom-up, so
 * stored row 0 is always the bottom row. The accessors index into that block, with colour entries
 * in blue-green-red order and pixel rows padded to four bytes, and the free helpers invert ink or
 * reset padding on binary rasters in place.
 */
#include "raster/raster_image.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kestrik {

// Little-endian readers and writers, matching the byte order of the bitmap header fields.
uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// memcpy carries the bit pattern over unchanged, so 0xFFFFFFFF reads as -1.
int32_t readI32(const uint8_t* p) {
    const uint32_t u = readU32(p);
    int32_t v;
    std::memcpy(&v, &u, 4);
    return v;
}
void writeU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void writeU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void writeI32(uint8_t* p, int32_t v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    writeU32(p, u);
}

namespace dib {

uint32_t headerSize(const uint8_t* h) { return readU32(h); }
// A 12-byte header is the core form, whose width, height and bit count are 16-bit fields at other
// offsets.
bool isCore(const uint8_t* h) { return readU32(h) == kCoreHeaderSize; }
int32_t width(const uint8_t* h) { return isCore(h) ? readU16(h + 4) : readI32(h + 4); }
int32_t height(const uint8_t* h) { return isCore(h) ? readU16(h + 6) : readI32(h + 8); }

static uint32_t rawBitCount(const uint8_t* h) { return isCore(h) ? readU16(h + 10) : readU16(h + 14); }
static uint32_t colourCountForBits(uint32_t bits) {
    switch (bits) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

// A nonzero colours-used field at offset 32 wins; otherwise the count follows the depth, so a
// 24-bit raster without that field has no table.
uint32_t colourCount(const uint8_t* h) {
    if (!isCore(h)) {
        const uint32_t used = readU32(h + 32);
        if (used != 0) return used;
    }
    const uint32_t raw = rawBitCount(h);
    // A bit count of 0 leaves the depth to the colour table; with no colours-used
    // field to go by it counts as 8 bits.
    return colourCountForBits(raw == 0 ? 8 : raw);
}

// A zero bit count is resolved from the colour count: a two-entry table means 1 bit, anything else
// 8.
uint32_t bitCount(const uint8_t* h) {
    const uint32_t raw = rawBitCount(h);
    if (raw != 0) return raw;
    return colourCount(h) == 2 ? 1 : 8;
}

// Core tables hold 3-byte entries, info tables 4-byte ones.
uint32_t colourTableSize(const uint8_t* h) { return colourCount(h) * (isCore(h) ? 3u : 4u); }

// Rows are padded to a multiple of 32 bits, computed in 64 bits: width 100 gives 16 bytes at 1 bit
// and 300 bytes at 24 bits. A negative width counts as 0.
uint32_t rowBytes(int32_t width, uint32_t bits) {
    const uint64_t w = width < 0 ? 0 : static_cast<uint64_t>(width);
    return static_cast<uint32_t>((w * bits + 31) / 32 * 4);
}

// Pixels follow the colour table directly, and the header size comes from the block itself, so a
// header longer than 40 bytes is skipped whole.
uint32_t pixelOffset(const uint8_t* h) { return headerSize(h) + colourTableSize(h); }

}  // namespace dib

namespace {

// Largest raster we accept: 2^31 - 1 pixel bytes keeps every offset in a signed
// 32-bit field and is far above a sheet scanned at 600 dpi in true colour.
constexpr uint64_t kMaxPixelBytes = 0x7FFFFFFFull;

// A null error pointer lets callers go without the message.
void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The 16-entry table that create puts into a new 4-bit raster.
const Rgb kStandard16[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                             {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                             {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                             {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

}  // namespace

// Validation comes before any allocation, and m_block is replaced only once the new block exists,
// so a failure leaves the current raster as it was. wanted shortens the table only below the
// depth's default size of 2, 16 or 256, and a 24-bit raster gets no table.
bool RasterImage::create(int32_t width, int32_t height, uint32_t bits, std::string* error, int32_t wanted) {
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        setError(error, "Unsupported bit depth " + std::to_string(bits) + " (should be 1, 4, 8 or 24)");
        return false;
    }
    if (width <= 0 || height <= 0) {
        setError(error, "Bad raster size " + std::to_string(width) + " x " + std::to_string(height));
        return false;
    }
    // Computed in 64 bits so that a huge width times height is measured against the limit instead
    // of wrapping.
    const uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t pixelBytes = row * static_cast<uint64_t>(height);
    if (pixelBytes > kMaxPixelBytes) {
        setError(error, "Raster too large: " + std::to_string(width) + " x " + std::to_string(height) + " at " +
                            std::to_string(bits) + " bits");
        return false;
    }
    uint32_t colours = dib::colourCountForBits(bits);
    if (wanted > 0 && static_cast<uint32_t>(wanted) < colours) colours = static_cast<uint32_t>(wanted);
    std::vector<uint8_t> block;
    try {
        // The whole block starts zeroed, which leaves the resolution fields at 0 (so xDpi and yDpi
        // read 0) and a 24-bit raster black.
        block.assign(dib::kInfoHeaderSize + colours * 4u + static_cast<size_t>(pixelBytes), 0);
    } catch (const std::bad_alloc&) {
        setError(error, "Out of memory for a raster of " + std::to_string(pixelBytes) + " bytes");
        return false;
    }
    uint8_t* h = block.data();
    writeU32(h, dib::kInfoHeaderSize);
    writeI32(h + 4, width);
    writeI32(h + 8, height);
    writeU16(h + 12, 1);
    writeU16(h + 14, static_cast<uint16_t>(bits));
    writeU32(h + 16, dib::kCompressionRgb);
    writeU32(h + 20, static_cast<uint32_t>(pixelBytes));
    // Writing the count, even at its full value, makes colourCount report exactly the table that
    // was allocated.
    writeU32(h + 32, colours);
    m_block.swap(block);
    // A new binary raster starts as all ones, which is all background given the table set just
    // below (0 black, 1 white).
    if (bits == 1) std::memset(pixels(), 0xFF, static_cast<size_t>(pixelBytes));
    // setColour ignores entries beyond a shortened table.
    if (bits == 1) {
        setColour(0, {0, 0, 0});
        setColour(1, {255, 255, 255});
    } else if (bits == 4) {
        for (uint32_t i = 0; i < 16; ++i) setColour(i, kStandard16[i]);
    } else if (bits == 8) {
        // An 8-bit raster starts with a gray ramp, index i showing (i, i, i).
        for (uint32_t i = 0; i < 256; ++i) setColour(i, {uint8_t(i), uint8_t(i), uint8_t(i)});
    }
    return true;
}

// Checks run from the header size outward, each before the bytes it reads, and the block is taken
// only when all pass. On failure the current raster is kept and the passed-in block is dropped.
bool RasterImage::adopt(std::vector<uint8_t> block, std::string* error) {
    if (block.size() < 4) {
        setError(error, "Bitmap block too short for a header");
        return false;
    }
    const uint32_t hs = readU32(block.data());
    // Accepted sizes are 12 and anything from 40 to 124, so the longer info header forms pass.
    if (hs != dib::kCoreHeaderSize && (hs < dib::kInfoHeaderSize || hs > 124)) {
        setError(error, "Bad bitmap header size " + std::to_string(hs) + " (should be 12 or 40)");
        return false;
    }
    if (block.size() < hs) {
        setError(error, "Bitmap block too short for its header");
        return false;
    }
    const uint8_t* h = block.data();
    // Only an info header carries a compression field at offset 16; any value other than
    // uncompressed RGB is refused.
    if (!dib::isCore(h) && readU32(h + 16) != dib::kCompressionRgb) {
        setError(error, "Compressed bitmap block (compression " + std::to_string(readU32(h + 16)) + ")");
        return false;
    }
    const uint32_t bits = dib::bitCount(h);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        setError(error, "Unsupported bit depth " + std::to_string(bits) + " (should be 1, 4, 8 or 24)");
        return false;
    }
    const uint32_t colours = dib::colourCount(h);
    // A 24-bit raster may still carry a table of up to 256 entries.
    const uint32_t maxColours = bits == 24 ? 256u : (1u << bits);
    if (colours > maxColours) {
        setError(error, "Colour count " + std::to_string(colours) + " too large for " + std::to_string(bits) + " bits");
        return false;
    }
    const int32_t w = dib::width(h);
    const int32_t hh = dib::height(h);
    // A negative height marks a top-down block; INT32_MIN is refused because its magnitude does
    // not fit in int32_t.
    if (w <= 0 || hh == 0 || hh == INT32_MIN) {
        setError(error, "Bad raster size " + std::to_string(w) + " x " + std::to_string(hh));
        return false;
    }
    const uint64_t absH = hh < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(hh)) : static_cast<uint64_t>(hh);
    const uint64_t row = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
    const uint64_t pixelBytes = row * absH;
    if (pixelBytes > kMaxPixelBytes) {
        setError(error, "Raster too large");
        return false;
    }
    // Header, table and pixel area are summed in 64 bits before being compared with the block
    // size; extra trailing bytes are allowed.
    const uint64_t need = static_cast<uint64_t>(hs) + dib::colourTableSize(h) + pixelBytes;
    if (need > block.size()) {
        setError(error, "Bitmap block truncated: " + std::to_string(block.size()) + " bytes, " + std::to_string(need) +
                            " needed");
        return false;
    }
    m_block = std::move(block);
    // From here on the height is positive and stored row 0 is the bottom row.
    makeBottomUp(*this);
    return true;
}

// Returns false and does nothing for an empty block, a core header (whose height cannot be
// negative) or a block already bottom-up. Example: five rows swap 0 with 4 and 1 with 3, leaving
// row 2 in place; the height field is then made positive.
bool makeBottomUp(RasterImage& image) {
    if (image.empty() || image.isCoreHeader()) return false;
    const int32_t hh = image.height();
    if (hh >= 0 || hh == INT32_MIN) return false;
    const size_t row = image.rowBytes();
    const int32_t h = -hh;
    uint8_t* px = image.pixels();
    std::vector<uint8_t> tmp(row);
    for (int32_t a = 0, b = h - 1; a < b; ++a, --b) {
        std::memcpy(tmp.data(), px + static_cast<size_t>(a) * row, row);
        std::memcpy(px + static_cast<size_t>(a) * row, px + static_cast<size_t>(b) * row, row);
        std::memcpy(px + static_cast<size_t>(b) * row, tmp.data(), row);
    }
    writeI32(image.header() + 8, h);
    return true;
}

RasterKind RasterImage::kind() const {
    if (empty()) return RasterKind::None;
    switch (bitsPerPixel()) {
        case 1:
            return RasterKind::Binary;
        case 4:
            return RasterKind::Colour16;
        case 8:
            return RasterKind::Index256;
        case 24:
            return RasterKind::TrueColour;
        default:
            return RasterKind::None;
    }
}

// Entries are stored blue, green, red, followed by a reserved byte in 4-byte entries. An index
// past the table returns a default Rgb.
Rgb RasterImage::colour(uint32_t index) const {
    if (index >= colourCount()) return {};
    const uint32_t entry = isCoreHeader() ? 3u : 4u;
    const uint8_t* p = m_block.data() + headerSize() + index * entry;
    return {p[2], p[1], p[0]};
}

// Indexes past the table are ignored, which create relies on for shortened tables.
void RasterImage::setColour(uint32_t index, Rgb c) {
    if (index >= colourCount()) return;
    const uint32_t entry = isCoreHeader() ? 3u : 4u;
    uint8_t* p = m_block.data() + headerSize() + index * entry;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    if (entry == 4) p[3] = 0;
}

std::vector<Rgb> RasterImage::palette() const {
    std::vector<Rgb> out;
    if (empty()) return out;
    const uint32_t n = colourCount();
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) out.push_back(colour(i));
    return out;
}

// Only a 1-bit raster yields a plane over its stored pixel bytes; any other raster gets an empty
// one.
BitPlane RasterImage::bitPlane() {
    if (empty() || bitsPerPixel() != 1) return {};
    return {pixels(), width(), height(), static_cast<int32_t>(rowBytes())};
}

// Converts between the header's pixels per metre and dots per inch, with rounding: 11811 pixels
// per metre reads as 300 dpi, and 300 dpi writes as 11811. Zero or negative input gives 0.
static int32_t dpiFromPpm(int32_t ppm) { return ppm <= 0 ? 0 : static_cast<int32_t>(ppm * 0.0254 + 0.5); }
static int32_t ppmFromDpi(int32_t dpi) { return dpi <= 0 ? 0 : static_cast<int32_t>(dpi / 0.0254 + 0.5); }

int32_t RasterImage::xDpi() const { return empty() || isCoreHeader() ? 0 : dpiFromPpm(readI32(header() + 24)); }
int32_t RasterImage::yDpi() const { return empty() || isCoreHeader() ? 0 : dpiFromPpm(readI32(header() + 28)); }
// Values are capped at 1000000 dpi before conversion so the result fits the signed 32-bit field. A
// core header has no resolution fields and is left alone.
void RasterImage::setDpi(int32_t x, int32_t y) {
    if (empty() || isCoreHeader()) return;
    writeI32(header() + 24, ppmFromDpi(std::min(x, 1000000)));
    writeI32(header() + 28, ppmFromDpi(std::min(y, 1000000)));
}

// Precondition: x and y lie inside the raster, with y counted from the top through imageRow. A
// 24-bit pixel comes back with red in the low byte, then green, then blue in bits 16..23.
uint32_t RasterImage::pixel(int32_t x, int32_t y) const {
    const uint8_t* row = imageRow(y);
    switch (bitsPerPixel()) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4:
            return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
        case 8:
            return row[x];
        default: {
            const uint8_t* p = row + static_cast<size_t>(x) * 3;
            return static_cast<uint32_t>(p[2]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[0]) << 16);
        }
    }
}

// Same layout as pixel; for 1 and 4 bits only the low bit or nibble of v is used.
void RasterImage::setPixel(int32_t x, int32_t y, uint32_t v) {
    uint8_t* row = imageRow(y);
    switch (bitsPerPixel()) {
        case 1: {
            const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
            row[x >> 3] = static_cast<uint8_t>((v & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
            break;
        }
        case 4: {
            uint8_t& b = row[x >> 1];
            b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (v & 0x0F))
                        : static_cast<uint8_t>((b & 0x0F) | ((v & 0x0F) << 4));
            break;
        }
        case 8:
            row[x] = static_cast<uint8_t>(v);
            break;
        default: {
            uint8_t* p = row + static_cast<size_t>(x) * 3;
            p[2] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[0] = static_cast<uint8_t>(v >> 16);
        }
    }
}

// A palette raster looks the value up in the table, so an index past its end gives the default
// colour.
Rgb RasterImage::pixelColour(int32_t x, int32_t y) const {
    const uint32_t v = pixel(x, y);
    if (bitsPerPixel() == 24) return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
    return colour(v);
}

// Call after the pixel area's size changes, so the header's image-size field at offset 20 matches
// it.
void RasterImage::updateImageSize() {
    if (empty() || isCoreHeader()) return;
    writeU32(header() + 20, static_cast<uint32_t>(pixelBytes()));
}

// Makes index 0 the darker colour of a binary raster without changing what it shows: every pixel
// byte is inverted and the two entries are swapped. Returns false when entry 0 is already no
// brighter than entry 1, and for any other depth.
bool normaliseInk(RasterImage& image) {
    if (image.empty() || image.bitsPerPixel() != 1 || image.colourCount() < 2) return false;
    const Rgb c0 = image.colour(0);
    const Rgb c1 = image.colour(1);
    if (c0.luminance() <= c1.luminance()) return false;
    uint8_t* px = image.pixels();
    const size_t n = image.pixelBytes();
    for (size_t i = 0; i < n; ++i) px[i] = static_cast<uint8_t>(~px[i]);
    image.setColour(0, c1);
    image.setColour(1, c0);
    return true;
}

void clearRowPadding(RasterImage& image) {
    if (image.empty() || image.bitsPerPixel() != 1) return;
    const int32_t w = image.width();
    const uint32_t rb = image.rowBytes();
    const uint32_t used = static_cast<uint32_t>(w + 7) / 8;
    // Example: width 10 uses 2 bytes, and the mask 0x3F sets the six unused bits of byte 1. A
    // width that is a multiple of 8 needs no mask.
    const uint8_t tailMask = (w & 7) ? static_cast<uint8_t>(0xFFu >> (w & 7)) : 0;
    for (int32_t r = 0; r < image.height(); ++r) {
        uint8_t* row = image.storedRow(r);
        if (tailMask) row[used - 1] |= tailMask;
        // Bytes past the used ones, up to the 4-byte row end, are set to all ones, the background
        // value.
        for (uint32_t i = used; i < rb; ++i) row[i] = 0xFF;
    }
}

}  // namespace kestrik
