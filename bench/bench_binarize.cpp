// Binarization and binary clean-up on a generated 7,000 x 5,000 true-colour sheet
// (three inks on shaded, grainy, blurred paper): converting to 8 bits, the sample
// methods 0-3, the automatic local threshold, and spot and hole removal on the
// binarized sheet with added specks and pinholes. bench/peers/compare_binarize.sh runs
// this beside the closest peers (PIL's median cut, OpenCV's inRange,
// adaptiveThreshold and connectedComponentsWithStats) on the same file.
//
// Measured (CPU ms, ours / peer, two runs on a shared 2-core machine, so both sides
// vary by up to 2x between runs):
//   convert to 8 bits 228-234 / 4353-6290 (PIL median cut)     0.04-0.05
//   method 0 23-24, method 1 20-22, method 2 16-19 / 30-48 (inRange BGR)  0.39-0.75
//   method 3 34-39 / 9.5-20 (inRange gray)                       1.9-3.6
//   --auto (Sauvola, window 41) 168-178 / 61-97 (cvtColor + adaptiveThreshold, a mean
//     threshold without the second moment)                       1.8-2.7
//   spots (limit 10) 93-132 / 400-442, holes (limit 10) 251-265 / 578-676 (labelling)
// Peak memory: kestrik-cli binarize --auto 113 MB, convert-8bit 139 MB (the 24-bit
// image is 105 MB). An eraser square with the display refreshed over it: 0.5 us
// against 1.8 ms for rebuilding the reduced copies.
#include <benchmark/benchmark.h>

#include <memory>

#include "raster/adaptive_threshold.h"
#include "raster/binarize_methods.h"
#include "raster/colour_sheet.h"
#include "raster/convert_to_8bit.h"
#include "raster/hole_filling.h"
#include "raster/raster_document.h"
#include "raster/raster_edit.h"
#include "raster/spot_removal.h"
#include "view/raster_display.h"

namespace {

using namespace kestrik;

constexpr int32_t kW = 7000, kH = 5000;

struct Fixture {
    ColourSheet sheet;
    RasterImage eight;  // the sheet converted to 8 bits
    RasterImage gray;   // the sheet as a gray ramp
    ColourFeatureTables tables;
    SampleList samples, graySamples;
    BinarizeNetwork network;
    BinarizationResult binary;  // the automatic result with specks and pinholes
    Fixture() {
        ColourSheetOptions o;
        o.width = kW;
        o.height = kH;
        o.seed = 11;
        o.shade = 0.3;
        sheet = generateColourSheet(o);
        eight = sheet.image;
        gray = sheet.image;
        std::string error;
        convertTo8Bit(eight, EightBitMode::Auto, error);
        convertTo8Bit(gray, EightBitMode::Gray, error);
        tables = computeColourFeatureTables(eight);
        // Brown ink and paper samples from the ink's truth and the margin.
        const BitPlane brown{sheet.inks[0].truth.data(), kW, kH, BitPlane::strideFor(kW)};
        int taken = 0;
        for (int32_t y = 100; y < kH && taken < 8; y += 37)
            for (int32_t x = 100; x < kW && taken < 8; x += 13)
                if (brown.isInk(x, y) && brown.isInk(x - 1, y) && brown.isInk(x + 1, y)) {
                    Sample s;
                    sampleAt(eight, tables, true, x, y, kSampleObject, s);
                    samples.add(s);
                    ++taken;
                    break;
                }
        for (int32_t x = 20; x < kW; x += kW / 6) {
            Sample s;
            sampleAt(eight, tables, true, x, 5, kSampleBackground, s);
            samples.add(s);
            graySamples.add({static_cast<float>(x), static_cast<float>(kH / 2), 150.0f, kSampleObject});
        }
        TrainingReport rep;
        network.train(samples, true, rep);
        binarizeAuto(sheet.image, AutoBinarizeOptions{}, binary, error);
        // Specks and pinholes: a few per thousand pixels.
        BitPlane p = binary.plane();
        uint64_t z = 12345;
        for (int i = 0; i < kW * kH / 400; ++i) {
            z = z * 6364136223846793005ull + 1442695040888963407ull;
            const int32_t x = static_cast<int32_t>((z >> 33) % kW), y = static_cast<int32_t>((z >> 13) % kH);
            p.setInk(x, y, !p.isInk(x, y));
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ConvertTo8Bit(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        RasterImage img = f.sheet.image;
        state.ResumeTiming();
        std::string error;
        convertTo8Bit(img, EightBitMode::Auto, error);
        benchmark::DoNotOptimize(img.pixels());
    }
}
BENCHMARK(BM_ConvertTo8Bit)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Method(benchmark::State& state) {
    Fixture& f = fixture();
    const auto method = static_cast<BinarizeMethod>(state.range(0));
    const bool gray = method == BinarizeMethod::GrayThreshold;
    BinarizeInput in{gray ? &f.gray : &f.eight, &f.tables, !gray, gray ? &f.graySamples : &f.samples, &f.network};
    if (gray) {
        static ColourFeatureTables grayTables = computeColourFeatureTables(f.gray);
        in.tables = &grayTables;
    }
    BinarizationResult result;
    for (auto _ : state) {
        std::string error;
        runBinarizeMethod(method, in, result, error);
        benchmark::DoNotOptimize(result.bits.data());
    }
}
BENCHMARK(BM_Method)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AutoSauvola(benchmark::State& state) {
    Fixture& f = fixture();
    BinarizationResult result;
    for (auto _ : state) {
        std::string error;
        binarizeAuto(f.sheet.image, AutoBinarizeOptions{}, result, error);
        benchmark::DoNotOptimize(result.bits.data());
    }
}
BENCHMARK(BM_AutoSauvola)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Spots(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        BinarizationResult copy = f.binary;
        state.ResumeTiming();
        benchmark::DoNotOptimize(eraseSpots(copy.plane(), static_cast<int>(state.range(0))));
    }
}
BENCHMARK(BM_Spots)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Holes(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        BinarizationResult copy = f.binary;
        state.ResumeTiming();
        benchmark::DoNotOptimize(fillHoles(copy.plane(), static_cast<int>(state.range(0))));
    }
}
BENCHMARK(BM_Holes)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// A raster eraser stroke (a 9 x 9 square) on the binary sheet, then the display's
// reduced copies (8 levels) brought up to date: only the square's part of each level,
// against rebuilding every level as a whole-raster change does.
void BM_EraserRefresh(benchmark::State& state) {
    Fixture& f = fixture();
    RasterImage img = resultAsRaster(f.binary, 0);
    BinaryPyramid pyramid;
    pyramid.setSource(img.bitPlane());
    pyramid.level(BinaryPyramid::kMaxLevels);
    int x = 100;
    for (auto _ : state) {
        const PixelRect r = eraseRect(img, x, 2000, x + 8, 2008);
        if (state.range(0))
            pyramid.update(r.left, r.top, r.right, r.bottom);
        else {
            pyramid.reset();
            pyramid.level(BinaryPyramid::kMaxLevels);
        }
        x = x + 9 < kW - 10 ? x + 9 : 100;
    }
}
BENCHMARK(BM_EraserRefresh)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
