// The settings block: vectorization, display and digitizing-tool settings that survive
// from run to run in `kestrik.ini` in the settings directory.
//
// The file is a 52-byte little-endian image of the block, no header:
//
//   off width  field                    default
//    0  i16    regionMode               0   vectorization scope (0 delete and redo, 1 whole sheet, 2 local)
//    2  i16    mapType                  0   0 curves, 1 dense curves, 2 simulated curves, 3 straight lines
//    4  i16    crossingTreatment        1   0 break, 1 connect by inertia, 2 connect without crossing
//    6  i16    maxGap                   20  pixels, for joining broken lines
//    8  i16    maxShortLine             16  pixels, for deleting short lines
//   10  i16    charSize                 0   pixels, for deleting characters
//   12  i16    spurLength               15  pixels (below 40)
//   14  i16    (not assigned)           0   kept as read
//   16  i32    snapHorizontalVertical   0
//   20  i32    snapRightAngles          0
//   24  i32    mapScale                 0   0 1:500, 1 1:1000, 2 1:2000, 3 1:5000, 4 1:10000,
//                                           5 1:25000, 6 1:50000, 7 1:100000
//   28  i32    saveConfiguration        0   write kestrik.ini when the configuration is confirmed
//   32  i32    autosaveEdits            0   save the vector file after this many edits (0 never)
//   36  i32    penSnapsToEnds           0
//   40  i32    backgroundValue          245 background grey value
//   44  i32    blackBackground          1
//   48  f32    curvatureFactor          1.0 (0.8..1.2)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/config_paths.h"

namespace kestrik {

inline constexpr std::string_view kSettingsFileName = "kestrik.ini";

struct Settings {
    static constexpr std::size_t kByteSize = 52;

    int16_t regionMode = 0;
    int16_t mapType = 0;
    int16_t crossingTreatment = 1;
    int16_t maxGap = 20;
    int16_t maxShortLine = 16;
    int16_t charSize = 0;
    int16_t spurLength = 15;
    int16_t unassigned14 = 0;
    int32_t snapHorizontalVertical = 0;
    int32_t snapRightAngles = 0;
    int32_t mapScale = 0;
    int32_t saveConfiguration = 0;
    int32_t autosaveEdits = 0;
    int32_t penSnapsToEnds = 0;
    int32_t backgroundValue = 245;
    int32_t blackBackground = 1;
    float curvatureFactor = 1.0f;

    bool backgroundIsBlack() const { return blackBackground != 0; }

    // The stored image, byte for byte.
    std::array<uint8_t, kByteSize> toBytes() const;
    // Reads a stored image as it stands, without the load-time corrections.
    static Settings fromBytes(const std::array<uint8_t, kByteSize>& bytes);

    bool operator==(const Settings&) const = default;
};

// The settings that a file's contents give: the defaults when the file is shorter than
// the block, else its first 52 bytes, with a negative crossing treatment read as 1 and
// a background value below 150 read as 245.
Settings SettingsFromFileBytes(std::string_view fileBytes);

// Reads kestrik.ini from the settings directory, else from the data directories. A
// missing or short file leaves the defaults; nothing is reported.
Settings LoadSettings(const ConfigPaths& paths);

// Writes the block to kestrik.ini in `settingsDir` (created when missing) through a
// temporary file. False when it could not be written; the previous file then stands.
bool SaveSettings(const Settings& settings, const std::filesystem::path& settingsDir);

}  // namespace kestrik
