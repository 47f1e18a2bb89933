// PCX (ZSoft, version 5, run-length encoded). Reads 1-bit, 16-colour (one 4-bit plane
// or four 1-bit planes), 256-colour (palette after the pixel data) and true colour
// (three or four 8-bit planes). Writes 1-bit, four-plane 16-colour, 256-colour and
// three-plane true colour.
#include <algorithm>
#include <cstring>

#include "raster/codecs.h"

namespace kestrik::codec {

namespace {

// Size of the fixed file header, which the pixel data follows.
constexpr size_t kHeader = 128;

// Keeps the pending run across read calls, so a run may carry over from one line into the next.
class RleReader {
public:
    RleReader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    // Fills `out` with `count` decoded bytes; false when the data runs out.
    bool read(uint8_t* out, size_t count) {
        size_t i = 0;
        while (i < count) {
            if (m_run == 0) {
                if (m_pos >= m_n) return false;
                const uint8_t b = m_p[m_pos++];
                // A byte with both top bits set is a count (its low 6 bits, 0 to 63) followed by
                // the value; any other byte is a single literal. A count of 0 yields no bytes, and
                // decoding moves on.
                if ((b & 0xC0) == 0xC0) {
                    if (m_pos >= m_n) return false;
                    m_run = b & 0x3F;
                    m_value = m_p[m_pos++];
                } else {
                    m_run = 1;
                    m_value = b;
                }
                continue;
            }
            // Takes only what is still needed: a run of 10 with 4 bytes wanted writes 4 and leaves
            // 6 for the next call.
            const size_t k = std::min(m_run, count - i);
            std::memset(out + i, m_value, k);
            i += k;
            m_run -= k;
        }
        return true;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_pos = 0;
    size_t m_run = 0;
    uint8_t m_value = 0;
};

// Runs are capped at 63 because the count has 6 bits. A lone byte with both top bits set must
// still be written as a run of 1: 0xC5 becomes C1 C5.
void encodeRun(std::vector<uint8_t>& out, const uint8_t* s, size_t n) {
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 63 && s[i + run] == s[i]) ++run;
        if (run > 1 || (s[i] & 0xC0) == 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(s[i]);
        i += run;
    }
}

}  // namespace

bool decodePcx(const uint8_t* d, size_t n, RasterImage& out, std::string& error, const DecodeLimits& limits) {
    if (n < kHeader) {
        error = "PCX: file too short (" + std::to_string(n) + " bytes)";
        return false;
    }
    if (d[0] != 0x0A) {
        error = "PCX: not a PCX file (bad signature)";
        return false;
    }
    // Encoding 1 is run-length; 0 is read as raw rows.
    if (d[2] != 1 && d[2] != 0) {
        error = "PCX: unknown encoding " + std::to_string(d[2]);
        return false;
    }
    const bool rle = d[2] == 1;
    const uint32_t bpp = d[3];
    // The window bounds are inclusive: Xmin 0 and Xmax 639 give 640.
    const int64_t w = static_cast<int64_t>(readU16(d + 8)) - readU16(d + 4) + 1;
    const int64_t h = static_cast<int64_t>(readU16(d + 10)) - readU16(d + 6) + 1;
    const uint32_t planes = d[65];
    const uint32_t bpl = readU16(d + 66);
    uint32_t outBits;
    if (bpp == 1 && planes == 1)
        outBits = 1;
    else if ((bpp == 1 && planes == 4) || (bpp == 4 && planes == 1))
        outBits = 4;
    else if (bpp == 8 && planes == 1)
        outBits = 8;
    else if (bpp == 8 && (planes == 3 || planes == 4))
        outBits = 24;
    else {
        error = "PCX: unsupported layout (" + std::to_string(bpp) + " bits, " + std::to_string(planes) + " planes)";
        return false;
    }
    if (w <= 0 || h <= 0) {
        error = "PCX: bad image size";
        return false;
    }
    // Each plane line must hold a full row: w = 100 at 1 bit needs bpl of at least 13.
    if (static_cast<uint64_t>(bpl) * 8 < static_cast<uint64_t>(w) * bpp) {
        error = "PCX: bytes per line " + std::to_string(bpl) + " too small for width " + std::to_string(w);
        return false;
    }
    RasterImage img;
    if (!createChecked(img, w, h, outBits, limits, "PCX", error)) return false;
    const uint32_t hdpi = readU16(d + 12), vdpi = readU16(d + 14);
    if (hdpi > 0 && vdpi > 0) img.setDpi(static_cast<int32_t>(hdpi), static_cast<int32_t>(vdpi));

    if (outBits == 1) {
        // Header palettes are often left empty; then 0 is black and 1 white.
        Rgb a{d[16], d[17], d[18]}, b{d[19], d[20], d[21]};
        if (a == b) {
            a = {0, 0, 0};
            b = {255, 255, 255};
        }
        img.setColour(0, a);
        img.setColour(1, b);
    } else if (outBits == 4) {
        // The header holds 16 RGB entries, at bytes 16 to 63.
        for (uint32_t i = 0; i < 16; ++i) img.setColour(i, {d[16 + 3 * i], d[17 + 3 * i], d[18 + 3 * i]});
    } else if (outBits == 8) {
        // The 256-colour palette is the marker 0x0C followed by 768 bytes at the very end of the
        // file, and it must lie beyond the header.
        if (n >= kHeader + 769 && d[n - 769] == 0x0C) {
            const uint8_t* p = d + n - 768;
            for (uint32_t i = 0; i < 256; ++i) img.setColour(i, {p[3 * i], p[3 * i + 1], p[3 * i + 2]});
        }  // else the gray ramp create() set
    }
    // One decoded line holds every plane's bytes back to back, bpl each.
    const size_t lineBytes = static_cast<size_t>(bpl) * planes;
    std::vector<uint8_t> line(lineBytes);
    RleReader rd(d + kHeader, n - kHeader);
    size_t rawPos = kHeader;
    const int32_t W = img.width();
    for (int32_t y = 0; y < img.height(); ++y) {
        if (rle) {
            if (!rd.read(line.data(), lineBytes)) {
                error = "PCX: pixel data truncated at row " + std::to_string(y);
                return false;
            }
        } else {
            // Raw data must hold a whole line of every plane before it is copied.
            if (n - rawPos < lineBytes) {
                error = "PCX: pixel data truncated at row " + std::to_string(y);
                return false;
            }
            std::memcpy(line.data(), d + rawPos, lineBytes);
            rawPos += lineBytes;
        }
        uint8_t* o = img.imageRow(y);
        if (outBits == 1 || outBits == 8 || (outBits == 4 && bpp == 4)) {
            // Single-plane layouts are copied as they are, up to the shorter of the file line and
            // the raster row.
            std::memcpy(o, line.data(), std::min<size_t>(bpl, img.rowBytes()));
        } else if (outBits == 4) {
            for (int32_t x = 0; x < W; ++x) {
                uint32_t v = 0;
                // Plane p gives bit p of the index. For x = 9, bit 6 of byte 1 is read from each
                // plane.
                for (uint32_t p = 0; p < 4; ++p) v |= ((line[p * bpl + (x >> 3)] >> (7 - (x & 7))) & 1u) << p;
                img.setPixel(x, y, v);
            }
        } else {
            for (int32_t x = 0; x < W; ++x) {
                // The planes are R, G, B and, when there are four, alpha; three-plane files pass
                // 255 to overWhite. Output is in B, G, R order.
                uint32_t a = planes == 4 ? line[3 * bpl + x] : 255u;
                o[3 * x] = overWhite(line[2 * bpl + x], a);
                o[3 * x + 1] = overWhite(line[bpl + x], a);
                o[3 * x + 2] = overWhite(line[x], a);
            }
        }
    }
    out.swap(img);
    return true;
}

bool encodePcx(const RasterImage& image, ByteSink& sink, std::string& error) {
    const int32_t w = image.width();
    const int32_t h = image.height();
    // Xmax and Ymax are 16-bit fields.
    if (w > 65535 || h > 65535) {
        error = "PCX: images are at most 65535 pixels a side";
        return false;
    }
    const uint32_t bits = image.bitsPerPixel();
    uint8_t hd[kHeader] = {};
    hd[0] = 0x0A;
    // Version 5, run-length encoded.
    hd[1] = 5;
    hd[2] = 1;
    uint32_t planes, bpl;
    if (bits == 1) {
        hd[3] = 1;
        planes = 1;
        bpl = (static_cast<uint32_t>(w) + 7) / 8;
    } else if (bits == 4) {
        hd[3] = 1;
        planes = 4;
        bpl = (static_cast<uint32_t>(w) + 7) / 8;
    } else if (bits == 8) {
        hd[3] = 8;
        planes = 1;
        bpl = static_cast<uint32_t>(w);
    } else {
        hd[3] = 8;
        planes = 3;
        bpl = static_cast<uint32_t>(w);
    }
    // For example, w = 101 at 8 bits gives 102.
    bpl += bpl & 1;  // even, as readers expect
    // Xmin and Ymin stay 0, so the window's maxima are the size minus one.
    writeU16(hd + 8, static_cast<uint16_t>(w - 1));
    writeU16(hd + 10, static_cast<uint16_t>(h - 1));
    writeU16(hd + 12, static_cast<uint16_t>(std::clamp(image.xDpi(), 0, 65535)));
    writeU16(hd + 14, static_cast<uint16_t>(std::clamp(image.yDpi(), 0, 65535)));
    // The header palette is written only for 1 and 4 bits, at most 16 entries; 1-bit images fill 2
    // of them.
    if (bits <= 4)
        for (uint32_t i = 0; i < (1u << bits) && i < 16; ++i) {
            const Rgb c = image.colour(i);
            hd[16 + 3 * i] = c.r;
            hd[17 + 3 * i] = c.g;
            hd[18 + 3 * i] = c.b;
        }
    hd[65] = static_cast<uint8_t>(planes);
    writeU16(hd + 66, static_cast<uint16_t>(bpl));
    // Palette-info field set to 1.
    writeU16(hd + 68, 1);
    if (!sink.write(hd, sizeof hd)) {
        error = "PCX: write failed";
        return false;
    }
    std::vector<uint8_t> line(static_cast<size_t>(bpl) * planes);
    std::vector<uint8_t> enc;
    for (int32_t y = 0; y < h; ++y) {
        // Cleared so that the padding bytes and the unset plane bits are zero.
        std::fill(line.begin(), line.end(), 0);
        const uint8_t* s = image.imageRow(y);
        if (bits == 1 || bits == 8) {
            std::memcpy(line.data(), s, bits == 1 ? (static_cast<size_t>(w) + 7) / 8 : static_cast<size_t>(w));
        } else if (bits == 4) {
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t v = image.pixel(x, y);
                for (uint32_t p = 0; p < 4; ++p)
                    if ((v >> p) & 1) line[p * bpl + (x >> 3)] |= static_cast<uint8_t>(0x80u >> (x & 7));
            }
        } else {
            for (int32_t x = 0; x < w; ++x) {
                // Raster rows are B, G, R, while the planes are written R, G, B.
                line[x] = s[3 * x + 2];
                line[bpl + x] = s[3 * x + 1];
                line[2 * bpl + x] = s[3 * x];
            }
        }
        enc.clear();
        // Runs never cross a plane's line.
        for (uint32_t p = 0; p < planes; ++p) encodeRun(enc, line.data() + p * bpl, bpl);
        if (!sink.write(enc.data(), enc.size())) {
            error = "PCX: write failed";
            return false;
        }
    }
    if (bits == 8) {
        // The marker byte 0x0C followed by 256 RGB entries, written after the last row.
        uint8_t pal[769] = {0x0C};
        for (uint32_t i = 0; i < 256; ++i) {
            const Rgb c = image.colour(i);
            pal[1 + 3 * i] = c.r;
            pal[2 + 3 * i] = c.g;
            pal[3 + 3 * i] = c.b;
        }
        if (!sink.write(pal, sizeof pal)) {
            error = "PCX: write failed";
            return false;
        }
    }
    return true;
}

}  // namespace kestrik::codec
