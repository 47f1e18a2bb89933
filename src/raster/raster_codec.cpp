/*
 * Maps file extensions and format codes to the codec functions and runs them. Decoding goes into a
 * local raster that gets the same two finishing steps for every format and is swapped into the
 * caller's raster only on success. TIFF and BMP files are loaded by path; every other format is
 * first read whole into memory. Encoding writes through a ByteSink, either a growing vector or a C
 * file, and a save writes to a temporary file handed over by replaceFile.
 */
#include "raster/raster_codec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#include "raster/codecs.h"
#include "raster/replace_file.h"

namespace kestrik {

// Appends and always reports success; running out of memory throws instead.
bool VectorSink::write(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    m_out.insert(m_out.end(), p, p + size);
    return true;
}

// A short write, e.g. on a full disk, returns false; buffered bytes can still fail later at
// fclose.
bool FileSink::write(const void* data, size_t size) { return std::fwrite(data, 1, size, m_file) == size; }

bool formatForExtension(const std::string& extension, ImageFormatCode& code) {
    std::string e = extension;
    // The cast to unsigned char keeps tolower defined for bytes above 127; e.g. "TIF" becomes
    // "tif" and matches Tiff.
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    struct Entry {
        const char* ext;
        ImageFormatCode code;
    };
    static const Entry kTable[] = {
        {"bmp", ImageFormatCode::Bmp},      {"thn", ImageFormatCode::Bmp},      {"gif", ImageFormatCode::Gif},
        {"jpg", ImageFormatCode::Jpeg},     {"jpeg", ImageFormatCode::Jpeg},    {"png", ImageFormatCode::Png},
        {"ico", ImageFormatCode::Ico},      {"tif", ImageFormatCode::Tiff},     {"tiff", ImageFormatCode::Tiff},
        {"tga", ImageFormatCode::Tga},      {"pcx", ImageFormatCode::Pcx},      {"wbmp", ImageFormatCode::Wbmp},
        {"wmf", ImageFormatCode::Metafile}, {"emf", ImageFormatCode::Metafile},
    };
    // Linear search over fourteen entries; `code` is written only on a match.
    for (const Entry& entry : kTable)
        if (e == entry.ext) {
            code = entry.code;
            return true;
        }
    return false;
}

const char* formatName(ImageFormatCode code) {
    switch (code) {
        case ImageFormatCode::Bmp:
            return "BMP";
        case ImageFormatCode::Gif:
            return "GIF";
        case ImageFormatCode::Jpeg:
            return "JPEG";
        case ImageFormatCode::Png:
            return "PNG";
        case ImageFormatCode::Ico:
            return "ICO";
        case ImageFormatCode::Tiff:
            return "TIFF";
        case ImageFormatCode::Tga:
            return "TGA";
        case ImageFormatCode::Pcx:
            return "PCX";
        case ImageFormatCode::Wbmp:
            return "WBMP";
        case ImageFormatCode::Metafile:
            return "WMF/EMF";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

// One message for every refusal of WMF and EMF, in decode, load, encode and save.
static const char kMetafileRefused[] =
    "WMF and EMF files are vector pictures and cannot be opened or saved as a raster";

namespace codec {

// Checks the claimed size before anything is allocated, then creates the raster; every error text
// starts with the format name.
bool createChecked(RasterImage& out, int64_t width, int64_t height, uint32_t bits, const DecodeLimits& limits,
                   const char* format, std::string& error, int32_t colours) {
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        error = std::string(format) + ": bad image size " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    // Bytes per row, padded to a multiple of four: width 1000 at 1 bit gives (1000 + 31) / 32 * 4
    // = 128, and at 24 bits (24000 + 31) / 32 * 4 = 3000. In 64 bits the product cannot overflow
    // for a width of up to 0x7FFFFFFF.
    const uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    // With the default limit of 0x7FFFFFFF bytes, a 24-bit raster of 30000 x 30000 needs 90000 x
    // 30000 = 2,700,000,000 bytes of rows and is refused.
    if (row * static_cast<uint64_t>(height) > limits.maxPixelBytes) {
        error = std::string(format) + ": image of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels is too large";
        return false;
    }
    std::string e;
    if (!out.create(static_cast<int32_t>(width), static_cast<int32_t>(height), bits, &e, colours)) {
        error = std::string(format) + ": " + e;
        return false;
    }
    return true;
}

// Smallest depth for a palette: 2 colours or fewer give 1 bit, 3 to 16 give 4, and more give 8.
uint32_t bitsForColours(uint32_t colours) { return colours <= 2 ? 1 : colours <= 16 ? 4 : 8; }

}  // namespace codec

bool decodeImage(const uint8_t* data, size_t size, ImageFormatCode code, RasterImage& out, std::string& error,
                 const DecodeLimits& limits) {
    // Decoding into a local raster leaves `out` as it was whenever decoding fails.
    RasterImage image;
    bool ok = false;
    // An empty input is refused here for every format, before any decoder sees it.
    if (size == 0) {
        error = std::string(formatName(code)) + ": empty file";
        return false;
    }
    switch (code) {
        case ImageFormatCode::Bmp:
            ok = codec::decodeBmp(data, size, image, error, limits);
            break;
        case ImageFormatCode::Gif:
            ok = codec::decodeGif(data, size, image, error, limits);
            break;
        case ImageFormatCode::Jpeg:
            ok = codec::decodeJpeg(data, size, image, error, limits);
            break;
        case ImageFormatCode::Png:
            ok = codec::decodePng(data, size, image, error, limits);
            break;
        case ImageFormatCode::Ico:
            ok = codec::decodeIco(data, size, image, error, limits);
            break;
        case ImageFormatCode::Tiff:
            ok = codec::decodeTiff(data, size, image, error, limits);
            break;
        case ImageFormatCode::Tga:
            ok = codec::decodeTga(data, size, image, error, limits);
            break;
        case ImageFormatCode::Pcx:
            ok = codec::decodePcx(data, size, image, error, limits);
            break;
        case ImageFormatCode::Wbmp:
            ok = codec::decodeWbmp(data, size, image, error, limits);
            break;
        case ImageFormatCode::Metafile:
            error = kMetafileRefused;
            return false;
    }
    if (!ok) return false;
    // Every format gets the same two finishing steps before the raster is handed over.
    normaliseInk(image);
    clearRowPadding(image);
    out.swap(image);
    return true;
}

static bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    // The unique_ptr closes the file on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        error = "Cannot open " + path;
        return false;
    }
    std::error_code ec;
    // The size comes from the file system; if the file is shorter by the time it is read, fread
    // returns fewer bytes and the read fails.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "Cannot read " + path;
        return false;
    }
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        error = "Out of memory reading " + path;
        return false;
    }
    // fread is skipped for an empty file, whose data() may be null; decodeImage then reports the
    // empty file.
    if (size != 0 && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
        error = "Cannot read " + path;
        return false;
    }
    return true;
}

