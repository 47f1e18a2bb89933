/*
 * Holds and changes the document's single raster. Loading goes through the library image, saving
 * goes through a chosen filter, and every whole-raster command ends in initialiseRaster, which
 * copies the block's size, depth and row length into the document's fields and rebuilds the
 * display palette and colour tables. Decolouring, deskewing, cropping and gray-map marking work on
 * the RasterImage inside the library directly, while filters, turns and resampling go through
 * LibraryImage calls. Loading always calls drop first, so a failed load leaves no raster. Every
 * size-changing command reinitialises before returning, in full or, for cropping, pixels only.
 */
#include "raster/raster_document.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "base/message_text.h"
#include "base/operator.h"
#include "raster/codecs.h"

namespace kestrik {

// Seven display colours that buildRasterPalette writes into table entries 249 through 255 when
// markers are asked for, in the order of the index comments, starting at kFirstMarkerIndex.
const std::array<Rgb, 7> markerColours = {{
    {255, 0, 0},      // 249 red: binarization results
    {0, 255, 0},      // 250 green
    {255, 255, 0},    // 251 yellow
    {0, 0, 255},      // 252 blue
    {255, 0, 255},    // 253 magenta
    {0, 255, 255},    // 254 cyan
    {255, 255, 255},  // 255 white
}};

// Leaves the document with no raster: resetting library makes rasterHandle return null, so every
// command below returns early until the next load.
void RasterDocument::drop() {
    library.reset();
    // The result and pending edits belong to the raster that goes.
    binaryResult.clear();
    // The revision rises so anything keyed on it sees that the old result is gone, even though no
    // new one exists.
    ++resultRevision;
    // An empty rectangle, because the pending edit region belonged to the raster just dropped.
    editedRect = {};
    rasterPalette.reset();
    // Zero matches no real depth, so the next initialiseRaster always rebuilds the palette.
    paletteBitCount = 0;
}

// Copies the raster's colour table into the palette, optionally first writing the marker colours
// into the raster's own table so the pixels and the display agree. A raster with no block or a
// zero colour count, such as a 24-bit raster without a colours-used field, gives false and leaves
// the palette untouched.
bool buildRasterPalette(RasterImage& raster, LogicalPalette& palette, bool markers) {
    if (raster.empty()) return false;
    const uint32_t n = raster.colourCount();
    if (n == 0) return false;
    // Marker colours go in only for a full 256-entry table whose first and last entries are gray,
    // so a colour-mapped 8-bit raster keeps its table. Any pixels already at 249..255 then show in
    // marker colours.
    if (markers && n == 256 && raster.colour(0).isGray() && raster.colour(255).isGray())
        for (uint32_t i = 0; i < markerColours.size(); ++i) raster.setColour(kFirstMarkerIndex + i, markerColours[i]);
    palette.version = 0x300;
    palette.entries = raster.palette();
    return true;
}

// Entries past the colour count stay zero, and a raster with no table yields all-zero tables.
// Example for colour (200, 100, 50): intensity 350 / 3 = 116, redMinusBlue 150, redExcess (400 -
// 50 - 100) / 2 = 125, red 200.
ColourFeatureTables computeColourFeatureTables(const RasterImage& raster) {
    ColourFeatureTables t;
    // Capped at 256 because each table has 256 slots.
    const uint32_t n = std::min<uint32_t>(raster.colourCount(), 256);
    for (uint32_t i = 0; i < n; ++i) {
        const Rgb c = raster.colour(i);
        t.intensity[i] = static_cast<int16_t>((c.r + c.g + c.b) / 3);
        t.redMinusBlue[i] = static_cast<int16_t>(c.r - c.b);
        t.redExcess[i] = static_cast<int16_t>((2 * c.r - c.b - c.g) / 2);  // C++ division truncates toward zero
        t.red[i] = static_cast<int16_t>(c.r);
    }
    return t;
}

// Precondition: the document's library image already holds the new block. With no valid raster
// nothing is touched.
void initialiseRaster(RasterDocument& doc, bool blackBackground, bool pixelsOnly) {
    RasterImage* raster = doc.rasterHandle();
    if (!raster) return;
    // A block stored top-down would be read upside down by every row routine; it is
    // turned bottom-up instead of being thrown away.
    makeBottomUp(*raster);
    doc.rasterWidth = static_cast<uint32_t>(raster->width());
    doc.rasterHeight = static_cast<uint32_t>(raster->height());
    doc.bitsPerPixel = raster->bitsPerPixel();
    doc.rowBytes = raster->rowBytes();
    // The black-background display for a binary raster: ink (index 0) shows as blue (0, 0, 254)
    // and background (index 1) as black. saveRasterAs recognises the blue value 254 when it
    // restores these colours.
    if (blackBackground && doc.bitsPerPixel == 1) {
        raster->setColour(0, {0, 0, 254});
        raster->setColour(1, {0, 0, 0});
    }
    // The scroll size pair is set on every call, including the pixels-only calls after deskewing
    // and cropping.
    doc.sizeX = raster->width();
    doc.sizeY = raster->height();
    if (pixelsOnly) return;
    // The palette is rebuilt unless both the raster and the held palette are 1-bit; in that case
    // the held palette is kept as it is.
    if (!(doc.bitsPerPixel == 1 && doc.paletteBitCount == 1 && doc.rasterPalette)) {
        // Recording the depth here is what lets a later 1-bit reinitialisation keep this palette.
        doc.paletteBitCount = doc.bitsPerPixel;
        LogicalPalette palette;
        if (buildRasterPalette(*raster, palette, false))
            doc.rasterPalette = std::move(palette);
        else
            doc.rasterPalette.reset();  // true colour keeps no palette
    }
    const uint32_t colours = raster->colourCount();
    // Only 8-bit rasters with 4 to 256 table entries refresh paletteIsColour and colourTables. For
    // any other raster both keep the values left by an earlier raster.
    if (doc.bitsPerPixel == 8 && colours >= 4 && colours <= 256) {
        doc.paletteIsColour = false;
        for (uint32_t i = 0; i < colours; ++i) {
            const Rgb c = raster->colour(i);
            // A single entry whose red, green and blue differ is enough to mark the table as
            // colour; the loop still runs to the end.
            if (c.r != c.g || c.r != c.b) doc.paletteIsColour = true;
        }
        doc.colourTables = computeColourFeatureTables(*raster);
    }
}

// Takes the text after the last dot of the file name only, so a dot in a directory name is
// ignored. For example, "Scan.TIF" gives "tif", and a name without a dot gives an empty string.
static std::string lowerExtension(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string e = name.substr(dot + 1);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}

// The lower-cased extension is looked up by formatForExtension; false means it names no format
// that function knows.
bool rasterFormatForPath(const std::string& path, ImageFormatCode& code) {
    return formatForExtension(lowerExtension(path), code);
}

// The extension is checked before anything is dropped, so an unknown extension keeps the open
// raster. Once the check passes, the old raster is dropped before decoding, so a decoding failure
// leaves none.
bool loadRasterCommand(RasterDocument& doc, const std::string& path, bool blackBackground, Operator& op) {
    ImageFormatCode code;
    if (!rasterFormatForPath(path, code)) {
        op.message("请打开影像文件", MessageIcon::Warning);
        return false;
    }
    doc.drop();
    auto image = std::make_unique<LibraryImage>(path, code);
    // An image that failed to decode is reported with its own error text and is destroyed when
    // image goes out of scope, leaving library null.
    if (image->isValid()) {
        doc.library = std::move(image);
    } else {
        op.message(image->lastError(), MessageIcon::Error);
    }
    // Also reached after the library's own error, so a failed decode shows two messages: the
    // library's text, then the general load error.
    if (!doc.rasterHandle()) {
        op.message(MessageText(MessageId::LoadRasterError), MessageIcon::Error);
        return false;
    }
    initialiseRaster(doc, blackBackground);
    // shrink_to_fit asks for the second pixel block's memory to be released and not just emptied,
    // since its size belonged to the previous raster.
    doc.thinBuffer.clear();
    doc.thinBuffer.shrink_to_fit();
    return true;
}

const char kRasterSaveFilter[] =
    "(影像文件)|*.*|(*.BMP)|*.bmp|(*.PCX)|*.pcx|(*.TIF)|*.tif|(*.TIFF)|*.tiff|(*.JPG)|*.jpg|(*.JPEG)|*.JPEG|(*.GIF)|*."
    "gif|(*.PNG)|*.png|(*.ICO)|*.ico|(*.TGA)|*.tga|(*.WBMP)|*.wbmp|(*.WMF)|*.WMF|(*.EMF)|*.emf||";

// Slot k holds the extension of filter k + 1. Filter 1, the any-file filter, adds nothing, and the
// last slot is empty.
const std::array<const char*, 15> kRasterSaveExtensions = {"",    "bmp", "pcx", "tif",  "tiff", "jpg", "jpeg", "gif",
                                                           "png", "ico", "tga", "wbmp", "wmf",  "emf", ""};

// Example: typed "sheet" with filter 5 gives "sheet.tiff" from slot 4. "sheet.v2" keeps its name
// because any dot in the file name part counts as an extension.
std::string rasterSaveName(const std::string& typed, int filterIndex) {
    const std::string name = std::filesystem::path(typed).filename().string();
    if (name.find('.') != std::string::npos) return typed;
    // Filter numbers outside 2..14, including the any-file filter 1, leave the name bare.
    if (filterIndex < 2 || filterIndex > 14) return typed;
    return typed + "." + kRasterSaveExtensions[static_cast<size_t>(filterIndex - 1)];
}

// Needs an open raster. The extension of the final name picks the codec, and the library image
// writes its own block.
bool saveRasterAs(RasterDocument& doc, const std::string& typedName, int filterIndex, Operator& op) {
    RasterImage* raster = doc.rasterHandle();
    if (!raster) return false;
    const std::string path = rasterSaveName(typedName, filterIndex);
    ImageFormatCode code;
    const std::string ext = lowerExtension(path);
    // "thn" is refused here even where opening accepts it. An unknown extension is reported
    // without touching the raster.
    if (ext == "thn" || !formatForExtension(ext, code)) {
        op.message("影像文件名错!", MessageIcon::Warning);
        return false;
    }
    // A binary raster goes out black on white whatever its display colours, so the
    // file reads back with the ink as ink; the display colours come back afterwards.
    // (Only PCX did this once; a blue-on-black palette in a BMP or PNG made the
    // background read back as ink.)
    const bool binary = raster->bitsPerPixel() == 1;
    // For a binary raster the two table entries are kept here, overwritten with black ink and
    // white background for the write, and put back after it whether or not the save succeeded.
    Rgb old0, old1;
    if (binary) {
        old0 = raster->colour(0);
        old1 = raster->colour(1);
        raster->setColour(0, {0, 0, 0});
        raster->setColour(1, {255, 255, 255});
    }
    const bool ok = doc.library->save(path, code);
    if (binary) {
        // A blue value of 254 in entry 0 identifies the black-background display set by
        // initialiseRaster, and that pair is written back as such. Any other pair is restored as
        // it was kept.
        if (old0.b == 254) {
            raster->setColour(0, {0, 0, 254});
            raster->setColour(1, {0, 0, 0});
        } else {
            raster->setColour(0, old0);
            raster->setColour(1, old1);
        }
    }
    // The library's error text comes first, then the general save error.
    if (!ok) {
        op.message(doc.library->lastError(), MessageIcon::Error);
        op.message(MessageText(MessageId::SaveRasterError), MessageIcon::Error);
    }
    return ok;
}

// The file is read into a local image and swapped in only on success. out is cleared first, so a
// failed read leaves it empty.
bool readBitmapFile(const std::string& path, RasterImage& out, std::string& error) {
    out.clear();
    RasterImage img;
    if (!loadImage(path, ImageFormatCode::Bmp, img, error)) return false;
    out.swap(img);
    return true;
}

// The format is fixed to BMP whatever the path's extension.
bool writeBitmapFile(const RasterImage& image, const std::string& path, std::string& error) {
    return saveImage(image, path, ImageFormatCode::Bmp, error);
}

// Only an 8-bit raster qualifies. Every pixel at 249..255 is first pulled down to 248, leaving
// those indexes to the binarization markers. The marker colours then enter the table only if it
// has 256 entries with gray ends.
bool grayMapAddIndexColor(RasterDocument& doc) {
    RasterImage* raster = doc.rasterHandle();
    if (!raster || raster->bitsPerPixel() != 8) return false;
    const int32_t w = raster->width();
    for (int32_t r = 0; r < raster->height(); ++r) {
        uint8_t* row = raster->storedRow(r);
        // Only the first width bytes of each row are touched, so row padding keeps its values.
        for (int32_t x = 0; x < w; ++x)
            if (row[x] >= kFirstMarkerIndex) row[x] = kFirstMarkerIndex - 1;
    }
    LogicalPalette palette;
    if (buildRasterPalette(*raster, palette, true))
        doc.rasterPalette = std::move(palette);
    else
        doc.rasterPalette.reset();
    // True even when no palette could be built, since the pixel values were still changed.
    return true;
}

// Works on the stored block directly; an empty raster and a 24-bit raster are refused.
bool decolorRaster(RasterImage& raster) {
    if (raster.empty() || raster.bitsPerPixel() > 8) return false;
    const uint32_t bits = raster.bitsPerPixel();
    const uint32_t colours = raster.colourCount();
    // The short-table case applies only to 4- and 8-bit rasters; a 1-bit raster always takes the
    // byte inversion below. Example: with 10 entries at 8 bits, index 3 becomes 6 and index 9
    // becomes 0, while index 12 stays.
    if (bits > 1 && colours >= 1 && colours < (1u << bits)) {
        // A colour table shorter than the depth allows: inverting every bit would point
        // indexes past its end. Index i becomes colours - 1 - i instead (also its own
        // inverse); indexes already past the end are left alone.
        const int32_t w = raster.width();
        for (int32_t r = 0; r < raster.height(); ++r) {
            uint8_t* row = raster.storedRow(r);
            for (int32_t x = 0; x < w; ++x) {
                // At 4 bits the even column sits in the high nibble and the odd column in the low
                // nibble of byte x / 2.
                const uint32_t v = raster.bitsPerPixel() == 8 ? row[x] : (x & 1 ? row[x >> 1] & 15u : row[x >> 1] >> 4);
                if (v >= colours) continue;
                const uint32_t n = colours - 1 - v;
                if (bits == 8)
                    row[x] = static_cast<uint8_t>(n);
                else
                    row[x >> 1] = x & 1 ? static_cast<uint8_t>((row[x >> 1] & 0xF0) | n)
                                        : static_cast<uint8_t>((row[x >> 1] & 0x0F) | (n << 4));
            }
        }
        return true;
    }
    // The full-table case. Inverting every bit turns index i into 2^bits - 1 - i, for example 255
    // - i at 8 bits, across the whole pixel area including row padding.
    uint8_t* p = raster.pixels();
    const size_t n = raster.pixelBytes();
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(p[i] ^ 0xFF);
    // The bits past the last pixel are not picture: they stay background.
    clearRowPadding(raster);
    return true;
}

// Each output pixel takes the nearest source pixel of the turned position, with no blending.
// Pixels whose source falls outside keep the starting value: background (all ones) for 1-bit, zero
// bytes for 8- and 24-bit. The result is built in a separate buffer of the same size and copied
// back, so the raster's size never changes.
bool deskewRaster(RasterImage& raster, double phi) {
    if (raster.empty()) return false;
    const uint32_t bits = raster.bitsPerPixel();
    if (bits != 1 && bits != 8 && bits != 24) return false;
    const double S = std::sin(phi), K = std::cos(phi);
    const int32_t w = raster.width(), h = raster.height();
    const size_t rb = raster.rowBytes();
    std::vector<uint8_t> out(rb * static_cast<size_t>(h), bits == 1 ? 0xFF : 0x00);
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* o = out.data() + rb * static_cast<size_t>(r);
        for (int32_t x = 0; x < w; ++x) {
            // Source in stored coordinates: a turn about the first pixel of the first
            // stored row.
            const double fx = x * K - r * S + 0.5, fr = x * S + r * K + 0.5;
            if (!(fx > -1.0 && fr > -1.0 && fx < w && fr < h)) continue;
            // The cast truncates toward zero. After the half added above, this rounds a
            // non-negative position to the nearest pixel and turns a value in (-1, 0) into 0.
            const int32_t sx = static_cast<int32_t>(fx), sr = static_cast<int32_t>(fr);
            if (sx < 0 || sr < 0 || sx >= w || sr >= h) continue;
            const uint8_t* s = raster.storedRow(sr);
            if (bits == 1) {
                // In 1-bit rows bit 7 of each byte is the leftmost pixel. Only an ink source bit
                // (0) is copied, by clearing the output bit, since the output started as all ones.
                if (!((s[sx >> 3] >> (7 - (sx & 7))) & 1)) o[x >> 3] &= static_cast<uint8_t>(~(0x80u >> (x & 7)));
            } else if (bits == 8) {
                o[x] = s[sx];
            } else {
                std::memcpy(o + 3 * static_cast<size_t>(x), s + 3 * static_cast<size_t>(sx), 3);
            }
        }
    }
    std::memcpy(raster.pixels(), out.data(), out.size());
    return true;
}

