// Colour statistics of scanned true-colour tiles, for calibrating the colour
// binarization of a series: per tile and per channel the smallest, median and largest
// value and where in the tile each first occurs, appended to two text files that grow
// with every run.
//
// Positions are pixel columns x and rows y counted from the top of the tile. The
// examined area leaves out the gaps at the tile's edges; pixels are visited in stored
// order (bottom row first, each row left to right), which decides "first".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/raster_image.h"

namespace kestrik {

class Operator;

// Pixels left out at each edge of a tile. Negative gaps count as 0; gaps larger than
// the tile leave nothing to examine.
struct TileGaps {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

struct TilePosition {
    uint32_t x = 0;
    uint32_t y = 0;  // from the top of the tile
};

struct ChannelStatistics {
    uint8_t min = 0, median = 0, max = 0;
    TilePosition minAt, medianAt, maxAt;
    std::array<uint32_t, 256> histogram{};
    std::array<TilePosition, 256> firstAt{};  // meaningful where histogram[v] > 0
    std::array<TilePosition, 256> lastAt{};
};

// Channels in the order red, green, blue.
struct TileStatistics {
    std::array<ChannelStatistics, 3> channel;
    uint64_t examined = 0;  // pixels in the examined area
};

// Statistics of a 24-bit tile over the area the gaps leave. False (and `out` left
// alone) when the tile is not 24-bit or the area holds at most one pixel.
bool computeTileStatistics(const RasterImage& tile, const TileGaps& gaps, TileStatistics& out);

// The header lines and one tile's line of the values file and of the positions file
// ("_xy"), with CR LF line ends. `name` is the tile's file name without its last four
// characters.
std::string tileValuesHeader();
std::string tilePositionsHeader();
std::string tileValuesLine(const std::string& name, const TileStatistics& s);
std::string tilePositionsLine(const std::string& name, const TileStatistics& s);

struct TileBatchOptions {
    std::string directory;  // where the tiles are and the two files go
    TileGaps gaps;
    std::string outputName = "output";  // values file; the positions file adds "_xy"
};

struct TileBatchReport {
    std::vector<std::string> written;  // tile file names whose lines were appended
    std::vector<std::string> skipped;  // not 24-bit, or nothing left inside the gaps
    std::vector<std::string> failed;   // could not be read: "name: reason"
    bool outputFailed = false;         // an output file could not be opened or written
    std::string valuesPath, positionsPath;
};

// The TIFF tiles of a directory (extensions tif and tiff in any case), in name order.
// Empty with `error` set when the directory cannot be listed.
std::vector<std::string> listTiffTiles(const std::string& directory, std::string& error);

// Runs the batch: every tile is read into an image of its own (nothing else is
// touched, the working directory included), its lines are appended to the two files
// (each created with its header line when missing). A tile that cannot be read is
// listed and the batch goes on; an output file that cannot be written ends it with
// "Create file error!". Progress goes to the operator; the closing message says how
// many tiles were written and lists the skipped and failed ones.
TileBatchReport runTileStatistics(const TileBatchOptions& options, Operator& op);

// The closing message of a batch.
std::string tileBatchSummary(const TileBatchReport& report);

}  // namespace kestrik
