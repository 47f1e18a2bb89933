// The document's raster: the one library image, the fields every raster command
// reads, the display palette and the colour feature tables, and the commands that
// load, save and change the raster as a whole.
//
// The GUI's document owns one RasterDocument. Commands that change the raster's size
// return true in `RasterChange::sizeChanged`; the caller then stores the new size in
// the vector store and resets the view's scroll range (this layer knows neither).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "raster/binarization_result.h"
#include "raster/library_image.h"
#include "raster/raster_edit.h"
#include "raster/raster_image.h"

namespace kestrik {

class Operator;

// A logical palette for display, built from a colour table.
struct LogicalPalette {
    uint16_t version = 0x300;
    std::vector<Rgb> entries;
};

// Per colour index of an 8-bit raster, for binarization.
struct ColourFeatureTables {
    std::array<int16_t, 256> intensity{};     // (R + G + B) / 3
    std::array<int16_t, 256> redMinusBlue{};  // R - B
    std::array<int16_t, 256> redExcess{};     // (2R - B - G) / 2, truncated toward zero
    std::array<int16_t, 256> red{};           // R
};

// Entries 249..255 of a 256-entry gray raster, used to show binarization results.
extern const std::array<Rgb, 7> markerColours;
constexpr uint32_t kFirstMarkerIndex = 249;

struct RasterDocument {
    // The library image holding the pixel block; null when no raster is open.
    std::unique_ptr<LibraryImage> library;

    uint32_t bitsPerPixel = 0;
    uint32_t rowBytes = 0;
    uint32_t paletteBitCount = 0;  // bitsPerPixel for which rasterPalette was built
    std::optional<LogicalPalette> rasterPalette;
    std::vector<uint8_t> thinBuffer;  // the second pixel block (skeleton, binarization)
    int32_t sizeX = 0;                // raster size pair kept for scrolling
    int32_t sizeY = 0;

    // Set on every (re)initialisation.
    uint32_t rasterWidth = 0;
    uint32_t rasterHeight = 0;
    bool paletteIsColour = false;
    ColourFeatureTables colourTables;

    // The binarization result shown red over the raster ("result present" while it is
    // not empty); kept apart from the raster and from the skeleton buffer. Dropped
    // when another raster is loaded. `resultRevision` rises with every new result.
    BinarizationResult binaryResult;
    uint64_t resultRevision = 0;

    // Hand edits of pixels (raster eraser and pen) since the view last looked: the
    // union of the changed rectangles and a count that rises with every edit, so the
    // view refreshes just that part of its reduced copies.
    PixelRect editedRect;
    uint64_t editRevision = 0;
    void pixelsEdited(const PixelRect& r) {
        if (r.empty()) return;
        editedRect.unite(r);
        ++editRevision;
    }

    // The pixel block, or null when no raster is open.
    RasterImage* rasterHandle() { return library && library->isValid() ? &library->block() : nullptr; }
    void drop();  // no raster any more
};

// Builds a display palette from the raster's colour table. With `markers` set, a
// 256-entry table whose entries 0 and 255 are gray gets markerColours at 249..255, in
// the palette and in the raster's own table alike. False when the raster has no
// colour table.
bool buildRasterPalette(RasterImage& raster, LogicalPalette& palette, bool markers);

ColourFeatureTables computeColourFeatureTables(const RasterImage& raster);

// Runs after every load or replacement of the pixel block: stores the sizes and
// depth, colours a binary raster blue on black when `blackBackground` is on, stores
// the size pair (and stops there when `pixelsOnly`), rebuilds the display palette
// when the depth asks for it, and recomputes paletteIsColour and the colour tables of
// an 8-bit raster. A block stored top-down is turned bottom-up rather than dropped.
void initialiseRaster(RasterDocument& doc, bool blackBackground, bool pixelsOnly = false);

// Load and save.
// The extensions the open command accepts, with their codes ("thn" reads as BMP).
bool rasterFormatForPath(const std::string& path, ImageFormatCode& code);
// Opens a raster: "请打开影像文件" for an unknown extension (nothing changes), the
// library's error text and "Load raster error." when decoding fails (the previous
// raster is gone). On success the raster is initialised and thinBuffer freed.
bool loadRasterCommand(RasterDocument& doc, const std::string& path, bool blackBackground, Operator& op);

// The save dialog's filter and the extension each filter adds to a bare name.
extern const char kRasterSaveFilter[];
extern const std::array<const char*, 15> kRasterSaveExtensions;  // index = filter number - 1; [0] adds nothing
// The name to save to: a name without an extension gets "." and the chosen filter's.
std::string rasterSaveName(const std::string& typed, int filterIndex);
// Saves the raster ("影像文件名错!" for an unknown extension, "Save raster error." on
// failure). A binary raster saved as PCX is written black on white and its blue on
// black display colours are restored afterwards.
bool saveRasterAs(RasterDocument& doc, const std::string& typedName, int filterIndex, Operator& op);

// Reads a whole bitmap file ("BM" header) into a block; false leaves `out` empty.
bool readBitmapFile(const std::string& path, RasterImage& out, std::string& error);
// Writes a block as a bitmap file (14-byte file header, then the block).
bool writeBitmapFile(const RasterImage& image, const std::string& path, std::string& error);

// Commands.
// "Gray map add index color": 8-bit rasters only; pixel values 249..255 become 248 and
// the palette is rebuilt with markerColours.
bool grayMapAddIndexColor(RasterDocument& doc);
// "Decolor Raster": every byte of every row of a raster of at most 8 bits is inverted;
// a palette raster whose colour table is shorter than its depth allows maps index i to
// colours - 1 - i instead, so no index points past the table.
bool decolorRaster(RasterImage& raster);

// Deskewing by phi radians about the first pixel of the first stored row, rows
// computed in memory. Refused (false) for a 16-colour raster.
bool deskewRaster(RasterImage& raster, double phi);

// Crops to the selection (x0, y0, x1, y1 inclusive, y from the top); nothing when x0
// and x1 are both 0. For 1- and 4-bit rasters the left edge falls on the byte
// boundary at or before x0 while the width stays x1 - x0 + 1. The selection is first
// clipped to the raster.
bool cropToSelection(RasterImage& raster, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Whole-raster commands of the raster menu, by name, for the GUI and the CLI.
enum class RasterCommand {
    EdgeDetect,
    Sharpen,
    Smooth,
    Dilate,
    Erode,
    Median,
    MoreContrast,
    Brighter,
    Darker,
    RotateRight,
    RotateLeft,
    MirrorLeftRight,
    FlipTopBottom,
};
struct RasterCommandInfo {
    RasterCommand command;
    const char* key;    // CLI name
    const char* title;  // menu text
    bool changesSize;
};
extern const std::array<RasterCommandInfo, 13> kRasterCommands;

struct RasterChange {
    bool done = false;
    bool sizeChanged = false;
};
// Runs one of the fixed commands on the document's raster (nothing without one); a
// size change re-initialises the raster.
RasterChange runRasterCommand(RasterDocument& doc, RasterCommand command, bool blackBackground);
// "影像拉伸(重采样)": factor f > 0 resamples to trunc(width * f) x trunc(height * f).
RasterChange resampleByFactor(RasterDocument& doc, double factor, bool blackBackground);
// "任意角度旋转": the angle is truncated to whole degrees, clockwise.
RasterChange rotateByAngle(RasterDocument& doc, double degrees, bool blackBackground);
RasterChange deskewDocument(RasterDocument& doc, double theta, bool blackBackground);
RasterChange clipRaster(RasterDocument& doc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool blackBackground);

}  // namespace kestrik
