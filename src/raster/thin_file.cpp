/*
 * Writes and reads the thin file. The writer builds a 62-byte head from the "BM" signature, the
 * total size, the pixel offset and the raster's own header and palette bytes. It writes the head
 * and the rows to a ".part" file and then renames it over the target. The reader and the decoder
 * accept a file purely on its length through checkLength, then copy everything after byte 62 into
 * the destination rows. oneBitBitmapHeader builds a header for rasters that have none, and
 * thinFilePath derives the file name.
 */
#include "raster/thin_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace kestrik {

namespace {

// Values are stored byte by byte, least significant first, so the file is little-endian on any
// host.
void putU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void putI32(uint8_t* p, int32_t v) { putU32(p, static_cast<uint32_t>(v)); }

ThinFileResult failure(ThinFileStatus status, std::string detail) { return {status, std::move(detail)}; }

ThinFileResult checkLength(uint64_t fileLength, const BitPlane& dest) {
    if (fileLength < kThinFilePixelOffset)
        return failure(ThinFileStatus::Truncated,
                       "thin file is " + std::to_string(fileLength) + " bytes, shorter than its 62-byte header");
    // For example, a raster with 160 bytes of pixel rows needs a file of exactly 222 bytes; any
    // other length is rejected.
    const uint64_t data = fileLength - kThinFilePixelOffset;
    const uint64_t expected = dest.byteSize();
    if (data != expected)
        return failure(ThinFileStatus::SizeMismatch, "thin file holds " + std::to_string(data) +
                                                         " bytes of pixel rows, the raster needs " +
                                                         std::to_string(expected));
    return {};
}

}  // namespace

BitmapHeaderBytes oneBitBitmapHeader(int32_t width, int32_t height, int32_t dpi) {
    BitmapHeaderBytes h;
    uint8_t* p = h.info.data();
    // The product is computed in 64 bits so that large rasters cannot overflow. The size field
    // below is 0 when the product does not fit in 32 bits, which uncompressed bitmaps allow.
    const uint64_t image = static_cast<uint64_t>(BitPlane::strideFor(width)) * static_cast<uint64_t>(height);
    putU32(p + 0, 40);
    putI32(p + 4, width);
    putI32(p + 8, height);  // positive: rows bottom-up
    putU16(p + 12, 1);      // planes
    putU16(p + 14, 1);      // bits per pixel
    putU32(p + 16, 0);      // uncompressed
    putU32(p + 20, image <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(image) : 0);
    // Resolution in pixels per metre, both axes; 0 when unknown.
    const int32_t ppm = dpi <= 0 ? 0 : static_cast<int32_t>(std::min(dpi, 1000000) / 0.0254 + 0.5);
    putI32(p + 24, ppm);
    putI32(p + 28, ppm);
    putU32(p + 32, 2);  // colours used
    putU32(p + 36, 0);
    // Colour table entries are blue, green, red, reserved.
    h.palette = {0, 0, 0, 0, 255, 255, 255, 0};
    return h;
}

std::string thinFilePath(std::string_view rasterPath) {
    // A path shorter than three characters is replaced entirely, so "ab" becomes "thn".
    const size_t keep = rasterPath.size() >= 3 ? rasterPath.size() - 3 : 0;
    std::string path(rasterPath.substr(0, keep));
    path += "thn";
    return path;
}

ThinFileResult writeThinFile(const std::string& path, const BitPlane& skeleton, const BitmapHeaderBytes& header) {
    const uint64_t rows = skeleton.byteSize();
    const uint64_t block = header.info.size() + header.palette.size() + rows;
    // The size field holds block + 14, which must fit in a u32. Negative geometry is rejected
    // before any bytes are written.
    if (skeleton.height < 0 || skeleton.stride < 0 || block + 14 > std::numeric_limits<uint32_t>::max())
        return failure(ThinFileStatus::TooLarge, "raster too large for a thin file");

    uint8_t head[kThinFilePixelOffset] = {};
    head[0] = 'B';
    head[1] = 'M';
    // With the 40-byte info and 8-byte palette, block + 14 equals 62 plus the rows.
    putU32(head + 2, static_cast<uint32_t>(block + 14));
    putU32(head + 10, static_cast<uint32_t>(kThinFilePixelOffset));
    std::memcpy(head + 14, header.info.data(), header.info.size());
    std::memcpy(head + 54, header.palette.data(), header.palette.size());

    // On any failure the temporary file is removed and the file already at `path` is left
    // untouched.
    const std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return failure(ThinFileStatus::WriteError, "cannot create " + temporary);
    bool good = std::fwrite(head, 1, sizeof head, f) == sizeof head;
    if (good && rows > 0) good = std::fwrite(skeleton.bits, 1, static_cast<size_t>(rows), f) == rows;
    // fclose is called even after a failed write, so the handle is always closed, and a failure to
    // close also counts as a write failure.
    good = std::fclose(f) == 0 && good;
    std::error_code ec;
    if (good) std::filesystem::rename(temporary, path, ec);
    if (!good || ec) {
        std::filesystem::remove(temporary, ec);
        return failure(ThinFileStatus::WriteError, "cannot write " + path);
    }
    return {};
}

ThinFileResult readThinFile(const std::string& path, const BitPlane& dest) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return failure(ThinFileStatus::CannotOpen, "cannot open " + path);
    std::error_code ec;
    // The size is taken from the path, not from the open handle, and any error counts as failing
    // to open.
    const uint64_t length = std::filesystem::file_size(path, ec);
    if (ec) {
        std::fclose(f);
        return failure(ThinFileStatus::CannotOpen, "cannot read the size of " + path);
    }
    ThinFileResult result = checkLength(length, dest);
    if (result.ok()) {
        const size_t want = dest.byteSize();
        if (std::fseek(f, static_cast<long>(kThinFilePixelOffset), SEEK_SET) != 0 ||
            (want > 0 && std::fread(dest.bits, 1, want, f) != want))
            result = failure(ThinFileStatus::ReadError, "thin file " + path + " ended early");
    }
    std::fclose(f);
    return result;
}

// Applies the same length rule to bytes already in memory; nothing is copied unless the length
// matches.
ThinFileResult decodeThinFile(std::span<const uint8_t> file, const BitPlane& dest) {
    ThinFileResult result = checkLength(file.size(), dest);
    if (result.ok() && dest.byteSize() > 0) std::memcpy(dest.bits, file.data() + kThinFilePixelOffset, dest.byteSize());
    return result;
}

}  // namespace kestrik
