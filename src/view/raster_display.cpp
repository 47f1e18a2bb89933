/*
 * Prepares a raster image for display at any zoom by drawing from reduced copies. Binary images
 * get a BinaryPyramid whose levels halve each side; a reduced pixel is ink when any of its up to
 * four source pixels is. Other depths get a ColourPyramid whose levels average each 2×2 block into
 * 8-bit gray or 24-bit colour. Levels are built lazily, each from the one below, when level(k)
 * first asks for them, and update recomputes a changed rectangle through every built level.
 * RasterDisplay chooses the pyramid in rasterChanged and hears of edits through pixelsChanged;
 * draw picks a level from the view scale and blits the visible part.
 */
#include "view/raster_display.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "raster/raster_image.h"

namespace kestrik {

namespace {

// Pair table: the 8 bits of a byte (MSB leftmost, 1 background) to 4 bits, each the
// AND of one pair, so a pair is background only when both of its pixels are.
constexpr std::array<uint8_t, 256> MakePairTable() {
    // Bit 1 is background, so the AND keeps a pair background only when both pixels are, and ink
    // wins otherwise. E.g. 0b11011111 has pairs 11, 01, 11, 11, which give 1, 0, 1, 1 = 0b1011.
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        int out = 0;
        for (int j = 0; j < 4; ++j) {
            const int hi = (b >> (7 - 2 * j)) & 1;
            const int lo = (b >> (6 - 2 * j)) & 1;
            out |= (hi & lo) << (3 - j);
        }
        t[static_cast<size_t>(b)] = static_cast<uint8_t>(out);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kPairTable = MakePairTable();

// Sets the bits of a row past `width` pixels to background.
void PadRow(uint8_t* row, int32_t width, int32_t stride) {
    // Bits beyond width in the last partial byte are ORed to 1: width 10 leaves 2 used bits in
    // byte 1, which is ORed with 0xFF >> 2 = 0x3F, and every later byte up to stride becomes 0xFF.
    // Padding therefore never reads as ink when rows are reduced.
    const int32_t full = width / 8;
    const int rem = width % 8;
    int32_t i = full;
    if (rem != 0) {
        row[i] = static_cast<uint8_t>(row[i] | (0xFFu >> rem));
        ++i;
    }
    for (; i < stride; ++i) row[i] = 0xFF;
}

}  // namespace

// A fresh plane starts all background (0xFF); plane.bits points into bytes and stays valid only
// while bytes is not reallocated.
void OwnedBitPlane::allocate(int32_t width, int32_t height) {
    plane.width = width;
    plane.height = height;
    plane.stride = BitPlane::strideFor(width);
    bytes.assign(static_cast<size_t>(plane.stride) * static_cast<size_t>(height), 0xFF);
    plane.bits = bytes.data();
}

// Two source rows are ANDed bytewise, so ink in either row wins, and their padding is set to
// background. Each output byte is then built from two merged bytes through the pair table, with
// the first byte in the high nibble. An odd last row is paired with itself, and odd sizes round
// up: width 9 gives 5.
void ReduceBinaryByTwo(const BitPlane& src, OwnedBitPlane& dst) {
    const int32_t w = (src.width + 1) / 2;
    const int32_t h = (src.height + 1) / 2;
    dst.allocate(w, h);
    if (w == 0 || h == 0) return;
    std::vector<uint8_t> merged(static_cast<size_t>(src.stride) + 1, 0xFF);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* a = src.imageRow(2 * y);
        const uint8_t* b = (2 * y + 1 < src.height) ? src.imageRow(2 * y + 1) : a;
        for (int32_t i = 0; i < src.stride; ++i) merged[static_cast<size_t>(i)] = a[i] & b[i];
        PadRow(merged.data(), src.width, src.stride);
        uint8_t* out = dst.plane.imageRow(y);
        const int32_t outBytes = (w + 7) / 8;
        for (int32_t o = 0; o < outBytes; ++o) {
            const uint8_t hi = kPairTable[merged[static_cast<size_t>(2 * o)]];
            const uint8_t lo = kPairTable[merged[static_cast<size_t>(2 * o + 1)]];
            out[o] = static_cast<uint8_t>((hi << 4) | lo);
        }
        PadRow(out, w, dst.plane.stride);
    }
}

// Computes the same ink rule pixel by pixel through contains and isInk, without the byte tables.
void ReduceBinaryByTwoReference(const BitPlane& src, OwnedBitPlane& dst) {
    const int32_t w = (src.width + 1) / 2;
    const int32_t h = (src.height + 1) / 2;
    dst.allocate(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            bool ink = false;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (src.contains(2 * x + dx, 2 * y + dy) && src.isInk(2 * x + dx, 2 * y + dy)) ink = true;
            dst.plane.setInk(x, y, ink);
        }
}

// Drops all built levels so they are rebuilt from the new source.
void BinaryPyramid::setSource(const BitPlane& plane) {
    m_source = plane;
    m_levels.clear();
}

void BinaryPyramid::reset() { m_levels.clear(); }

// k is clamped to 0..kMaxLevels, and level 0 is the source itself. Missing levels are built in
// order, so asking for level 3 first builds 1, 2 and 3. The returned reference points into
// m_levels, which a later call may grow.
const BitPlane& BinaryPyramid::level(int k) {
    k = std::clamp(k, 0, kMaxLevels);
    if (k == 0) return m_source;
    while (static_cast<int>(m_levels.size()) < k) {
        const BitPlane& below = m_levels.empty() ? m_source : m_levels.back().plane;
        OwnedBitPlane next;
        ReduceBinaryByTwo(below, next);
        m_levels.push_back(std::move(next));
    }
    return m_levels[static_cast<size_t>(k - 1)].plane;
}

// The rectangle is halved per level, with left and top rounded down and the exclusive right and
// bottom rounded up, then clipped to each level. Only levels already built are updated. E.g.
// columns 3..7 (right 8) become 1..3 (right 4) at level 1 and 0..1 (right 2) at level 2.
void BinaryPyramid::update(int left, int top, int right, int bottom) {
    for (size_t k = 0; k < m_levels.size(); ++k) {
        const BitPlane& below = k == 0 ? m_source : m_levels[k - 1].plane;
        const BitPlane& out = m_levels[k].plane;
        left /= 2;
        top /= 2;
        right = std::min((right + 1) / 2, out.width);
        bottom = std::min((bottom + 1) / 2, out.height);
        for (int32_t y = std::max(top, 0); y < bottom; ++y)
            for (int32_t x = std::max(left, 0); x < right; ++x) {
                bool ink = false;
                // Ink in any covering source pixel stops the search; pixels past the source edge
                // count as background.
                for (int dy = 0; dy < 2 && !ink; ++dy)
                    for (int dx = 0; dx < 2 && !ink; ++dx)
                        ink = below.contains(2 * x + dx, 2 * y + dy) && below.isInk(2 * x + dx, 2 * y + dy);
                out.setInk(x, y, ink);
            }
    }
}

// Smallest k with 2^k >= scale, capped at kMaxLevels: scale 1 gives 0, scale 3 gives 2 and scale 4
// gives 2.
int PyramidLevelFor(float scale) {
    int k = 0;
    float f = 1.0f;
    while (f < scale && k < BinaryPyramid::kMaxLevels) {
        f *= 2.0f;
        ++k;
    }
    return k;
}

namespace {

// Expands image row y (from the top) of a 4-, 8- or 24-bit bitmap into one value per
// channel: three (blue, green, red) per pixel, or one gray index when `gray`.
void ExpandRow(const CanvasBitmap& b, int y, bool gray, std::vector<uint16_t>& out) {
    // Image row y is stored row height-1-y. An 8-bit pixel without a palette becomes gray through
    // i*0x010101. A 4-bit pixel becomes i*0x111111, which repeats the nibble in both digits of
    // each channel, so 5 gives 0x555555.
    const uint8_t* row = b.bits + static_cast<std::ptrdiff_t>(b.height - 1 - y) * b.stride;
    const size_t w = static_cast<size_t>(b.width);
    if (gray) {
        for (size_t x = 0; x < w; ++x) out[x] = row[x];
        return;
    }
    auto put = [&out](size_t x, uint32_t c) {  // c is 0x00BBGGRR
        out[3 * x] = static_cast<uint16_t>((c >> 16) & 0xFF);
        out[3 * x + 1] = static_cast<uint16_t>((c >> 8) & 0xFF);
        out[3 * x + 2] = static_cast<uint16_t>(c & 0xFF);
    };
    // Channels run blue, green, red, the order 24-bit rows are stored in; case 24 therefore copies
    // bytes directly, and put writes the colour's high byte first.
    switch (b.bitsPerPixel) {
        case 24:
            for (size_t i = 0; i < 3 * w; ++i) out[i] = row[i];
            break;
        case 8:
            for (size_t x = 0; x < w; ++x) put(x, b.palette ? b.palette[row[x]] : row[x] * 0x010101u);
            break;
        case 4:
            for (size_t x = 0; x < w; ++x) {
                const unsigned i = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0Fu;
                put(x, b.palette ? b.palette[i] : i * 0x111111u);
            }
            break;
        // Other depths expand to zeros and so reduce to black.
        default:
            std::fill(out.begin(), out.end(), uint16_t{0});
    }
}

}  // namespace

// The output is 8-bit gray only for an 8-bit source on a gray ramp, and 24-bit otherwise. The
// stride rounds each row up to a multiple of 4 bytes: width 5 at 24 bits gives (120 + 31) / 32 * 4
// = 16 bytes.
void ReduceColourByTwo(const CanvasBitmap& src, bool grayRamp, OwnedColourLevel& dst) {
    const bool gray = grayRamp && src.bitsPerPixel == 8;
    dst.width = (src.width + 1) / 2;
    dst.height = (src.height + 1) / 2;
    dst.bitsPerPixel = gray ? 8 : 24;
    dst.stride = static_cast<int>(((static_cast<int64_t>(dst.width) * dst.bitsPerPixel + 31) / 32) * 4);
    dst.bytes.assign(static_cast<size_t>(dst.stride) * static_cast<size_t>(dst.height), 0);
    ReduceColourRect(src, grayRamp, dst, 0, 0, dst.width, dst.height);
}

// The rectangle is in destination pixels with exclusive right and bottom and is clipped to the
// level. Each value is the rounded mean of its 2×2 source block. At an odd last column or row only
// the existing pixels count, so n is 1, 2 or 4; e.g. 10, 11, 12 and 12 sum to 45 and give (45 + 2)
// / 4 = 11.
void ReduceColourRect(const CanvasBitmap& src, bool grayRamp, OwnedColourLevel& dst, int x0, int y0, int x1, int y1) {
    const bool gray = grayRamp && src.bitsPerPixel == 8;
    const int channels = gray ? 1 : 3;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, dst.width);
    y1 = std::min(y1, dst.height);
    if (x1 <= x0 || y1 <= y0) return;
    const size_t values = static_cast<size_t>(src.width) * static_cast<size_t>(channels);
    std::vector<uint16_t> a(values), b(values);
    for (int y = y0; y < y1; ++y) {
        ExpandRow(src, 2 * y, gray, a);
        const bool twoRows = 2 * y + 1 < src.height;
        if (twoRows) ExpandRow(src, 2 * y + 1, gray, b);
        // Destination rows are also stored bottom-up, so row y is written at height-1-y.
        uint8_t* out = dst.bytes.data() + static_cast<size_t>(dst.height - 1 - y) * static_cast<size_t>(dst.stride);
        for (int x = x0; x < x1; ++x) {
            const bool twoColumns = 2 * x + 1 < src.width;
            const unsigned n = (twoRows ? 2u : 1u) * (twoColumns ? 2u : 1u);
            for (int c = 0; c < channels; ++c) {
                const size_t i = static_cast<size_t>(2 * x * channels + c);
                unsigned sum = a[i];
                if (twoColumns) sum += a[i + static_cast<size_t>(channels)];
                if (twoRows) {
                    sum += b[i];
                    if (twoColumns) sum += b[i + static_cast<size_t>(channels)];
                }
                out[static_cast<size_t>(x * channels + c)] = static_cast<uint8_t>((sum + n / 2) / n);
            }
        }
    }
}

