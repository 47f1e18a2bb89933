// BMP: Windows bitmap files. Reads core (12-byte) and information headers (40 bytes
// and the longer versions), 1/4/8/16/24/32 bits, RLE4 and RLE8, bit fields, top-down
// rows; writes the raster block behind a 14-byte file header.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "raster/codecs.h"

namespace kestrik::codec {

namespace {

// Compression codes from the BMP information header; 0 (none) is handled inline.
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

// A bit-field channel: shift is the position of the lowest set bit, and bits is the length of the
// run of set bits from there. For 0x03E0, shift is 5 and bits is 5.
struct Mask {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    void set(uint32_t m) {
        mask = m;
        shift = 0;
        bits = 0;
        if (!m) return;
        while (!((m >> shift) & 1u)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1u)) ++bits;
    }
    // The field scaled to 0..255.
    uint32_t get(uint32_t v) const {
        if (!bits) return 0;
        const uint32_t f = (v & mask) >> shift;
        // Scales with rounding to 0..255. For a 5-bit field, 31 gives (7905 + 15) / 31 = 255 and
        // 16 gives (4080 + 15) / 31 = 132. The 64-bit product keeps 32-bit fields from
        // overflowing.
        const uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
        return static_cast<uint32_t>((static_cast<uint64_t>(f) * 255u + max / 2) / max);
    }
};

// Walks the byte pairs: a non-zero count repeats a value, and a zero count starts an escape (end
// of line, end of bitmap, delta or absolute run). Pixels outside the raster are dropped by put but
// still move x, so a later run lands in the right column.
bool decodeRle(const uint8_t* p, size_t n, bool four, RasterImage& out, std::string& error) {
    const int32_t w = out.width();
    const int32_t h = out.height();
    int32_t x = 0;
    int32_t r = 0;  // stored row: RLE data run bottom-up
    size_t i = 0;
    auto put = [&](uint32_t v) {
        if (x < w && r < h) {
            uint8_t* row = out.storedRow(r);
            if (four) {
                uint8_t& b = row[x >> 1];
                // An even x takes the high nibble, an odd x the low one.
                b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (v & 0x0F))
                            : static_cast<uint8_t>((b & 0x0F) | (v << 4));
            } else {
                row[x] = static_cast<uint8_t>(v);
            }
        }
        ++x;
    };
    while (true) {
        if (i + 2 > n) {
            error = "BMP: RLE data truncated";
            return false;
        }
        const uint32_t count = p[i];
        const uint32_t value = p[i + 1];
        i += 2;
        if (count > 0) {
            // In RLE4 the value byte holds two pixels taken high nibble first: count 5 with value
            // 0x12 writes 1, 2, 1, 2, 1.
            for (uint32_t k = 0; k < count; ++k) put(four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++r;
        } else if (value == 1) {  // end of bitmap
            return true;
        } else if (value == 2) {  // delta
            if (i + 2 > n) {
                error = "BMP: RLE delta truncated";
                return false;
            }
            x += p[i];
            // The delta moves right and, because r counts stored rows from the bottom, up the
            // sheet.
            r += p[i + 1];
            i += 2;
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (i + bytes > n) {
                error = "BMP: RLE absolute run truncated";
                return false;
            }
            for (uint32_t k = 0; k < value; ++k)
                put(four ? ((k & 1) ? (p[i + k / 2] & 0x0F) : (p[i + k / 2] >> 4)) : p[i + k]);
            // Absolute runs are padded to an even byte count: 3 RLE8 pixels take 4 bytes, and 5
            // RLE4 pixels take 3 bytes plus 1.
            i += bytes + (bytes & 1);
        }
        if (r > h) return true;      // runs past the top: the rest cannot show
        // With x at w, every later put on this row still falls outside the raster until an end of
        // line resets x.
        if (x > w + 255 * 2) x = w;  // keep the counter bounded on hostile deltas
    }
}

}  // namespace

