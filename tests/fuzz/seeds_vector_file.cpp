// Writes seed inputs for fuzz_vector_file into the directory argv[1]: vector files
// and their index files made by the store's own writer, packed as the fuzzer reads
// them (u32 length of the vector part, the vector file, the index file).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace {

using namespace kestrik;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Clears the point buffer and digitizes the given points as one new line, so no points from an
// earlier line remain.
void addLine(VectorStore& s, std::initializer_list<VecPoint> pts) {
    s.pointBuffer().clear();
    for (VecPoint p : pts) s.pointBuffer().push(p);
    s.AddDigitizedLine(false, 0, AttributeBlock{});
}

// Saves the store, reads back the vector and index files, deletes them, and writes one packed seed
// named after name; e.g. a 120-byte vector file gives a seed of 4 + 120 bytes followed by the
// index.
bool writeSeed(const std::string& dir, const std::string& name, VectorStore& s, bool withIndex) {
    const std::string vec = dir + "/" + name + ".vec", idx = dir + "/" + name + ".idx";
    if (SaveVector(s, vec) != VecErrorCode::NoError) return false;
    std::string idxBytes;
    // The index is left empty when it is not wanted or when saving it fails, and the fuzzer then
    // runs with no index file.
    if (withIndex && SaveIndex(s, idx) == VecErrorCode::NoError) idxBytes = slurp(idx);
    const std::string vecBytes = slurp(vec);
    std::remove(vec.c_str());
    std::remove(idx.c_str());
    // The length is copied in host byte order, the same way fuzz_vector_file reads it back with
    // memcpy.
    const auto n = static_cast<uint32_t>(vecBytes.size());
    std::string seed(4, '\0');
    std::memcpy(seed.data(), &n, 4);
    seed += vecBytes + idxBytes;
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds_vector_file DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    StoreEnvironment env;
    env.rasterWidth = 3000;
    env.rasterHeight = 2000;
    env.rasterResolution = 300;
    bool ok = true;

    VectorStore empty(env);
    // A store with nothing added still goes through SaveVector and SaveIndex, so the empty case is
    // covered.
    ok &= writeSeed(dir, "empty", empty, true);

    VectorStore s(env);
    addLine(s, {{100, 100}, {700, 150}, {1300, 420}, {1900, 1400}});
    // The join context names the line just added before the second line, which starts at (1900,
    // 1400) where the first ended, is digitized; it is cleared afterwards so later lines are added
    // with no join.
    s.joinContext() = JoinContext{s.lastAdded(), true, kNoRecord, false};
    addLine(s, {{1900, 1400}, {2500, 1900}});
    s.joinContext().clear();
    s.pointBuffer().clear();
    for (VecPoint p : {VecPoint{300, 600}, {600, 500}, {800, 800}, {300, 600}}) s.pointBuffer().push(p);
    s.pointBuffer()[4] = VecPoint{500, 650};
    s.AddDigitizedLine(false, 2, AttributeBlock{});
    s.AddPoint(1000, 700, AttributeBlock{}, 450);
    s.AddText(150, 60, "sample", AttributeBlock{}, 450, 60);
    s.AddCircle(1600, 300, AttributeBlock{}, 80);
    s.AddArc(400, 1300, AttributeBlock{}, 120, 520, 1300, 400, 1180);
    ok &= writeSeed(dir, "mixed", s, true);
    // The same content without an index bytes covers the case where the reader has only a vector
    // file.
    ok &= writeSeed(dir, "mixed-no-index", s, false);

    // A grown tile list.
    for (int i = 0; i < 100; ++i) s.AddPoint(10.0f + static_cast<float>(i), 10, AttributeBlock{}, 0);
    // A hundred points along y = 10 at x 10 to 109 sit close together, so the seed holds longer
    // tile lists.
    ok &= writeSeed(dir, "grown-list", s, true);

    // Located with the two blocks after the header.
    s.header().setLocatePointCount(6);
    // Fills 25 pixel-point entries with (i, 2i) after setting the locate point count to 6, so the
    // seed also carries the georef blocks.
    for (int i = 0; i < 25; ++i) GeorefBlocks::setEntry(s.georefBlocks().pixelPoints, i, i, 2 * i);
    ok &= writeSeed(dir, "located", s, true);
    // Each writeSeed result is and-ed into ok, so any failed seed makes the exit status 1 while
    // the rest are still written.
    return ok ? 0 : 1;
}