// Each built level is recomputed over the changed rectangle, halved as in BinaryPyramid::update,
// reading the level below as a bitmap; the bounds are clipped only inside ReduceColourRect.
void ColourPyramid::update(int left, int top, int right, int bottom) {
    for (size_t k = 0; k < m_levels.size(); ++k) {
        CanvasBitmap below = m_source;
        if (k > 0) {
            const OwnedColourLevel& l = m_levels[k - 1];
            below = CanvasBitmap{l.bytes.data(), l.width, l.height, l.bitsPerPixel, l.stride, m_source.palette};
        }
        left /= 2;
        top /= 2;
        right = (right + 1) / 2;
        bottom = (bottom + 1) / 2;
        ReduceColourRect(below, m_grayRamp, m_levels[k], left, top, right, bottom);
    }
}

// Drops all built levels; grayRamp selects 8-bit gray levels when the source is 8-bit.
void ColourPyramid::setSource(const CanvasBitmap& source, bool grayRamp) {
    m_source = source;
    m_grayRamp = grayRamp;
    m_levels.clear();
}

void ColourPyramid::reset() { m_levels.clear(); }

CanvasBitmap ColourPyramid::level(int k) {
    k = std::clamp(k, 0, kMaxLevels);
    if (k == 0) return m_source;
    // Missing levels are built in order, each from the previous level viewed as a bitmap that
    // carries the source palette.
    while (static_cast<int>(m_levels.size()) < k) {
        CanvasBitmap below = m_source;
        if (!m_levels.empty()) {
            const OwnedColourLevel& l = m_levels.back();
            below = CanvasBitmap{l.bytes.data(), l.width, l.height, l.bitsPerPixel, l.stride, m_source.palette};
        }
        OwnedColourLevel next;
        ReduceColourByTwo(below, m_grayRamp, next);
        m_levels.push_back(std::move(next));
    }
    const OwnedColourLevel& l = m_levels[static_cast<size_t>(k - 1)];
    // A gray level keeps the source's palette; a 24-bit level needs none.
    return CanvasBitmap{l.bytes.data(), l.width, l.height, l.bitsPerPixel, l.stride,
                        l.bitsPerPixel == 8 ? m_source.palette : nullptr};
}