// Checks signature, header size, bit count and compression, then reads the masks and the colour
// table, and checks data sizes before the raster is allocated. Rows are decoded into a local
// raster that is swapped into out only at the end, so out keeps its contents on every failure.
bool decodeBmp(const uint8_t* d, size_t n, RasterImage& out, std::string& error, const DecodeLimits& limits) {
    if (n < 18) {
        error = "BMP: file too short (" + std::to_string(n) + " bytes)";
        return false;
    }
    if (d[0] != 'B' || d[1] != 'M') {
        error = "BMP: not a bitmap file (no \"BM\" signature)";
        return false;
    }
    const uint32_t dataOffset = readU32(d + 10);
    const uint32_t hs = readU32(d + 14);
    if (hs != 12 && hs != 16 && hs != 40 && hs != 52 && hs != 56 && hs != 64 && hs != 108 && hs != 124) {
        error = "BMP: bad header size " + std::to_string(hs);
        return false;
    }
    // 14ull makes the sum 64-bit, so a huge header size cannot wrap.
    if (14ull + hs > n) {
        error = "BMP: header truncated";
        return false;
    }
    const uint8_t* h = d + 14;
    int64_t width, height;
    uint32_t bits, compression = 0, clrUsed = 0;
    int32_t xppm = 0, yppm = 0;
    const bool core = hs == 12;
    // Core headers hold 16-bit unsigned dimensions and no compression, resolution or colour count.
    if (core) {
        width = readU16(h + 4);
        height = readU16(h + 6);
        bits = readU16(h + 10);
    } else {
        width = readI32(h + 4);
        height = readI32(h + 8);
        bits = readU16(h + 14);
        if (hs >= 20) compression = readU32(h + 16);
        if (hs >= 32) {
            xppm = readI32(h + 24);
            yppm = readI32(h + 28);
        }
        if (hs >= 36) clrUsed = readU32(h + 32);
    }
    // A bit count of 0 becomes 1 when exactly two colours are declared, else 8.
    if (bits == 0) bits = clrUsed == 2 ? 1 : 8;
    // A negative height marks top-down rows. height is 64-bit, so negating the smallest 32-bit
    // value still fits.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        error = "BMP: unsupported bit count " + std::to_string(bits);
        return false;
    }
    const bool rle = compression == kRle8 || compression == kRle4;
    if (compression != 0 && !rle && compression != kBitFields && compression != kAlphaBitFields) {
        error = "BMP: unsupported compression " + std::to_string(compression);
        return false;
    }
    if ((compression == kRle8 && bits != 8) || (compression == kRle4 && bits != 4) ||
        ((compression == kBitFields || compression == kAlphaBitFields) && bits != 16 && bits != 32)) {
        error = "BMP: compression " + std::to_string(compression) + " does not fit " + std::to_string(bits) + " bits";
        return false;
    }
    if (rle && topDown) {
        error = "BMP: compressed bitmaps cannot be top-down";
        return false;
    }

    // Colour masks for 16 and 32 bits.
    Mask mr, mg, mb, ma;
    size_t tableOffset = 14 + hs;
    if (bits == 16 || bits == 32) {
        if (compression == kBitFields || compression == kAlphaBitFields) {
            const size_t maskCount = compression == kAlphaBitFields ? 4 : 3;
            const uint8_t* m;
            // Headers of 52 bytes or more carry the masks at offset 40. Shorter information
            // headers have them right after the header, which moves the colour table back by the
            // masks' size.
            if (hs >= 52) {
                m = h + 40;
            } else {
                if (tableOffset + 4 * maskCount > n) {
                    error = "BMP: colour masks truncated";
                    return false;
                }
                m = d + tableOffset;
                tableOffset += 4 * maskCount;
            }
            mr.set(readU32(m));
            mg.set(readU32(m + 4));
            mb.set(readU32(m + 8));
            if (maskCount == 4 || hs >= 56) ma.set(readU32(m + 12));
        } else if (bits == 16) {
            mr.set(0x7C00);
            mg.set(0x03E0);
            mb.set(0x001F);
        } else {
            mr.set(0x00FF0000);
            mg.set(0x0000FF00);
            mb.set(0x000000FF);
        }
    }

    // Colour table.
    std::vector<Rgb> palette;
    if (bits <= 8) {
        const uint32_t maxColours = 1u << bits;
        // A colour count of 0 means the full table of 2^bits entries.
        uint32_t colours = clrUsed ? clrUsed : maxColours;
        if (colours > maxColours) {
            error = "BMP: colour count " + std::to_string(clrUsed) + " too large for " + std::to_string(bits) + " bits";
            return false;
        }
        // Core table entries are 3 bytes (blue, green, red); information entries add a fourth,
        // unused byte.
        const size_t entry = core ? 3 : 4;
        if (tableOffset + colours * entry > n) {
            error = "BMP: colour table truncated";
            return false;
        }
        for (uint32_t i = 0; i < colours; ++i) {
            const uint8_t* e = d + tableOffset + i * entry;
            palette.push_back({e[2], e[1], e[0]});
        }
    }
    if (dataOffset > n) {
        error = "BMP: pixel offset " + std::to_string(dataOffset) + " beyond the end of the file";
        return false;
    }
    // Refuses a small file that claims huge dimensions before any memory is taken. Rows are padded
    // to 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 × 4 = 32 bytes.
    if (!rle && width > 0 && height > 0) {
        // Uncompressed rows must all be in the file; checked before allocating.
        const uint64_t srcRow = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
        // n - dataOffset cannot wrap, because dataOffset <= n was checked above.
        if (srcRow * static_cast<uint64_t>(height) > n - dataOffset) {
            error = "BMP: pixel data truncated (" + std::to_string(n - dataOffset) + " bytes, " +
                    std::to_string(srcRow * static_cast<uint64_t>(height)) + " needed)";
            return false;
        }
    }
    // 16- and 32-bit pixels are stored as 24-bit colour.
    const uint32_t outBits = bits <= 8 ? bits : 24;
    RasterImage img;
    // Keep the file's colour count so the table reads back as it was written.
    if (!createChecked(img, width, height, outBits, limits, "BMP", error,
                       bits <= 8 ? static_cast<int32_t>(palette.size()) : -1))
        return false;
    for (uint32_t i = 0; i < palette.size(); ++i) img.setColour(i, palette[i]);
    // The resolution is copied only when both values are positive; otherwise the raster keeps the
    // values createChecked gave it.
    if (xppm > 0 && yppm > 0) {
        writeI32(img.header() + 24, xppm);
        writeI32(img.header() + 28, yppm);
    }
    const uint8_t* src = d + dataOffset;
    const size_t avail = n - dataOffset;
    const int32_t w = img.width();
    const int32_t hh = img.height();
    if (rle) {
        if (!decodeRle(src, avail, compression == kRle4, img, error)) return false;
    } else {
        const uint64_t srcRow = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
        if (srcRow * static_cast<uint64_t>(hh) > avail) {
            error = "BMP: pixel data truncated (" + std::to_string(avail) + " bytes, " +
                    std::to_string(srcRow * static_cast<uint64_t>(hh)) + " needed)";
            return false;
        }
        bool anyAlpha = false;
        for (int32_t r = 0; r < hh; ++r) {
            // r counts stored rows from the bottom; a top-down file is read in reverse, so with hh
            // = 3, r = 0 takes source row 2.
            const uint8_t* s = src + srcRow * static_cast<uint64_t>(topDown ? hh - 1 - r : r);
            uint8_t* o = img.storedRow(r);
            // At these depths the source rows are copied byte for byte into the raster's rows.
            if (bits <= 8 || (bits == 24)) {
                std::memcpy(o, s, img.rowBytes());
                continue;
            }
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t v = bits == 16 ? readU16(s + 2 * x) : readU32(s + 4 * x);
                uint32_t R = mr.get(v), G = mg.get(v), B = mb.get(v);
                if (ma.bits) {
                    const uint32_t a = ma.get(v);
                    if (a) anyAlpha = true;
                    // Each channel is combined with its alpha through overWhite before it is
                    // stored.
                    R = overWhite(R, a);
                    G = overWhite(G, a);
                    B = overWhite(B, a);
                }
                uint8_t* p = o + 3 * x;
                // 24-bit pixels are stored blue, green, red.
                p[0] = static_cast<uint8_t>(B);
                p[1] = static_cast<uint8_t>(G);
                p[2] = static_cast<uint8_t>(R);
            }
        }
        if (ma.bits && !anyAlpha) {
            // An alpha mask with every pixel at 0 is an unused channel: read again opaque.
            ma = Mask();
            for (int32_t r = 0; r < hh; ++r) {
                const uint8_t* s = src + srcRow * static_cast<uint64_t>(topDown ? hh - 1 - r : r);
                uint8_t* o = img.storedRow(r);
                for (int32_t x = 0; x < w; ++x) {
                    const uint32_t v = bits == 16 ? readU16(s + 2 * x) : readU32(s + 4 * x);
                    o[3 * x] = static_cast<uint8_t>(mb.get(v));
                    o[3 * x + 1] = static_cast<uint8_t>(mg.get(v));
                    o[3 * x + 2] = static_cast<uint8_t>(mr.get(v));
                }
            }
        }
    }
    out.swap(img);
    return true;
}

