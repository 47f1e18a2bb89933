// Georeferencing speed: projecting the frame edges of a sheet, single projections,
// and pixel-to-map evaluation over a million points.
#include <benchmark/benchmark.h>

#include <vector>

#include "georef/gauss_kruger.h"
#include "georef/locating_grid.h"
#include "georef/sheet_location.h"
#include "georef/sheet_number.h"

namespace {

using namespace kestrik;

// computeSheet for a 1:1,000,000 sheet: 2 x 7,201 + 2 x 4,801 = 24,004 projected
// vertices (one every 3 arc-seconds).
void BM_ComputeSheetMillion(benchmark::State& state) {
    const SheetExtent extent = *parseSheetNumber("J50").value;
    size_t vertices = 0;
    for (auto _ : state) {
        // The vertex count is rebuilt on each pass from every edge of the frame; for this sheet it
        // should come to the 24,004 given above.
        auto frame = computeSheet(extent, kSystem1980);
        vertices = 0;
        for (const auto& e : frame.value->edges) vertices += e.size();
        benchmark::DoNotOptimize(frame.value->edges[0].data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    // With kIsRate and kInvert the counter divides the elapsed time by all vertices over all
    // iterations, giving time per vertex rather than vertices per second.
    state.counters["ns_per_vertex"] = benchmark::Counter(static_cast<double>(vertices) * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(vertices) * state.iterations());
}
BENCHMARK(BM_ComputeSheetMillion)->Unit(benchmark::kMillisecond);

void BM_GaussKrugerForward(benchmark::State& state) {
    const Ellipsoid e = Ellipsoid::krassovsky();
    const double deg = 3.141592653589793 / 180.0;
    std::vector<std::pair<double, double>> pts;
    // Latitudes run 20.0 to 55.9 degrees in 0.1 steps (i % 360) and longitudes 114.0 to 120.0 (i %
    // 61). All are converted to radians, so every point lies within 3 degrees of the 117-degree
    // central meridian passed below.
    for (int i = 0; i < 4096; ++i) pts.emplace_back((20.0 + (i % 360) * 0.1) * deg, (114.0 + (i % 61) * 0.1) * deg);
    for (auto _ : state) {
        double sum = 0;
        // The eastings are summed so the result is used and the projection calls cannot be
        // dropped.
        for (const auto& [b, l] : pts) sum += gaussKrugerForward(e, b, l, 117 * deg, 0.0, 500000.0).easting;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(pts.size()) * state.iterations());
}
BENCHMARK(BM_GaussKrugerForward);

// Uses a fixed seed, so both pixel-to-map benchmarks get the same million points.
std::vector<std::pair<double, double>> millionPixels() {
    std::vector<std::pair<double, double>> p;
    p.reserve(1000000);
    uint32_t s = 12345;
    for (int i = 0; i < 1000000; ++i) {
        s = s * 1664525u + 1013904223u;
        // Each coordinate takes its own generator step. The shift by 8 drops the low bits, and the
        // modulo keeps x in 0 to 19,999 and y in 0 to 15,999.
        const double x = (s >> 8) % 20000;
        s = s * 1664525u + 1013904223u;
        const double y = (s >> 8) % 16000;
        p.emplace_back(x, y);
    }
    return p;
}

// pixelToMap with the four-point (bilinear) coefficients over a million points.
void BM_PixelToMapMillion(benchmark::State& state) {
    SheetLocation loc;
    loc.locatePointCount = 4;
    loc.transform.toUserX = {1e-9, 0.25, 0.002, 500000.0};
    loc.transform.toUserY = {-2e-9, 0.003, -0.25, 4430000.0};
    const auto pts = millionPixels();
    for (auto _ : state) {
        double sum = 0;
        // The structured binding copies each pair, so pts keeps its original pixels for the next
        // iteration while x and y take the result.
        for (auto [x, y] : pts) {
            pixelToMap(loc, nullptr, x, y);
            sum += x + y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(pts.size()) * state.iterations());
}
BENCHMARK(BM_PixelToMapMillion)->Unit(benchmark::kMillisecond);

// The same through a 25 x 40 locating grid (1,000 nodes) over a 20,000 x 16,000 sheet.
void BM_PixelToMapGridMillion(benchmark::State& state) {
    LocatingGrid g;
    g.rows = 25;
    g.columns = 40;
    g.nodePixels.resize(1000);
    g.nodeMap.resize(1000);
    g.cellCoefficients.resize(1000);
    for (uint32_t r = 0; r < 25; ++r)
        for (uint32_t c = 0; c < 40; ++c) {
            // The nodes sit 20000 / 39 (about 512.8) px apart across and 16000 / 24 (about 666.7)
            // px apart down, so the 40 x 25 nodes reach both edges of the sheet.
            g.nodePixels[r * 40 + c] = {c * 20000.0 / 39, r * 16000.0 / 24};
            g.cellCoefficients[r * 40 + c] = {0, 0.25, 0, 500000.0 + c, 0, 0, -0.25, 4430000.0 + r};
        }
    g.active = true;
    // The grid's raster size matches the range millionPixels draws from.
    g.rasterWidth = 20000;
    g.rasterHeight = 16000;
    SheetLocation loc;
    loc.locatePointCount = 4;
    const auto pts = millionPixels();
    for (auto _ : state) {
        double sum = 0;
        for (auto [x, y] : pts) {
            // The only change from the bilinear benchmark is passing the grid instead of nullptr.
            pixelToMap(loc, &g, x, y);
            sum += x + y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(pts.size()) * state.iterations());
}
BENCHMARK(BM_PixelToMapGridMillion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
