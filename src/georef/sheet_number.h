// National topographic sheet numbers: the current numbering (J50, J50E001001), the
// older hyphenated numbering (10-50-144-A) and the sheet's geographic extent,
// projected corners and densified frame edges.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "georef/ellipsoid.h"

namespace kestrik {

struct SheetScale {
    char letter;               // scale letter in a current-form number ('\0' for 1:1,000,000)
    long scale;                // denominator
    double latitudeExtent;     // minutes
    double longitudeExtent;    // minutes
    int rowsPerMillionSheet;   // rows (= columns) of this scale in one 1:1,000,000 sheet
    long scaleValueShown;      // what the dialog's scale field shows
};

// Indexed by scale index 0..8. Index 8 (1:200,000) is out of the decreasing order
// because its letter I came last.
inline constexpr std::array<SheetScale, 9> SheetScaleTable = {{
    {'\0', 1000000, 240.0, 360.0, 1, 1000000},
    {'B', 500000, 120.0, 180.0, 2, 500000},
    {'C', 250000, 60.0, 90.0, 4, 250000},
    {'D', 100000, 20.0, 30.0, 12, 100000},
    {'E', 50000, 10.0, 15.0, 24, 50000},
    {'F', 25000, 5.0, 7.5, 48, 25000},
    {'G', 10000, 2.5, 3.75, 96, 10000},
    {'H', 5000, 1.25, 1.875, 192, 5000},
    {'I', 200000, 40.0, 60.0, 6, 200000},
}};

// The north-west corner and scale of a sheet.
struct SheetExtent {
    double northLatitude = 0;   // radians
    double westLongitude = 0;   // radians
    int scaleIndex = 0;         // 0..8
    double centralMeridian = 0; // whole degrees
};

// Result of a parse or conversion: a value, or failure with the operator's message
// (empty when the failure has no message of its own).
template <class T>
struct SheetResult {
    std::optional<T> value;
    std::string message;
    explicit operator bool() const { return value.has_value(); }
};

// A current-form number, already upper-case: 3 characters (1:1,000,000) or 10
// (letter, two digits, scale letter, three-digit row, three-digit column).
SheetResult<SheetExtent> parseSheetNumber(std::string_view text);

// Converts an old hyphenated number (UTF-8, upper-case; 甲乙丙丁 stand for 1..4) to
// the current form. scaleDenominator is the dialog's scale field, used as a hint to
// tell 1:250,000 and 1:200,000 sheets from 1:100,000 ones.
SheetResult<std::string> convertOldSheetNumber(std::string_view text, double scaleDenominator);

struct GeoPoint {
    double x = 0;  // easting (metres) or pixel x
    double y = 0;  // northing (metres) or pixel y
};

// Frame edge lists in the order south, east, north, west.
enum SheetEdge { kEdgeSouth = 0, kEdgeEast = 1, kEdgeNorth = 2, kEdgeWest = 3 };

struct SheetFrame {
    // Projected corners NW, NE, SE, SW (x = easting, y = northing, metres).
    std::array<GeoPoint, 4> corners;
    // The corners' longitudes and latitudes in D.MMSS form, same order.
    std::array<double, 4> cornerLongitudeDms{};
    std::array<double, 4> cornerLatitudeDms{};
    // Projected frame edges, one vertex every 3 arc-seconds.
    std::array<std::vector<GeoPoint>, 4> edges;
};

// Projects the sheet's corners and frame edges on the ellipsoid of the coordinate
// system (0 = 1954, 1 = 1980) about the extent's central meridian.
SheetResult<SheetFrame> computeSheet(const SheetExtent& extent, int coordinateSystem);

// The sheet-number entry of the map parameter dialog: reads the number as typed,
// decides the coordinate system from its form (current form: 1980, old form: 1954),
// parses or converts it and computes the sheet. Every failure message is returned in
// `messages`, in the order the operator sees them.
struct SheetEntry {
    std::string number;          // the current-form number finally parsed
    int coordinateSystem = kSystem1980;
    SheetExtent extent;
    SheetFrame frame;
    double scaleDenominator = 0;
};

struct SheetEntryResult {
    std::optional<SheetEntry> entry;
    std::vector<std::string> messages;
    bool clearNumberField = false;  // the old-number conversion failed
};

SheetEntryResult enterSheetNumber(std::string_view text, double scaleDenominator);

// Manual corners: four corner longitudes and latitudes in D.MMSS projected about a
// central meridian in D.MMSS. Fails with the first range message.
SheetResult<std::array<GeoPoint, 4>> projectManualCorners(const std::array<double, 4>& longitudeDms,
                                                          const std::array<double, 4>& latitudeDms,
                                                          double centralMeridianDms, int coordinateSystem);

}  // namespace kestrik
