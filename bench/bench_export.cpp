// Export speed and memory: a generated sheet of 50,000 lines with 20 vertices each
// (1,000,000 vertices) exported to DXF, single-precision E00 and MIF/MID, and the
// time GDAL's ogr2ogr takes to convert our DXF to DXF (the peer figure; skipped when
// ogr2ogr is not installed). A 250,000-vertex sheet is exported too, to show that the
// memory an export needs beyond the store does not grow with the sheet.
//
// Counters: vertices, extra_rss_MB = peak resident memory during the export minus
// the resident memory before it (the store is already loaded), out_MB = output size.
// Measured (2 shared cores, load ~9, -O2): 1,000,000 vertices to DXF 877 ms (55 MB),
// E00 single 709 ms (28 MB), MIF/MID 518 ms (16 MB); ogr2ogr DXF to DXF of the same
// file 9,552 ms. Memory beyond the loaded store: at most 0.21 MB for 250,000 and for
// 1,000,000 vertices alike (output is streamed; only the current chain is held).
//
// Set KESTRIK_BENCH_OUT to a directory to keep the outputs (bench/peers/
// compare_export.sh uses this).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "base/operator.h"
#include "formats/export_to_file.h"
#include "vector/vector_store.h"

namespace {

using namespace kestrik;

// 20 vertices per line, a random walk of 8-pixel steps inside a 24,000 x 16,000
// pixel sheet at 300 dpi; every tenth line continues the previous one through a node.
std::unique_ptr<VectorStore> generateSheet(int lines) {
    StoreEnvironment env;
    env.rasterWidth = 24000;
    env.rasterHeight = 16000;
    env.rasterResolution = 300;
    auto store = std::make_unique<VectorStore>(env);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> start(100, 15800), step(-8, 8);
    std::vector<VecPoint> pts(20);
    AttributeBlock a = AttributeBlock::defaults(1, 0x0000FF);
    a.code = 1101;
    a.elevation = 100;
    LineStyle style;
    VecPoint carry{};
    for (int i = 0; i < lines; ++i) {
        const bool joined = i % 10 != 0;
        VecPoint p = joined ? carry : VecPoint{start(rng) * 1.5f, start(rng)};
        for (auto& q : pts) {
            q = p;
            p.x += step(rng);
            p.y += step(rng);
        }
        store->AddLineFromArray(pts.data(), 0, 20, i % 10 != 9 ? static_cast<uint16_t>(i % 30000 + 1) : 0, a, style);
        if (joined) store->lineAt(store->lastAdded())->setStartNode(static_cast<uint16_t>((i - 1) % 30000 + 1));
        carry = pts.back();
    }
    return store;
}

long residentKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

void resetPeak() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

std::string outDir() {
    if (const char* d = std::getenv("KESTRIK_BENCH_OUT")) return d;
    static const std::string tmp = [] {
        std::string t = (std::filesystem::temp_directory_path() / "kestrik-bench-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        return t;
    }();
    return tmp;
}

VectorStore& sheetOf(int lines) {
    static std::unique_ptr<VectorStore> big, small;
    auto& s = lines == 50000 ? big : small;
    if (!s) s = generateSheet(lines);
    return *s;
}

void runExport(benchmark::State& state, ExportMode mode, const char* ext) {
    const int lines = static_cast<int>(state.range(0));
    VectorStore& store = sheetOf(lines);
    DefaultsOperator op;
    ExportOptions options;
    options.workDirectoryBase = outDir();
    const std::string path = outDir() + "/sheet_" + std::to_string(lines) + "." + ext;
    long extra = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = residentKb("VmRSS:");
        if (exportToFile(store, op, path, mode, options) != 0) state.SkipWithError("export failed");
        extra = std::max(extra, residentKb("VmHWM:") - before);
    }
    state.counters["vertices"] = lines * 20.0;
    state.counters["extra_rss_MB"] = extra / 1024.0;
    state.counters["out_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
}

void BM_ExportDxf(benchmark::State& s) { runExport(s, ExportMode::Dxf, "dxf"); }
void BM_ExportE00Single(benchmark::State& s) { runExport(s, ExportMode::E00Single, "e00"); }
void BM_ExportMif(benchmark::State& s) { runExport(s, ExportMode::Mif, "mif"); }
BENCHMARK(BM_ExportDxf)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExportE00Single)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExportMif)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The peer: ogr2ogr converting the DXF written by BM_ExportDxf/50000 to DXF.
void BM_PeerOgr2OgrDxfToDxf(benchmark::State& state) {
    const std::string in = outDir() + "/sheet_50000.dxf", out = outDir() + "/ogr_copy.dxf";
    if (std::system("command -v ogr2ogr >/dev/null 2>&1") != 0 || !std::filesystem::exists(in)) {
        state.SkipWithError("ogr2ogr or the exported DXF is missing");
        return;
    }
    for (auto _ : state) {
        std::filesystem::remove(out);
        const std::string cmd = "ogr2ogr -f DXF '" + out + "' '" + in + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("ogr2ogr failed");
    }
    state.counters["vertices"] = 1e6;
}
BENCHMARK(BM_PeerOgr2OgrDxfToDxf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
