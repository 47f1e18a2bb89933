/*
 * Turns a typed sheet number into the sheet's geographic extent and projected frame.
 * enterSheetNumber trims and upper-cases the text and tries it as a new-style number through
 * parseSheetNumber. Failing that, it converts an old dash-separated number with
 * convertOldSheetNumber and parses the result. It then hands the extent to computeSheet, which
 * projects the corners and densified edges with Gauss-Krüger. Problems come back as messages
 * inside the result structs, and several checks return neither a value nor a message.
 */
#include "georef/sheet_number.h"

#include <cmath>
#include <cstdio>

#include "base/text_encoding.h"
#include "georef/gauss_kruger.h"

namespace kestrik {

namespace {

constexpr double kPi = 3.141592653589793;
// Frame edges are densified with one vertex every 3 arc-seconds.
constexpr double kEdgeStep = 1.4544410433286079e-05;

// The decimal value of a field the way the C library's atoi reads it: optional
// leading blanks and sign, then digits up to the first non-digit.
long fieldValue(std::string_view s) {
    // For example, " 5x" gives 5, "-3" gives -3 and "ab" gives 0, so a non-numeric field becomes 0
    // and fails the callers' lower bounds.
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (v > 100000000) break;  // far beyond every accepted range; avoids overflow
        v = v * 10 + (s[i] - '0');
    }
    return negative ? -v : v;
}

// One item of an old number: its value and whether it was written with a letter
// (A..Z or 甲乙丙丁) rather than digits.
struct OldItem {
    long value = 0;
    bool lettered = false;
};

// Lead bytes of 甲, 乙, 丙, 丁 in GB 2312.
constexpr unsigned char kJia = 0xBC, kYi = 0xD2, kBing = 0xB1, kDing = 0xB6;

OldItem parseOldItem(std::string_view gb) {
    OldItem item;
    std::string digits;
    for (size_t i = 0; i < gb.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(gb[i]);
        // Each letter adds its alphabet position written in decimal, so "12K" reads 1211. Single
        // bytes other than digits and capitals, such as '[' and '(', are dropped.
        if (ch >= '0' && ch <= '9') {
            digits += static_cast<char>(ch);
        } else if (ch >= 'A' && ch <= 'Z') {
            digits += std::to_string(ch - 'A' + 1);
            item.lettered = true;
        } else if (ch >= 0x80) {
            // A double-byte character; only the four stems are recognised, by their
            // lead byte, and the trail byte is consumed with it.
            int d = ch == kJia ? 1 : ch == kYi ? 2 : ch == kBing ? 3 : ch == kDing ? 4 : 0;
            if (d) {
                digits += static_cast<char>('0' + d);
                item.lettered = true;
            }
            if (i + 1 < gb.size()) ++i;
        }
    }
    // Longer digit strings are out of every accepted range anyway.
    if (digits.size() > 9) digits.resize(9);
    // At most nine digits keep stol inside long. An item with no digits becomes 0, which every
    // caller rejects.
    item.value = digits.empty() ? 0 : std::stol(digits);
    return item;
}

// A quadrant number 1..4 in reading order maps to row 2R - q and column 2C - sPrime: 1 gives
// (2R-1, 2C-1), 2 gives (2R-1, 2C), 3 gives (2R, 2C-1) and 4 gives (2R, 2C).
int q(long k) { return (k == 1 || k == 2) ? 1 : 0; }
int sPrime(long k) { return (k == 1 || k == 3) ? 1 : 0; }

}  // namespace

