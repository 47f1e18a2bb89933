// Cost of the undo history: closing a step after one hand edit (a point added, or a
// line's attributes changed) in a store of 250,000 lines of 20 points (about 66 MB
// of records), and undoing and redoing that step.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "vector/vector_store.h"

namespace {

using namespace kestrik;

// Builds a store with the given number of lines of 20 points each from a fixed seed, so every run
// and both benchmark arguments get the same layout.
std::unique_ptr<VectorStore> BigStore(int lines) {
    StoreEnvironment env;
    env.rasterWidth = 20'000;
    env.rasterHeight = 15'000;
    auto s = std::make_unique<VectorStore>(env);
    s->header() = VectorFileHeader::makeNew(20'000, 15'000, 300);
    s->updateGridFromHeader();
    s->RebuildIndex();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(10, 19'800), y(10, 14'800), step(-6, 6);
    std::vector<VecPoint> pts(20);
    for (int i = 0; i < lines; ++i) {
        pts[0] = {x(rng), y(rng)};
        // x grows by 1 to 7 per point, so a line ends at most 19 x 7 = 133 px right of its start:
        // 19,800 + 133 = 19,933, inside the 20,000 px width.
        for (size_t k = 1; k < pts.size(); ++k)
            pts[k] = {pts[k - 1].x + 1 + std::abs(step(rng)), pts[k - 1].y + step(rng)};
        s->AddLineFromArray(pts.data(), 0, 20, 0, AttributeBlock::defaults(1, 0xFFFFFF), LineStyle{});
    }
    // The history is reset only after every line is in, so the steps timed below start from the
    // finished store.
    s->history().reset(*s);
    return s;
}

void BM_CommitStepAfterOneEdit(benchmark::State& state) {
    auto s = BigStore(static_cast<int>(state.range(0)));
    const RecordOffset first = *s->firstRecord();
    int32_t code = 0;
    for (auto _ : state) {
        AttributeBlock a = s->lineAt(first)->attributes();
        // Each iteration gives the line a code it has not held before, so every committed step
        // carries a new change.
        a.code = ++code;
        s->lineAt(first)->setAttributes(a);
        benchmark::DoNotOptimize(s->history().commitStep(*s));
    }
    state.counters["record_MB"] = static_cast<double>(s->usedSize()) / 1e6;
    // Divided by the iteration count to give a per-iteration figure.
    state.counters["step_bytes"] =
        static_cast<double>(s->history().stepBytes()) / static_cast<double>(state.iterations());
}
// The two sizes show whether closing a step after one edit costs more in a store 25 times larger.
BENCHMARK(BM_CommitStepAfterOneEdit)->Arg(10'000)->Arg(250'000)->Unit(benchmark::kMillisecond);

void BM_UndoRedoOneStep(benchmark::State& state) {
    auto s = BigStore(static_cast<int>(state.range(0)));
    // One point is added and committed as its own step before the loop; each iteration undoes and
    // then redoes it, leaving the store as it was, so all iterations are alike.
    s->AddPoint(500, 500, AttributeBlock::defaults(1, 0), 0);
    s->history().commitStep(*s);
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->history().undo(*s));
        benchmark::DoNotOptimize(s->history().redo(*s));
    }
}
BENCHMARK(BM_UndoRedoOneStep)->Arg(250'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
