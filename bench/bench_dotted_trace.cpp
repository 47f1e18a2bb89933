// The dotted-line trace on a 14,000 x 10,000 sheet: a dotted line of 400 dots (3 x 3
// pixels, 10 apart, running diagonally) among 2,000 other strokes, traced with two
// clicks on its first two dots.
//
//   BM_DottedTraceOnSkeleton    every dot survived the thinning as one pixel; the
//                               skeleton alone is searched
//   BM_DottedTraceFromRaster    the thinning erased the dots; each next dot is looked
//                               for in the binary raster's ink
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "raster/bit_plane.h"
#include "vector/vector_store.h"
#include "vectorize/interactive_trace.h"

using namespace kestrik;

namespace {

constexpr int kW = 14000, kH = 10000, kDots = 400;

struct Plane {
    std::vector<uint8_t> bits;
    BitPlane plane{nullptr, kW, kH, BitPlane::strideFor(kW)};
    Plane() {
        bits.assign(plane.byteSize(), 0xFF);
        plane.bits = bits.data();
    }
};

VecPoint DotCentre(int i) { return {3000.0f + 10.0f * static_cast<float>(i), 3000.0f + 5.0f * static_cast<float>(i)}; }

struct DottedSheet {
    Plane ink, skeleton;
    std::unique_ptr<VectorStore> store;

    explicit DottedSheet(bool dotsOnSkeleton) {
        for (int i = 0; i < kDots; ++i) {
            const VecPoint c = DotCentre(i);
            const int cx = static_cast<int>(c.x), cy = static_cast<int>(c.y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) ink.plane.setInk(cx + dx, cy + dy, true);
            if (dotsOnSkeleton) skeleton.plane.setInk(cx, cy, true);
        }
        // Other strokes, in both planes, away from the dotted line.
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> px(100, kW - 200), py(100, kH - 200);
        for (int i = 0; i < 2000; ++i) {
            const int x = px(rng), y = py(rng);
            if (x > 2800 && x < 7200 && y > 2800 && y < 5200) continue;
            for (int k = 0; k < 100; ++k) {
                for (int t = 0; t < 3; ++t) ink.plane.setInk(x + k, y + t, true);
                skeleton.plane.setInk(x + k, y + 1, true);
            }
        }
        StoreEnvironment env;
        env.rasterWidth = kW;
        env.rasterHeight = kH;
        store = std::make_unique<VectorStore>(env);
    }
};

void RunDottedTrace(benchmark::State& state, bool dotsOnSkeleton) {
    DottedSheet sheet(dotsOnSkeleton);
    size_t points = 0;
    for (auto _ : state) {
        sheet.store->pointBuffer().clear();
        InteractiveTracer tracer(*sheet.store, sheet.skeleton.plane, TraceSettings{},
                                 dotsOnSkeleton ? nullptr : &sheet.ink.plane);
        DashState dashes;
        for (int i = 0; i < 2; ++i) {
            VecPoint click = DotCentre(i);
            tracer.DottedTrace(click, dashes);
        }
        points = sheet.store->pointBuffer().count();
        if (points != static_cast<size_t>(kDots)) {
            state.SkipWithError("the trace did not follow every dot");
            break;
        }
    }
    state.counters["line_points"] = static_cast<double>(points);
}

void BM_DottedTraceOnSkeleton(benchmark::State& state) { RunDottedTrace(state, true); }
void BM_DottedTraceFromRaster(benchmark::State& state) { RunDottedTrace(state, false); }
BENCHMARK(BM_DottedTraceOnSkeleton)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DottedTraceFromRaster)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