SheetResult<SheetExtent> parseSheetNumber(std::string_view text) {
    SheetResult<SheetExtent> result;
    // A wrong length, row letter or column returns with neither value nor message; only the checks
    // specific to 10-character numbers set a message.
    if (text.size() != 3 && text.size() != 10) return result;
    const long row = static_cast<unsigned char>(text[0]) - 64L;
    if (row < 1 || row > 14) return result;
    const long column = fieldValue(text.substr(1, 2));
    if (column < 1 || column > 80) return result;

    // Values are in degrees: for "J50", row 10 gives north 40 and column 50 gives west (50 - 31) *
    // 6 = 114.
    double north = row * 4.0;
    double west = (column - 31) * 6.0;
    SheetExtent extent;
    extent.scaleIndex = 0;
    if (text.size() == 10) {
        const int scaleIndex = static_cast<unsigned char>(text[3]) - 'A';
        if (scaleIndex < 1 || scaleIndex > 8) {
            result.message = "新图号,第三位比例尺代号为A~H";
            return result;
        }
        const SheetScale& s = SheetScaleTable[static_cast<size_t>(scaleIndex)];
        const long r = fieldValue(text.substr(4, 3));
        const long c = fieldValue(text.substr(7, 3));
        if (r < 1 || c < 1 || r > s.rowsPerMillionSheet || c > s.rowsPerMillionSheet) {
            result.message = "输入的新图号不对";
            return result;
        }
        // Extents are in minutes, so each row down moves north by latitudeExtent / 60 degrees and
        // each column right moves west by longitudeExtent / 60.
        north -= (r - 1) * s.latitudeExtent / 60.0;
        west += (c - 1) * s.longitudeExtent / 60.0;
        extent.scaleIndex = scaleIndex;
    }
    const SheetScale& s = SheetScaleTable[static_cast<size_t>(extent.scaleIndex)];
    // longitudeExtent / 120 is half the sheet width in degrees. A west edge of 114 with a
    // 360-minute width gives centre 117, and the 6-degree rule gives trunc(117 / 6) * 6 + 3 = 117.
    const double centre = west + s.longitudeExtent / 120.0;
    // Scale indexes 6 and 7 use 3-degree zones: a centre of 115.875 gives (trunc(114.375 / 3) + 1)
    // * 3 = 117. Both rules yield a whole number of degrees.
    if (extent.scaleIndex == 6 || extent.scaleIndex == 7)
        extent.centralMeridian = (std::trunc((centre - 1.5) / 3.0) + 1.0) * 3.0;  // 3-degree zone
    else
        extent.centralMeridian = std::trunc(centre / 6.0) * 6.0 + 3.0;  // 6-degree zone
    extent.northLatitude = north * kPi / 180.0;
    extent.westLongitude = west * kPi / 180.0;
    result.value = extent;
    return result;
}

SheetResult<std::string> convertOldSheetNumber(std::string_view text, double scaleDenominator) {
    SheetResult<std::string> result;
    // '-' never occurs inside a GB 2312 double-byte character, so splitting the converted bytes
    // keeps the stems whole.
    const std::string gb = utf8ToGb2312(text);

    // Split at '-' into at most 5 items; the fifth keeps any further '-'.
    std::vector<OldItem> items;
    size_t start = 0;
    while (items.size() < 4) {
        size_t dash = gb.find('-', start);
        if (dash == std::string::npos) break;
        items.push_back(parseOldItem(std::string_view(gb).substr(start, dash - start)));
        start = dash + 1;
    }
    items.push_back(parseOldItem(std::string_view(gb).substr(start)));
    const size_t n = items.size();
    // Text without any '-' gives a single item and returns neither value nor message.
    if (n < 2) return result;

    const long i1 = items[0].value, i2 = items[1].value;
    if (i1 < 1 || i1 > 22) {
        result.message = "旧图号第一项从01到22,第3位为-";
        return result;
    }
    if (i2 < 1 || i2 > 60) {
        result.message = "旧图号第二项从01到60";
        return result;
    }
    char head[8];
    // The first item becomes the row letter and the second becomes two column digits, so "10-50"
    // gives "J50", the form parseSheetNumber reads.
    std::snprintf(head, sizeof head, "%c%02ld", static_cast<char>(64 + i1), i2);
    if (n == 2) {
        result.value = head;
        return result;
    }

    const long i3 = items[2].value;
    if (i3 < 1 || i3 > 144) {
        result.message = "旧图号第三项从001到144";
        return result;
    }
    // The denominator becomes a code: 500000 gives 2, 250000 gives 4 and 200000 gives 5. 100000
    // gives 10, which is reset to 0, the same as denominators up to 100.
    long s = scaleDenominator > 100.0 ? static_cast<long>(std::trunc(1000000.0 / scaleDenominator)) : 0;
    if (s > 9) s = 0;

    auto build = [&](char letter, long row, long column) {
        char buf[32];
        // Row and column are packed as row * 1000 + column into six digits; row 1, column 5 gives
        // "001005".
        std::snprintf(buf, sizeof buf, "%s%c%06ld", head, letter, row * 1000 + column);
        return std::string(buf);
    };
    auto wrap = [](long v, long m) { return v % m == 0 ? m : v % m; };

    const bool hasBracket = text.find('[') != std::string_view::npos;
    const bool hasParen = text.find('(') != std::string_view::npos;
    // Three items choose a subdivision: a lettered item or code 2 gives 2 x 2 ('B'), code 4 or '['
    // gives 4 x 4 ('C'), code 5 or '(' gives 6 x 6 ('I'), and anything else gives 12 x 12 ('D').
    // For example, "10-50-5" with code 0 gives "J50D001005".
    if (n == 3) {
        if (items[2].lettered || s == 2)
            result.value = build('B', (i3 + 1) / 2, wrap(i3, 2));
        else if ((s == 4 || hasBracket) && i3 < 17)
            result.value = build('C', (i3 + 3) / 4, wrap(i3, 4));
        else if ((s == 5 || hasParen) && i3 < 37)
            result.value = build('I', (i3 + 5) / 6, wrap(i3, 6));
        else
            result.value = build('D', (i3 + 11) / 12, wrap(i3, 12));
        return result;
    }

    const long i4 = items[3].value;
    if (i4 < 1 || i4 > 64) {
        result.message = "旧图号第4项从001到064";
        return result;
    }
    // The 1:100,000 sheet the number lies in.
    const long R = (i3 + 11) / 12, C = wrap(i3, 12);
    // Each 1:100,000 sheet is split 8 x 8. For i3 = 5 and i4 = 10, R = 1 and C = 5, giving row (10
    // + 7) / 8 = 2 and column 32 + wrap(10, 8) = 34.
    const long row10k = (R - 1) * 8 + (i4 + 7) / 8;
    const long col10k = (C - 1) * 8 + wrap(i4, 8);
    if (n == 4) {
        // A numeric fourth item names an 8 x 8 cell ('G'); a lettered one names a quadrant of the
        // 1:100,000 sheet ('E') through q and sPrime.
        if (!items[3].lettered)
            result.value = build('G', row10k, col10k);
        else
            result.value = build('E', 2 * R - q(i4), 2 * C - sPrime(i4));
        return result;
    }

    const long i5 = items[4].value;
    if (i5 < 1 || i5 > 4) {
        result.message = "旧图号第5项从A~D";
        return result;
    }
    // A fifth item halves again: a quadrant of the 'E' cell gives 'F', and a quadrant of the 'G'
    // cell gives 'H'.
    if (items[3].lettered)
        result.value = build('F', 2 * (2 * R - q(i4)) - q(i5), 2 * (2 * C - sPrime(i4)) - sPrime(i5));
    else if (items[4].lettered)
        result.value = build('H', 2 * row10k - q(i5), 2 * col10k - sPrime(i5));
    return result;
}

