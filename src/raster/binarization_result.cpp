/*
 * Sizes, counts, saves and converts a binarization result held as bottom-up 1-bit rows with bit 0
 * as ink. reset gives an all-background plane that markInkRow then marks ink into.
 * binaryResultFile wraps the rows in a bitmap file that saveBinaryResult writes, and
 * resultAsRaster copies them into a 1-bit raster.
 */
#include "raster/binarization_result.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "raster/replace_file.h"

namespace kestrik {

void BinarizationResult::reset(int32_t w, int32_t h) {
    width = w;
    height = h;
    // 0xFF sets every bit to background, padding bits included.
    bits.assign(static_cast<size_t>(BitPlane::strideFor(w)) * static_cast<size_t>(h), 0xFF);
}

size_t BinarizationResult::inkCount() const {
    const int32_t stride = BitPlane::strideFor(width);
    size_t n = 0;
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* row = bits.data() + static_cast<size_t>(r) * static_cast<size_t>(stride);
        // Whole bytes count their clear bits, and the bits of a final partial byte are tested one
        // by one, so padding is never counted. With width 10 that is one byte, then x = 8 and 9.
        for (int32_t j = 0; j < width / 8; ++j) n += 8u - static_cast<size_t>(std::popcount(row[j]));
        for (int32_t x = width / 8 * 8; x < width; ++x) n += ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0;
    }
    return n;
}

void markInkRow(const uint8_t* ink, int32_t w, uint8_t* row) {
    int32_t x = 0;
    for (; x + 8 <= w; x += 8) {
        const uint8_t* p = ink + x;
        // Packs eight ink bytes into one byte with the first pixel in the top bit; each byte is
        // taken to be 0 or 1, since any other value would reach other bits.
        const uint8_t bits = static_cast<uint8_t>(p[0] << 7 | p[1] << 6 | p[2] << 5 | p[3] << 4 | p[4] << 3 | p[5] << 2 |
                                                  p[6] << 1 | p[7]);
        row[x >> 3] = static_cast<uint8_t>(row[x >> 3] & ~bits);
    }
    for (; x < w; ++x)
        if (ink[x]) row[x >> 3] = static_cast<uint8_t>(row[x >> 3] & ~(0x80u >> (x & 7)));
}

std::vector<uint8_t> binaryResultFile(const BinarizationResult& result, int32_t dpi) {
    const uint32_t rowBytes = static_cast<uint32_t>(BitPlane::strideFor(result.width));
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(result.height);
    // 62 bytes of headers and palette: the 14-byte file header, the 40-byte information header and
    // two 4-byte colour entries.
    std::vector<uint8_t> f(62 + static_cast<size_t>(pixelBytes), 0);
    f[0] = 'B';
    f[1] = 'M';
    writeU32(&f[2], 62 + pixelBytes);
    // Offset of the rows, just after the palette.
    writeU32(&f[10], 62);
    writeU32(&f[14], 40);
    writeI32(&f[18], result.width);
    // A positive height marks the rows as bottom-up, the order they are stored in.
    writeI32(&f[22], result.height);
    writeU16(&f[26], 1);
    writeU16(&f[28], 1);
    // Pixels per metre: 300 dpi x 39.370079 gives 11811 after truncation. Compression and image
    // size stay 0 from the fill.
    const auto ppm = static_cast<int32_t>(std::trunc(dpi * 39.370079));
    writeI32(&f[38], ppm);
    writeI32(&f[42], ppm);
    // Two colours used; entry 0 at offset 54 stays black from the zero fill.
    writeU32(&f[46], 2);
    // Colour table: black (ink, bit 0), then white.
    f[58] = f[59] = f[60] = 0xFF;
    // Guarded because with no pixel bytes f has only 62 bytes, and &f[62] would index past its
    // end.
    if (pixelBytes) std::memcpy(&f[62], result.bits.data(), pixelBytes);
    return f;
}

bool saveBinaryResult(const BinarizationResult& result, int32_t dpi, const std::string& path, std::string& error) {
    if (result.empty()) {
        error = "No binarization result";
        return false;
    }
    const std::vector<uint8_t> bytes = binaryResultFile(result, dpi);
    return replaceFileContents(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               error);
}

RasterImage resultAsRaster(const BinarizationResult& result, int32_t dpi) {
    RasterImage img;
    // An empty raster comes back for an empty result or when creation fails.
    if (result.empty() || !img.create(result.width, result.height, 1)) return img;
    // Copies no more than either buffer holds.
    std::memcpy(img.pixels(), result.bits.data(), std::min(img.pixelBytes(), result.bits.size()));
    if (dpi > 0) img.setDpi(dpi, dpi);
    return img;
}

}  // namespace kestrik