// Works in place on the stored block and rewrites the header's size fields, so the pixel area
// shrinks within the same block.
bool cropToSelection(RasterImage& raster, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (raster.empty()) return false;
    // Both x values at 0 stand for no selection, even when y0 and y1 differ.
    if (x0 == 0 && x1 == 0) return false;
    const int32_t oldW = raster.width(), oldH = raster.height();
    // A selection reaching outside the raster is clipped to it: copying rows from
    // beyond the block would read past its end.
    x0 = std::clamp(x0, 0, oldW - 1);
    x1 = std::clamp(x1, 0, oldW - 1);
    y0 = std::clamp(y0, 0, oldH - 1);
    y1 = std::clamp(y1, 0, oldH - 1);
    // After clipping, a selection lying wholly off one side collapses to a single edge column or
    // row instead of being refused; only reversed corners give false here.
    if (x1 < x0 || y1 < y0) return false;
    const uint32_t bits = raster.bitsPerPixel();
    const int32_t W = x1 - x0 + 1, H = y1 - y0 + 1;
    // R is the new padded row length, never more than the old one, since W is at most the old
    // width.
    const size_t R = dib::rowBytes(W, bits);
    const size_t oldR = raster.rowBytes();
    // The first byte holding column x0; for 1 and 4 bits this truncates to a byte boundary.
    // Example: at 1 bit, x0 = 90 gives byte 11, which starts at column 88, so a width of 10 holds
    // columns 88..97.
    const size_t startByte = static_cast<size_t>(static_cast<uint64_t>(x0) * bits / 8);
    // Stored rows run bottom-up, so the selection's lowest image row y1 is stored row oldH - 1 -
    // y1 and becomes the new stored row 0. Example: oldH 100, y0 10 and y1 19 give stored rows
    // 80..89.
    const int32_t firstRow = oldH - 1 - y1;
    uint8_t* px = raster.pixels();
    // Rows move toward the front of the pixel area; a row that would run past the old
    // row's end (the byte-boundary rule on the right edge) is filled with background.
    const size_t avail = oldR - startByte;
    const uint8_t fill = bits == 1 ? 0xFF : 0x00;
    for (int32_t i = 0; i < H; ++i) {
        const uint8_t* src = px + static_cast<size_t>(firstRow + i) * oldR + startByte;
        uint8_t* dst = px + static_cast<size_t>(i) * R;
        // Each destination starts at or before its source, so walking rows upward never overwrites
        // a row still to be read; memmove covers the overlap within a row.
        std::memmove(dst, src, std::min(R, avail));
        // Example: at 8 bits with old width 10 (12-byte rows), x0 5 and x1 9 give startByte 5,
        // leaving 7 bytes. The new row needs 8, so 7 are copied and one is set to background.
        if (R > avail) std::memset(dst + avail, fill, R - avail);
    }
    uint8_t* h = raster.header();
    // A core header has 16-bit size fields and no image-size field; the info header also gets the
    // new pixel-area size.
    if (raster.isCoreHeader()) {
        writeU16(h + 4, static_cast<uint16_t>(W));
        writeU16(h + 6, static_cast<uint16_t>(H));
    } else {
        writeI32(h + 4, W);
        writeI32(h + 8, H);
        writeU32(h + 20, static_cast<uint32_t>(R * static_cast<size_t>(H)));
    }
    // For 1-bit rasters the bits right of the new width, copied from old neighbouring columns, are
    // reset to background.
    clearRowPadding(raster);
    return true;
}

