// Shared builders of the view tests: a store of a given sheet size, lines joined by
// node numbers, and a canvas that records what is drawn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vector/vector_store.h"
#include "base/canvas.h"

namespace kestrik::testing {

// The header is set from the same width and height before updateGridFromHeader reads it, and the
// index is rebuilt last, over the still empty store.
inline std::unique_ptr<VectorStore> MakeStore(uint32_t w, uint32_t h) {
    StoreEnvironment env;
    env.rasterWidth = w;
    env.rasterHeight = h;
    auto s = std::make_unique<VectorStore>(env);
    s->header() = VectorFileHeader::makeNew(w, h, 300);
    s->updateGridFromHeader();
    s->RebuildIndex();
    return s;
}

// Adds a line through `pts` with the given nodes and colour; returns its offset.
inline RecordOffset AddLine(VectorStore& s, std::vector<VecPoint> pts, uint16_t startNode, uint16_t endNode,
                            uint32_t colour = 0x000000, int16_t symbol = 0) {
    AttributeBlock a = AttributeBlock::defaults(1, colour);
    LineStyle style;
    style.symbolNumber = symbol;
    // Only the end node can be passed to AddLineFromArray; the start node is written afterwards on
    // the record that lastAdded reports.
    s.AddLineFromArray(pts.data(), 0, static_cast<int>(pts.size()), endNode, a, style);
    const RecordOffset off = s.lastAdded();
    // When nothing was added, the start node is not set and kNoRecord is returned.
    if (off != kNoRecord) s.lineAt(off)->setStartNode(startNode);
    return off;
}

inline RecordOffset AddPointAt(VectorStore& s, float x, float y, uint32_t colour = 0x000000) {
    s.AddPoint(x, y, AttributeBlock::defaults(1, colour), 0);
    return s.lastAdded();
}

// One entry per Canvas call; fill and text keep their defaults except for polygons and text.
struct RecordedOp {
    std::string what;  // "line", "polyline", "marker", "polygon", "ellipse", "text", "blit", "xor"
    std::vector<CanvasPoint> pts;
    Pen pen;
    FillStyle fill = FillStyle::Solid;
    std::string text;
};

class RecordingCanvas : public Canvas {
public:
    std::vector<RecordedOp> ops;
    void line(CanvasPoint a, CanvasPoint b, const Pen& pen) override { ops.push_back({"line", {a, b}, pen, {}, {}}); }
    void polyline(const std::vector<CanvasPoint>& pts, const Pen& pen) override {
        ops.push_back({"polyline", pts, pen, {}, {}});
    }
    void marker(CanvasPoint at, MarkerShape, int size, const Pen& pen) override {
        Pen p = pen;
        // The marker shape is dropped.
        p.width = size;  // the size is what the tests look at
        ops.push_back({"marker", {at}, p, {}, {}});
    }
    void polygon(const std::vector<CanvasPoint>& pts, const Pen& outline, uint32_t, FillStyle fill) override {
        ops.push_back({"polygon", pts, outline, fill, {}});
    }
    void ellipse(CanvasPoint c, double, double, const Pen& pen) override {
        ops.push_back({"ellipse", {c}, pen, {}, {}});
    }
    void text(CanvasPoint at, std::string_view utf8, uint32_t colour, int, double) override {
        // Text is recorded with a pen of its colour, width 1; size and angle arguments are
        // dropped.
        ops.push_back({"text", {at}, Pen{colour, 1, PenStyle::Solid}, {}, std::string(utf8)});
    }
    void blit(const CanvasBitmap&, int, int, int, int, int dx, int dy, int dw, int dh) override {
        // Only the destination rectangle is kept: dx = 10, dw = 5 records x at 10 and 15.
        ops.push_back({"blit", {{double(dx), double(dy)}, {double(dx + dw), double(dy + dh)}}, {}, {}, {}});
    }
    void xorLine(CanvasPoint a, CanvasPoint b) override { ops.push_back({"xor", {a, b}, {}, {}, {}}); }
    // Both XOR calls record the same kind, so count("xor") sums lines and rectangles.
    void xorRect(CanvasPoint a, CanvasPoint b) override { ops.push_back({"xor", {a, b}, {}, {}, {}}); }
    // Nothing is rasterised, so every pixel reads 0.
    uint32_t pixel(int, int) const override { return 0; }

    int count(const std::string& what) const {
        int n = 0;
        // The comparison adds 1 per matching entry.
        for (const auto& o : ops) n += o.what == what;
        return n;
    }
};

}  // namespace kestrik::testing
