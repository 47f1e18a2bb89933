// Thinning speed on a whole generated contour sheet of 14,000 x 10,000 pixels (the
// size of a scanned map sheet at 400 dpi), reported as CPU time per pixel of the
// sheet, with the process's peak resident memory (the source sheet, the working copy
// and the mark buffer are 17.5 MB each).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>
#include <vector>

#include "raster/synthetic_sheet.h"
#include "raster/thin_chain.h"
#include "raster/thin_clean_skeleton.h"
#include "raster/thin_join_line_ends.h"
#include "raster/thin_passes.h"
#include "raster/thin_pinholes.h"
#include "raster/thin_trim_spurs.h"

namespace {

using namespace kestrik;

const SyntheticSheet& contourSheet() {
    static const SyntheticSheet sheet = [] {
        SyntheticSheetOptions o;
        o.width = 14000;
        o.height = 10000;
        o.kind = SheetKind::Contour;
        o.seed = 1;
        o.noise = true;
        return generateSyntheticSheet(o);
    }();
    return sheet;
}

double peakRssMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes on Linux
}

void report(benchmark::State& state, const SyntheticSheet& sheet) {
    const double pixels = static_cast<double>(sheet.width) * sheet.height;
    // CPU seconds per pixel, printed with an SI prefix ("1.9n" is 1.9 ns per pixel).
    state.counters["time_per_pixel"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_MB"] = peakRssMegabytes();
}

// FillPinholes and the thinning passes (the part the vectorizer keeps as its
// unspurred skeleton).
void BM_ThinPasses(benchmark::State& state) {
    const SyntheticSheet& source = contourSheet();
    std::vector<uint8_t> work(source.bits.size());
    std::vector<uint8_t> marks(source.bits.size() + 10);
    const BitPlane plane{work.data(), source.width, source.height, BitPlane::strideFor(source.width)};
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), source.bits.data(), work.size());
        state.ResumeTiming();
        ThinPasses(plane, marks, kStandardPassLimit, {}, nullptr);
        benchmark::DoNotOptimize(work.data());
    }
    report(state, source);
}

// The whole chain: pinholes, passes, line-end joining, clean-up, spurs and knots.
void BM_ThinChain(benchmark::State& state) {
    const SyntheticSheet& source = contourSheet();
    std::vector<uint8_t> work(source.bits.size());
    std::vector<uint8_t> marks(source.bits.size() + 10);
    const BitPlane plane{work.data(), source.width, source.height, BitPlane::strideFor(source.width)};
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), source.bits.data(), work.size());
        state.ResumeTiming();
        ThinSettings settings;
        runThinChain(plane, marks, settings, nullptr);
        benchmark::DoNotOptimize(work.data());
    }
    report(state, source);
}

// The sheet as each step of the standard chain receives it: index 0 is the generated
// sheet, index i the sheet after the first i steps.
enum Step { kPinholes, kPasses, kJoin, kClean, kTrim, kStepCount };

const std::vector<std::vector<uint8_t>>& stepInputs() {
    static const std::vector<std::vector<uint8_t>> inputs = [] {
        const SyntheticSheet& source = contourSheet();
        std::vector<std::vector<uint8_t>> in;
        std::vector<uint8_t> work = source.bits;
        std::vector<uint8_t> marks(work.size() + 10);
        const BitPlane plane{work.data(), source.width, source.height, BitPlane::strideFor(source.width)};
        ThinSettings settings;
        for (int step = 0; step < kStepCount; ++step) {
            in.push_back(work);
            switch (step) {
                case kPinholes: FillPinholes(plane); break;
                case kPasses: ThinPasses(plane, marks, kStandardPassLimit, settings, nullptr); break;
                case kJoin: JoinLineEnds(plane, settings); break;
                case kClean: CleanSkeleton(plane); break;
                default: TrimSpursAndOpenKnots(plane, settings); break;
            }
        }
        return in;
    }();
    return inputs;
}

// One step of the chain alone, on the sheet as the chain hands it over.
void BM_Step(benchmark::State& state) {
    const SyntheticSheet& source = contourSheet();
    const int step = static_cast<int>(state.range(0));
    const std::vector<uint8_t>& input = stepInputs()[static_cast<size_t>(step)];
    std::vector<uint8_t> work(input.size());
    std::vector<uint8_t> marks(input.size() + 10);
    const BitPlane plane{work.data(), source.width, source.height, BitPlane::strideFor(source.width)};
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), input.data(), work.size());
        state.ResumeTiming();
        ThinSettings settings;
        switch (step) {
            case kPinholes: FillPinholes(plane); break;
            case kPasses: ThinPasses(plane, marks, kStandardPassLimit, settings, nullptr); break;
            case kJoin: JoinLineEnds(plane, settings); break;
            case kClean: CleanSkeleton(plane); break;
            default: TrimSpursAndOpenKnots(plane, settings); break;
        }
        benchmark::DoNotOptimize(work.data());
    }
    static const char* const kNames[kStepCount] = {"FillPinholes", "ThinPasses", "JoinLineEnds", "CleanSkeleton",
                                                   "TrimSpursAndOpenKnots"};
    state.SetLabel(kNames[step]);
    report(state, source);
}

BENCHMARK(BM_ThinPasses)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ThinChain)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Step)->DenseRange(kPinholes, kTrim)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
