// Fuzz target for the thin-file reader, and for the thinning steps on whatever
// skeleton it lets through. The raster size is taken from the file's own bitmap
// header (clamped to something small); the reader itself looks only at the length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "raster/thin_chain.h"
#include "raster/thin_file.h"
#include "raster/thin_passes.h"

namespace {

int32_t field(const uint8_t* data, size_t size, size_t at, int32_t fallback) {
    if (size < at + 4) return fallback;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | data[at + static_cast<size_t>(i)];
    return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kestrik;
    // Width and height from the information header at offsets 18 and 22, brought
    // into 1 .. 200 so that every input is processed quickly.
    const int32_t rawWidth = field(data, size, 18, 64);
    const int32_t rawHeight = field(data, size, 22, 64);
    const int32_t width = 1 + static_cast<int32_t>(static_cast<uint32_t>(rawWidth) % 200u);
    const int32_t height = 1 + static_cast<int32_t>(static_cast<uint32_t>(rawHeight) % 200u);
    const int32_t stride = BitPlane::strideFor(width);

    // The buffer is exactly the size the document would allocate, so that an
    // overrun is caught by the address sanitizer.
    std::vector<uint8_t> buffer(static_cast<size_t>(stride) * static_cast<size_t>(height) + 10);
    const BitPlane skeleton{buffer.data(), width, height, stride};
    const ThinFileResult r = decodeThinFile(std::span<const uint8_t>(data, size), skeleton);
    if (!r.ok()) return 0;

    // Every step must stay inside the rows whatever the pixels are.
    std::vector<uint8_t> marks(buffer.size());
    ThinSettings settings;
    settings.spurLength = static_cast<int16_t>(size % 45);
    settings.mapType = static_cast<int16_t>(size % 4);
    if (size % 3 == 0) {
        settings.regionMode = 2;
        settings.selectionRect = {static_cast<uint32_t>(rawWidth) % 300u, static_cast<uint32_t>(rawHeight) % 300u,
                                  static_cast<uint32_t>(rawWidth) % 500u, static_cast<uint32_t>(rawHeight) % 500u};
    }
    runThinChain(skeleton, marks, settings, nullptr);
    return 0;
}
