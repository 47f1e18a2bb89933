// Load and save times of our raster layer against the codec library's own plain
// decode and encode of the same file, on generated sheets: a 1-bit sheet of
// 14,000 x 10,000 pixels and a 24-bit one of 7,000 x 5,000.
//
// Baselines ("Plain"):
//   TIFF: libtiff reads every strip into one buffer (TIFFReadEncodedStrip) / writes
//         strips from a prepared top-down buffer.
//   PNG:  libpng reads every row into one buffer / writes prepared top-down rows at
//         the same compression level.
//   BMP:  has no library; the baseline is reading (writing) the file's bytes.
// Our layer adds: rows stored bottom-up, min-is-white inversion, BGR order, ink and
// padding normalisation, the temporary file and rename on save.
//
// Measured (CPU time, ours / plain; 2 shared cores, so wall times were not usable):
//   load  1-bit: TIFF G4 58.1/50.4 ms = 1.15, BMP 1.86/1.52 ms = 1.22, PNG 45.0/44.3 ms = 1.02
//   load 24-bit: TIFF LZW 673/648 ms = 1.04, BMP 437/413 ms = 1.06, PNG 855/750 ms = 1.14
//   save  1-bit: TIFF G4 130/130 ms = 1.00, BMP 3.74/3.45 ms = 1.08, PNG 545/539 ms = 1.01
//   save 24-bit: TIFF LZW 1215/1172 ms = 1.04, BMP 23.4/19.7 ms = 1.19, PNG 6559/6497 ms = 1.01
// Peak memory of kestrik-cli convert (bitmap 17.5 MB / 105 MB; about 4 MB is the
// program itself): loading 1-bit TIFF/BMP/PNG 22.7/21.3/23.7 MB, 24-bit 148.5 (the
// 42 MB TIFF is mapped)/106.7/133.6 MB; saving 1-bit TIFF/PNG 22.9/21.8 MB, 24-bit
// 107.3/107.2 MB: at most the bitmap plus one copy.
#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gen/raster_gen.h"
#include "raster/raster_codec.h"

namespace {

using namespace kestrik;
namespace fs = std::filesystem;

struct Sheets {
    fs::path dir;
    RasterImage binary;
    RasterImage colour;
    Sheets() {
        dir = fs::temp_directory_path() / ("kestrik_bench_raster_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        binary = bench::makeBinarySheet(14000, 10000);
        colour = bench::makeColourSheet(7000, 5000);
        std::string error;
        for (const char* ext : {"tif", "bmp", "png"}) {
            ImageFormatCode code;
            formatForExtension(ext, code);
            saveImage(binary, path("binary", ext), code, error);
            saveImage(colour, path("colour", ext), code, error);
        }
    }
    // KESTRIK_BENCH_KEEP=1 keeps the generated files (for peak-memory runs of
    // kestrik-cli convert on them) and prints where they are.
    ~Sheets() {
        if (std::getenv("KESTRIK_BENCH_KEEP")) {
            std::fprintf(stderr, "sheets kept in %s\n", dir.string().c_str());
            return;
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const char* which, const char* ext) const {
        return (dir / (std::string(which) + "." + ext)).string();
    }
};

Sheets& sheets() {
    static Sheets s;
    return s;
}

const char* which(int64_t binary) { return binary ? "binary" : "colour"; }

void quietTiff() {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
}

void BM_Load(benchmark::State& state, ImageFormatCode code, const char* ext) {
    const std::string path = sheets().path(which(state.range(0)), ext);
    size_t bytes = 0;
    for (auto _ : state) {
        RasterImage img;
        std::string error;
        if (!loadImage(path, code, img, error)) state.SkipWithError(error.c_str());
        bytes = img.blockSize();
        benchmark::DoNotOptimize(img.pixels());
    }
    state.counters["bitmap_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Save(benchmark::State& state, ImageFormatCode code, const char* ext) {
    const RasterImage& img = state.range(0) ? sheets().binary : sheets().colour;
    const std::string path = (sheets().dir / (std::string("out_ours.") + ext)).string();
    for (auto _ : state) {
        std::string error;
        if (!saveImage(img, path, code, error)) state.SkipWithError(error.c_str());
    }
}

void BM_PlainTiffDecode(benchmark::State& state) {
    quietTiff();
    const std::string path = sheets().path(which(state.range(0)), "tif");
    for (auto _ : state) {
        TIFF* t = TIFFOpen(path.c_str(), "r");
        const tstrip_t strips = TIFFNumberOfStrips(t);
        const tmsize_t stripSize = TIFFStripSize(t);
        std::vector<uint8_t> buf(static_cast<size_t>(stripSize) * strips);
        for (tstrip_t s = 0; s < strips; ++s)
            TIFFReadEncodedStrip(t, s, buf.data() + static_cast<size_t>(s) * stripSize, -1);
        benchmark::DoNotOptimize(buf.data());
        TIFFClose(t);
    }
}

// A top-down image in the file's own sample layout, for the plain encoders.
std::vector<uint8_t> topDown(const RasterImage& img, size_t& rowBytes) {
    const uint32_t bits = img.bitsPerPixel();
    rowBytes = bits == 1 ? (static_cast<size_t>(img.width()) + 7) / 8 : static_cast<size_t>(img.width()) * 3;
    std::vector<uint8_t> out(rowBytes * img.height());
    for (int32_t y = 0; y < img.height(); ++y) {
        const uint8_t* s = img.imageRow(y);
        uint8_t* o = out.data() + rowBytes * y;
        if (bits == 1) {
            for (size_t i = 0; i < rowBytes; ++i) o[i] = static_cast<uint8_t>(~s[i]);  // min-is-white
        } else {
            for (int32_t x = 0; x < img.width(); ++x) {
                o[3 * x] = s[3 * x + 2];
                o[3 * x + 1] = s[3 * x + 1];
                o[3 * x + 2] = s[3 * x];
            }
        }
    }
    return out;
}

void BM_PlainTiffEncode(benchmark::State& state) {
    quietTiff();
    const RasterImage& img = state.range(0) ? sheets().binary : sheets().colour;
    size_t rb = 0;
    std::vector<uint8_t> data = topDown(img, rb);
    const std::string path = (sheets().dir / "out_plain.tif").string();
    const bool bin = img.bitsPerPixel() == 1;
    for (auto _ : state) {
        TIFF* t = TIFFOpen(path.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, img.width());
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, img.height());
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bin ? 1 : 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, bin ? 1 : 3);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, bin ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_COMPRESSION, bin ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
        const uint32_t rps = bin ? static_cast<uint32_t>(img.height()) : TIFFDefaultStripSize(t, 0);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rps);
        for (uint32_t y = 0, s = 0; y < static_cast<uint32_t>(img.height()); y += rps, ++s) {
            const uint32_t n = std::min<uint32_t>(rps, static_cast<uint32_t>(img.height()) - y);
            TIFFWriteEncodedStrip(t, s, data.data() + rb * y, static_cast<tmsize_t>(rb * n));
        }
        TIFFClose(t);
    }
}

void BM_PlainPngDecode(benchmark::State& state) {
    const std::string path = sheets().path(which(state.range(0)), "png");
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_read_info(png, info);
        const png_uint_32 h = png_get_image_height(png, info);
        const size_t rb = png_get_rowbytes(png, info);
        std::vector<uint8_t> buf(rb * h);
        for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, buf.data() + rb * y, nullptr);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        benchmark::DoNotOptimize(buf.data());
    }
}

