// Contour elevations on a large sheet: the line check over a 14,000 x 10,000 sheet of
// about 5,000 contour lines (ten slopes side by side, contours 20 px apart, every one
// with its right elevation, so the check runs to the end), the sheet quality report
// with and without the sheet's raster, and one drag across 250 contours.
#include <benchmark/benchmark.h>

#include <memory>

#include "contour/contour_assign.h"
#include "contour/contour_check.h"
#include "contour/sheet_quality.h"
#include "gen/contour_gen.h"
#include "vector/vector_store.h"

namespace kestrik::bench {
namespace {

ContourSlopeOptions BigSheet() {
    ContourSlopeOptions o;
    o.width = 14000;
    o.height = 10000;
    o.columns = 10;
    o.spacing = 20;
    o.amplitude = 5;
    o.margin = 30;
    o.vertexStep = 8;
    return o;
}

struct Big {
    ContourSlope slope = makeContourSlope(BigSheet());
    std::unique_ptr<VectorStore> store;
    std::vector<uint8_t> bits;
    Big() {
        StoreEnvironment env;
        env.rasterWidth = static_cast<uint32_t>(slope.width);
        env.rasterHeight = static_cast<uint32_t>(slope.height);
        store = std::make_unique<VectorStore>(env);
        addSlopeLines(*store, slope, true);
    }
    BitPlane raster() {
        if (bits.empty()) bits = drawContourSlope(slope);
        return slopePlane(slope, bits);
    }
};

Big& Sheet() {
    static Big big;
    return big;
}

void BM_LineCheck14000x10000(benchmark::State& state) {
    Big& b = Sheet();
    size_t reported = 0;
    for (auto _ : state) {
        ContourCheckState st;
        st.contourInterval = st.secondInterval = 5;
        RunLineCheck(*b.store, st, [&](const Contradiction&) {
            ++reported;
            return true;
        });
    }
    state.counters["lines"] = static_cast<double>(b.slope.lines.size());
    state.counters["contradictions"] = static_cast<double>(reported);
}
BENCHMARK(BM_LineCheck14000x10000)->Unit(benchmark::kMillisecond);

void BM_SheetQuality14000x10000(benchmark::State& state) {
    Big& b = Sheet();
    const bool withRaster = state.range(0) != 0;
    BitPlane plane;
    if (withRaster) plane = b.raster();
    SheetQualityOptions o;
    o.contourInterval = o.secondInterval = 5;
    size_t problems = 0;
    for (auto _ : state) {
        const SheetQualityReport r = CheckSheetQuality(*b.store, withRaster ? &plane : nullptr, o);
        problems = r.problems();
    }
    state.counters["problems"] = static_cast<double>(problems);
}
BENCHMARK(BM_SheetQuality14000x10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DragAcross250Contours(benchmark::State& state) {
    Big& b = Sheet();
    CrossingList list;
    size_t crossed = 0;
    for (auto _ : state) {
        AttributeBlock t = AttributeBlock::defaults(1, 0);
        t.elevation = 100;
        // From the bottom of the first slope up across 250 of its contours.
        const DragAssignment r = AssignAlongSegment(*b.store, 700, 9950, 700, 9950 - 250 * 20, t, 5, 0, list);
        crossed = r.crossed;
    }
    state.counters["crossed"] = static_cast<double>(crossed);
}
BENCHMARK(BM_DragAcross250Contours)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrik::bench

BENCHMARK_MAIN();
