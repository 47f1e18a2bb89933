// Writes DXF seeds for fuzz_dxf_import with our own DXF writer: a small sheet with
// lines, points, a text, a circle and an arc, located and unlocated.
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/operator.h"
#include "formats/export_to_file.h"
#include "vector/vector_store.h"

namespace {

using namespace kestrik;

// Adds one item of each kind the seeds cover: a four-point open line, a ring whose last point
// equals its first, a point, a text, a circle and an arc.
void fill(VectorStore& s) {
    LineStyle style;
    const VecPoint road[] = {{100, 100}, {700, 150}, {1300, 420}, {1900, 900}};
    s.AddLineFromArray(road, 0, 4, 0, AttributeBlock::defaults(1, 0x0000FF), style);
    const VecPoint ring[] = {{300, 600}, {600, 500}, {800, 800}, {300, 600}};
    // The second attribute block carries a non-zero elevation and code, so those fields reach the
    // DXF writer too, unlike the road's defaults.
    AttributeBlock c = AttributeBlock::defaults(2, 0x00FF00);
    c.elevation = 125;
    c.code = 7101;
    s.AddLineFromArray(ring, 0, 4, 0, c, style);
    s.AddPoint(1000, 700, c, 450);
    s.AddText(150, 60, "sample", c, 450, 60);
    s.AddCircle(1600, 300, c, 80);
    s.AddArc(400, 1300, c, 120, 520, 1300, 400, 1180);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds_dxf_import DIR\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    // Writes two seeds from the same content, one without and one with a sheet transform.
    for (bool located : {false, true}) {
        StoreEnvironment env;
        env.rasterWidth = 2000;
        env.rasterHeight = 1500;
        env.rasterResolution = 254;
        VectorStore store(env);
        if (located) {
            SheetTransform t;
            // 0.1 and 10 are reciprocal scales, and -0.1 with 149.9 against -10 with 1499 flip y
            // so each pair undoes the other, e.g. -0.1 * 1499 + 149.9 = 0.
            t.toUserX = {0, 0.1, 0, 0};
            t.toUserY = {0, 0, -0.1, 149.9};
            t.toPixelX = {0, 10, 0, 0};
            t.toPixelY = {0, 0, -10, 1499};
            store.header().setSheetTransform(t);
            store.header().setLocatePointCount(4);
        }
        fill(store);
        DefaultsOperator op;
        const std::string path = std::string(argv[1]) + (located ? "/located.dxf" : "/sheet.dxf");
        // A failed export ends the run with 1, and a bad argument count returns 2.
        if (exportToFile(store, op, path, ExportMode::Dxf, ExportOptions{}) != 0) return 1;
    }
    return 0;
}
