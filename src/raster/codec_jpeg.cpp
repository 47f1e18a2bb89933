// JPEG through libjpeg-turbo. Gray files become 8-bit gray rasters, everything else
// 24-bit (CMYK, as Adobe writes it inverted, is converted to RGB). Writing stores a
// palette raster whose colours are all gray as gray and anything else as colour.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "raster/codecs.h"

namespace kestrik::codec {

namespace {

// pub must stay the first member, because cinfo->err points to it and the callbacks cast that
// pointer back to the whole ErrorMgr.
struct ErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
    bool truncated;
};

// Formats the message into text, then jumps back to the setjmp in decodeInto or encodeFrom; it
// never returns to libjpeg.
void errorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorMgr*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->text);
    longjmp(e->jump, 1);
}
// Drops the messages libjpeg would otherwise print.
void outputMessage(j_common_ptr) {}
// Warnings are tolerated as a viewer tolerates them, except running out of data: a
// truncated file is reported, not shown half gray.
void emitMessage(j_common_ptr cinfo, int level) {
    // A negative level is a warning; JWRN_JPEG_EOF is raised when the data ran out before the
    // image ended.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<ErrorMgr*>(cinfo->err)->truncated = true;
}

// An 8-bit palette where index i is the gray level i, so the stored index bytes already are gray
// samples.
bool isGrayRamp(const RasterImage& image) {
    if (image.bitsPerPixel() != 8 || image.colourCount() != 256) return false;
    for (uint32_t i = 0; i < 256; ++i)
        if (!(image.colour(i) == Rgb{uint8_t(i), uint8_t(i), uint8_t(i)})) return false;
    return true;
}

// A palette raster whose colours are all gray (a binary sheet, a gray scan) is stored
// as a gray JPEG.
bool allGray(const RasterImage& image) {
    // True-colour rasters are always written as colour, even when every pixel is gray.
    if (image.bitsPerPixel() > 8) return false;
    for (uint32_t i = 0; i < image.colourCount(); ++i)
        if (!image.colour(i).isGray()) return false;
    return true;
}

// pub must stay first so the dest pointer can be cast back. The 64 KiB buffer is flushed whole
// each time it fills, and flushed in part at the end.
struct SinkDest {
    jpeg_destination_mgr pub;
    ByteSink* sink;
    bool failed;
    JOCTET buffer[65536];
};

