// ICO (Windows icon): reads the largest image of the directory, stored either as a
// PNG or as a bitmap with doubled height (colour rows, then a 1-bit transparency
// mask). 32-bit alpha and the mask of a true-colour image are laid over white; the
// mask of a palette image is ignored (the indexes stay as they are). Writes one
// bitmap image of at most 256 x 256 pixels with an all-opaque mask.
#include <cstring>

#include "raster/codecs.h"

namespace kestrik::codec {

bool decodeIco(const uint8_t* d, size_t n, RasterImage& out, std::string& error, const DecodeLimits& limits) {
    if (n < 6) {
        error = "ICO: file too short (" + std::to_string(n) + " bytes)";
        return false;
    }
    const uint32_t type = readU16(d + 2);
    const uint32_t count = readU16(d + 4);
    // Requires the reserved word to be 0 and type 1 (icon) or 2 (cursor), with at least one entry.
    if (readU16(d) != 0 || (type != 1 && type != 2) || count == 0) {
        error = "ICO: not an icon file (bad directory header)";
        return false;
    }
    // Each entry is 16 bytes after the 6-byte header; the 16ull keeps the product from
    // overflowing.
    if (6 + 16ull * count > n) {
        error = "ICO: directory truncated";
        return false;
    }
    // The entry with the most pixels, then the deepest.
    uint32_t best = 0;
    uint64_t bestKey = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = d + 6 + 16 * i;
        // A width or height byte of 0 means 256.
        const uint64_t ew = e[0] ? e[0] : 256, eh = e[1] ? e[1] : 256;
        // The pixel count is shifted above the bit depth (capped at 255), so a larger area always
        // wins and depth only breaks ties. For example, 32x32 at 32 bits gives (1024 << 8) | 32.
        // With strict >, the first of several equal keys is kept.
        const uint64_t key = (ew * eh << 8) | std::min<uint32_t>(readU16(e + 6), 255);
        if (key > bestKey) {
            bestKey = key;
            best = i;
        }
    }
    const uint8_t* e = d + 6 + 16 * best;
    const uint32_t size = readU32(e + 8);
    const uint32_t offset = readU32(e + 12);
    // Checks offset first so that n - offset cannot wrap around.
    if (offset > n || size > n - offset || size < 12) {
        error = "ICO: image data outside the file";
        return false;
    }
    const uint8_t* p = d + offset;
    // A PNG payload is passed unchanged to the PNG decoder.
    if (size >= 8 && std::memcmp(p, "\x89PNG", 4) == 0) return decodePng(p, size, out, error, limits);

