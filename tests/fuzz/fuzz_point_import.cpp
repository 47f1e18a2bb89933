// Fuzzes the x,y point import: every input line goes through the line parser, and
// the whole input through importPoints into a small store; nothing may be added
// outside the sheet.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats/point_import.h"
#include "vector/vector_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "kestrik-fuzz-pts-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        return t;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    double x, y;
    (void)kestrik::parsePointLine(text, x, y);

    const std::string path = dir + "/p.txt";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    kestrik::StoreEnvironment env;
    env.rasterWidth = 700;
    env.rasterHeight = 500;
    static kestrik::VectorStore* store = new kestrik::VectorStore(env);
    store->Clear();
    if (!kestrik::importPoints(*store, path, kestrik::AttributeBlock::defaults(0, 0xFF))) std::abort();
    for (auto off = store->firstRecord(); off; off = store->nextRecord(*off)) {
        const auto p = store->pointAt(*off);
        if (!p || !(p->x() >= 0 && p->x() <= 700 && p->y() >= 0 && p->y() <= 500)) std::abort();
    }
    return 0;
}
