// Display speed on a large synthetic sheet: a 14,000 x 10,000 binary raster with
// 100,000 vector lines (the same strokes inked into the raster), painted into a
// 1920 x 1080 client through the core painter and the pixel canvas.
//
//   BM_RepaintWholeSheet  whole-sheet scale (about 9.3 sheet pixels per screen pixel)
//   BM_Repaint1to1        1:1 in the middle of the sheet
//   BM_ScrollScreen1to1   one screen down at 1:1 and the repaint that follows
//   BM_RepaintWholeColourSheet/8, /24
//                         whole-sheet scale on a 14,000 x 10,000 gray (8-bit) or true
//                         colour (24-bit) sheet, raster only
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "raster/raster_image.h"
#include "vector/vector_store.h"
#include "view/pixel_canvas.h"
#include "view/raster_display.h"
#include "view/sheet_painter.h"

using namespace kestrik;

namespace {

constexpr int kW = 14000, kH = 10000, kLines = 100000, kClientW = 1920, kClientH = 1080;

struct Sheet {
    RasterImage raster;
    std::unique_ptr<VectorStore> store;
    RasterDisplay display;
    SheetPainter painter;
    DisplayOptions options;

    Sheet() {
        raster.create(kW, kH, 1);
        BitPlane plane = raster.bitPlane();
        StoreEnvironment env;
        env.rasterWidth = kW;
        env.rasterHeight = kH;
        store = std::make_unique<VectorStore>(env);
        store->header() = VectorFileHeader::makeNew(kW, kH, 300);
        store->updateGridFromHeader();
        store->RebuildIndex();
        std::mt19937 rng(2024);
        std::uniform_real_distribution<float> ux(10, kW - 10), uy(10, kH - 10), step(-40, 40);
        VecPoint pts[8];
        for (int i = 0; i < kLines; ++i) {
            pts[0] = {ux(rng), uy(rng)};
            for (int k = 1; k < 8; ++k)
                pts[k] = {std::clamp(pts[k - 1].x + step(rng), 0.0f, kW - 1.0f),
                          std::clamp(pts[k - 1].y + step(rng), 0.0f, kH - 1.0f)};
            store->AddLineFromArray(pts, 0, 8, 0, AttributeBlock::defaults(0, 0x0000FF), LineStyle{});
            // The stroke's points as ink (a dotted trace of the line is enough raster).
            for (int k = 0; k < 8; ++k) plane.setInk(int(pts[k].x), int(pts[k].y), true);
        }
        display.setRaster(&raster);
    }
};

Sheet& TheSheet() {
    static Sheet sheet;
    return sheet;
}

Viewport MakeView(bool whole) {
    Viewport v;
    v.setSheetSize(kW, kH, true);
    v.setClientSize(kClientW, kClientH);
    if (whole) {
        v.toggleWholeSheet();
    } else {
        v.setOrigin(kW / 2 - kClientW / 2, kH / 2 - kClientH / 2);
    }
    return v;
}

void BM_RepaintWholeSheet(benchmark::State& state) {
    Sheet& s = TheSheet();
    Viewport v = MakeView(true);
    PixelCanvas canvas(kClientW, kClientH);
    s.painter.paint(canvas, v, s.store.get(), &s.display, s.options);  // builds the reduced copies once
    for (auto _ : state) {
        s.painter.paint(canvas, v, s.store.get(), &s.display, s.options);
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
    state.counters["scale"] = v.scale();
}
BENCHMARK(BM_RepaintWholeSheet)->Unit(benchmark::kMillisecond);

void BM_Repaint1to1(benchmark::State& state) {
    Sheet& s = TheSheet();
    Viewport v = MakeView(false);
    PixelCanvas canvas(kClientW, kClientH);
    for (auto _ : state) {
        s.painter.paint(canvas, v, s.store.get(), &s.display, s.options);
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
}
BENCHMARK(BM_Repaint1to1)->Unit(benchmark::kMillisecond);

void BM_ScrollScreen1to1(benchmark::State& state) {
    Sheet& s = TheSheet();
    Viewport v = MakeView(false);
    PixelCanvas canvas(kClientW, kClientH);
    int y = 0;
    for (auto _ : state) {
        y = (y + kClientH) % (kH - kClientH);
        v.setOrigin(v.originX(), y);
        s.painter.paint(canvas, v, s.store.get(), &s.display, s.options);
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
}
BENCHMARK(BM_ScrollScreen1to1)->Unit(benchmark::kMillisecond);

// A large scanned colour or gray sheet: a smooth background with darker strokes.
struct ColourSheet {
    RasterImage raster;
    RasterDisplay display;
    SheetPainter painter;
    DisplayOptions options;

    explicit ColourSheet(uint32_t bits) {
        raster.create(kW, kH, bits);
        std::mt19937 rng(99);
        for (int r = 0; r < kH; ++r) {
            uint8_t* row = raster.storedRow(r);
            const int bytes = kW * static_cast<int>(bits / 8);
            for (int i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(160 + ((i / 3 + r) & 63));
            // A few dark strokes across each row.
            for (int k = 0; k < 8; ++k) row[static_cast<size_t>(rng() % static_cast<uint32_t>(bytes))] = 20;
        }
        display.setRaster(&raster);
    }
};

void BM_RepaintWholeColourSheet(benchmark::State& state) {
    static ColourSheet gray(8), colour(24);
    ColourSheet& s = state.range(0) == 8 ? gray : colour;
    Viewport v;
    v.setSheetSize(kW, kH, false);
    v.setClientSize(kClientW, kClientH);
    v.toggleWholeSheet();
    PixelCanvas canvas(kClientW, kClientH);
    s.painter.paint(canvas, v, nullptr, &s.display, s.options);  // builds the reduced copies once
    for (auto _ : state) {
        s.painter.paint(canvas, v, nullptr, &s.display, s.options);
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
    state.counters["scale"] = v.scale();
}
BENCHMARK(BM_RepaintWholeColourSheet)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
