// TGA (Truevision): colour-mapped (8-bit indexes), true colour (15/16/24/32 bits) and
// gray (8 bits), uncompressed or run-length encoded, any origin corner. Colour-mapped
// images read back at the smallest depth that holds their map (1, 4 or 8 bits). Writes
// palette rasters colour-mapped and true colour as 24 bits, uncompressed, bottom-up.
#include <cstring>

#include "raster/codecs.h"

namespace kestrik::codec {

namespace {

// Turns one stored colour into RGB. Two-byte entries hold 5 bits each of red, green and blue,
// scaled by 255/31 (31 becomes 255, 16 becomes 131); their top bit is ignored. Wider entries are
// stored B, G, R, then alpha when there are four bytes.
Rgb colourFrom(const uint8_t* p, uint32_t bytes, uint32_t& alpha) {
    alpha = 255;
    if (bytes == 2) {
        const uint32_t v = readU16(p);
        return {uint8_t(((v >> 10) & 31) * 255 / 31), uint8_t(((v >> 5) & 31) * 255 / 31),
                uint8_t((v & 31) * 255 / 31)};
    }
    if (bytes == 4) alpha = p[3];
    return {p[2], p[1], p[0]};
}

}  // namespace

bool decodeTga(const uint8_t* d, size_t n, RasterImage& out, std::string& error, const DecodeLimits& limits) {
    if (n < 18) {
        error = "TGA: file too short (" + std::to_string(n) + " bytes)";
        return false;
    }
    const uint32_t idLen = d[0];
    const uint32_t cmType = d[1];
    const uint32_t type = d[2];
    const uint32_t cmFirst = readU16(d + 3);
    const uint32_t cmLen = readU16(d + 5);
    const uint32_t cmBits = d[7];
    const int64_t w = readU16(d + 12);
    const int64_t h = readU16(d + 14);
    const uint32_t depth = d[16];
    const uint32_t desc = d[17];
    // Types 9 to 11 are the run-length versions of types 1 to 3, so base names the pixel kind.
    const bool rle = type >= 9 && type <= 11;
    const uint32_t base = rle ? type - 8 : type;
    if (base < 1 || base > 3 || cmType > 1) {
        error = "TGA: unsupported image type " + std::to_string(type);
        return false;
    }
    if ((base == 1 && (depth != 8 || cmType != 1)) ||
        (base == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) || (base == 3 && depth != 8)) {
        error = "TGA: unsupported depth " + std::to_string(depth) + " for image type " + std::to_string(type);
        return false;
    }
    // Pixel data begins after the 18-byte header, the ID field and the colour map.
    size_t pos = 18 + idLen;
    std::vector<Rgb> map;
    if (cmType == 1) {
        // A 15-bit entry still takes two bytes.
        const uint32_t eb = cmBits == 15 ? 2 : cmBits / 8;
        if (cmBits != 15 && cmBits != 16 && cmBits != 24 && cmBits != 32) {
            error = "TGA: unsupported colour map entry size " + std::to_string(cmBits);
            return false;
        }
        // Computed in 64 bits, so a large count cannot wrap past the check.
        if (pos + static_cast<uint64_t>(cmLen) * eb > n) {
            error = "TGA: colour map truncated";
            return false;
        }
        // Every index must fit in 8 bits; map entries below cmFirst stay black.
        if (base == 1 && cmFirst + cmLen > 256) {
            error = "TGA: colour map of " + std::to_string(cmFirst + cmLen) + " entries does not fit 8-bit indexes";
            return false;
        }
        // A map in a true-colour or gray file is skipped, but its bytes are still stepped over.
        if (base == 1) map.assign(cmFirst + cmLen, Rgb{});
        for (uint32_t i = 0; i < cmLen; ++i) {
            uint32_t a;
            const Rgb c = colourFrom(d + pos + static_cast<size_t>(i) * eb, eb, a);
            if (base == 1) map[cmFirst + i] = {overWhite(c.r, a), overWhite(c.g, a), overWhite(c.b, a)};
        }
        pos += static_cast<size_t>(cmLen) * eb;
    }
    if (pos > n) {
        error = "TGA: header truncated";
        return false;
    }
    const uint32_t outBits = base == 1 ? bitsForColours(static_cast<uint32_t>(map.size())) : base == 3 ? 8 : 24;
    RasterImage img;
    if (!createChecked(img, w, h, outBits, limits, "TGA", error, base == 1 ? static_cast<int32_t>(map.size()) : -1))
        return false;
    for (uint32_t i = 0; i < map.size(); ++i) img.setColour(i, map[i]);
    // Bytes per pixel: 15-bit pixels take 2, others depth / 8.
    const uint32_t pb = depth == 15 ? 2 : depth / 8;
    // Bit 5 of the descriptor means the first row in the file is the top one; bit 4 means each row
    // runs right to left.
    const bool topDown = desc & 0x20;
    const bool rightToLeft = desc & 0x10;
    // The low four bits give the count of alpha bits; alpha is honoured only for 32-bit pixels.
    const bool useAlpha = depth == 32 && (desc & 0x0F) != 0;
    const int32_t W = img.width(), H = img.height();
    const uint64_t total = static_cast<uint64_t>(W) * static_cast<uint64_t>(H);
    uint64_t done = 0;
    uint32_t run = 0;
    bool repeat = false;
    const uint8_t* pix = nullptr;
    bool anyAlpha = false;
    while (done < total) {
        // A packet header holds the run length minus one in its low 7 bits; with the top bit set,
        // one pixel value follows and repeats, otherwise that many literal pixels follow.
        if (rle && run == 0) {
            if (pos >= n) break;
            const uint8_t hdr = d[pos++];
            run = (hdr & 0x7F) + 1u;
            repeat = hdr & 0x80;
            if (repeat) {
                // pos never passes n, so n - pos cannot wrap.
                if (n - pos < pb) break;
                pix = d + pos;
                pos += pb;
            }
        }
        if (!rle || !repeat) {
            if (n - pos < pb) break;
            pix = d + pos;
            pos += pb;
        }
        if (rle) --run;
        // Pixels arrive in file order. With W = 4, pixel 9 is column 1 of file row 2, which is
        // image row H - 3 when rows go bottom-up.
        const int32_t col = static_cast<int32_t>(done % static_cast<uint64_t>(W));
        const int32_t row = static_cast<int32_t>(done / static_cast<uint64_t>(W));
        const int32_t x = rightToLeft ? W - 1 - col : col;
        const int32_t y = topDown ? row : H - 1 - row;
        if (base == 1) {
            // Indexes outside the map become index 0.
            img.setPixel(x, y, pix[0] < map.size() ? pix[0] : 0u);
        } else if (base == 3) {
            img.imageRow(y)[x] = pix[0];
        } else {
            uint32_t a;
            const Rgb c = colourFrom(pix, pb, a);
            if (!useAlpha) a = 255;
            // Records whether any pixel has nonzero alpha, for the check after the loop.
            if (a) anyAlpha = true;
            uint8_t* o = img.imageRow(y) + 3 * static_cast<size_t>(x);
            o[0] = overWhite(c.b, a);
            o[1] = overWhite(c.g, a);
            o[2] = overWhite(c.r, a);
        }
        ++done;
    }
    // Running out of input, inside a packet or between packets, is reported here.
    if (done < total) {
        error = "TGA: pixel data truncated";
        return false;
    }
    if (useAlpha && !anyAlpha) {
        // Every alpha value 0: an unused channel, not an invisible picture. Read again
        // opaque by clearing the alpha bits and decoding once more.
        std::vector<uint8_t> copy(d, d + n);
        // Keeps the orientation bits and clears the alpha count, so the second pass has useAlpha
        // false and cannot recurse again.
        copy[17] = static_cast<uint8_t>(copy[17] & 0xF0);
        return decodeTga(copy.data(), copy.size(), out, error, limits);
    }
    out.swap(img);
    return true;
}

bool encodeTga(const RasterImage& image, ByteSink& sink, std::string& error) {
    const int32_t w = image.width(), h = image.height();
    // Width and height are 16-bit header fields.
    if (w > 65535 || h > 65535) {
        error = "TGA: images are at most 65535 pixels a side";
        return false;
    }
    const uint32_t bits = image.bitsPerPixel();
    uint8_t hd[18] = {};
    const uint32_t colours = bits <= 8 ? std::min<uint32_t>(image.colourCount(), 256) : 0;
    std::vector<uint8_t> map;
    if (bits <= 8) {
        // Colour-mapped, uncompressed, with 24-bit map entries and 8-bit indexes.
        hd[1] = 1;
        hd[2] = 1;
        writeU16(hd + 5, static_cast<uint16_t>(colours));
        hd[7] = 24;
        hd[16] = 8;
        for (uint32_t i = 0; i < colours; ++i) {
            const Rgb c = image.colour(i);
            // Map entries are stored blue, green, red.
            map.insert(map.end(), {c.b, c.g, c.r});
        }
    } else {
        hd[2] = 2;
        hd[16] = 24;
    }
    writeU16(hd + 12, static_cast<uint16_t>(w));
    writeU16(hd + 14, static_cast<uint16_t>(h));
    hd[17] = 0;  // bottom-up, left to right: the block's own order
    // The map is empty for true-colour images, so only the header is written then.
    if (!sink.write(hd, sizeof hd) || !sink.write(map.data(), map.size())) {
        error = "TGA: write failed";
        return false;
    }
    std::vector<uint8_t> line(static_cast<size_t>(w) * (bits <= 8 ? 1 : 3));
    for (int32_t r = 0; r < h; ++r) {
        // The last image row is written first, matching the bottom-up descriptor.
        const int32_t y = h - 1 - r;
        // 24-bit raster rows are already blue, green, red, so they are copied whole.
        if (bits == 24)
            std::memcpy(line.data(), image.imageRow(y), line.size());
        else
            for (int32_t x = 0; x < w; ++x) line[x] = static_cast<uint8_t>(image.pixel(x, y));
        if (!sink.write(line.data(), line.size())) {
            error = "TGA: write failed";
            return false;
        }
    }
    return true;
}

}  // namespace kestrik::codec