// Starts one step later than PyramidLevelFor: level k is used once scale reaches 2^(k+1), so scale
// 1.9 stays at 0, scale 2 gives 1 and scale 4 gives 2.
int ColourLevelFor(float scale) {
    int k = 0;
    float f = 2.0f;
    while (f <= scale && k < ColourPyramid::kMaxLevels) {
        f *= 2.0f;
        ++k;
    }
    return k;
}

void RasterDisplay::setRaster(const RasterImage* image) {
    // An empty image counts as none; any change rebuilds everything through rasterChanged.
    m_image = (image && !image->empty()) ? image : nullptr;
    rasterChanged();
}

void RasterDisplay::rasterChanged() {
    // Everything derived from the image is cleared first, so a null image leaves no stale levels
    // or palette.
    m_pyramid.reset();
    m_colour.setSource(CanvasBitmap{}, false);
    m_palette.clear();
    m_binary = false;
    if (!m_image) return;
    m_binary = m_image->bitsPerPixel() == 1;
    if (m_binary) {
        // The plane is only read here; the pyramid never writes through it.
        m_pyramid.setSource(const_cast<RasterImage*>(m_image)->bitPlane());
    }
    // Entries are converted to 0x00BBGGRR and padded with black up to 2^depth entries, so every
    // index a pixel can hold has an entry; images deeper than 8 bits get no padding.
    for (const Rgb& c : m_image->palette())
        m_palette.push_back(uint32_t{c.r} | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16));
    const uint32_t entries = m_image->bitsPerPixel() <= 8 ? (1u << m_image->bitsPerPixel()) : 0u;
    while (m_palette.size() < entries) m_palette.push_back(0);
    if (!m_binary) {
        // An 8-bit image is a gray ramp only when every entry i is gray level i (entry 3 =
        // 0x030303); its colour levels then stay 8-bit.
        bool grayRamp = m_image->bitsPerPixel() == 8;
        for (size_t i = 0; grayRamp && i < m_palette.size(); ++i)
            grayRamp = m_palette[i] == static_cast<uint32_t>(i) * 0x010101u;
        CanvasBitmap source;
        source.bits = m_image->pixels();
        source.width = m_image->width();
        source.height = m_image->height();
        source.stride = static_cast<int>(m_image->rowBytes());
        source.bitsPerPixel = static_cast<int>(m_image->bitsPerPixel());
        source.palette = m_palette.empty() ? nullptr : m_palette.data();
        m_colour.setSource(source, grayRamp);
    }
}

