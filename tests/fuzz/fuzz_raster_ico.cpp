// Fuzzes the ICO reader with its conversion to the raster block: any input must give
// a raster or an error text, never a crash, a leak or an out-of-bounds access.
#include <cstddef>
#include <cstdint>
#include <string>

#include "raster/raster_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrik::RasterImage image;
    std::string error;
    kestrik::DecodeLimits limits;
    limits.maxPixelBytes = 64u << 20;  // keep claimed sizes within the fuzzer's memory
    if (!kestrik::decodeImage(data, size, kestrik::ImageFormatCode::Ico, image, error, limits) && error.empty())
        __builtin_trap();  // a failure must say why
    return 0;
}
