// WBMP (wireless bitmap, type 0): a 1-bit picture where 0 is black and 1 white,
// rows top-down, each padded to a byte. Rasters of other depths are written with
// their darker half (luminance below 128) as black.
#include <cstring>

#include "raster/codecs.h"

namespace kestrik::codec {

namespace {

// The groups are read most significant first, and every byte but the last has its high bit set. At
// most five bytes are read, and running out of data fails. The test before each shift refuses any
// value that would no longer fit in 32 bits.
bool readMultiByte(const uint8_t* d, size_t n, size_t& pos, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 5; ++i) {
        if (pos >= n) return false;
        const uint8_t b = d[pos++];
        if (value > (0xFFFFFFFFu >> 7)) return false;
        value = (value << 7) | (b & 0x7Fu);
        if (!(b & 0x80)) return true;
    }
    return false;
}

// The 7-bit groups are collected least significant first and then written in reverse, with 0x80
// set on all but the last. For 300 this gives 0x82 0x2C, which reads back as (2 << 7) | 44.
void writeMultiByte(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t tmp[5];
    int k = 0;
    do {
        tmp[k++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v);
    while (k > 0) {
        --k;
        out.push_back(static_cast<uint8_t>(tmp[k] | (k > 0 ? 0x80 : 0)));
    }
}

}  // namespace

bool decodeWbmp(const uint8_t* d, size_t n, RasterImage& out, std::string& error, const DecodeLimits& limits) {
    size_t pos = 0;
    uint32_t type, w, h;
    if (!readMultiByte(d, n, pos, type) || type != 0) {
        error = "WBMP: not a type 0 wireless bitmap";
        return false;
    }
    // The fixed header byte must have every bit in the mask 0x9F clear.
    if (pos >= n || (d[pos] & 0x9F) != 0) {
        error = "WBMP: bad header";
        return false;
    }
    ++pos;
    if (!readMultiByte(d, n, pos, w) || !readMultiByte(d, n, pos, h)) {
        error = "WBMP: header truncated";
        return false;
    }
    // Each row is padded to whole bytes, so a width of 10 takes 2 bytes.
    const size_t rowIn = (static_cast<size_t>(w) + 7) / 8;
    if (w == 0 || h == 0) {
        error = "WBMP: bad image size " + std::to_string(w) + " x " + std::to_string(h);
        return false;
    }
    if ((n - pos) / rowIn < h) {  // before allocating: a tiny file cannot claim a huge picture
        error = "WBMP: pixel data truncated";
        return false;
    }
    RasterImage img;
    if (!createChecked(img, w, h, 1, limits, "WBMP", error)) return false;
    // Rows are copied exactly as stored, padding bits included, so the 1-bit raster holds the
    // file's bits unchanged.
    for (uint32_t y = 0; y < h; ++y) std::memcpy(img.imageRow(static_cast<int32_t>(y)), d + pos + y * rowIn, rowIn);
    out.swap(img);
    return true;
}

bool encodeWbmp(const RasterImage& image, ByteSink& sink, std::string& error) {
    // Type 0 and a zero fixed header byte come first, then the width and the height.
    std::vector<uint8_t> hd = {0, 0};
    const int32_t w = image.width(), h = image.height();
    writeMultiByte(hd, static_cast<uint32_t>(w));
    writeMultiByte(hd, static_cast<uint32_t>(h));
    if (!sink.write(hd.data(), hd.size())) {
        error = "WBMP: write failed";
        return false;
    }
    const size_t rowOut = (static_cast<size_t>(w) + 7) / 8;
    std::vector<uint8_t> line(rowOut);
    const bool bilevel = image.bitsPerPixel() == 1;
    // When palette entry 0 is brighter than entry 1, the bits are flipped so that a 0 bit still
    // means black in the file.
    const bool inverted = bilevel && image.colour(0).luminance() > image.colour(1).luminance();
    for (int32_t y = 0; y < h; ++y) {
        if (bilevel) {
            std::memcpy(line.data(), image.imageRow(y), rowOut);
            if (inverted)
                for (auto& b : line) b = static_cast<uint8_t>(~b);
        } else {
            std::fill(line.begin(), line.end(), 0);
            // Padding bits stay 0 because the row is cleared first.
            for (int32_t x = 0; x < w; ++x)
                if (image.pixelColour(x, y).luminance() >= 128) line[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
        }
        if (!sink.write(line.data(), rowOut)) {
            error = "WBMP: write failed";
            return false;
        }
    }
    return true;
}

}  // namespace kestrik::codec
