// Edge matching of two vectorized 7,000 x 5,000 contour sheets side by side: 400
// contours per sheet, each a wavy line of about 2,300 vertices across the sheet, ends
// a few pixels short of the common edge. Measured: loading the right-hand sheet into
// the main sheet's store, the seam join, and both saves; the peak resident memory of
// the process after the runs is reported as a counter (peak_rss_mb).
//
// Measured (shared 2-core machine): load + seam join 99 ms wall / 67 ms CPU, all 400
// pairs joined, peak RSS 27 MB; the whole run (extend, load, join, save main, save
// second with a fresh index each) 262 ms wall / 138 ms CPU, peak RSS 42 MB; clip on
// two sides 32 ms wall / 21 ms CPU.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "georef/sheet_location.h"
#include "postproc/edge_match.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace {

using namespace kestrik;

constexpr uint32_t kW = 7000, kH = 5000;
constexpr int kContours = 400;

StoreEnvironment sheetEnv() {
    StoreEnvironment env;
    env.rasterWidth = kW;
    env.rasterHeight = kH;
    env.rasterResolution = 300;
    return env;
}

// One pixel = one metre; frame 50 px inside the image.
void locate(VectorStore& s, double x0) {
    SheetLocation loc;
    loc.locatePointCount = 4;
    const float px[4][2] = {{50, 50}, {kW - 50.0f, 50}, {kW - 50.0f, kH - 50.0f}, {50, kH - 50.0f}};
    for (int i = 0; i < 4; ++i) {
        loc.frameCornerPixel[i] = {px[i][0], px[i][1]};
        loc.frameCornerMap[i] = {x0 + px[i][0], 100000 - px[i][1]};
    }
    loc.transform.toUserX = {0, 1, 0, x0};
    loc.transform.toUserY = {0, 0, -1, 100000};
    loc.transform.toPixelX = {0, 1, 0, -x0};
    loc.transform.toPixelY = {0, 0, -1, 100000};
    writeSheetLocation(loc, s.header().bytes().data());
}

// Contours across the sheet from x0 to x1, 12 px apart, each a gentle wave.
void addContours(VectorStore& s, float x0, float x1) {
    for (int i = 0; i < kContours; ++i) {
        const float y = 100 + 12.0f * i;
        s.pointBuffer().clear();
        for (float x = x0; x <= x1; x += 3) s.pointBuffer().push(x, y + 3 * std::sin(x / 200.0f));
        s.joinContext().clear();
        AttributeBlock a = AttributeBlock::defaults(1, 0xFF);
        a.elevation = 100.0f + i;
        s.AddDigitizedLine(false, 0, a);
    }
}

struct Files {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestrik_bench_edge";
    std::string main = (dir / "main.vec").string(), second = (dir / "second.vec").string();
    Files() {
        std::filesystem::create_directories(dir);
        VectorStore m(sheetEnv());
        locate(m, 100000);
        addContours(m, 60, kW - 56.0f);  // 6 px short of the right frame edge
        SaveVectorAndIndex(m, main);
        VectorStore r(sheetEnv());
        locate(r, 100000 + kW - 100);  // its P1 is the main sheet's P2
        addContours(r, 55, kW - 60.0f);
        SaveVectorAndIndex(r, second);
    }
    ~Files() { std::filesystem::remove_all(dir); }
};

Files& files() {
    static Files f;
    return f;
}

void reportPeak(benchmark::State& state) {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_mb"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

void BM_EdgeMatchLoadJoin(benchmark::State& state) {
    Files& f = files();
    int joined = 0;
    for (auto _ : state) {
        auto store = VectorStore::Create(sheetEnv(), f.main, nullptr);
        LoadSecondResult r = LoadSecondSheet(*store, f.second, false, false);
        if (r.status != LoadSecondStatus::Loaded) state.SkipWithError("load failed");
        joined = SeamJoin(*store, *r.sheet, JoinChecks{true, false, true}, 20, ClipMargins{}).joined;
        benchmark::DoNotOptimize(joined);
    }
    state.counters["joined"] = joined;
    reportPeak(state);
}
BENCHMARK(BM_EdgeMatchLoadJoin)->Unit(benchmark::kMillisecond);

void BM_EdgeMatchWholeRun(benchmark::State& state) {
    Files& f = files();
    const std::string mainOut = (f.dir / "main_out.vec").string(), secondOut = (f.dir / "second_out.vec").string();
    for (auto _ : state) {
        auto store = VectorStore::Create(sheetEnv(), f.main, nullptr);
        ExtendLines(*store, kSideRight, 20);
        LoadSecondResult r = LoadSecondSheet(*store, f.second, false, false);
        if (r.status != LoadSecondStatus::Loaded) state.SkipWithError("load failed");
        SeamJoin(*store, *r.sheet, JoinChecks{}, 20, ClipMargins{});
        SaveMainSheet(*store, &*r.sheet, mainOut);
        std::filesystem::copy_file(f.second, secondOut, std::filesystem::copy_options::overwrite_existing);
        if (SaveSecondSheet(*store, *r.sheet, secondOut, mainOut) != SaveSecondStatus::Saved)
            state.SkipWithError("save second failed");
    }
    reportPeak(state);
}
BENCHMARK(BM_EdgeMatchWholeRun)->Unit(benchmark::kMillisecond);

void BM_ClipVector(benchmark::State& state) {
    Files& f = files();
    for (auto _ : state) {
        state.PauseTiming();
        auto store = VectorStore::Create(sheetEnv(), f.main, nullptr);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ClipVector(*store, kSideLeft | kSideRight, ClipMargins{}));
    }
    reportPeak(state);
}
BENCHMARK(BM_ClipVector)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
