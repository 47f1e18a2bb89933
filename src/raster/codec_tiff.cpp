// TIFF through libtiff. Reads the first image of a file: 1-bit (any compression
// libtiff decodes, CCITT G3/G4 included), 2/4/8/16-bit gray, 1/2/4/8-bit palette,
// 8/16-bit RGB with or without alpha, strips or tiles; anything else libtiff can
// turn into RGBA (YCbCr, CMYK, separate planes, ...) through its RGBA interface.
// Writes 1-bit rasters as CCITT G4 (black ink on white), others LZW-compressed.
//
// libtiff's warnings and errors never reach standard error: each handle gets its own
// handlers, which collect the first error text for the caller.
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "raster/codecs.h"

namespace kestrik::codec {

namespace {

// Filled by onError with the first libtiff error, so later failures can include the cause.
struct Messages {
    std::string error;
};

// Formats only the first error, cut to 511 characters, prefixed by the module name.
int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* m = static_cast<Messages*>(user);
    if (m && m->error.empty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        m->error = std::string(module ? module : "TIFF") + ": " + buf;
    }
    return 1;  // handled: nothing goes to the global handler
}

// Warnings are swallowed the same way, so nothing reaches the global handlers.
int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// One type serves both directions: with out unset it reads the fixed buffer, and with out set
// every callback, reads included, works on the growing vector.
struct MemFile {
    const uint8_t* data = nullptr;  // reading
    size_t size = 0;
    std::vector<uint8_t>* out = nullptr;  // writing
    uint64_t pos = 0;
};

// Returns 0 at or past the end, and otherwise copies at most what remains.
tmsize_t memRead(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<MemFile*>(h);
    const size_t size = f->out ? f->out->size() : f->size;
    const uint8_t* data = f->out ? f->out->data() : f->data;
    if (n <= 0 || f->pos >= size) return 0;
    const size_t k = std::min<uint64_t>(static_cast<uint64_t>(n), size - f->pos);
    std::memcpy(buf, data + f->pos, k);
    f->pos += k;
    return static_cast<tmsize_t>(k);
}

// A write past the end grows the vector, and resize zero-fills any gap left by an earlier seek
// beyond the end.
tmsize_t memWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<MemFile*>(h);
    if (!f->out || n < 0) return -1;
    const uint64_t end = f->pos + static_cast<uint64_t>(n);
    if (end > f->out->size()) f->out->resize(static_cast<size_t>(end));
    if (n) std::memcpy(f->out->data() + f->pos, buf, static_cast<size_t>(n));
    f->pos = end;
    return n;
}

// A target that wraps around is rejected; a reading handle cannot seek past the end, but a writing
// handle may, and memWrite then fills the gap.
toff_t memSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemFile*>(h);
    const uint64_t size = f->out ? f->out->size() : f->size;
    uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : size;
    const uint64_t np = base + off;
    if (np < base) return static_cast<toff_t>(-1);
    if (!f->out && np > size) return static_cast<toff_t>(-1);
    f->pos = np;
    return np;
}

// The buffers belong to the callers, so closing frees nothing.
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) {
    auto* f = static_cast<MemFile*>(h);
    return f->out ? f->out->size() : f->size;
}
// Mapping is declined, so libtiff reads everything through memRead.
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}