SheetResult<SheetFrame> computeSheet(const SheetExtent& extent, int coordinateSystem) {
    SheetResult<SheetFrame> result;
    const Ellipsoid ellipsoid = ellipsoidFor(coordinateSystem);
    if (extent.scaleIndex < 0 || extent.scaleIndex > 8) {
        result.message = "不知道地图比例，不能计算图幅坐标!";
        return result;
    }
    const SheetScale& s = SheetScaleTable[static_cast<size_t>(extent.scaleIndex)];
    // 10800 minutes make pi radians, so the minute extents become radians.
    const double dB = s.latitudeExtent * kPi / 10800.0;
    const double dL = s.longitudeExtent * kPi / 10800.0;
    const double L0 = dmsToRadians(extent.centralMeridian);
    const double north = extent.northLatitude, west = extent.westLongitude;

    auto project = [&](double B, double L) {
        GaussKrugerPoint p = gaussKrugerForward(ellipsoid, B, L, L0, 0.0, 500000.0);
        return GeoPoint{p.easting, p.northing};
    };

    SheetFrame frame;
    // Corners run P1 north-west, P2 north-east, P3 south-east and P4 south-west, the order
    // SheetLocation uses for its frame corners.
    const double cornerB[4] = {north, north, north - dB, north - dB};
    const double cornerL[4] = {west, west + dL, west + dL, west};
    for (int i = 0; i < 4; ++i) {
        frame.corners[static_cast<size_t>(i)] = project(cornerB[i], cornerL[i]);
        frame.cornerLatitudeDms[static_cast<size_t>(i)] = radiansToDms(cornerB[i]);
        frame.cornerLongitudeDms[static_cast<size_t>(i)] = radiansToDms(cornerL[i]);
    }

    // Where the extent in seconds is not a multiple of 3 the last vertex falls short
    // of the corner; the edge still starts at its first corner.
    const size_t nL = static_cast<size_t>(std::trunc(s.longitudeExtent * 60.0 / 3.0 + 1.0));
    const size_t nB = static_cast<size_t>(std::trunc(s.latitudeExtent * 60.0 / 3.0 + 1.0));
    auto& south = frame.edges[kEdgeSouth];
    auto& east = frame.edges[kEdgeEast];
    auto& northEdge = frame.edges[kEdgeNorth];
    auto& westEdge = frame.edges[kEdgeWest];
    northEdge.reserve(nL);
    south.reserve(nL);
    // The north and south edges run eastwards from the west meridian; the west and east edges run
    // southwards from the north latitude.
    for (size_t i = 0; i < nL; ++i) {
        const double L = west + static_cast<double>(i) * kEdgeStep;
        northEdge.push_back(project(north, L));
        south.push_back(project(north - dB, L));
    }
    westEdge.reserve(nB);
    east.reserve(nB);
    for (size_t i = 0; i < nB; ++i) {
        const double B = north - static_cast<double>(i) * kEdgeStep;
        westEdge.push_back(project(B, west));
        east.push_back(project(B, west + dL));
    }
    result.value = std::move(frame);
    return result;
}

