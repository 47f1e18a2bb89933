// Raster mosaic and tile statistics on generated sheets.
//
// BM_Mosaic24: two 7,000 x 5,000 24-bit sheets, the second turned by 0.5 degrees and
// shifted 3,500 columns right (half of it overlaps the first), joined with bilinear
// interpolation into a 10,5xx x 5,0xx canvas. The peer, bench/peers/compare_mosaic.sh,
// times OpenCV's warpAffine of the same second sheet into a canvas of the same size
// (single-threaded) and copies the first sheet in.
// BM_TileStatistics / BM_TileDecode: one 512 x 512 24-bit TIFF tile: the statistics
// alone, and decoding the tile alone (what a batch pays per tile besides them).
//
// The counter peakMB is the process's largest resident size after the run; the two
// inputs are 105 MB each.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gen/raster_gen.h"
#include "raster/raster_codec.h"
#include "raster/raster_mosaic.h"
#include "raster/tile_statistics.h"

namespace {

using namespace kestrik;

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

AffineMap secondToFirst() {
    const double a = 0.5 * 3.14159265358979 / 180;
    return {std::cos(a), -std::sin(a), 3500, std::sin(a), std::cos(a), -20};
}

AffineMap inverseOf(const AffineMap& m) {
    const double det = m.ax * m.by - m.bx * m.ay;
    AffineMap r{m.by / det, -m.bx / det, 0, -m.ay / det, m.ax / det, 0};
    r.cx = -(r.ax * m.cx + r.bx * m.cy);
    r.cy = -(r.ay * m.cx + r.by * m.cy);
    return r;
}

void BM_Mosaic24(benchmark::State& state) {
    const RasterImage first = bench::makeColourSheet(7000, 5000, 1);
    const RasterImage second = bench::makeColourSheet(7000, 5000, 2);
    const AffineMap forward = secondToFirst(), inverse = inverseOf(forward);
    for (auto _ : state) {
        RasterImage combined;
        const MosaicResult r =
            buildMosaic(first, second, forward, inverse, MosaicFrame::wholeRaster(7000, 5000), 0, combined);
        if (r.status != MosaicStatus::Done) state.SkipWithError("mosaic failed");
        benchmark::DoNotOptimize(combined.pixels());
        state.counters["width"] = combined.width();
        state.counters["height"] = combined.height();
    }
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(BM_Mosaic24)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

struct Tile {
    std::string path;
    Tile() {
        path = (std::filesystem::temp_directory_path() / ("kestrik_bench_tile_" + std::to_string(::getpid()) + ".tif"))
                   .string();
        std::string error;
        saveImage(bench::makeColourSheet(512, 512, 3), path, ImageFormatCode::Tiff, error);
    }
    ~Tile() { std::filesystem::remove(path); }
};

void BM_TileStatistics(benchmark::State& state) {
    Tile tile;
    RasterImage img;
    std::string error;
    loadImage(tile.path, ImageFormatCode::Tiff, img, error);
    for (auto _ : state) {
        TileStatistics s;
        benchmark::DoNotOptimize(computeTileStatistics(img, {}, s));
    }
}
BENCHMARK(BM_TileStatistics)->Unit(benchmark::kMillisecond);

void BM_TileDecode(benchmark::State& state) {
    Tile tile;
    for (auto _ : state) {
        RasterImage img;
        std::string error;
        benchmark::DoNotOptimize(loadImage(tile.path, ImageFormatCode::Tiff, img, error));
    }
}
BENCHMARK(BM_TileDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
