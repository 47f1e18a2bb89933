// Whole-sheet time of the vectorization with the classic settings and with the
// "scan" preset (gap closing, glyph removal by shape, dash assembly) on the same
// generated worn contour sheet of 14,000 x 10,000 pixels. The preset should cost at
// most half as much again as the classic run.
#include <benchmark/benchmark.h>

#include <vector>

#include "raster/synthetic_sheet.h"
#include "vector/vector_store.h"
#include "vectorize/glyph_shape_filter.h"
#include "vectorize/vectorization_driver.h"
#include "vectorize/vectorize_presets.h"

namespace kestrik {
namespace {

const SyntheticSheet& wornSheet(int32_t w, int32_t h) {
    static SyntheticSheet sheet = [&] {
        SyntheticSheetOptions o;
        o.width = w;
        o.height = h;
        o.kind = SheetKind::Contour;
        o.seed = 7;
        o.noise = true;
        return generateSyntheticSheet(o);
    }();
    return sheet;
}

// range(0): 0 the classic settings, 1 the scan preset.
void BM_WholeSheetVectorize(benchmark::State& state) {
    const int32_t w = 14000, h = 10000;
    const SyntheticSheet& sheet = wornSheet(w, h);
    std::vector<uint8_t> raster = sheet.bits;
    StoreEnvironment env;
    env.rasterWidth = static_cast<uint32_t>(w);
    env.rasterHeight = static_cast<uint32_t>(h);
    size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VectorStore store(env);
        VectorizeDocument doc;
        doc.raster = BitPlane{raster.data(), w, h, BitPlane::strideFor(w)};
        doc.store = &store;
        doc.settings.spurLength = 15;
        doc.settings.charSize = 15;
        if (state.range(0) == 1) doc.settings = scanPresetSettings(doc.settings);
        state.ResumeTiming();
        RunVectorization(doc, false, nullptr);
        state.PauseTiming();
        lines = 0;
        for (auto off = store.firstRecord(); off; off = store.nextRecord(*off))
            if (auto l = store.lineAt(*off); l && l->live()) ++lines;
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetLabel(state.range(0) == 1 ? "scan preset" : "classic settings");
}
BENCHMARK(BM_WholeSheetVectorize)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// The glyph removal alone on the same sheet.
void BM_RemoveGlyphShapes(benchmark::State& state) {
    const int32_t w = 14000, h = 10000;
    const SyntheticSheet& sheet = wornSheet(w, h);
    std::vector<uint8_t> raster;
    int64_t removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        raster = sheet.bits;
        state.ResumeTiming();
        removed = RemoveGlyphShapes(BitPlane{raster.data(), w, h, BitPlane::strideFor(w)}, 15).removed;
    }
    state.counters["removed"] = static_cast<double>(removed);
}
BENCHMARK(BM_RemoveGlyphShapes)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrik

BENCHMARK_MAIN();
