// PNG through libpng. Palette images keep their indexes (1, 2, 4, 8 bits; 2-bit
// indexes widen to 4 bits); gray of 1 bit becomes a 1-bit raster, deeper gray an 8-bit
// gray ramp; colour becomes 24 bits. 16-bit samples are reduced to 8 and alpha
// (an alpha channel or tRNS) is laid over white.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "raster/codecs.h"

namespace kestrik::codec {

namespace {

// Read cursor over the caller's in-memory file: readFn copies from data at pos and advances pos,
// which never passes size.
struct ReadState {
    const uint8_t* data;
    size_t size;
    size_t pos;
    std::string error;
};

// Keeps only the first message, in the string given as the error pointer when the struct was
// created, then long-jumps back to the setjmp in decodeInto or encodeFrom, because libpng's error
// callback must not return.
void pngError(png_structp png, png_const_charp msg) {
    auto* err = static_cast<std::string*>(png_get_error_ptr(png));
    if (err && err->empty()) *err = msg;
    png_longjmp(png, 1);
}
// Warnings are dropped so that only fatal errors reach the caller.
void pngWarning(png_structp, png_const_charp) {}

// pos never exceeds size, so size - pos cannot wrap; a request past the end becomes a libpng error
// and a jump back, not an out-of-bounds copy.
void readFn(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<ReadState*>(png_get_io_ptr(png));
    if (n > s->size - s->pos) png_error(png, "file truncated");
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
}

// A sink that refuses bytes turns into a libpng error, so encodeFrom returns false.
void writeFn(png_structp png, png_bytep data, png_size_t n) {
    auto* sink = static_cast<ByteSink*>(png_get_io_ptr(png));
    if (!sink->write(data, n)) png_error(png, "write failed");
}
// No flush step: bytes go to the sink as they are written.
void flushFn(png_structp) {}

// Everything libpng may jump out of lives in this function; only trivially destructible
// locals and objects owned by the caller are touched after setjmp.
bool decodeInto(png_structp png, png_infop info, ReadState& st, RasterImage& img, std::vector<uint8_t>& line,
                std::vector<png_bytep>& rows, std::vector<Rgb>& palette, const DecodeLimits& limits,
                std::string& error) {
    // A nonzero return means pngError jumped here; err is then left empty, so decodePng reports
    // the libpng message instead.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &st, readFn);
    // Width and height are raised to the format maximum here; createChecked enforces the real
    // bounds from DecodeLimits further down.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);

    uint32_t outBits = 24;
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Each palette entry is laid over white using its tRNS alpha, and entries past the alpha count
    // stay opaque, so transparent indexes become plain colours.
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp pal = nullptr;
        int n = 0;
        png_get_PLTE(png, info, &pal, &n);
        png_bytep alpha = nullptr;
        int na = 0;
        if (trns) png_get_tRNS(png, info, &alpha, &na, nullptr);
        for (int i = 0; i < n; ++i) {
            const uint32_t a = i < na ? alpha[i] : 255u;
            palette.push_back({overWhite(pal[i].red, a), overWhite(pal[i].green, a), overWhite(pal[i].blue, a)});
        }
        // The raster has no 2-bit depth, so 2-bit indexes are stored as 4 bits; 1, 4 and 8 keep
        // their depth.
        outBits = depth == 2 ? 4 : static_cast<uint32_t>(depth);
        // 1- and 4-bit indexes already match the raster's packing; only 2-bit rows are unpacked
        // here and repacked into nibbles by convert.
        if (depth < 8 && depth != 1 && depth != 4) png_set_packing(png);  // 2-bit: one index per byte
    } else if (type == PNG_COLOR_TYPE_GRAY && depth == 1 && !trns) {
        // With tRNS, 1-bit gray falls to the next branch instead, so the transparent level can be
        // laid over white.
        outBits = 1;
    } else if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        outBits = 8;
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        // Turns gray into gray+alpha (2 channels), which convert's 8-bit branch lays over white.
        if (trns) png_set_tRNS_to_alpha(png);
        png_set_strip_16(png);
    } else {
        // Colour types end as 8-bit BGR, or BGRA when there is alpha or tRNS; convert handles the
        // 4-channel case.
        if (trns) png_set_tRNS_to_alpha(png);
        png_set_strip_16(png);
        png_set_bgr(png);  // the block's byte order
    }
    // Lets libpng merge the seven passes; png_read_image below then returns finished rows.
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    // Must follow every transform so that rowBytes and channels describe the rows as delivered,
    // not as stored in the file.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const int channels = png_get_channels(png, info);
    if (!createChecked(img, w, h, outBits, limits, "PNG", error,
                       outBits <= 8 && !palette.empty() ? static_cast<int32_t>(palette.size()) : -1))
        return false;
    for (size_t i = 0; i < palette.size(); ++i) img.setColour(static_cast<uint32_t>(i), palette[i]);
    // True when a delivered row already has the raster's own byte layout, e.g. 8-bit gray or BGR
    // without alpha; 2-bit palette, gray+alpha and BGRA need conversion.
    const bool direct = (((outBits == 1 || outBits == 8 || (outBits == 4 && depth == 4)) && channels == 1) ||
                         (outBits == 24 && channels == 3)) &&
                        rowBytes <= img.rowBytes();
    if (direct && interlace == PNG_INTERLACE_NONE) {
        // Rows arrive top first, and the raster stores the bottom line first, so row y goes to
        // stored row h - 1 - y.
        for (uint32_t y = 0; y < h; ++y) png_read_row(png, img.storedRow(static_cast<int32_t>(h - 1 - y)), nullptr);
    } else {
        // Interlaced images need every row present at once; others go through a line.
        const uint64_t total = static_cast<uint64_t>(rowBytes) * (interlace != PNG_INTERLACE_NONE ? h : 1);
        // Bounds that temporary buffer, which can be larger than the raster itself when rows carry
        // alpha.
        if (total > limits.maxPixelBytes * 2 + 1024) {
            error = "PNG: image too large";
            return false;
        }
        line.assign(static_cast<size_t>(total), 0);
        auto convert = [&](uint32_t y, const uint8_t* s) {
            uint8_t* o = img.storedRow(static_cast<int32_t>(h - 1 - y));
            if (direct) {
                std::memcpy(o, s, rowBytes);
            } else if (outBits == 4) {  // 2-bit indexes, one per byte
                // Two 2-bit indexes become one byte, high nibble first: an even x starts a fresh
                // byte, an odd x ORs into its low nibble. Indexes 3 then 2 give 0x32.
                for (uint32_t x = 0; x < w; ++x)
                    o[x >> 1] =
                        (x & 1) ? static_cast<uint8_t>(o[x >> 1] | (s[x] & 15)) : static_cast<uint8_t>(s[x] << 4);
            } else if (outBits == 8) {  // gray + alpha
                // Gray+alpha rows hold two bytes per pixel: the gray level, then its alpha.
                for (uint32_t x = 0; x < w; ++x) o[x] = overWhite(s[2 * x], s[2 * x + 1]);
            } else {
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t* p = s + static_cast<size_t>(x) * channels;
                    uint8_t R, G, B;
                    uint32_t a = 255;
                    // Delivered rows hold blue, green, red and, with four channels, alpha.
                    if (channels >= 3) {  // blue first (png_set_bgr)
                        B = p[0];
                        G = p[1];
                        R = p[2];
                        if (channels == 4) a = p[3];
                    } else {
                        R = G = B = p[0];
                        if (channels == 2) a = p[1];
                    }
                    // Raster order is blue, green, red.
                    o[3 * x] = overWhite(B, a);
                    o[3 * x + 1] = overWhite(G, a);
                    o[3 * x + 2] = overWhite(R, a);
                }
            }
        };
        if (interlace != PNG_INTERLACE_NONE) {
            // Each pointer addresses one full-width row of line, as png_read_image needs.
            rows.resize(h);
            for (uint32_t y = 0; y < h; ++y) rows[y] = line.data() + static_cast<size_t>(y) * rowBytes;
            png_read_image(png, rows.data());
            for (uint32_t y = 0; y < h; ++y) convert(y, rows[y]);
        } else {
            for (uint32_t y = 0; y < h; ++y) {
                png_read_row(png, line.data(), nullptr);
                convert(y, line.data());
            }
        }
    }
    // pHYs is used only in pixels per metre, with both values positive and small enough to stay
    // positive as int32.
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER && rx > 0 && ry > 0 &&
        rx < 0x7FFFFFFF && ry < 0x7FFFFFFF) {
        // Header bytes 24 and 28 hold the raster's resolution in pixels per metre; encodeFrom
        // reads the same offsets back.
        writeI32(img.header() + 24, static_cast<int32_t>(rx));
        writeI32(img.header() + 28, static_cast<int32_t>(ry));
    }
    return true;
}

