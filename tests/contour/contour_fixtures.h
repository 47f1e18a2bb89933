// Small contour sheets for the contour tests: stores of a given size and contours as
// polylines with an elevation.
#pragma once

#include <memory>
#include <vector>

#include "vector/vector_store.h"
#include "view/view_fixtures.h"

namespace kestrik::testing {

// A contour through `pts` with the given elevation (kNoElevation: none) and nodes.
inline RecordOffset AddContour(VectorStore& s, std::vector<VecPoint> pts, double elevation, uint16_t startNode = 0,
                               uint16_t endNode = 0) {
    const RecordOffset off = AddLine(s, std::move(pts), startNode, endNode);
    if (off != kNoRecord) {
        AttributeBlock a = s.lineAt(off)->attributes();
        a.elevation = elevation;
        s.lineAt(off)->setAttributes(a);
    }
    return off;
}

inline double ElevationOf(const VectorStore& s, RecordOffset off) { return s.lineAt(off)->attributes().elevation; }

// A spot height at (x, y).
inline RecordOffset AddSpotHeight(VectorStore& s, float x, float y, double elevation) {
    AttributeBlock a = AttributeBlock::defaults(1, 0);
    a.elevation = elevation;
    s.AddPoint(x, y, a, 0);
    return s.lastAdded();
}

}  // namespace kestrik::testing