SheetEntryResult enterSheetNumber(std::string_view typed, double scaleDenominator) {
    SheetEntryResult out;
    std::string text(typed);
    // Only leading blanks are removed and only ASCII letters are upper-cased, so a trailing blank
    // makes the length test of parseSheetNumber fail.
    size_t first = text.find_first_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first);
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (text.size() < 2) {
        out.messages.push_back("输入的图幅名错");
        return out;
    }

    SheetEntry entry;
    std::optional<SheetExtent> extent;
    // A new-style number that fails is tried again as an old one, so messages from both attempts
    // can accumulate.
    if (text.find('-') == std::string::npos && text[0] >= 'A' && text[0] <= 'V') {
        entry.coordinateSystem = kSystem1980;
        auto parsed = parseSheetNumber(text);
        if (!parsed.message.empty()) out.messages.push_back(parsed.message);
        if (parsed) {
            extent = parsed.value;
            entry.number = text;
        }
    }
    if (!extent) {
        entry.coordinateSystem = kSystem1954;
        auto converted = convertOldSheetNumber(text, scaleDenominator);
        if (!converted.message.empty()) out.messages.push_back(converted.message);
        if (converted) {
            auto parsed = parseSheetNumber(*converted.value);
            if (!parsed.message.empty()) out.messages.push_back(parsed.message);
            if (parsed) {
                extent = parsed.value;
                entry.number = *converted.value;
            }
        }
        if (!extent) {
            out.clearNumberField = true;
            out.messages.push_back("新图号首位从A-Z，旧图号第1，2位从01-22，请按命名原则输入图幅名");
            return out;
        }
    }

    auto frame = computeSheet(*extent, entry.coordinateSystem);
    if (!frame) {
        out.messages.push_back(frame.message);
        return out;
    }
    entry.extent = *extent;
    entry.frame = std::move(*frame.value);
    // The scale shown comes from the table entry for the parsed scale index, not from the
    // scaleDenominator passed in.
    entry.scaleDenominator = static_cast<double>(SheetScaleTable[static_cast<size_t>(extent->scaleIndex)].scaleValueShown);
    out.entry = std::move(entry);
    return out;
}

SheetResult<std::array<GeoPoint, 4>> projectManualCorners(const std::array<double, 4>& longitudeDms,
                                                          const std::array<double, 4>& latitudeDms,
                                                          double centralMeridianDms, int coordinateSystem) {
    SheetResult<std::array<GeoPoint, 4>> result;
    // Bounds are fixed: 72..138 for the meridian and the longitudes, 3..56 for the latitudes. The
    // first point out of range ends the check.
    if (centralMeridianDms < 72.0 || centralMeridianDms > 138.0) {
        result.message = "中央经线已经超出国界!";
        return result;
    }
    char buf[96];
    for (int i = 0; i < 4; ++i) {
        if (longitudeDms[static_cast<size_t>(i)] < 72.0 || longitudeDms[static_cast<size_t>(i)] > 138.0) {
            std::snprintf(buf, sizeof buf, "第%d点输入的经度超出国界!", i);
            result.message = buf;
            return result;
        }
        if (latitudeDms[static_cast<size_t>(i)] < 3.0 || latitudeDms[static_cast<size_t>(i)] > 56.0) {
            std::snprintf(buf, sizeof buf, "第%d点输入的纬度超出国界!", i);
            result.message = buf;
            return result;
        }
    }
    const Ellipsoid e = ellipsoidFor(coordinateSystem);
    const double L0 = dmsToRadians(centralMeridianDms);
    std::array<GeoPoint, 4> corners;
    for (size_t i = 0; i < 4; ++i) {
        // All four corners are projected on the same central meridian with false easting 500000.
        auto p = gaussKrugerForward(e, dmsToRadians(latitudeDms[i]), dmsToRadians(longitudeDms[i]), L0, 0.0, 500000.0);
        corners[i] = {p.easting, p.northing};
    }
    result.value = corners;
    return result;
}

}  // namespace kestrik