// Closes the handle at scope exit; for writing handles TIFFClose also writes out pending data.
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// Both handlers get m as their user data. A maxAlloc of 0, used when writing, leaves libtiff's
// default allocation limit unchanged.
std::unique_ptr<TIFFOpenOptions, OptionsDeleter> makeOptions(Messages& m, uint64_t maxAlloc) {
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> o(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(o.get(), onError, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(o.get(), onWarning, &m);
    if (maxAlloc)
        TIFFOpenOptionsSetMaxSingleMemAlloc(o.get(), static_cast<tmsize_t>(std::min<uint64_t>(maxAlloc, INT64_MAX)));
    return o;
}

// Adds libtiff's first error, when there was one, in brackets after the caller's text.
std::string fail(const Messages& m, const std::string& what) {
    return "TIFF: " + what + (m.error.empty() ? std::string() : " (" + m.error + ")");
}

// Yields the image's rows top to bottom as libtiff stores them (scanline bytes),
// from strips or from tiles.
class RowReader {
public:
    explicit RowReader(TIFF* t) : m_tiff(t) {}
    // Strip images need only the scanline size. Tiled images also get a band buffer holding one
    // tile row across the full width, which read fills a tile at a time.
    bool init(uint32_t width, std::string& error) {
        m_tiled = TIFFIsTiled(m_tiff);
        m_scanline = static_cast<size_t>(TIFFScanlineSize64(m_tiff));
        if (m_scanline == 0) {
            error = "bad scanline size";
            return false;
        }
        if (m_tiled) {
            uint32_t tw = 0, tl = 0;
            TIFFGetField(m_tiff, TIFFTAG_TILEWIDTH, &tw);
            TIFFGetField(m_tiff, TIFFTAG_TILELENGTH, &tl);
            m_tileRow = static_cast<size_t>(TIFFTileRowSize64(m_tiff));
            m_tileSize = static_cast<size_t>(TIFFTileSize64(m_tiff));
            // A tile must hold at least tl rows of tileRow bytes, or the copy loop in read would
            // run past m_tile.
            if (tw == 0 || tl == 0 || m_tileRow == 0 || m_tileSize == 0 || m_tileSize < m_tileRow * tl) {
                error = "bad tile size";
                return false;
            }
            m_tw = tw;
            m_tl = tl;
            m_width = width;
            // A band of whole tiles covering the full width; bounded by the caller's
            // size checks (tiles are at most the image plus one tile each way).
            const uint64_t across = (static_cast<uint64_t>(width) + tw - 1) / tw;
            const uint64_t band = static_cast<uint64_t>(m_scanline) * tl;
            // Caps the band at 2^31 bytes and the tiles across at 2^24.
            if (band > (1ull << 31) || across > (1u << 24)) {
                error = "tile band too large";
                return false;
            }
            m_band.assign(static_cast<size_t>(band), 0);
            m_tile.assign(m_tileSize, 0);
            // No row starts at UINT32_MAX, so the first read always loads a band.
            m_bandTop = UINT32_MAX;
        }
        return true;
    }
    size_t scanline() const { return m_scanline; }
    // Row y (sequential from 0 for strips) into `dst` of scanline() bytes.
    bool read(uint32_t y, uint8_t* dst) {
        // libtiff needs strip rows in order when strips are compressed; readDirectory asks for
        // rows 0 to h - 1 in sequence.
        if (!m_tiled) return TIFFReadScanline(m_tiff, dst, y, 0) >= 0;
        // First row of the tile row holding y; with tl = 16, y = 37 gives 32.
        const uint32_t top = y - y % m_tl;
        // A band is decoded once and serves every row of that tile row.
        if (top != m_bandTop) {
            // Pixel position of a tile column within the scanline: tiles and rows hold
            // the same sample layout, so the byte offset is (column * tw) * bytes-per-
            // pixel, which equals column * tileRow when tileRow is exactly tw pixels.
            for (uint32_t x = 0; x < m_width; x += m_tw) {
                if (TIFFReadTile(m_tiff, m_tile.data(), x, top, 0, 0) < 0) return false;
                const size_t off = static_cast<size_t>(x / m_tw) * m_tileRow;
                // off tracks the tile's place in the scanline, and n clips the rightmost tile
                // where it reaches past the image edge.
                if (off >= m_scanline) break;
                const size_t n = std::min(m_tileRow, m_scanline - off);
                for (uint32_t r = 0; r < m_tl; ++r)
                    std::memcpy(m_band.data() + static_cast<size_t>(r) * m_scanline + off,
                                m_tile.data() + static_cast<size_t>(r) * m_tileRow, n);
            }
            m_bandTop = top;
        }
        // Rows of the band are stored one scanline apart.
        std::memcpy(dst, m_band.data() + static_cast<size_t>(y - top) * m_scanline, m_scanline);
        return true;
    }

private:
    TIFF* m_tiff;
    bool m_tiled = false;
    size_t m_scanline = 0, m_tileRow = 0, m_tileSize = 0;
    uint32_t m_tw = 0, m_tl = 0, m_width = 0, m_bandTop = 0;
    // m_band holds tl full scanlines for the tile row starting at m_bandTop; m_tile receives one
    // decoded tile.
    std::vector<uint8_t> m_band, m_tile;
};

// Reads sample i from a row packed high bits first and scales it to 8 bits: 1 bit gives 0 or 255,
// 2 bits times 85, 4 bits times 17, so the maximum is always 255. Callers pass 16 as the only
// depth above 8.
uint8_t sample8(const uint8_t* row, uint32_t i, uint16_t bps) {
    switch (bps) {
        case 1:
            return (row[i >> 3] >> (7 - (i & 7))) & 1 ? 255 : 0;
        case 2:
            return static_cast<uint8_t>(((row[i >> 2] >> (6 - 2 * (i & 3))) & 3) * 85);
        case 4:
            return static_cast<uint8_t>(((row[i >> 1] >> (4 - 4 * (i & 1))) & 15) * 17);
        case 8:
            return row[i];
        default: {  // 16 bits in the machine's order: the high byte
            uint16_t v;
            std::memcpy(&v, row + 2 * static_cast<size_t>(i), 2);
            return static_cast<uint8_t>(v >> 8);
        }
    }
}

// Reads the current directory into a new raster, choosing a direct path for common layouts and
// libtiff's RGBA interface for everything else; out is replaced only on success.
bool readDirectory(TIFF* t, RasterImage& out, std::string& error, const DecodeLimits& limits, const Messages& msgs) {
    uint32_t w = 0, h = 0;
    uint16_t spp = 1, bps = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h)) {
        error = fail(msgs, "no image size");
        return false;
    }
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    // With no photometric tag, 1-bit images are read as white-is-zero and deeper ones as
    // black-is-zero.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = bps == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);

    // With one sample per pixel, planar configuration makes no difference.
    const bool contig = planar == PLANARCONFIG_CONTIG || spp == 1;
    const bool intSamples = sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_VOID;
    const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    const bool invert = photometric == PHOTOMETRIC_MINISWHITE;

    // Each direct path needs unsigned integer samples stored contiguously; anything else stays on
    // the RGBA path at 24 bits.
    enum class Path { Bilevel, Palette, Gray, Rgb, Rgba } path = Path::Rgba;
    uint32_t outBits = 24;
    if (contig && intSamples && grey && spp == 1 && bps == 1) {
        path = Path::Bilevel;
        outBits = 1;
    } else if (contig && intSamples && photometric == PHOTOMETRIC_PALETTE && spp == 1 &&
               (bps == 1 || bps == 2 || bps == 4 || bps == 8)) {
        path = Path::Palette;
        // 2-bit indexes widen to 4 bits as the raster has no 2-bit depth.
        outBits = bps == 2 ? 4 : bps;
    } else if (contig && intSamples && grey && (spp == 1 || spp == 2) &&
               (bps == 2 || bps == 4 || bps == 8 || bps == 16)) {
        path = Path::Gray;
        outBits = 8;
    } else if (contig && intSamples && photometric == PHOTOMETRIC_RGB && (spp == 3 || spp == 4) &&
               (bps == 8 || bps == 16)) {
        path = Path::Rgb;
    }
    RasterImage img;
    if (!createChecked(img, w, h, outBits, limits, "TIFF", error)) return false;

    if (path == Path::Palette) {
        uint16_t *rm = nullptr, *gm = nullptr, *bm = nullptr;
        if (!TIFFGetField(t, TIFFTAG_COLORMAP, &rm, &gm, &bm)) {
            error = fail(msgs, "palette image without a colour map");
            return false;
        }
        // libtiff's colour map holds 2^bps entries per channel.
        const uint32_t n = 1u << bps;
        // Colour maps are 16-bit; some old writers stored 8-bit values.
        bool eight = true;
        for (uint32_t i = 0; i < n; ++i)
            if (rm[i] > 255 || gm[i] > 255 || bm[i] > 255) eight = false;
        const int shift = eight ? 0 : 8;
        for (uint32_t i = 0; i < n; ++i)
            img.setColour(i, {uint8_t(rm[i] >> shift), uint8_t(gm[i] >> shift), uint8_t(bm[i] >> shift)});
    }

    if (path == Path::Rgba) {
        const uint64_t px = static_cast<uint64_t>(w) * h;
        // The RGBA buffer takes 4 bytes per pixel and must fit within maxPixelBytes.
        if (px * 4 > limits.maxPixelBytes) {
            error = "TIFF: image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is too large";
            return false;
        }
        char emsg[1024] = "";
        // On refusal, emsg holds libtiff's reason.
        if (!TIFFRGBAImageOK(t, emsg)) {
            error = std::string("TIFF: cannot decode this kind of image (") + emsg + ")";
            return false;
        }
        std::vector<uint32_t> rgba(static_cast<size_t>(px));
        // Bottom-left origin: raster row 0 is the bottom line, like the block.
        if (!TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_BOTLEFT, 0)) {
            error = fail(msgs, "cannot decode image data");
            return false;
        }
        // Row r of the buffer is the r-th line from the bottom, the raster's stored order.
        for (uint32_t r = 0; r < h; ++r) {
            uint8_t* o = img.storedRow(static_cast<int32_t>(r));
            const uint32_t* s = rgba.data() + static_cast<size_t>(r) * w;
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = s[x];
                // Laid over white, giving the raster's blue, green, red order.
                const uint32_t a = TIFFGetA(v);
                // libtiff premultiplies associated alpha; unassociated it leaves as is.
                o[3 * x] = overWhite(TIFFGetB(v), a);
                o[3 * x + 1] = overWhite(TIFFGetG(v), a);
                o[3 * x + 2] = overWhite(TIFFGetR(v), a);
            }
        }
    } else {
        RowReader reader(t);
        std::string e;
        if (!reader.init(w, e)) {
            error = fail(msgs, e);
            return false;
        }
        std::vector<uint8_t> line(reader.scanline() + 8);
        // Gray with two samples and RGB with four carry alpha as their last sample.
        const bool alpha = (path == Path::Gray && spp == 2) || (path == Path::Rgb && spp == 4);
        const size_t rb = img.rowBytes();
        for (uint32_t y = 0; y < h; ++y) {
            uint8_t* o = img.storedRow(static_cast<int32_t>(h - 1 - y));
            // Bilevel and 1-, 4- or 8-bit palette rows are decoded straight into the raster row
            // when a scanline fits; 2-bit palette and all converted rows go through line, so s
            // differs from o whenever repacking is needed.
            uint8_t* s = (path == Path::Bilevel || (path == Path::Palette && bps != 2)) && reader.scanline() <= rb
                             ? o
                             : line.data();
            if (!reader.read(y, s)) {
                error = fail(msgs, "cannot decode row " + std::to_string(y));
                return false;
            }
            switch (path) {
                case Path::Bilevel:
                case Path::Palette:
                    if (s != o) std::memcpy(o, s, std::min(rb, reader.scanline()));
                    // White-is-zero rows are inverted so that 0 is black and 1 white, the layout
                    // writeDirectory recognises as bilevel.
                    if (path == Path::Bilevel && invert)
                        for (size_t i = 0; i < rb; ++i) o[i] = static_cast<uint8_t>(~o[i]);
                    if (path == Path::Palette && bps == 2)
                        for (uint32_t x = 0; x < w; ++x) {
                            // Repacks 2-bit indexes into nibbles, high nibble first; indexes 3
                            // then 2 give 0x32.
                            const uint32_t v = (s[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                            o[x >> 1] = (x & 1) ? static_cast<uint8_t>(o[x >> 1] | v) : static_cast<uint8_t>(v << 4);
                        }
                    break;
                case Path::Gray:
                    for (uint32_t x = 0; x < w; ++x) {
                        // Samples interleave per pixel, so pixel x starts at sample x * spp; with
                        // alpha, it is the next sample.
                        uint8_t v = sample8(s, x * spp, bps);
                        // Inverted before any alpha is applied.
                        if (invert) v = static_cast<uint8_t>(255 - v);
                        if (alpha) v = overWhite(v, sample8(s, x * spp + 1, bps));
                        o[x] = v;
                    }
                    break;
                case Path::Rgb:
                    // Plain 8-bit RGB only needs red and blue swapped.
                    if (bps == 8 && spp == 3) {
                        for (uint32_t x = 0; x < w; ++x) {
                            o[3 * x] = s[3 * x + 2];
                            o[3 * x + 1] = s[3 * x + 1];
                            o[3 * x + 2] = s[3 * x];
                        }
                        break;
                    }
                    for (uint32_t x = 0; x < w; ++x) {
                        const uint32_t i = x * spp;
                        uint8_t R = sample8(s, i, bps), G = sample8(s, i + 1, bps), B = sample8(s, i + 2, bps);
                        if (alpha) {
                            const uint8_t a = sample8(s, i + 3, bps);
                            // Associated colour is already scaled by alpha, so adding 255 - a lays
                            // it over white: R = 100 with a = 128 gives 227.
                            const bool associated = extraCount > 0 && extra && extra[0] == EXTRASAMPLE_ASSOCALPHA;
                            if (associated) {
                                R = static_cast<uint8_t>(std::min(255, R + 255 - a));
                                G = static_cast<uint8_t>(std::min(255, G + 255 - a));
                                B = static_cast<uint8_t>(std::min(255, B + 255 - a));
                            } else {
                                R = overWhite(R, a);
                                G = overWhite(G, a);
                                B = overWhite(B, a);
                            }
                        }
                        o[3 * x] = B;
                        o[3 * x + 1] = G;
                        o[3 * x + 2] = R;
                    }
                    break;
                case Path::Rgba:
                    break;
            }
        }
    }
    // Resolution.
    float xr = 0, yr = 0;
    // The unit defaults to inches; a file marked as having no unit sets no resolution.
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(t, TIFFTAG_YRESOLUTION, &yr) && xr > 0 && yr > 0 &&
        xr < 1e6f && yr < 1e6f && unit != RESUNIT_NONE) {
        // Centimetre values become dots per inch, rounded: 118 per cm gives 299.72 + 0.5, stored
        // as 300.
        const double f = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        img.setDpi(static_cast<int32_t>(xr * f + 0.5), static_cast<int32_t>(yr * f + 0.5));
    }
    out.swap(img);
    return true;
}

