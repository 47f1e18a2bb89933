// Fuzzes the vector file reader and the index file reader together: the input is
// split into a vector file and an index file, both are opened as the store opens a
// sheet, and the loaded store is then exercised (walk, index lookups, edits, a
// rebuild and an append).
//
// Input layout: u32 little-endian length n of the vector file part, then n bytes of
// vector file, then the rest as the index file (absent when empty).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace {

std::string tempDir() {
    static std::string dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "kestrik-fuzz-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        return t;
    }();
    return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kestrik;
    if (size < 4) return 0;
    uint32_t n;
    std::memcpy(&n, data, 4);
    data += 4;
    size -= 4;
    if (n > size) n = static_cast<uint32_t>(size);
    const std::string vec = tempDir() + "/f.vec", idx = tempDir() + "/f.idx";
    writeFile(vec, data, n);
    if (size > n)
        writeFile(idx, data + n, size - n);
    else
        std::remove(idx.c_str());

    StoreEnvironment env;
    env.rasterWidth = 3000;
    env.rasterHeight = 2000;
    auto store = VectorStore::Create(env, vec, nullptr);

    // Walk every record and touch what a walker reads.
    uint64_t sum = 0;
    for (auto off = store->firstRecord(); off; off = store->nextRecord(*off)) {
        if (auto line = store->lineAt(*off)) {
            for (size_t i = 0; i < line->usablePointCount(); ++i) sum += static_cast<uint64_t>(line->x(i) > 0);
            if (line->usablePointCount() >= 2) {
                const VecPoint p = line->first();
                sum += store->EndIsShared(p.x, p.y, *off);
            }
        } else if (auto pt = store->pointAt(*off)) {
            sum += pt->symbolNumber();
        } else if (auto obj = store->objectAt(*off)) {
            sum += obj->text().size();
        }
    }
    // Every index entry must name something the accessors can read.
    const TileIndex& ix = store->tileIndex();
    for (size_t s = 0; s < ix.slotCount(); ++s) {
        const TileSlot sl = ix.slot(s);
        for (size_t i = 0; i < sl.count; ++i) {
            const TileEntry e = ix.entry(s, i);
            if (auto line = store->lineAt(static_cast<RecordOffset>(e.record))) {
                if (e.second < line->capacity()) sum += static_cast<uint64_t>(line->y(e.second) > 0);
            }
        }
    }
    // Edits on what was loaded.
    if (auto first = store->firstRecord()) {
        if (store->lineAt(*first)) {
            store->ReverseLine(*first);
            store->ReverseChain(*first, true);
        }
    }
    store->ChangeLayer(0, 5, LayerOperation::MoveFreeOpenLines, true);
    store->RebuildIndex();
    store->pointBuffer().clear();
    store->pointBuffer().push(10, 10);
    store->pointBuffer().push(700, 500);
    store->AddDigitizedLine(false, 0, AttributeBlock{});
    // The index the store ended up with must pass its own check.
    if (store->usedSize() > 0 && store->tileIndex().validate(store->recordBlock())) std::abort();
    if (sum == 0xFFFFFFFFFFFFFFFFull) std::abort();  // keeps the reads alive
    return 0;
}
