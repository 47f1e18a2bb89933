// GIF through giflib. Reads the first image of the file (its own size, not the
// logical screen) with its local or global colour map; a transparent index shows as
// white. Writes one image: palette rasters as they are, true colour with its exact
// colours when there are at most 256, otherwise quantised by giflib.
#include <gif_lib.h>

#include <cstring>
#include <map>

#include "raster/codecs.h"

namespace kestrik::codec {

namespace {

// Cursor over the in-memory file that giflib pulls bytes from through readFn; pos only advances by
// what readFn copied, so it never passes size.
struct GifReadState {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Copies at most the bytes still left, so near the end of the data it returns a short count, and 0
// once pos has reached size.
int readFn(GifFileType* gif, GifByteType* buf, int n) {
    auto* s = static_cast<GifReadState*>(gif->UserData);
    if (n <= 0) return 0;
    const size_t k = std::min<size_t>(static_cast<size_t>(n), s->size - s->pos);
    std::memcpy(buf, s->data + s->pos, k);
    s->pos += k;
    return static_cast<int>(k);
}

int writeFn(GifFileType* gif, const GifByteType* buf, int n) {
    auto* sink = static_cast<ByteSink*>(gif->UserData);
    // The full count is reported only when the sink accepted every byte; otherwise 0 is returned
    // to giflib.
    return n > 0 && sink->write(buf, static_cast<size_t>(n)) ? n : 0;
}

}  // namespace

bool decodeGif(const uint8_t* data, size_t size, RasterImage& out, std::string& error, const DecodeLimits& limits) {
    // Only the three letters of the six-byte signature are checked here; the version that follows
    // is left to giflib.
    if (size < 6 || std::memcmp(data, "GIF", 3) != 0) {
        error = "GIF: not a GIF file (bad signature)";
        return false;
    }
    GifReadState st{data, size, 0};
    int err = 0;
    GifFileType* gif = DGifOpen(&st, readFn, &err);
    if (!gif) {
        error = std::string("GIF: ") + (GifErrorString(err) ? GifErrorString(err) : "cannot open");
        return false;
    }
    // Closes the giflib handle on every return below, the error returns included.
    struct Closer {
        GifFileType* g;
        ~Closer() {
            int e = 0;
            DGifCloseFile(g, &e);
        }
    } closer{gif};
    // Walk the records up to the first image, reading it row by row into our own
    // buffer after its size has been checked (DGifSlurp would allocate first).
    int transparent = -1;
    while (true) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) {
            error = std::string("GIF: ") + (GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "cannot decode");
            return false;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            error = "GIF: no image in the file";
            return false;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK) {
                error = "GIF: bad extension block";
                return false;
            }
            // ext[0] is the sub-block's length byte, and a graphics control block carries at least
            // 4 data bytes, so shorter blocks are skipped.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks must be consumed so that the next record type is read at
            // the right offset; ext becomes null after the last one.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) != GIF_OK) {
                    error = "GIF: bad extension block";
                    return false;
                }
            }
            continue;
        }
        // Any other record type is skipped and the walk goes on.
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) != GIF_OK) {
            error = "GIF: bad image descriptor";
            return false;
        }
        break;
    }
    const GifImageDesc& desc = gif->Image;
    // A local colour map takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0 || map->ColorCount > 256) {
        error = "GIF: no colour map";
        return false;
    }
    const int w = desc.Width;
    const int h = desc.Height;
    const uint32_t colours = static_cast<uint32_t>(map->ColorCount);
    RasterImage img;
    // Size and decode limits are checked here, before any pixel data is read; the palette depth
    // comes from the colour count.
    if (!createChecked(img, w, h, bitsForColours(colours), limits, "GIF", error, static_cast<int32_t>(colours)))
        return false;
    for (uint32_t i = 0; i < colours; ++i)
        img.setColour(i, {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    // A transparent index that lies beyond the colour map is ignored.
    if (transparent >= 0 && static_cast<uint32_t>(transparent) < colours)
        img.setColour(static_cast<uint32_t>(transparent), {255, 255, 255});
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    auto readRow = [&](int y) {
        if (DGifGetLine(gif, line.data(), w) != GIF_OK) return false;
        // Indexes past the end of the map are stored as 0, so every pixel points to a defined
        // palette entry.
        for (int x = 0; x < w; ++x) img.setPixel(x, y, line[x] < colours ? line[x] : 0u);
        return true;
    };
    bool ok = true;
    // Interlaced rows arrive in four passes. For h = 10: pass 0 gives rows 0 and 8, pass 1 gives
    // row 4, pass 2 gives rows 2 and 6, and pass 3 gives rows 1, 3, 5, 7 and 9, which is all ten
    // rows.
    if (desc.Interlace) {
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4 && ok; ++pass)
            for (int y = kStart[pass]; y < h && ok; y += kStep[pass]) ok = readRow(y);
    } else {
        for (int y = 0; y < h && ok; ++y) ok = readRow(y);
    }
    if (!ok) {
        error = std::string("GIF: image data ") +
                (GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "cannot be decoded");
        return false;
    }
    // out is replaced only once the whole image has decoded.
    out.swap(img);
    return true;
}

