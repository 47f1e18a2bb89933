// Seeds for fuzz_georef_grid: grid files written by our own writer.
#include <cstdio>
#include <string>

#include "georef/locating_grid.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_seeds_georef_grid DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Every shape keeps rows times columns at or under the 1000 reserved entries, e.g. 25 x 40 and
    // 1000 x 1 fill all 1000 exactly.
    const uint32_t shapes[][2] = {{2, 2}, {3, 4}, {25, 40}, {1000, 1}};
    int n = 0;
    for (const auto& s : shapes) {
        kestrik::LocatingGrid g;
        g.rows = s[0];
        g.columns = s[1];
        // The arrays are sized to 1000 whatever the shape; nodeMap is left at its default values.
        g.nodePixels.resize(1000);
        g.nodeMap.resize(1000);
        g.cellCoefficients.resize(1000);
        for (uint32_t r = 0; r < g.rows; ++r)
            for (uint32_t c = 0; c < g.columns && r * g.columns + c < 1000; ++c) {
                g.nodePixels[r * g.columns + c] = {100.0 * c, 100.0 * r};
                // Coefficients differ per column and row, so each cell of the seed grid maps
                // differently.
                g.cellCoefficients[r * g.columns + c] = {0, 1, 0, 1000.0 + c, 0, 0, 1, 2000.0 + r};
            }
        if (!kestrik::saveLocatingGrid(dir + "/grid" + std::to_string(n++) + ".frm", g)) return 1;
    }
    return 0;
}