// The changesSize flag is true exactly for the four commands that runRasterCommand sends through
// afterSizeChange.
const std::array<RasterCommandInfo, 13> kRasterCommands = {{
    {RasterCommand::EdgeDetect, "edge", "边缘检测", false},
    {RasterCommand::Sharpen, "sharpen", "锐化(边缘増强)", false},
    {RasterCommand::Smooth, "smooth", "平滑", false},
    {RasterCommand::Dilate, "dilate", "膨胀", false},
    {RasterCommand::Erode, "erode", "腐蚀", false},
    {RasterCommand::Median, "median", "中值滤波(图像増强)", false},
    {RasterCommand::MoreContrast, "contrast", "増强对比度", false},
    {RasterCommand::Brighter, "brighter", "増强亮度", false},
    {RasterCommand::Darker, "darker", "降低亮度", false},
    {RasterCommand::RotateRight, "rotate-right", "向右旋转90角度", true},
    {RasterCommand::RotateLeft, "rotate-left", "向左旋转90角度", true},
    {RasterCommand::MirrorLeftRight, "mirror", "左右镜像", true},
    {RasterCommand::FlipTopBottom, "flip", "上下镜像", true},
}};

// On failure nothing is reinitialised and both flags stay false. On success the full
// reinitialisation also rebuilds the palette, and the size is reported as changed, even for mirror
// and flip.
static RasterChange afterSizeChange(RasterDocument& doc, bool ok, bool blackBackground) {
    if (!ok) return {};
    initialiseRaster(doc, blackBackground);
    return {true, true};
}

