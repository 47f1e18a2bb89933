// Builders shared by the vectorization tests: skeleton rasters from ASCII art placed
// away from the border the tracker never scans, and stores of the raster's size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ascii_raster.h"
#include "vector/vector_store.h"

namespace kestrik::testing {

// The art with `left` background columns and `top` background rows before it and
// the same margins after it (the tracker looks at stored rows 3..h-4 and columns
// 8..width-4 only).
inline AsciiRaster paddedRaster(const std::vector<std::string>& art, int left = 16, int top = 8) {
    size_t width = 0;
    for (const auto& r : art) width = std::max(width, r.size());
    std::vector<std::string> rows;
    const std::string blank(width + 2 * static_cast<size_t>(left), '.');
    for (int i = 0; i < top; ++i) rows.push_back(blank);
    for (const auto& r : art) {
        std::string row = std::string(static_cast<size_t>(left), '.') + r;
        row.resize(blank.size(), '.');
        rows.push_back(row);
    }
    for (int i = 0; i < top; ++i) rows.push_back(blank);
    return AsciiRaster(rows);
}

inline std::unique_ptr<VectorStore> storeFor(int32_t width, int32_t height) {
    StoreEnvironment env;
    env.rasterWidth = static_cast<uint32_t>(width);
    env.rasterHeight = static_cast<uint32_t>(height);
    return std::make_unique<VectorStore>(env);
}

// A line of points (x, y from the top) with the given node numbers.
inline RecordOffset addLine(VectorStore& store, const std::vector<VecPoint>& pts, uint16_t startNode = 0,
                            uint16_t endNode = 0) {
    PointBuffer& pb = store.pointBuffer();
    pb.clear();
    const float flip = static_cast<float>(store.sheetHeight()) - 1.0f;
    for (const VecPoint& p : pts) pb.push(p.x, flip - p.y);  // AddTrackedLine takes stored rows
    store.AddTrackedLine(startNode, endNode);
    return store.lastAdded();
}

struct LiveLine {
    RecordOffset offset;
    std::vector<VecPoint> points;
    uint16_t startNode;
    uint16_t endNode;
};

inline std::vector<LiveLine> liveLines(VectorStore& store) {
    std::vector<LiveLine> out;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto line = store.lineAt(*off);
        if (!line || !line->live()) continue;
        LiveLine l{*off, {}, line->startNode(), line->endNode()};
        for (int i = 0; i < line->usablePointCount(); ++i) l.points.push_back(line->point(static_cast<size_t>(i)));
        out.push_back(l);
    }
    return out;
}

}  // namespace kestrik::testing
