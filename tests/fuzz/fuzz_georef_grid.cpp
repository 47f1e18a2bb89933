// Locating grid files: parsing must never crash, and an accepted grid must evaluate
// any point without leaving its arrays.
#include <cstddef>
#include <cstdint>

#include "georef/locating_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrik::LocatingGrid grid;
    grid.rasterWidth = 1000;
    grid.rasterHeight = 800;
    auto r = kestrik::parseLocatingGrid(data, size, grid);
    if (r.loaded) {
        for (double x : {-5.0, 0.0, 333.3, 999.0, 5000.0})
            for (double y : {-1.0, 0.0, 400.0, 800.0, 1e9}) {
                double px = x, py = y;
                grid.evaluate(px, py);
            }
    }
    return 0;
}
