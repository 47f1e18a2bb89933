// The individual codecs behind raster_codec.h. Each decoder fills `out` with a raster
// block or returns false with `error` set; each encoder writes a complete file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/raster_codec.h"
#include "raster/raster_image.h"

namespace kestrik::codec {

// Checks a raster size against the limits and creates the block; the error names the
// format and the size.
bool createChecked(RasterImage& out, int64_t width, int64_t height, uint32_t bits, const DecodeLimits& limits,
                   const char* format, std::string& error, int32_t colours = -1);

// The palette depth (1, 4 or 8) that holds `colours` entries.
uint32_t bitsForColours(uint32_t colours);

// Lays a colour with alpha (0 transparent .. 255 opaque) over white.
inline uint8_t overWhite(uint32_t value, uint32_t alpha) {
    return static_cast<uint8_t>((value * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

bool decodeBmp(const uint8_t* data, size_t size, RasterImage& out, std::string& error, const DecodeLimits& limits);
bool encodeBmp(const RasterImage& image, ByteSink& sink, std::string& error);
// A plain file (information header, 1/4/8/24 bits, uncompressed, bottom-up, table
// right after the header) is read straight into the block; anything else is decoded
// from memory.
bool loadBmpFile(const std::string& path, RasterImage& out, std::string& error, const DecodeLimits& limits);

bool decodeTiff(const uint8_t* data, size_t size, RasterImage& out, std::string& error, const DecodeLimits& limits);
bool loadTiffFile(const std::string& path, RasterImage& out, std::string& error, const DecodeLimits& limits);
bool encodeTiff(const RasterImage& image, std::vector<uint8_t>& out, std::string& error);
bool saveTiffFile(const RasterImage& image, const std::string& path, std::string& error);

bool decodePng(const uint8_t* data, size_t size, RasterImage& out, std::string& error, const DecodeLimits& limits);
bool encodePng(const RasterImage& image, ByteSink& sink, std::string& error);

bool decodeJpeg(const uint8_t* data, size_t size, RasterImage& out, std::string& error, const DecodeLimits& limits);
bool encodeJpeg(const RasterImage& image, ByteSink& sink, std::string& error, int quality = 90);

bool decodeGif(const uint8_t* data, size_t size, RasterImage& out, std::string& error, const DecodeLimits& limits);
bool encodeGif(const RasterImage& image, ByteSink& sink, std::string& error);

bool decodePcx(const uint8_t* data, size_t size, RasterImage& out, std::string& error, const DecodeLimits& limits);
bool encodePcx(const RasterImage& image, ByteSink& sink, std::string& error);

bool decodeTga(const uint8_t* data, size_t size, RasterImage& out, std::string& error, const DecodeLimits& limits);
bool encodeTga(const RasterImage& image, ByteSink& sink, std::string& error);

bool decodeWbmp(const uint8_t* data, size_t size, RasterImage& out, std::string& error, const DecodeLimits& limits);
bool encodeWbmp(const RasterImage& image, ByteSink& sink, std::string& error);

bool decodeIco(const uint8_t* data, size_t size, RasterImage& out, std::string& error, const DecodeLimits& limits);
bool encodeIco(const RasterImage& image, ByteSink& sink, std::string& error);

}  // namespace kestrik::codec
