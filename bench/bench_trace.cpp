// Interactive tracing and the vector eraser on a large sheet.
//
//   BM_TraceClickToRedrawnLine  one click of the curve trace on the skeleton of a
//                               14,000 x 10,000 sheet (a 4,000-pixel wavy line among
//                               2,000 other strokes, 20,000 lines in the store), the
//                               line stored as Enter stores it, and the 1920 x 1080
//                               view at 1:1 repainted
//   BM_EraserStrokeAcross100Lines  one stroke of the 9-pixel eraser down across 100
//                               lines on the screen and the cut when it is released
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "raster/bit_plane.h"
#include "vector/vector_store.h"
#include "vectorize/interactive_trace.h"
#include "view/pixel_canvas.h"
#include "view/sheet_painter.h"
#include "view/tool.h"
#include "view/vector_eraser_tool.h"
#include "view/viewport.h"

using namespace kestrik;

namespace {

// Sheet size of the skeleton and the store, and the view's client size in pixels; the view is
// repainted at this size on every trace iteration.
constexpr int kW = 14000, kH = 10000, kClientW = 1920, kClientH = 1080;

std::unique_ptr<VectorStore> MakeStore(int w, int h) {
    StoreEnvironment env;
    env.rasterWidth = static_cast<uint32_t>(w);
    env.rasterHeight = static_cast<uint32_t>(h);
    // The index is rebuilt while the store is still empty, so both benchmarks start from a store
    // with no lines and an index to add them into.
    auto s = std::make_unique<VectorStore>(env);
    s->RebuildIndex();
    return s;
}

struct TraceSheet {
    std::vector<uint8_t> bits;
    BitPlane skeleton;
    // Made by the member initializer before the constructor body runs, so the store already exists
    // when the body adds lines to it.
    std::unique_ptr<VectorStore> store = MakeStore(kW, kH);

    TraceSheet() {
        skeleton = {nullptr, kW, kH, BitPlane::strideFor(kW)};
        // Every byte starts as 0xFF; only the pixels passed to setInk below are changed.
        bits.assign(skeleton.byteSize(), 0xFF);
        // Taken after assign, so the plane points at the buffer as finally sized.
        skeleton.bits = bits.data();
        // The traced line: 4,000 pixels of a gentle wave, 8-connected, one pixel wide.
        int prevY = 5000;
        for (int x = 5000; x < 9000; ++x) {
            const int y = 5000 + static_cast<int>(std::lround(60 * std::sin((x - 5000) / 300.0)));
            // Inking the whole vertical run from the previous row to this one keeps the wave
            // 8-connected when y jumps by more than one between columns.
            for (int yy = std::min(prevY, y); yy <= std::max(prevY, y); ++yy) skeleton.setInk(x, yy, true);
            prevY = y;
        }
        // Other strokes away from it, and lines in the store.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> px(100, kW - 200), py(100, kH - 200);
        for (int i = 0; i < 2000; ++i) {
            const int x = px(rng), y = py(rng);
            // The wave stays within 60 rows of y = 5000, so skipping strokes closer than 200 rows
            // leaves at least 140 rows between it and any other stroke.
            if (std::abs(y - 5000) < 200) continue;
            for (int k = 0; k < 100; ++k) skeleton.setInk(x + k, y, true);
        }
        PointBuffer& pb = store->pointBuffer();
        // Each stored line is built in the store's point buffer, three points bending over 90
        // pixels, and then added from it.
        for (int i = 0; i < 20000; ++i) {
            const float x = static_cast<float>(px(rng)), y = static_cast<float>(py(rng));
            pb.clear();
            pb.push(x, y);
            pb.push(x + 50, y + 20);
            pb.push(x + 90, y - 10);
            store->AddDigitizedLine(false, 0, AttributeBlock::defaults(0, 0xFFFFFF));
        }
    }
};

void BM_TraceClickToRedrawnLine(benchmark::State& state) {
    // Built once, outside the loop; each iteration adds one more traced line, so the store grows
    // by one line per iteration.
    TraceSheet sheet;
    Viewport view;
    view.setSheetSize(kW, kH, true);
    view.setClientSize(kClientW, kClientH);
    view.setOrigin(6000, 4500);
    view.syncTo(sheet.store->output());
    PixelCanvas canvas(kClientW, kClientH, 0);
    SheetPainter painter;
    DisplayOptions options;
    options.showRaster = false;
    size_t points = 0;
    for (auto _ : state) {
        sheet.store->pointBuffer().clear();
        InteractiveTracer tracer(*sheet.store, sheet.skeleton, TraceSettings{});
        // Same formula as the wave: x = 7000 is 2000 past its start, sin(2000/300) is about 0.374,
        // 60 times that rounds to 22, so the click lands on the inked pixel (7000, 5022).
        VecPoint click{7000.0f, static_cast<float>(5000 + std::lround(60 * std::sin(2000 / 300.0)))};
        if (tracer.InteractiveTrace(click, TraceMode::StopAtCrossings) != TraceOutcome::Traced) {
            state.SkipWithError("the click traced nothing");
            // Breaking out leaves the failed iteration untimed and stops the run.
            break;
        }
        // Read before AddDigitizedLine stores the traced points as a line.
        points = sheet.store->pointBuffer().count();
        sheet.store->AddDigitizedLine(false, 0, AttributeBlock::defaults(0, 0xFFFFFF));
        painter.paint(canvas, view, sheet.store.get(), nullptr, options);
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
    state.counters["line_points"] = static_cast<double>(points);
}
BENCHMARK(BM_TraceClickToRedrawnLine)->Unit(benchmark::kMillisecond);

void BM_EraserStrokeAcross100Lines(benchmark::State& state) {
    int cut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = MakeStore(kW, kH);
        for (int i = 0; i < 100; ++i) {
            PointBuffer& pb = store->pointBuffer();
            pb.clear();
            const float y = 100.0f + 9.0f * static_cast<float>(i);
            pb.push(100, y);
            pb.push(900, y + 3);
            pb.push(1800, y);
            store->AddDigitizedLine(false, 0, AttributeBlock::defaults(0, 0x00FFFF));
        }
        Viewport view;
        view.setSheetSize(kW, kH, true);
        view.setClientSize(kClientW, kClientH);
        PixelCanvas canvas(kClientW, kClientH, 0);
        SheetPainter painter;
        DisplayOptions options;
        options.showRaster = false;
        ToolContext ctx;
        ctx.store = store.get();
        ctx.view = &view;
        ctx.canvas = &canvas;
        ctx.display = &options;
        ctx.syncView();
        painter.paint(canvas, view, store.get(), nullptr, options);
        VectorEraserTool eraser(ctx, nullptr);
        state.ResumeTiming();

        // The flag stays true for the whole down, move and up sequence, and is reset before the
        // next setup.
        eraser.leftButtonDown = true;
        eraser.OnLButtonDown(1000, 90);
        // From y = 92 to 1020 in steps of 2: 465 moves, past the lowest line near y = 994.
        for (int y = 92; y <= 1020; y += 2) eraser.OnMouseMove(1000, y);
        eraser.OnLButtonUp(1000, 1020);
        eraser.leftButtonDown = false;

        state.PauseTiming();
        cut = 0;
        // Untimed count of the live lines left after the cut; the counter reports the last
        // iteration's count.
        for (auto off = store->firstRecord(); off; off = store->nextRecord(*off)) cut += store->lineAt(*off)->live();
        state.ResumeTiming();
    }
    state.counters["lines_after"] = cut;
}
BENCHMARK(BM_EraserStrokeAcross100Lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
