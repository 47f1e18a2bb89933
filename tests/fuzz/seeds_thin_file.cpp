// Writes seed thin files for fuzz_thin_file into the directory given as argv[1]:
// skeletons of small generated sheets, written by the thin-file writer.
#include <cstdio>
#include <string>
#include <vector>

#include "raster/synthetic_sheet.h"
#include "raster/thin_chain.h"
#include "raster/thin_file.h"

int main(int argc, char** argv) {
    using namespace kestrik;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds_thin_file DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    int n = 0;
    // Three kinds at three sizes give nine seeds, numbered seed0 to seed8.
    for (SheetKind kind : {SheetKind::Contour, SheetKind::Parcel, SheetKind::Mixed})
        for (int32_t size : {24, 61, 150}) {
            SyntheticSheetOptions o;
            // The width is the size plus 7 (31, 68 and 157), so it is never equal to the height.
            o.width = size + 7;
            o.height = size;
            o.kind = kind;
            o.noise = true;
            // The seed is taken from the size, so each run writes the same files.
            o.seed = static_cast<uint64_t>(size);
            SyntheticSheet sheet = generateSyntheticSheet(o);
            // The marks buffer is ten bytes larger than the bits, the same slack fuzz_thin_file
            // gives its buffers.
            std::vector<uint8_t> marks(sheet.bits.size() + 10);
            ThinSettings settings;
            // The sheet is thinned with default settings before being written, so the seeds hold
            // skeletons.
            runThinChain(sheet.plane(), marks, settings, nullptr);
            const std::string path = dir + "/seed" + std::to_string(n++) + ".thn";
            // The file carries a one-bit bitmap header for the sheet's size; fuzz_thin_file reads
            // width and height from that header.
            if (!writeThinFile(path, sheet.plane(), oneBitBitmapHeader(o.width, o.height)).ok()) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
    return 0;
}
