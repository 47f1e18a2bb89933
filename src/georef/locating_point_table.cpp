/*
 * Keeps the numbered locating points in two parallel 50-entry arrays and moves them between the
 * table, the sheet header and the vector file's two saved blocks. Entry 0 is unused, so point k
 * sits at index k of both arrays, and every change keeps the two arrays aligned.
 */
#include "georef/locating_point_table.h"

#include <algorithm>

namespace kestrik {

void LocatingPointTable::clear() {
    count = 0;
    presetCorners = false;
    pixelPoints.fill(GeoPoint{});
    mapPoints.fill(GeoPoint{});
}

void LocatingPointTable::reloadFromHeader(const SheetLocation& t, bool preset) {
    // mapPoints are always refreshed. Pixel points and count change only for a located header
    // without presets; otherwise count keeps its value.
    for (size_t i = 0; i < 4; ++i) mapPoints[i + 1] = t.frameCornerMap[i];
    presetCorners = preset;
    if (!preset && t.locatePointCount > 0) {
        for (size_t i = 0; i < 4; ++i) pixelPoints[i + 1] = {t.frameCornerPixel[i][0], t.frameCornerPixel[i][1]};
        count = t.locatePointCount;
    }
}

void LocatingPointTable::removePoint(int k) {
    if (k < 1 || k > count) return;
    // With count 5 and k 2, entries 3..5 move to 2..4, entry 5 is zeroed and count becomes 4.
    for (int i = k; i < count; ++i) {
        pixelPoints[static_cast<size_t>(i)] = pixelPoints[static_cast<size_t>(i) + 1];
        mapPoints[static_cast<size_t>(i)] = mapPoints[static_cast<size_t>(i) + 1];
    }
    pixelPoints[static_cast<size_t>(count)] = {};
    mapPoints[static_cast<size_t>(count)] = {};
    --count;
}

void LocatingPointTable::writeSavedBlocks(uint8_t* out) const {
    for (size_t i = 0; i < kSavedEntries; ++i) {
        bytes::putF64(out + 16 * i, pixelPoints[i].x);
        bytes::putF64(out + 16 * i + 8, pixelPoints[i].y);
        bytes::putF64(out + kSavedBlockBytes + 16 * i, mapPoints[i].x);
        bytes::putF64(out + kSavedBlockBytes + 16 * i + 8, mapPoints[i].y);
    }
}

void LocatingPointTable::loadFromFile(const SheetLocation& t, const uint8_t* blocks) {
    clear();
    // The blocks hold 25 entries, entry 0 unused, so count is capped at 24.
    if (t.locatePointCount > 4 && blocks) {
        for (size_t i = 0; i < kSavedEntries; ++i) {
            pixelPoints[i] = {bytes::getF64(blocks + 16 * i), bytes::getF64(blocks + 16 * i + 8)};
            mapPoints[i] = {bytes::getF64(blocks + kSavedBlockBytes + 16 * i),
                            bytes::getF64(blocks + kSavedBlockBytes + 16 * i + 8)};
        }
        count = static_cast<int16_t>(std::min<int>(t.locatePointCount, kSavedEntries - 1));
        return;
    }
    reloadFromHeader(t, false);
    // The header has only four corners, so a larger count cannot be rebuilt without blocks.
    if (count > 4) count = 4;
}

}  // namespace kestrik