// Writes one image as the current directory, rows top to bottom, choosing the encoding from depth
// and palette.
bool writeDirectory(TIFF* t, const RasterImage& image, std::string& error, const Messages& msgs) {
    const uint32_t w = static_cast<uint32_t>(image.width());
    const uint32_t h = static_cast<uint32_t>(image.height());
    const uint32_t bits = image.bitsPerPixel();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    const std::vector<Rgb> pal = image.palette();
    bool bilevel = false, grayRamp = false;
    if (bits == 1) {
        const Rgb c0 = image.colour(0), c1 = image.colour(1);
        // Only a black-then-white palette counts as bilevel; other 1-bit palettes are written as
        // palette images.
        bilevel = c0 == Rgb{0, 0, 0} && c1 == Rgb{255, 255, 255};
    } else if (bits == 8 && pal.size() == 256) {
        // A 256-entry palette with entry i equal to (i, i, i) is written as plain 8-bit gray
        // instead of a colour map.
        grayRamp = true;
        for (uint32_t i = 0; i < 256; ++i)
            if (!(pal[i] == Rgb{uint8_t(i), uint8_t(i), uint8_t(i)})) grayRamp = false;
    }
    if (bilevel) {
        // Black ink on white in the fax convention: 0 is white, so the rows are
        // written inverted.
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        // The whole image is written as a single strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    } else if (bits == 24 || grayRamp) {
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, bits == 24 ? 3 : 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, bits == 24 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    } else {
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        // The colour map has 2^bits entries; entries past the palette stay black, and multiplying
        // by 257 maps 255 to 65535.
        const uint32_t n = 1u << bits;
        std::vector<uint16_t> r(n, 0), g(n, 0), b(n, 0);
        for (uint32_t i = 0; i < n && i < pal.size(); ++i) {
            r[i] = static_cast<uint16_t>(pal[i].r * 257);
            g[i] = static_cast<uint16_t>(pal[i].g * 257);
            b[i] = static_cast<uint16_t>(pal[i].b * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    if (image.xDpi() > 0 && image.yDpi() > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(image.xDpi()));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(image.yDpi()));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    const size_t rb = image.rowBytes();
    // Room for the widest row any branch writes.
    std::vector<uint8_t> line(rb + 3 * static_cast<size_t>(w) + 8);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = image.imageRow(static_cast<int32_t>(y));
        if (bilevel) {
            // Inverting the bits turns black 0 into ink 1.
            for (size_t i = 0; i < rb; ++i) line[i] = static_cast<uint8_t>(~s[i]);
        } else if (bits == 24) {
            for (uint32_t x = 0; x < w; ++x) {
                line[3 * x] = s[3 * x + 2];
                line[3 * x + 1] = s[3 * x + 1];
                line[3 * x + 2] = s[3 * x];
            }
        } else {
            // Gray ramp and palette rows are written as stored.
            std::memcpy(line.data(), s, rb);
        }
        // libtiff needs rows in order when writing strips, which this loop keeps.
        if (TIFFWriteScanline(t, line.data(), y, 0) < 0) {
            error = fail(msgs, "cannot write row " + std::to_string(y));
            return false;
        }
    }
    // Writes the directory; this completes the single image in the file.
    if (!TIFFWriteDirectory(t)) {
        error = fail(msgs, "cannot write directory");
        return false;
    }
    return true;
}

}  // namespace

