#include "raster/thin_input.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace kestrik {

namespace {

constexpr const char* kNotAvailable = "raster loading is not available yet";

uint32_t getU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int32_t getI32(const uint8_t* p) { return static_cast<int32_t>(getU32(p)); }

}  // namespace

std::optional<BinarySheet> loadBinarySheet(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};

    uint8_t head[kThinFilePixelOffset];
    const size_t got = std::fread(head, 1, sizeof head, f);
    const bool bitmap = got >= 2 && head[0] == 'B' && head[1] == 'M';
    if (!bitmap) {
        error = std::string(kNotAvailable) + " (" + path + " is not a 1-bit bitmap)";
        return std::nullopt;
    }
    if (got < sizeof head) {
        error = path + ": truncated bitmap header";
        return std::nullopt;
    }
    const uint8_t* info = head + 14;
    const int32_t width = getI32(info + 4);
    const int32_t height = getI32(info + 8);
    const bool plainOneBit = getU32(head + 10) == kThinFilePixelOffset && getU32(info) == 40 &&
                             getU16(info + 12) == 1 && getU16(info + 14) == 1 && getU32(info + 16) == 0;
    const uint8_t blackWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    // Palette entries are compared without their reserved byte.
    const bool palette = std::memcmp(head + 54, blackWhite, 3) == 0 && std::memcmp(head + 58, blackWhite + 4, 3) == 0;
    if (!plainOneBit || !palette || width <= 0 || height <= 0) {
        error = std::string(kNotAvailable) + " (only uncompressed bottom-up 1-bit bitmaps with a black-and-white " +
                "palette are read for now)";
        return std::nullopt;
    }
    // At most 2^20 pixels a side: stride * height then stays far below 2^63.
    if (width > (1 << 20) || height > (1 << 20)) {
        error = path + ": bitmap of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large";
        return std::nullopt;
    }
    const uint64_t rows = static_cast<uint64_t>(BitPlane::strideFor(width)) * static_cast<uint64_t>(height);
    std::error_code ec;
    const uint64_t length = std::filesystem::file_size(path, ec);
    if (ec || length < kThinFilePixelOffset + rows) {
        error = path + ": truncated bitmap (" + std::to_string(rows) + " bytes of pixel rows expected)";
        return std::nullopt;
    }
    BinarySheet sheet;
    sheet.width = width;
    sheet.height = height;
    std::memcpy(sheet.header.info.data(), info, sheet.header.info.size());
    std::memcpy(sheet.header.palette.data(), head + 54, sheet.header.palette.size());
    try {
        sheet.pixels.resize(static_cast<size_t>(rows));
    } catch (const std::bad_alloc&) {
        error = path + ": not enough memory for the pixel rows";
        return std::nullopt;
    }
    if (rows > 0 && std::fread(sheet.pixels.data(), 1, static_cast<size_t>(rows), f) != rows) {
        error = path + ": the pixel rows ended early";
        return std::nullopt;
    }
    return sheet;
}

}  // namespace kestrik