bool encodeGif(const RasterImage& image, ByteSink& sink, std::string& error) {
    const int w = image.width();
    const int h = image.height();
    // The screen and image descriptors store each dimension in 16 bits.
    if (w > 65535 || h > 65535) {
        error = "GIF: images are at most 65535 pixels a side";
        return false;
    }
    const uint32_t bits = image.bitsPerPixel();
    std::vector<GifByteType> pixels(static_cast<size_t>(w) * h);
    std::vector<GifColorType> colours;
    // A palette raster keeps its own table and indexes unchanged.
    if (bits <= 8) {
        const uint32_t n = image.colourCount();
        for (uint32_t i = 0; i < n; ++i) {
            const Rgb c = image.colour(i);
            colours.push_back({c.r, c.g, c.b});
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[static_cast<size_t>(y) * w + x] = static_cast<GifByteType>(image.pixel(x, y));
    } else {
        // Maps each distinct pixel value to a palette index in the order of first appearance, and
        // colours grows in step with it; the low byte of the value becomes Red.
        std::map<uint32_t, uint32_t> seen;
        bool exact = true;
        for (int y = 0; y < h && exact; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t v = image.pixel(x, y);
                auto it = seen.find(v);
                if (it == seen.end()) {
                    // A 257th distinct colour stops the exact scan: break leaves the row loop, and
                    // the outer loop stops because exact is false.
                    if (seen.size() == 256) {
                        exact = false;
                        break;
                    }
                    it = seen.emplace(v, static_cast<uint32_t>(seen.size())).first;
                    colours.push_back({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
                }
                pixels[static_cast<size_t>(y) * w + x] = static_cast<GifByteType>(it->second);
            }
        // Fallback path: the pixels are split into separate R, G and B arrays, and
        // GifQuantizeBuffer then rewrites pixels as indexes and fills at most mapSize entries.
        if (!exact) {
            const size_t n = static_cast<size_t>(w) * h;
            std::vector<GifByteType> r(n), g(n), b(n);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Rgb c = image.pixelColour(x, y);
                    const size_t i = static_cast<size_t>(y) * w + x;
                    r[i] = c.r;
                    g[i] = c.g;
                    b[i] = c.b;
                }
            int mapSize = 256;
            colours.assign(256, {0, 0, 0});
            if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &mapSize, r.data(), g.data(),
                                  b.data(), pixels.data(), colours.data()) != GIF_OK) {
                error = "GIF: cannot reduce the colours";
                return false;
            }
            // Keeps at least one entry even if the quantiser reports a size of zero.
            colours.resize(static_cast<size_t>(std::max(mapSize, 1)));
        }
    }
    // A GIF colour map holds a power of two entries, with at least 2. For example, 5 colours give
    // mapBits 3, so the map has 8 entries, padded with black.
    int mapBits = 1;
    while ((1u << mapBits) < colours.size()) ++mapBits;
    colours.resize(size_t(1) << mapBits, {0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(1 << mapBits, colours.data());
    if (!map) {
        error = "GIF: out of memory";
        return false;
    }
    int err = 0;
    GifFileType* gif = EGifOpen(&sink, writeFn, &err);
    if (!gif) {
        GifFreeMapObject(map);
        error = "GIF: cannot start the file";
        return false;
    }
    // Writes only a global map; the image descriptor has no local map and is not interlaced.
    bool ok = EGifPutScreenDesc(gif, w, h, mapBits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, pixels.data() + static_cast<size_t>(y) * w, w) == GIF_OK;
    if (!ok) error = std::string("GIF: ") + (GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "write failed");
    // The file is closed even after an error, but a close failure replaces the message only when
    // everything before it succeeded, so the first error is the one kept.
    if (EGifCloseFile(gif, &err) != GIF_OK && ok) {
        ok = false;
        error = "GIF: write failed";
    }
    // Every return after GifMakeMapObject frees the map, the early EGifOpen failure included.
    GifFreeMapObject(map);
    return ok;
}

}  // namespace kestrik::codec