void RasterDisplay::pixelsChanged(int left, int top, int right, int bottom) {
    // Coordinates are source pixels with exclusive right and bottom; only levels already built are
    // touched.
    if (!m_image) return;
    if (m_binary)
        m_pyramid.update(left, top, right, bottom);
    else
        m_colour.update(left, top, right, bottom);
}

int RasterDisplay::width() const { return m_image ? m_image->width() : 0; }
int RasterDisplay::height() const { return m_image ? m_image->height() : 0; }

void RasterDisplay::draw(Canvas& canvas, const Viewport& view, const uint32_t* binaryColours) {
    if (!m_image) return;
    // The visible sheet rectangle is clipped to the image. The level rectangle is found by
    // dividing by f = 2^k and rounding the far edges up: with k = 2, columns 10..21 (right 22)
    // read level columns 2..5. The destination comes from the level rectangle's own sheet corners,
    // so a level pixel partly on screen is drawn whole, in its place on the sheet.
    SheetRect r = view.visibleRect();
    r.right = std::min(r.right, width());
    r.bottom = std::min(r.bottom, height());
    if (r.empty()) return;

    CanvasBitmap bmp;
    int k = 0;
    if (m_binary) {
        k = PyramidLevelFor(view.scale());
        const BitPlane& p = m_pyramid.level(k);
        bmp.bits = p.bits;
        bmp.width = p.width;
        bmp.height = p.height;
        bmp.stride = p.stride;
        bmp.bitsPerPixel = 1;
        // binaryColours, when given, replaces the image palette for the two binary colours.
        bmp.palette = binaryColours ? binaryColours : m_palette.empty() ? nullptr : m_palette.data();
    } else {
        k = ColourLevelFor(view.scale());
        bmp = m_colour.level(k);
    }

    const int f = 1 << k;
    const int sx = r.left / f;
    const int sy = r.top / f;
    const int ex = std::min(bmp.width, (r.right + f - 1) / f);
    const int ey = std::min(bmp.height, (r.bottom + f - 1) / f);
    if (ex <= sx || ey <= sy) return;
    // Destination: where the level rectangle's sheet corners fall on the client.
    const double dx0 = view.clientX(static_cast<double>(sx) * f);
    const double dy0 = view.clientY(static_cast<double>(sy) * f);
    const double dx1 = view.clientX(static_cast<double>(ex) * f);
    const double dy1 = view.clientY(static_cast<double>(ey) * f);
    // The near corner is floored and the far corner ceiled, so the destination covers every client
    // pixel the level rectangle touches and is at least one pixel each way.
    const int dx = static_cast<int>(std::floor(dx0));
    const int dy = static_cast<int>(std::floor(dy0));
    const int dw = std::max(1, static_cast<int>(std::ceil(dx1)) - dx);
    const int dh = std::max(1, static_cast<int>(std::ceil(dy1)) - dy);
    canvas.blit(bmp, sx, sy, ex - sx, ey - sy, dx, dy, dw, dh);
}

}  // namespace kestrik