// A file with a 40-byte header, depth 1/4/8/24, no compression, no gap between colour table and
// pixels, and enough bytes is read straight into a raster block (header, table, pixels) and
// adopted. Every other file is read whole and passed to decodeBmp.
bool loadBmpFile(const std::string& path, RasterImage& out, std::string& error, const DecodeLimits& limits) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        error = "Cannot open " + path;
        return false;
    }
    std::error_code ec;
    const uint64_t fileSize = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "Cannot read " + path;
        return false;
    }
    uint8_t head[54] = {};
    const size_t got = std::fread(head, 1, sizeof head, f.get());
    if (got == sizeof head && head[0] == 'B' && head[1] == 'M' && readU32(head + 14) == 40) {
        const uint8_t* h = head + 14;
        const int32_t w = readI32(h + 4), hh = readI32(h + 8);
        const uint32_t bits = readU16(h + 14), compression = readU32(h + 16), used = readU32(h + 32);
        // For more than 8 bits the table size is the declared colour count alone.
        const uint32_t colours = bits <= 8 ? (used ? used : (1u << bits)) : used;
        const uint64_t table = static_cast<uint64_t>(colours) * 4;
        const uint64_t row = (static_cast<uint64_t>(w > 0 ? w : 0) * bits + 31) / 32 * 4;
        const uint64_t pixelBytes = row * static_cast<uint64_t>(hh > 0 ? hh : 0);
        // The pixel offset must equal 54 + table, so the block read below is contiguous from byte
        // 54 to the last row.
        const bool plain = (bits == 1 || bits == 4 || bits == 8 || bits == 24) && compression == 0 && w > 0 && hh > 0 &&
                           colours <= (bits <= 8 ? (1u << bits) : 256u) && readU32(head + 10) == 54 + table &&
                           fileSize >= 54 + table + pixelBytes && pixelBytes <= limits.maxPixelBytes;
        if (plain) {
            std::vector<uint8_t> block;
            try {
                block.resize(static_cast<size_t>(40 + table + pixelBytes));
            } catch (const std::bad_alloc&) {
                error = "BMP: out of memory";
                return false;
            }
            std::memcpy(block.data(), h, 40);
            // The stream is already at byte 54 after the header read, so this fills the table and
            // the pixels.
            if (std::fread(block.data() + 40, 1, block.size() - 40, f.get()) != block.size() - 40) {
                error = "BMP: pixel data truncated";
                return false;
            }
            RasterImage img;
            std::string e;
            if (!img.adopt(std::move(block), &e)) {
                error = "BMP: " + e;
                return false;
            }
            out.swap(img);
            return true;
        }
    }
    // Anything else: the whole file through the full reader.
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(fileSize));
    } catch (const std::bad_alloc&) {
        error = "BMP: out of memory";
        return false;
    }
    // Back to byte 0, because the first 54 bytes were already consumed.
    std::rewind(f.get());
    // A zero-length file skips the read and is reported as empty below.
    if (fileSize && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
        error = "Cannot read " + path;
        return false;
    }
    if (bytes.empty()) {
        error = "BMP: empty file";
        return false;
    }
    return decodeBmp(bytes.data(), bytes.size(), out, error, limits);
}

