// The locating points of the current sheet: pixel positions clicked on the raster and
// the map coordinates typed (or preset) for them. Also holds check points.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "georef/sheet_number.h"
#include "georef/sheet_location.h"

namespace kestrik {

// Sub-modes of the locating tool.
enum LocateMode : uint32_t {
    kLocatePoints = 0,          // add or edit locating points
    kRasterCheckPoints = 1,     // F11: second coordinates of check points, measured on the raster
    kMapCheckPoints = 2,        // F12: check points digitized on the map
    kControlPoints = 3,         // numbered registration control points
    kSheetNumberCorners = 7,    // the four frame corners after sheet-number locating
};

struct LocatingPointTable {
    static constexpr int kEntries = 50;  // entry 0 is never used; points are numbered from 1
    static constexpr int kMaxPoints = 49;
    // Entries 0..24 of each array are what the vector file keeps after its header.
    static constexpr int kSavedEntries = 25;
    static constexpr size_t kSavedBlockBytes = kSavedEntries * 16;

    int16_t count = 0;
    std::array<GeoPoint, kEntries> pixelPoints{};  // raster pixels
    std::array<GeoPoint, kEntries> mapPoints{};    // map units (x east, y north)
    bool presetCorners = false;
    uint32_t locateMode = kLocatePoints;
    // Set while check points are entered in LocateMode 0 ("Select Check Point"): they
    // take typed map coordinates like locating points but must not relocate the sheet.
    bool checkPointEntry = false;

    bool full() const { return count >= kMaxPoints; }
    // count 0, presetCorners off, every entry zero. The mode is kept.
    void clear();
    // mapPoints 1..4 from the header corners; without preset corners and with a located
    // header, also pixelPoints 1..4 and count.
    void reloadFromHeader(const SheetLocation& transform, bool preset);
    // Removes point k (1..count), moving the later points of both arrays down.
    void removePoint(int k);

    // The table as a vector file keeps it: with more than 4 points, entries 0..24 of
    // pixelPoints and then of mapPoints (400 bytes each) follow the header.
    void writeSavedBlocks(uint8_t* out800) const;
    // Fills the table from an opened file: count from the header, points from the
    // header corners (count up to 4) or from the two saved blocks. The blocks hold 24
    // points, so a larger count is cut to 24 in the table. `blocks` may be null when
    // the file has none (the count is then rebuilt from the corners alone).
    void loadFromFile(const SheetLocation& transform, const uint8_t* blocks800);
};

}  // namespace kestrik
