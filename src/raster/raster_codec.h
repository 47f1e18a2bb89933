// Reading and writing raster files. Every decoder produces the raster block form of
// raster_image.h (information header, colour table, bottom-up rows, 1, 4, 8 or 24 bits)
// and treats its input as untrusted: a short, truncated or malformed file gives false
// and an error text, never a crash.
//
// What every decoder guarantees on success:
//   - 1-bit rasters have bit 0 as the darker colour (ink), whatever the file said;
//   - 16-bit samples are reduced to 8 bits and alpha is laid over white, as a viewer
//     shows the picture;
//   - the resolution is in the header when the file carries one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "raster/raster_image.h"

namespace kestrik {

struct DecodeLimits {
    // Refuse rasters whose pixel rows would need more bytes than this, before
    // allocating them (a few header bytes can claim gigabytes).
    uint64_t maxPixelBytes = 0x7FFFFFFFull;
};

// Where an encoder writes its bytes.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const void* data, size_t size) = 0;
};

class VectorSink : public ByteSink {
public:
    explicit VectorSink(std::vector<uint8_t>& out) : m_out(out) {}
    bool write(const void* data, size_t size) override;

private:
    std::vector<uint8_t>& m_out;
};

class FileSink : public ByteSink {
public:
    explicit FileSink(std::FILE* file) : m_file(file) {}
    bool write(const void* data, size_t size) override;

private:
    std::FILE* m_file;
};

// The format for a file extension (without the dot, any case); false for an unknown
// one. "thn" (a thinned raster kept as a bitmap) reads as BMP.
bool formatForExtension(const std::string& extension, ImageFormatCode& code);
const char* formatName(ImageFormatCode code);

bool decodeImage(const uint8_t* data, size_t size, ImageFormatCode code, RasterImage& out, std::string& error,
                 const DecodeLimits& limits = {});
bool loadImage(const std::string& path, ImageFormatCode code, RasterImage& out, std::string& error,
               const DecodeLimits& limits = {});

// Encoders write the block as it stands. 1-bit rasters are written so that bit 0
// stays ink in a conventional file (black ink on white where the format has no
// palette). Formats that cannot hold a depth convert: JPEG stores gray or true colour,
// GIF quantises true colour to 256 colours, WBMP stores 1 bit (darker half is ink),
// TGA stores palette rasters colour-mapped (read back at the smallest depth that holds
// the map). WMF and EMF are refused.
bool encodeImage(const RasterImage& image, ImageFormatCode code, std::vector<uint8_t>& out, std::string& error);
// Saves through a temporary file beside `path` that is renamed into place, so a failed
// save leaves any earlier file untouched.
bool saveImage(const RasterImage& image, const std::string& path, ImageFormatCode code, std::string& error);

}  // namespace kestrik
