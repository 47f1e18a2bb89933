// Located sheets for the edge-matching tests: a main sheet and the sheet to its
// right, one pixel to the metre.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "georef/sheet_location.h"
#include "vector/store_fixture.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace kestrik::testing {

// A sheet located with one pixel = one metre: map X = x0 + px, Y = y0 - py, its frame
// (fx0, fy0)-(fx1, fy1) in pixels.
inline void locate(VectorStore& s, double x0, double y0, float fx0, float fy0, float fx1, float fy1, int16_t count = 4) {
    SheetLocation loc;
    loc.locatePointCount = count;
    const float px[4][2] = {{fx0, fy0}, {fx1, fy0}, {fx1, fy1}, {fx0, fy1}};
    for (int i = 0; i < 4; ++i) {
        loc.frameCornerPixel[i] = {px[i][0], px[i][1]};
        loc.frameCornerMap[i] = {x0 + px[i][0], y0 - px[i][1]};
    }
    loc.transform.toUserX = {0, 1, 0, x0};
    loc.transform.toUserY = {0, 0, -1, y0};
    loc.transform.toPixelX = {0, 1, 0, -x0};
    loc.transform.toPixelY = {0, 0, -1, y0};
    writeSheetLocation(loc, s.header().bytes().data());
    s.setDocumentLocateCount(count);
}

// Main sheet 1000 x 800, frame (50, 50)-(950, 750), map origin (1000, 5000).
inline void locateMain(VectorStore& s) { locate(s, 1000, 5000, 50, 50, 950, 750); }
// The sheet to its right: frame (40, 60)-(940, 760), so its P1 is the main P2 in map
// terms; second pixel (x, y) is main pixel (x + 910, y - 10).
inline void locateRight(VectorStore& s, double shiftX = 0) { locate(s, 1910 + shiftX, 5010, 40, 60, 940, 760, 5); }

// Writes the right-hand sheet with its own locating blocks.
inline void writeSecond(const std::string& path, const std::vector<std::vector<VecPoint>>& lines, double shiftX = 0,
                 const std::vector<uint8_t>& layers = {}) {
    VectorStore s(smallSheet(1000, 800));
    locateRight(s, shiftX);
    for (int i = 0; i < 400; ++i) s.georefBlocks().pixelPoints[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < lines.size(); ++i) {
        s.pointBuffer().clear();
        for (VecPoint p : lines[i]) s.pointBuffer().push(p);
        s.joinContext().clear();
        s.AddDigitizedLine(false, 0, AttributeBlock::defaults(i < layers.size() ? layers[i] : 0, 0xFFFFFF));
    }
    // A point symbol and a node that a reload through the add operations would lose.
    s.AddPoint(500, 500, AttributeBlock::defaults(0, 0xFFFFFF), 45);
    ASSERT_EQ(SaveVectorAndIndex(s, path), VecErrorCode::NoError);
}

}  // namespace kestrik::testing