void BM_PlainPngEncode(benchmark::State& state) {
    const RasterImage& img = state.range(0) ? sheets().binary : sheets().colour;
    size_t rb = 0;
    std::vector<uint8_t> data = topDown(img, rb);
    if (img.bitsPerPixel() == 1)  // palette index 0 black, as our encoder writes: undo the inversion
        for (auto& b : data) b = static_cast<uint8_t>(~b);
    const std::string path = (sheets().dir / "out_plain.png").string();
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        if (img.bitsPerPixel() == 1) {
            png_set_IHDR(png, info, img.width(), img.height(), 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_color pal[2] = {{0, 0, 0}, {255, 255, 255}};
            png_set_PLTE(png, info, pal, 2);
        } else {
            png_set_IHDR(png, info, img.width(), img.height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        }
        png_set_compression_level(png, 6);
        png_write_info(png, info);
        for (int32_t y = 0; y < img.height(); ++y) png_write_row(png, data.data() + rb * y);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }
}

void BM_PlainFileRead(benchmark::State& state) {
    const std::string path = sheets().path(which(state.range(0)), "bmp");
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::vector<uint8_t> buf(fs::file_size(path));
        if (std::fread(buf.data(), 1, buf.size(), f) != buf.size()) state.SkipWithError("short read");
        std::fclose(f);
        benchmark::DoNotOptimize(buf.data());
    }
}

void BM_PlainFileWrite(benchmark::State& state) {
    const RasterImage& img = state.range(0) ? sheets().binary : sheets().colour;
    const std::string path = (sheets().dir / "out_plain.bmp").string();
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(img.block().data(), 1, img.blockSize(), f);
        std::fclose(f);
    }
}

// Arg 1: the 1-bit sheet (TIFF: CCITT G4); 0: the 24-bit sheet (TIFF: LZW).
BENCHMARK_CAPTURE(BM_Load, Tiff, ImageFormatCode::Tiff, "tif")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTiffDecode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, Bmp, ImageFormatCode::Bmp, "bmp")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFileRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, Png, ImageFormatCode::Png, "png")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPngDecode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, Tiff, ImageFormatCode::Tiff, "tif")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTiffEncode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, Bmp, ImageFormatCode::Bmp, "bmp")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFileWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, Png, ImageFormatCode::Png, "png")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPngEncode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