void initDest(j_compress_ptr c) {
    auto* d = reinterpret_cast<SinkDest*>(c->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
}
boolean emptyDest(j_compress_ptr c) {
    auto* d = reinterpret_cast<SinkDest*>(c->dest);
    // A sink failure is only recorded. TRUE still goes back to libjpeg so compression runs on, and
    // encodeJpeg checks failed afterwards.
    if (!d->sink->write(d->buffer, sizeof d->buffer)) d->failed = true;
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
    return TRUE;
}
void termDest(j_compress_ptr c) {
    auto* d = reinterpret_cast<SinkDest*>(c->dest);
    // Writes only the filled part of the buffer.
    const size_t n = sizeof d->buffer - d->pub.free_in_buffer;
    if (n && !d->sink->write(d->buffer, n)) d->failed = true;
}

bool decodeInto(jpeg_decompress_struct& c, ErrorMgr& em, const uint8_t* data, size_t size, RasterImage& img,
                std::vector<uint8_t>& line, const DecodeLimits& limits, std::string& error) {
    // Nonzero when errorExit has jumped back; decodeJpeg then destroys the decompressor.
    if (setjmp(em.jump)) {
        error = std::string("JPEG: ") + em.text;
        return false;
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data, static_cast<unsigned long>(size));
    jpeg_read_header(&c, TRUE);
    const bool gray = c.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    // CMYK is read as raw CMYK and converted below; every other colour space is decoded straight
    // into BGR rows.
    c.out_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    // Refuse before decoding starts: the size is known from the header.
    if (!createChecked(img, c.image_width, c.image_height, gray ? 8 : 24, limits, "JPEG", error)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpeg_start_decompress(&c);
    // No scaling was requested, so the output size must match the header size the raster was
    // created with.
    if (c.output_width != c.image_width || c.output_height != c.image_height) {
        error = "JPEG: unexpected output size";
        jpeg_destroy_decompress(&c);
        return false;
    }
    const uint32_t w = c.output_width;
    const uint32_t h = c.output_height;
    // The line buffer is only needed for CMYK, at 4 bytes a pixel.
    if (cmyk) line.resize(static_cast<size_t>(w) * 4);
    while (c.output_scanline < h) {
        const uint32_t y = c.output_scanline;
        // Stored rows are filled from the last: with h = 100, scanline 0 goes to stored row 99.
        uint8_t* o = img.storedRow(static_cast<int32_t>(h - 1 - y));
        JSAMPROW row = cmyk ? line.data() : o;
        // If no row comes back, the loop stops; a short file shows up through the truncated flag.
        if (jpeg_read_scanlines(&c, &row, 1) != 1) break;
        if (cmyk) {
            // Adobe CMYK JPEGs hold inverted values: 255 is no ink.
            const bool adobe = c.saw_Adobe_marker;
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* p = line.data() + 4 * static_cast<size_t>(x);
                uint32_t C = p[0], M = p[1], Y = p[2], K = p[3];
                if (!adobe) {
                    C = 255 - C;
                    M = 255 - M;
                    Y = 255 - Y;
                    K = 255 - K;
                }
                // Each channel is (ink value times black value) / 255 on uninverted data, written
                // in B, G, R order. For example, Adobe C=255, M=0, Y=255, K=255 gives B=255, G=0,
                // R=255, which is magenta.
                o[3 * x] = static_cast<uint8_t>(Y * K / 255);
                o[3 * x + 1] = static_cast<uint8_t>(M * K / 255);
                o[3 * x + 2] = static_cast<uint8_t>(C * K / 255);
            }
        }
    }
    // Unit 1 is dots per inch. Unit 2 is dots per centimetre, so 118 becomes 118*2.54+0.5 = 300
    // dpi.
    if (c.density_unit == 1 && c.X_density > 0 && c.Y_density > 0) img.setDpi(c.X_density, c.Y_density);
    if (c.density_unit == 2 && c.X_density > 0 && c.Y_density > 0)
        img.setDpi(static_cast<int32_t>(c.X_density * 2.54 + 0.5), static_cast<int32_t>(c.Y_density * 2.54 + 0.5));
    // Refuses the image after reading what exists, rather than returning it with its missing part
    // filled in.
    if (em.truncated) {
        error = "JPEG: file truncated";
        jpeg_destroy_decompress(&c);
        return false;
    }
    // Only the success path finishes the decompression before destroying it.
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return true;
}

bool encodeFrom(jpeg_compress_struct& c, ErrorMgr& em, SinkDest& dest, const RasterImage& image,
                std::vector<uint8_t>& line, int quality, std::string& error) {
    if (setjmp(em.jump)) {
        error = std::string("JPEG: ") + em.text;
        return false;
    }
    jpeg_create_compress(&c);
    c.dest = &dest.pub;
    const uint32_t w = static_cast<uint32_t>(image.width());
    const uint32_t h = static_cast<uint32_t>(image.height());
    // A gray ramp's index bytes are already gray samples, and 24-bit rows are already BGR, so both
    // kinds of row go to libjpeg unchanged.
    const bool ramp = isGrayRamp(image);
    const bool gray = allGray(image);
    c.image_width = w;
    c.image_height = h;
    c.input_components = gray ? 1 : 3;
    c.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    // Density is written only when both values fit the 16-bit fields.
    if (image.xDpi() > 0 && image.yDpi() > 0 && image.xDpi() < 65536 && image.yDpi() < 65536) {
        c.density_unit = 1;
        c.X_density = static_cast<UINT16>(image.xDpi());
        c.Y_density = static_cast<UINT16>(image.yDpi());
    }
    jpeg_start_compress(&c, TRUE);
    const uint32_t bits = image.bitsPerPixel();
    while (c.next_scanline < h) {
        const int32_t y = static_cast<int32_t>(c.next_scanline);
        const uint8_t* s = image.imageRow(y);
        JSAMPROW row;
        if (ramp || bits == 24) {
            // libjpeg's row type is non-const, but it only reads input rows.
            row = const_cast<uint8_t*>(s);
        } else if (gray) {
            // Every colour in a gray palette is gray, so its red value is the gray level.
            for (uint32_t x = 0; x < w; ++x) line[x] = image.colour(image.pixel(static_cast<int32_t>(x), y)).r;
            row = line.data();
        } else {
            // Any other palette raster is expanded to BGR through its colour table.
            for (uint32_t x = 0; x < w; ++x) {
                const Rgb col = image.colour(image.pixel(static_cast<int32_t>(x), y));
                line[3 * x] = col.b;
                line[3 * x + 1] = col.g;
                line[3 * x + 2] = col.r;
            }
            row = line.data();
        }
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

}  // namespace

bool decodeJpeg(const uint8_t* data, size_t size, RasterImage& out, std::string& error, const DecodeLimits& limits) {
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) {
        error = "JPEG: not a JPEG file (no start-of-image marker)";
        return false;
    }
    jpeg_decompress_struct c{};
    ErrorMgr em{};
    c.err = jpeg_std_error(&em.pub);
    em.pub.error_exit = errorExit;
    em.pub.output_message = outputMessage;
    em.pub.emit_message = emitMessage;
    RasterImage img;
    std::vector<uint8_t> line;
    std::string err;
    if (!decodeInto(c, em, data, size, img, line, limits, err)) {
        jpeg_destroy_decompress(&c);
        error = err;
        return false;
    }
    out.swap(img);
    return true;
}

bool encodeJpeg(const RasterImage& image, ByteSink& sink, std::string& error, int quality) {
    jpeg_compress_struct c{};
    ErrorMgr em{};
    c.err = jpeg_std_error(&em.pub);
    em.pub.error_exit = errorExit;
    em.pub.output_message = outputMessage;
    em.pub.emit_message = emitMessage;
    // The 64 KiB output buffer lives on the heap, not on the stack.
    auto dest = std::make_unique<SinkDest>();
    dest->pub.init_destination = initDest;
    dest->pub.empty_output_buffer = emptyDest;
    dest->pub.term_destination = termDest;
    dest->sink = &sink;
    dest->failed = false;
    // Sized for 3 bytes a pixel, which covers both the gray and the BGR uses of line.
    std::vector<uint8_t> line(static_cast<size_t>(image.width()) * 3 + 8);
    std::string err;
    if (!encodeFrom(c, em, *dest, image, line, quality, err)) {
        // Releases libjpeg's memory after a jump; on success encodeFrom has already destroyed the
        // compressor.
        jpeg_destroy_compress(&c);
        error = err;
        return false;
    }
    // Sink errors do not stop libjpeg, so they are only noticed here, after compression has
    // finished.
    if (dest->failed) {
        error = "JPEG: write failed";
        return false;
    }
    return true;
}

}  // namespace kestrik::codec
