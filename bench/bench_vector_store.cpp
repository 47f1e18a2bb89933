// Speed of the vector store: appending tracked lines, rebuilding the tile index, and
// opening a full-size vector file whose index has to be rebuilt, against a plain
// read of the same bytes.
//
// A record block holds at most 81,920,000 bytes, i.e. about 309,000 lines of 20
// points (265 bytes each), so a million lines are appended in four stores of 250,000.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace {

using namespace kestrik;

constexpr uint32_t kSheetWidth = 20'000;
constexpr uint32_t kSheetHeight = 15'000;
constexpr int kPointsPerLine = 20;

StoreEnvironment sheet() {
    StoreEnvironment env;
    env.rasterWidth = kSheetWidth;
    env.rasterHeight = kSheetHeight;
    return env;
}

// Lines as the tracker produces them: short wandering chains of neighbouring
// pixels (steps of 1..6 pixels), in stored (bottom-up) row order.
struct LineSource {
    std::mt19937 rng{12345};
    std::uniform_real_distribution<float> startX{10, kSheetWidth - 200.0f}, startY{10, kSheetHeight - 200.0f};
    std::uniform_int_distribution<int> step{1, 6};
    void fill(PointBuffer& b) {
        b.clear();
        float x = startX(rng), y = startY(rng);
        for (int i = 0; i < kPointsPerLine; ++i) {
            b.push(x, y);
            x += static_cast<float>(step(rng));
            y += static_cast<float>(step(rng) - 3);
        }
    }
};

void fillStore(VectorStore& s, LineSource& src, int lines) {
    for (int i = 0; i < lines; ++i) {
        src.fill(s.pointBuffer());
        s.AddTrackedLine(0, 0);
    }
}

constexpr int kBatch = 250'000;
constexpr int kFullStoreLines = 300'000;  // about 79.5 MB of records

void BM_AppendTrackedLines(benchmark::State& state) {
    const int batches = static_cast<int>(state.range(0)) / kBatch;
    for (auto _ : state) {
        LineSource src;
        for (int b = 0; b < batches; ++b) {
            state.PauseTiming();
            auto s = std::make_unique<VectorStore>(sheet());
            state.ResumeTiming();
            fillStore(*s, src, kBatch);
            if (s->error() != VecErrorCode::NoError) state.SkipWithError("store error");
            state.PauseTiming();
            s.reset();
            state.ResumeTiming();
        }
    }
    const double points = static_cast<double>(state.range(0)) * kPointsPerLine;
    state.counters["points_per_second"] =
        benchmark::Counter(points * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendTrackedLines)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RebuildIndex(benchmark::State& state) {
    VectorStore s(sheet());
    LineSource src;
    fillStore(s, src, kFullStoreLines);
    for (auto _ : state) {
        if (!s.RebuildIndex()) state.SkipWithError("rebuild failed");
    }
    state.counters["lines"] = kFullStoreLines;
    state.counters["block_MB"] = static_cast<double>(s.usedSize()) / 1e6;
}
BENCHMARK(BM_RebuildIndex)->Unit(benchmark::kMillisecond);

// The full-size file shared by the two open benchmarks.
const std::string& fullFile() {
    static const std::string path = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "kestrik-bench-XXXXXX").string();
        if (!mkdtemp(dir.data())) std::abort();
        const std::string vec = dir + "/full.vec";
        VectorStore s(sheet());
        LineSource src;
        fillStore(s, src, kFullStoreLines);
        if (SaveVector(s, vec) != VecErrorCode::NoError) std::abort();
        return vec;
    }();
    return path;
}

void BM_PlainRead(benchmark::State& state) {
    const std::string& path = fullFile();
    std::vector<uint8_t> buf(90'000'000);
    size_t total = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        total = 0;
        for (ssize_t n; (n = ::read(fd, buf.data() + total, buf.size() - total)) > 0;) total += static_cast<size_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(total) * state.iterations());
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// The same read into memory that has never been touched, as any reader of a file
// this size must do: the first touch of each page is most of the cost.
void BM_PlainReadFreshBuffer(benchmark::State& state) {
    const std::string& path = fullFile();
    size_t total = 0;
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> buf(new uint8_t[90'000'000]);
        const int fd = ::open(path.c_str(), O_RDONLY);
        total = 0;
        for (ssize_t n; (n = ::read(fd, buf.get() + total, 90'000'000 - total)) > 0;) total += static_cast<size_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(buf.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(total) * state.iterations());
}
BENCHMARK(BM_PlainReadFreshBuffer)->Unit(benchmark::kMillisecond);

void BM_OpenWithIndexRebuild(benchmark::State& state) {
    const std::string& path = fullFile();
    const std::string idx = replaceExtension3(path, "idx");
    std::remove(idx.c_str());  // no index file: it is rebuilt from the records
    VectorStore s(sheet());
    for (auto _ : state) {
        if (OpenVector(s, path, nullptr) != VecErrorCode::NoError) state.SkipWithError("open failed");
        if (OpenIndex(s, idx) != VecErrorCode::NoError) state.SkipWithError("index failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(s.usedSize()) * state.iterations());
}
BENCHMARK(BM_OpenWithIndexRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
