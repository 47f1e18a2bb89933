// Fuzzes the symbol-library readers (name table, point library, line library,
// attribute types) and draws what they accept, so that a library that parses but holds
// wild numbers cannot make drawing misbehave either.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/canvas.h"
#include "symbols/symbol_attr_types.h"
#include "symbols/symbol_line_library.h"
#include "symbols/symbol_names.h"
#include "symbols/symbol_point_library.h"

namespace {

// Does no drawing and only counts calls, so every symbol drawn through it is checked by the
// sanitizers on the drawing code alone; polyline and polygon add one per point, so an oversized
// point list shows up in calls.
class NullCanvas : public kestrik::Canvas {
public:
    void line(kestrik::CanvasPoint, kestrik::CanvasPoint, const kestrik::Pen&) override { ++calls; }
    void polyline(const std::vector<kestrik::CanvasPoint>& p, const kestrik::Pen&) override { calls += p.size(); }
    void marker(kestrik::CanvasPoint, kestrik::MarkerShape, int, const kestrik::Pen&) override { ++calls; }
    void polygon(const std::vector<kestrik::CanvasPoint>& p, const kestrik::Pen&, uint32_t,
                 kestrik::FillStyle) override {
        calls += p.size();
    }
    void ellipse(kestrik::CanvasPoint, double, double, const kestrik::Pen&) override { ++calls; }
    void text(kestrik::CanvasPoint, std::string_view, uint32_t, int, double) override { ++calls; }
    void blit(const kestrik::CanvasBitmap&, int, int, int, int, int, int, int, int) override {}
    void xorLine(kestrik::CanvasPoint, kestrik::CanvasPoint) override {}
    void xorRect(kestrik::CanvasPoint, kestrik::CanvasPoint) override {}
    uint32_t pixel(int, int) const override { return 0; }
    // Running total of primitives and points handed to the canvas; the harness never reads it, so
    // it only keeps the calls from doing nothing.
    std::size_t calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    NullCanvas canvas;

    auto names = kestrik::ParseSymbolNames(bytes, error);
    if (names) {
        // The loop starts at -1 and includes lineCount itself, so lineEntry is asked for one index
        // below and one above the valid range as well as every valid one.
        for (int i = -1; i <= names->lineCount; ++i) (void)names->lineEntry(i);
        (void)kestrik::FormatSymbolNames(*names);
    }

    if (auto points = kestrik::PointSymbolLibrary::FromBytes(bytes, error)) {
        // A name table built here that maps entry k to library index k for all 208 entries, so
        // every point symbol slot is drawn even when the input's own name table did not parse.
        kestrik::SymbolNameTable all;
        all.pointCount = 208;
        all.lineCount = 0;
        all.entries.resize(208);
        for (int k = 0; k < 208; ++k) all.entries[static_cast<std::size_t>(k)].libraryIndex = static_cast<uint16_t>(k);
        // Each symbol is drawn at (100, 100) with the same argument set, including 450 and a scale
        // of 1.5, so the symbol sizes are not 1:1.
        for (long k = 0; k <= 207; ++k) kestrik::DrawPointSymbol(canvas, all, *points, k, {100, 100}, 450, 0, 1.5);
        // With a parsed name table the loop also takes n == pointCount, one past the listed
        // points, and stops before 300 so a huge claimed count cannot stall the run.
        if (names)
            for (long n = 0; n <= names->pointCount && n < 300; ++n)
                kestrik::DrawPointSymbol(canvas, *names, *points, n, {0, 0}, 0, 0, 1.0);
    }

    if (auto lines = kestrik::ParseLineSymbols(bytes, "Symbol.line", error)) {
        // The last two points are equal, so the line drawer also meets a zero-length segment at
        // the end of the path.
        const std::vector<kestrik::CanvasPoint> path = {{0, 0}, {120, 0}, {120, 80}, {10, 90}, {10, 90}};
        const kestrik::PointSymbolLibrary marks({0x00010000u, 0x00040000u, 99u});
        // The bound includes symbols.size() itself, one index past the last symbol, and the cap of
        // 60 limits the work per input.
        for (long n = 0; n <= static_cast<long>(lines->symbols.size()) && n < 60; ++n)
            kestrik::DrawLineSymbol(canvas, *lines, n, path, 0xFF, 0.7, &marks);
        (void)kestrik::FormatLineSymbols(*lines);
    }

    if (auto attrs = kestrik::ParseAttrTypes(bytes, error)) (void)kestrik::FormatAttrTypes(*attrs);
    return 0;
}
