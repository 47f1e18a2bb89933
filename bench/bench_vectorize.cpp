// Speed of the vectorization on generated contour sheets: tracking alone (on a
// skeleton thinned once beforehand) and the whole run (thinning, tracking, crossings,
// joining and clean-up).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "raster/synthetic_sheet.h"
#include "raster/thin_chain.h"
#include "vector/vector_store.h"
#include "vectorize/crossing_joiner.h"
#include "vectorize/skeleton_tracker.h"
#include "vectorize/vectorization_driver.h"

namespace kestrik {
namespace {

// One generated contour sheet with its thinned raster. Both benchmarks build it once per size, so
// generating and thinning never fall inside the timed loops.
struct Prepared {
    SyntheticSheet sheet;
    std::vector<uint8_t> thinned;   // after the thinning passes
    std::vector<uint8_t> skeleton;  // after the whole chain
};

// Looks up (w, h) in a static cache by linear search. On a miss it generates a contour sheet from
// the fixed seed 7, so every run sees the same pixels, thins a copy, and appends the result.
const Prepared& prepared(int32_t w, int32_t h) {
    static std::vector<std::pair<std::pair<int32_t, int32_t>, Prepared>> cache;
    for (auto& [size, p] : cache)
        if (size == std::pair{w, h}) return p;
    Prepared p;
    SyntheticSheetOptions o;
    o.width = w;
    o.height = h;
    o.kind = SheetKind::Contour;
    o.seed = 7;
    p.sheet = generateSyntheticSheet(o);
    // The skeleton starts as a copy of the sheet's bits. runThinChain then thins it in place
    // through `plane`, which points into that copy.
    p.skeleton = p.sheet.bits;
    BitPlane plane{p.skeleton.data(), w, h, BitPlane::strideFor(w)};
    std::vector<uint8_t> marks(plane.byteSize() + 10);
    ThinSettings ts;
    runThinChain(plane, marks, ts, nullptr);
    // The tracker reads the thinned copy only for crossings; the skeleton serves.
    p.thinned = p.skeleton;
    // The prepared sheet is moved into the cache, and the reference returned is to the cached
    // entry.
    cache.emplace_back(std::pair{w, h}, std::move(p));
    return cache.back().second;
}

StoreEnvironment envFor(int32_t w, int32_t h) {
    StoreEnvironment env;
    env.rasterWidth = static_cast<uint32_t>(w);
    env.rasterHeight = static_cast<uint32_t>(h);
    return env;
}

void BM_TrackSkeleton(benchmark::State& state) {
    // The sheet keeps a 7:5 aspect, so Arg 2800 gives 2800 x 2000 and Arg 7000 gives 7000 x 5000.
    const int32_t w = static_cast<int32_t>(state.range(0)), h = w * 5 / 7;
    const Prepared& p = prepared(w, h);
    // `skel` is refilled from the cached skeleton before every pass, with timing paused, so each
    // tracking run starts from the same pixels. `thin` is copied only once.
    std::vector<uint8_t> skel(p.skeleton.size()), thin = p.thinned;
    VectorizeSettings s;
    size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(skel.data(), p.skeleton.data(), skel.size());
        VectorStore store(envFor(w, h));
        state.ResumeTiming();
        SkeletonTracker tracker(store, BitPlane{skel.data(), w, h, BitPlane::strideFor(w)},
                                BitPlane{thin.data(), w, h, BitPlane::strideFor(w)}, s, nullptr);
        tracker.TrackSkeleton();
        // `lines` holds the store's used size in bytes of records, which is reported as
        // record_bytes.
        lines = store.usedSize();
        benchmark::DoNotOptimize(lines);
    }
    // Items are sheet pixels: for Arg 2800 that is 2800 × 2000 = 5,600,000 per iteration.
    state.SetItemsProcessed(state.iterations() * int64_t{w} * h);
    state.counters["record_bytes"] = static_cast<double>(lines);
}
BENCHMARK(BM_TrackSkeleton)->Arg(2800)->Arg(7000)->Unit(benchmark::kMillisecond);

void BM_RunVectorization(benchmark::State& state) {
    const int32_t w = static_cast<int32_t>(state.range(0)), h = w * 5 / 7;
    const Prepared& p = prepared(w, h);
    // The run works on a local copy of the sheet's bits made once, so the cached sheet is never
    // handed to RunVectorization.
    std::vector<uint8_t> raster = p.sheet.bits;
    for (auto _ : state) {
        state.PauseTiming();
        VectorStore store(envFor(w, h));
        VectorizeDocument doc;
        doc.raster = BitPlane{raster.data(), w, h, BitPlane::strideFor(w)};
        doc.store = &store;
        doc.settings.spurLength = 15;
        doc.settings.charSize = 15;
        state.ResumeTiming();
        RunVectorization(doc, false, nullptr);
        benchmark::DoNotOptimize(store.usedSize());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{w} * h);
}
BENCHMARK(BM_RunVectorization)->Arg(2800)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrik

BENCHMARK_MAIN();