    // A bitmap without its file header: rebuild one and let the BMP reader check it.
    const uint32_t hs = readU32(p);
    // Only the 40-byte info header is accepted here.
    if (hs != 40 || size < 40) {
        error = "ICO: unsupported image header size " + std::to_string(hs);
        return false;
    }
    const int32_t w = readI32(p + 4);
    const int32_t h2 = readI32(p + 8);
    const uint32_t bits = readU16(p + 14);
    if (w <= 0 || w > 4096 || h2 <= 0 || h2 > 8192 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        error = "ICO: bad image header";
        return false;
    }
    // The header height counts both the colour rows and the mask rows: 64 means 32 image rows.
    const int32_t h = h2 / 2;
    if (h == 0) {
        error = "ICO: bad image height";
        return false;
    }
    // A palette count of 0, or one above what the depth allows, becomes the full 2^bits; depths
    // above 8 have no table.
    uint32_t colours = readU32(p + 32);
    if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
    if (bits > 8) colours = 0;
    // Rows are padded to 4 bytes. For w = 20 at 4 bits, a colour row is (80+31)/32*4 = 12 bytes
    // and a mask row is (20+31)/32*4 = 4 bytes.
    const uint64_t xorRow = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
    const uint64_t andRow = (static_cast<uint64_t>(w) + 31) / 32 * 4;
    const uint64_t tableBytes = static_cast<uint64_t>(colours) * 4;
    const uint64_t xorBytes = xorRow * static_cast<uint64_t>(h);
    if (40 + tableBytes + xorBytes > size) {
        error = "ICO: image data truncated";
        return false;
    }
    // The mask is optional; a file that ends after the colour rows still decodes, just without a
    // mask.
    const bool haveMask = 40 + tableBytes + xorBytes + andRow * static_cast<uint64_t>(h) <= size;
    // 32-bit images get a 56-byte header so that the four channel masks fit.
    const uint32_t newHs = bits == 32 ? 56 : 40;
    std::vector<uint8_t> bmp(14 + newHs + tableBytes + xorBytes, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    writeU32(bmp.data() + 2, static_cast<uint32_t>(bmp.size()));
    // The pixel offset is the 14-byte file header plus the info header plus the colour table.
    writeU32(bmp.data() + 10, static_cast<uint32_t>(14 + newHs + tableBytes));
    std::memcpy(bmp.data() + 14, p, 40);
    uint8_t* hh = bmp.data() + 14;
    writeU32(hh, newHs);
    // Replaces the doubled height with the real one, so the BMP reader reads only the colour rows.
    writeI32(hh + 8, h);
    writeU32(hh + 32, colours);
    if (bits == 32) {
        // Declare the alpha channel so the BMP reader lays it over white.
        writeU32(hh + 16, 3);
        writeU32(hh + 40, 0x00FF0000);
        writeU32(hh + 44, 0x0000FF00);
        writeU32(hh + 48, 0x000000FF);
        writeU32(hh + 52, 0xFF000000);
    } else {
        // Compression 0: the rows are uncompressed.
        writeU32(hh + 16, 0);
    }
    std::memcpy(bmp.data() + 14 + newHs, p + 40, static_cast<size_t>(tableBytes + xorBytes));
    RasterImage img;
    if (!decodeBmp(bmp.data(), bmp.size(), img, error, limits)) {
        error = "ICO: " + error;
        return false;
    }
    // The mask is applied only to 24-bit images. Mask rows come in the same order as the stored
    // colour rows, so mask row r pairs with storedRow(r), and a set bit turns that pixel's 3 bytes
    // white.
    if (haveMask && bits == 24) {
        const uint8_t* mask = p + 40 + tableBytes + xorBytes;
        for (int32_t r = 0; r < h; ++r) {
            const uint8_t* m = mask + andRow * static_cast<uint64_t>(r);
            uint8_t* o = img.storedRow(r);
            for (int32_t x = 0; x < w; ++x)
                if ((m[x >> 3] >> (7 - (x & 7))) & 1) std::memset(o + 3 * x, 255, 3);
        }
    }
    out.swap(img);
    return true;
}

bool encodeIco(const RasterImage& image, ByteSink& sink, std::string& error) {
    const int32_t w = image.width(), h = image.height();
    // A directory entry stores each side in one byte.
    if (w > 256 || h > 256) {
        error = "ICO: icons are at most 256 x 256 pixels (this raster is " + std::to_string(w) + " x " +
                std::to_string(h) + ")";
        return false;
    }
    const uint32_t bits = image.bitsPerPixel();
    // Only depths of 8 bits or less carry a colour table.
    const uint32_t colours = bits <= 8 ? image.colourCount() : 0;
    const uint32_t andRow = (static_cast<uint32_t>(w) + 31) / 32 * 4;
    // The raster's pixel buffer is written unchanged as the colour rows.
    const uint32_t xorBytes = static_cast<uint32_t>(image.pixelBytes());
    const uint32_t imageBytes = 40 + colours * 4 + xorBytes + andRow * static_cast<uint32_t>(h);
    uint8_t dir[22] = {};
    writeU16(dir + 2, 1);
    writeU16(dir + 4, 1);
    // A side of 256 is stored as 0.
    dir[6] = static_cast<uint8_t>(w == 256 ? 0 : w);
    dir[7] = static_cast<uint8_t>(h == 256 ? 0 : h);
    // A palette of 256 colours is stored as 0 as well.
    dir[8] = static_cast<uint8_t>(colours >= 256 ? 0 : colours);
    writeU16(dir + 10, 1);
    writeU16(dir + 12, static_cast<uint16_t>(bits));
    writeU32(dir + 14, imageBytes);
    // The image data starts right after the 6-byte header and the single 16-byte entry, 22 bytes
    // in all.
    writeU32(dir + 18, sizeof dir);
    uint8_t hd[40] = {};
    writeU32(hd, 40);
    writeI32(hd + 4, w);
    // The height is doubled because the data holds the colour rows followed by the mask rows.
    writeI32(hd + 8, 2 * h);
    writeU16(hd + 12, 1);
    writeU16(hd + 14, static_cast<uint16_t>(bits));
    writeU32(hd + 20, xorBytes + andRow * static_cast<uint32_t>(h));
    writeU32(hd + 32, colours);
    std::vector<uint8_t> table(static_cast<size_t>(colours) * 4, 0);
    for (uint32_t i = 0; i < colours; ++i) {
        const Rgb c = image.colour(i);
        // Table entries are in B, G, R order, with the fourth byte left at 0.
        table[4 * i] = c.b;
        table[4 * i + 1] = c.g;
        table[4 * i + 2] = c.r;
    }
    // An all-zero mask marks every pixel as opaque.
    std::vector<uint8_t> mask(static_cast<size_t>(andRow) * static_cast<size_t>(h), 0);
    if (!sink.write(dir, sizeof dir) || !sink.write(hd, sizeof hd) || !sink.write(table.data(), table.size()) ||
        !sink.write(image.pixels(), xorBytes) || !sink.write(mask.data(), mask.size())) {
        error = "ICO: write failed";
        return false;
    }
    return true;
}

}  // namespace kestrik::codec