// The nine filtering and brightness commands keep the size and return without reinitialising; the
// four turns and mirrors go through afterSizeChange.
RasterChange runRasterCommand(RasterDocument& doc, RasterCommand command, bool blackBackground) {
    if (!doc.rasterHandle()) return {};
    LibraryImage& lib = *doc.library;
    bool ok = false;
    switch (command) {
        case RasterCommand::EdgeDetect:
            // In each filter call the third argument equals the sum of the kernel weights: 0 here,
            // 7 for sharpen and 16 for smooth.
            ok = lib.filter({-1, -1, -1, -1, 8, -1, -1, -1, -1}, 3, 0, 0);
            break;
        case RasterCommand::Sharpen:
            ok = lib.filter({-1, -1, -1, -1, 15, -1, -1, -1, -1}, 3, 7, 0);
            break;
        case RasterCommand::Smooth:
            ok = lib.filter({1, 1, 1, 1, 8, 1, 1, 1, 1}, 3, 16, 0);
            break;
        case RasterCommand::Dilate:
            ok = lib.dilate(2);
            break;
        case RasterCommand::Erode:
            ok = lib.erode(2);
            break;
        case RasterCommand::Median:
            ok = lib.median(3);
            break;
        case RasterCommand::MoreContrast:
            ok = lib.light(0, 120);
            break;
        case RasterCommand::Brighter:
            ok = lib.light(20, 100);
            break;
        case RasterCommand::Darker:
            ok = lib.light(-20, 100);
            break;
        case RasterCommand::RotateRight:
            return afterSizeChange(doc, lib.rotateRight(), blackBackground);
        case RasterCommand::RotateLeft:
            return afterSizeChange(doc, lib.rotateLeft(), blackBackground);
        case RasterCommand::MirrorLeftRight:
            return afterSizeChange(doc, lib.mirror(), blackBackground);
        case RasterCommand::FlipTopBottom:
            return afterSizeChange(doc, lib.flip(), blackBackground);
    }
    // Reached only by the filter and brightness commands.
    return {ok, false};
}