bool loadImage(const std::string& path, ImageFormatCode code, RasterImage& out, std::string& error,
               const DecodeLimits& limits) {
    // Metafiles are refused before the file is opened.
    if (code == ImageFormatCode::Metafile) {
        error = kMetafileRefused;
        return false;
    }
    if (code == ImageFormatCode::Tiff || code == ImageFormatCode::Bmp) {
        // libtiff maps the file itself and a plain bitmap file is read straight into
        // the block: no copy of the file in memory.
        RasterImage image;
        // These two loaders take the path itself, and their result gets the same finishing steps
        // that decodeImage applies.
        const bool ok = code == ImageFormatCode::Tiff ? codec::loadTiffFile(path, image, error, limits)
                                                      : codec::loadBmpFile(path, image, error, limits);
        if (!ok) return false;
        normaliseInk(image);
        clearRowPadding(image);
        out.swap(image);
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes, error)) return false;
    return decodeImage(bytes.data(), bytes.size(), code, out, error, limits);
}

static bool encodeTo(const RasterImage& image, ImageFormatCode code, ByteSink& sink, std::string& error) {
    switch (code) {
        case ImageFormatCode::Bmp:
            return codec::encodeBmp(image, sink, error);
        case ImageFormatCode::Gif:
            return codec::encodeGif(image, sink, error);
        case ImageFormatCode::Jpeg:
            return codec::encodeJpeg(image, sink, error);
        case ImageFormatCode::Png:
            return codec::encodePng(image, sink, error);
        case ImageFormatCode::Ico:
            return codec::encodeIco(image, sink, error);
        case ImageFormatCode::Tga:
            return codec::encodeTga(image, sink, error);
        case ImageFormatCode::Pcx:
            return codec::encodePcx(image, sink, error);
        case ImageFormatCode::Wbmp:
            return codec::encodeWbmp(image, sink, error);
        case ImageFormatCode::Tiff: {
            // The TIFF encoder fills a vector, which then reaches the sink in a single write.
            std::vector<uint8_t> bytes;
            if (!codec::encodeTiff(image, bytes, error)) return false;
            return sink.write(bytes.data(), bytes.size());
        }
        case ImageFormatCode::Metafile:
            error = kMetafileRefused;
            return false;
    }
    // Guards a code outside the enumerators.
    error = "Unknown image format";
    return false;
}

bool encodeImage(const RasterImage& image, ImageFormatCode code, std::vector<uint8_t>& out, std::string& error) {
    if (image.empty()) {
        error = "No raster to save";
        return false;
    }
    // Encoding into a local vector keeps `out` unchanged on failure, and the swap hands over the
    // bytes without a copy.
    std::vector<uint8_t> bytes;
    VectorSink sink(bytes);
    if (!encodeTo(image, code, sink, error)) return false;
    out.swap(bytes);
    return true;
}

bool saveImage(const RasterImage& image, const std::string& path, ImageFormatCode code, std::string& error) {
    if (image.empty()) {
        error = "No raster to save";
        return false;
    }
    if (code == ImageFormatCode::Metafile) {
        error = kMetafileRefused;
        return false;
    }
    // The lambda writes the image to the temporary path `temp` it is given and explains any
    // failure in `why`.
    return replaceFile(
        path,
        [&](const std::string& temp, std::string& why) {
            // TIFF is written by path through its own encoder, not through a FileSink.
            if (code == ImageFormatCode::Tiff) return codec::saveTiffFile(image, temp, why);
            std::FILE* f = std::fopen(temp.c_str(), "wb");
            if (!f) {
                why = "Cannot create " + temp;
                return false;
            }
            FileSink sink(f);
            bool ok = encodeTo(image, code, sink, why);
            // fclose flushes buffered bytes and can fail; that failure replaces the result only
            // when encoding had succeeded, so an encoder's own message is kept.
            if (std::fclose(f) != 0 && ok) {
                ok = false;
                why = "Cannot write " + temp;
            }
            // A failed write through FileSink sets no text, so a general message fills an empty
            // `why`.
            if (!ok && why.empty()) why = "Cannot write " + temp;
            return ok;
        },
        error);
}

}  // namespace kestrik
