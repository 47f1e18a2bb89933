// The raster menu's batch colour statistics of TIFF tiles and the mosaic of two
// sheets, and the one mosaic routine the menu command and the CLI share.
#pragma once

#include <string>

#include "raster/raster_image.h"
#include "raster/raster_mosaic.h"

namespace kestrik {

class CommandRegistry;
class Operator;
class VectorStore;

namespace cmd {
inline constexpr int kTileStatistics = 33020;
inline constexpr int kMosaicControlPoints = 33043;  // places numbered control points for a mosaic
inline constexpr int kMosaic = 32881;
}  // namespace cmd

struct MosaicOutcome {
    bool done = false;
    int32_t offsetX = 0, offsetY = 0;  // where the old raster's (0, 0) lies in the new one
    size_t pairs = 0;                  // control points both sheets share
};

// Joins the sheet at `secondPath` (a raster of any readable format with its vector
// file beside it) into `current`. Control points come from `currentStore` (the
// current sheet's vectors) and from the second sheet's vector file, read into a store
// of its own. Every failure is told to the operator with its message and leaves
// `current` and `currentStore` as they were. On success `current` holds the combined
// raster; when the old raster moved inside it, every record of `currentStore` and its
// locating move with it, and the store's sheet size becomes the new raster's.
MosaicOutcome MosaicSheets(RasterImage& current, VectorStore& currentStore, const std::string& secondPath, int joinType,
                           Operator& op);

void AddMosaicCommands(CommandRegistry& registry);

}  // namespace kestrik