// Writes a 14-byte file header, then the block's header and colour table up to the pixel offset,
// then the pixels. The file size is 14 + pixelOffset + pixelBytes, and the pixel offset is shifted
// by the 14 file-header bytes.
bool encodeBmp(const RasterImage& image, ByteSink& sink, std::string& error) {
    const std::vector<uint8_t>& block = image.block();
    const uint32_t pixelOffset = dib::pixelOffset(block.data());
    const uint64_t used = static_cast<uint64_t>(pixelOffset) + image.pixelBytes();
    uint8_t fh[14] = {'B', 'M'};
    writeU32(fh + 2, static_cast<uint32_t>(14 + used));
    writeU32(fh + 10, 14 + pixelOffset);
    // Header with the image-size field recomputed for uncompressed rows.
    std::vector<uint8_t> head(block.begin(), block.begin() + pixelOffset);
    // Offset 20 of an information header is the image-size field; core headers have none, so
    // theirs is written unchanged.
    if (!image.isCoreHeader()) writeU32(head.data() + 20, static_cast<uint32_t>(image.pixelBytes()));
    if (!sink.write(fh, sizeof fh) || !sink.write(head.data(), head.size()) ||
        !sink.write(image.pixels(), image.pixelBytes())) {
        error = "BMP: write failed";
        return false;
    }
    return true;
}

}  // namespace kestrik::codec