// The factor applies to the width and height stored at the last initialisation. Example: 1000 x
// 800 at factor 0.5 gives 500 x 400.
RasterChange resampleByFactor(RasterDocument& doc, double factor, bool blackBackground) {
    // Written as !(factor > 0) so that NaN is refused along with zero and negative factors.
    if (!doc.rasterHandle() || !(factor > 0)) return {};
    const double w = std::trunc(doc.rasterWidth * factor), h = std::trunc(doc.rasterHeight * factor);
    // A result under one pixel is refused, and the upper bound keeps the casts to int32_t in
    // range.
    if (w < 1 || h < 1 || w > 1e9 || h > 1e9) return {};
    return afterSizeChange(doc, doc.library->resample(static_cast<int32_t>(w), static_cast<int32_t>(h), 0),
                           blackBackground);
}

RasterChange rotateByAngle(RasterDocument& doc, double degrees, bool blackBackground) {
    if (!doc.rasterHandle() || !std::isfinite(degrees)) return {};
    // Truncation toward zero: 30.7 becomes 30 and -30.7 becomes -30.
    return afterSizeChange(doc, doc.library->rotate(std::trunc(degrees)), blackBackground);
}

RasterChange deskewDocument(RasterDocument& doc, double theta, bool blackBackground) {
    RasterImage* raster = doc.rasterHandle();
    if (!raster) return {};
    // The angle is negated before the pixel turn. A refused depth, such as 4-bit, leaves the
    // document untouched.
    if (!deskewRaster(*raster, -theta)) return {};
    // Pixels only: size, depth and the scroll pair are refreshed, while the palette and colour
    // tables stay, since deskewing changes neither size nor colour table.
    initialiseRaster(doc, blackBackground, true);
    return {true, false};
}

RasterChange clipRaster(RasterDocument& doc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool blackBackground) {
    RasterImage* raster = doc.rasterHandle();
    if (!raster) return {};
    if (!cropToSelection(*raster, x0, y0, x1, y1)) return {};
    // The pixels-only reinitialisation picks up the new width and height from the rewritten
    // header. The palette stays, since the colour table is unchanged, and the size is reported as
    // changed.
    initialiseRaster(doc, blackBackground, true);
    return {true, true};
}

}  // namespace kestrik
