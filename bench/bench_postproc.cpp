// Speed of the post-processing passes on a vectorized parcel-style sheet (generated,
// vectorized once as a straight-line map and saved): the clean-up chain (connect
// broken lines, delete short lines, straighten, join end points) and the polygon
// route (overlay points, noding, construct polygons), each on a fresh copy of
// the vectors read from the saved file. The counter peak_rss_MB is the process's peak
// resident size so far (the vectorization of the sheet included).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "postproc/polygons.h"
#include "postproc/vector_cleanup.h"
#include "raster/synthetic_sheet.h"
#include "vector/vector_store.h"
#include "vectorize/vectorization_driver.h"

namespace kestrik {
namespace {

double peakRssMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The vector file of a vectorized parcel sheet of w x h pixels (made once per size).
std::string vectorizedParcelSheet(int32_t w, int32_t h) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kestrik_bench_parcel_" + std::to_string(w) + "x" + std::to_string(h) + ".vec"))
            .string();
    static std::string made;
    if (made == path) return path;
    SyntheticSheetOptions o;
    o.width = w;
    o.height = h;
    o.kind = SheetKind::Parcel;
    o.seed = 11;
    SyntheticSheet sheet = generateSyntheticSheet(o);
    StoreEnvironment env;
    env.rasterWidth = static_cast<uint32_t>(w);
    env.rasterHeight = static_cast<uint32_t>(h);
    VectorStore store(env);
    store.setVectorPath(path);
    VectorizeDocument doc;
    doc.raster = sheet.plane();
    doc.store = &store;
    doc.settings.mapType = 3;
    doc.settings.spurLength = 15;
    RunVectorization(doc, false, nullptr);
    store.Save();
    made = path;
    return path;
}

std::unique_ptr<VectorStore> load(const std::string& path) { return VectorStore::Create(StoreEnvironment{}, path, nullptr); }

void BM_CleanChain(benchmark::State& state) {
    const std::string path = vectorizedParcelSheet(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    long lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = load(path);
        state.ResumeTiming();
        VectorizeSettings s;
        s.mapType = 3;
        ConnectBrokenLinesPass(*store, s, 20, BitPlane{}, nullptr);
        DeleteShortLinesPass(*store, s, 16);
        Straighten(*store);
        JoinEndPoints(*store, 3);
        lines = CountLiveLines(*store);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["peak_rss_MB"] = peakRssMB();
}

void BM_PolygonsBuild(benchmark::State& state) {
    const std::string path = vectorizedParcelSheet(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    long polygons = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = load(path);
        state.ResumeTiming();
        CreateOverlayPoints(*store);
        SplitAtCrossings(*store);
        polygons = ConstructPolygons(*store, PolygonOptions{}, nullptr).added;
    }
    state.counters["polygons"] = static_cast<double>(polygons);
    state.counters["peak_rss_MB"] = peakRssMB();
}

void BM_ConstructPolygonsOnly(benchmark::State& state) {
    const std::string path = vectorizedParcelSheet(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    long polygons = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = load(path);
        CreateOverlayPoints(*store);
        SplitAtCrossings(*store);
        state.ResumeTiming();
        polygons = ConstructPolygons(*store, PolygonOptions{}, nullptr).added;
    }
    state.counters["polygons"] = static_cast<double>(polygons);
}

BENCHMARK(BM_CleanChain)->Args({14000, 10000})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PolygonsBuild)->Args({14000, 10000})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConstructPolygonsOnly)->Args({14000, 10000})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kestrik

BENCHMARK_MAIN();