bool encodeFrom(png_structp png, png_infop info, const RasterImage& image, std::vector<uint8_t>& line) {
    if (setjmp(png_jmpbuf(png))) return false;
    const uint32_t w = static_cast<uint32_t>(image.width());
    const uint32_t h = static_cast<uint32_t>(image.height());
    const uint32_t bits = image.bitsPerPixel();
    // 24-bit rasters become 8-bit RGB; any other depth is written as a palette image of that many
    // bits per index.
    if (bits == 24) {
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
    } else {
        png_set_IHDR(png, info, w, h, static_cast<int>(bits), PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // At most 2^bits entries are written, and at least one, so PLTE is never empty. A 4-bit
        // raster with 20 colours writes 16.
        const uint32_t n = std::min<uint32_t>(image.colourCount(), 1u << bits);
        std::vector<png_color> pal(std::max<uint32_t>(n, 1));
        for (uint32_t i = 0; i < n; ++i) {
            const Rgb c = image.colour(i);
            pal[i] = {c.r, c.g, c.b};
        }
        png_set_PLTE(png, info, pal.data(), static_cast<int>(std::max<uint32_t>(n, 1)));
    }
    // The header values are already pixels per metre, so they pass through unchanged.
    if (image.xDpi() > 0 && image.yDpi() > 0)
        png_set_pHYs(png, info, static_cast<png_uint_32>(readI32(image.header() + 24)),
                     static_cast<png_uint_32>(readI32(image.header() + 28)), PNG_RESOLUTION_METER);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (uint32_t y = 0; y < h; ++y) {
        // imageRow(0) is the top line, which is the order PNG rows are written in.
        const uint8_t* s = image.imageRow(static_cast<int32_t>(y));
        if (bits == 24) {
            for (uint32_t x = 0; x < w; ++x) {
                // Swaps the raster's BGR into PNG's RGB; line has room for width * 3 bytes.
                line[3 * x] = s[3 * x + 2];
                line[3 * x + 1] = s[3 * x + 1];
                line[3 * x + 2] = s[3 * x];
            }
            png_write_row(png, line.data());
        } else {
            // Packed palette rows already match PNG's packed layout: high bits first, rows padded
            // to whole bytes.
            png_write_row(png, s);
        }
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool decodePng(const uint8_t* data, size_t size, RasterImage& out, std::string& error, const DecodeLimits& limits) {
    // Rejects non-PNG input before any libpng state is created.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        error = "PNG: not a PNG file (bad signature)";
        return false;
    }
    std::string libError;
    // The address of libError becomes the error pointer, which pngError fills with the first
    // message.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &libError, pngError, pngWarning);
    if (!png) {
        error = "PNG: out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    ReadState st{data, size, 0, {}};
    RasterImage img;
    std::vector<uint8_t> line;
    std::vector<png_bytep> rows;
    std::vector<Rgb> palette;
    std::string err;
    // decodeInto runs only when the info struct exists; otherwise ok stays false and the generic
    // message is reported.
    const bool ok = info && decodeInto(png, info, st, img, line, rows, palette, limits, err);
    // Runs on success and on a long-jump alike, so libpng state is always released.
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) {
        // Size and limit errors from decodeInto come first, then libpng's text, then a generic
        // message.
        error = !err.empty() ? err : "PNG: " + (libError.empty() ? std::string("cannot decode") : libError);
        return false;
    }
    // out is replaced only once decoding has fully succeeded.
    out.swap(img);
    return true;
}

bool encodePng(const RasterImage& image, ByteSink& sink, std::string& error) {
    std::string libError;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &libError, pngError, pngWarning);
    if (!png) {
        error = "PNG: out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Holds one RGB row for 24-bit images; palette rows are written directly from the raster.
    std::vector<uint8_t> line(static_cast<size_t>(image.width()) * 3 + 8);
    bool ok = false;
    if (info) {
        png_set_write_fn(png, &sink, writeFn, flushFn);
        ok = encodeFrom(png, info, image, line);
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok) error = "PNG: " + (libError.empty() ? std::string("cannot encode") : libError);
    return ok;
}

}  // namespace kestrik::codec