// Decodes the first image of an in-memory TIFF; later directories are ignored.
bool decodeTiff(const uint8_t* data, size_t size, RasterImage& out, std::string& error, const DecodeLimits& limits) {
    Messages msgs;
    MemFile mf;
    mf.data = data;
    mf.size = size;
    // Uses the pixel byte limit as libtiff's largest single allocation as well.
    auto opts = makeOptions(msgs, limits.maxPixelBytes);
    // The m in the mode turns off memory mapping; memMap would decline it anyway.
    TiffPtr t(TIFFClientOpenExt("memory", "rm", &mf, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap,
                                opts.get()));
    if (!t) {
        error = fail(msgs, "not a readable TIFF file");
        return false;
    }
    return readDirectory(t.get(), out, error, limits, msgs);
}

bool loadTiffFile(const std::string& path, RasterImage& out, std::string& error, const DecodeLimits& limits) {
    Messages msgs;
    auto opts = makeOptions(msgs, limits.maxPixelBytes);
    // Opening the file first keeps a missing or unreadable path apart from a file libtiff rejects.
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) {
        error = "Cannot open " + path;
        return false;
    }
    std::fclose(probe);
    TiffPtr t(TIFFOpenExt(path.c_str(), "r", opts.get()));
    if (!t) {
        error = fail(msgs, "not a readable TIFF file");
        return false;
    }
    return readDirectory(t.get(), out, error, limits, msgs);
}

