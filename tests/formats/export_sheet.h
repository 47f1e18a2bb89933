// A small sheet with every kind of object, for the export and import tests.
#pragma once

#include <memory>
#include <string>

#include "vector/vector_store.h"

namespace kestrik::testing {

// 1000 x 800 pixels at 300 dpi. Holds: a road of two pieces joined at node 11 (the
// second piece stored first), a ring of two pieces (nodes 21, 22), a zero-length
// stub, a closed contour with elevation 12.5, a 0x123456 line, lines on a hidden
// layer (5), on layer 255, in a filtered-out colour and on layer 120; two points
// (one with elevation 12.5, code 5, descriptor "3"; one without elevation, code 3,
// descriptor "7"); a text with height 20 px; a circle and an arc.
std::unique_ptr<VectorStore> makeExportSheet(bool located = false);

// Sets the sheet's locating transform: X = 500000 + 0.5 x, Y = 3000000 - 0.5 y.
void locateSheet(VectorStore& store);

// Sets the font fields of new texts: height in pixels, escapement in tenths of a
// degree, face name (GB 2312).
void setTextFont(VectorStore& store, int32_t height, int32_t escapement, const std::string& face);

// A line from a list of points with the given nodes.
RecordOffset addLine(VectorStore& store, std::initializer_list<VecPoint> pts, const AttributeBlock& a,
                     uint16_t startNode = 0, uint16_t endNode = 0);

}  // namespace kestrik::testing