bool encodeTiff(const RasterImage& image, std::vector<uint8_t>& out, std::string& error) {
    Messages msgs;
    std::vector<uint8_t> bytes;
    MemFile mf;
    mf.out = &bytes;
    auto opts = makeOptions(msgs, 0);
    TiffPtr t(TIFFClientOpenExt("memory", "w", &mf, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap,
                                opts.get()));
    if (!t) {
        error = fail(msgs, "cannot start a TIFF file");
        return false;
    }
    if (!writeDirectory(t.get(), image, error, msgs)) return false;
    // Closing the handle writes out the remaining data, so bytes is complete only after this
    // reset.
    t.reset();
    out.swap(bytes);
    return true;
}

bool saveTiffFile(const RasterImage& image, const std::string& path, std::string& error) {
    Messages msgs;
    auto opts = makeOptions(msgs, 0);
    TiffPtr t(TIFFOpenExt(path.c_str(), "w", opts.get()));
    if (!t) {
        error = fail(msgs, "cannot create " + path);
        return false;
    }
    if (!writeDirectory(t.get(), image, error, msgs)) return false;
    // Flush errors arrive only through onError, so msgs is checked after flushing; the handle is
    // closed when t goes out of scope.
    TIFFFlush(t.get());
    if (!msgs.error.empty()) {
        error = fail(msgs, "write failed");
        return false;
    }
    return true;
}

}  // namespace kestrik::codec
