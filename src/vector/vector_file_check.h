// A read-only inspection of a vector file and its index file: what the header says,
// what the records are, how the index looks, and every inconsistency found. Works on
// damaged files (it reads them the way the store does, then walks the raw bytes
// itself), and never changes either file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vector/sheet_transform.h"
#include "vector/vec_error.h"
#include "vector/vector_file_header.h"

namespace kestrik {

struct VectorFileReport {
    // False when the file cannot be read at all or is shorter than its header.
    bool readable = false;
    std::string readError;

    VecErrorCode openCode = VecErrorCode::NoError;   // what OpenVector returned
    VecErrorCode indexCode = VecErrorCode::NoError;  // what OpenIndex returned
    uint64_t fileSize = 0;
    VectorFileHeader header;
    int documentLocateCount = 0;  // locatePointCount as the document takes it
    bool located = false;
    bool hasLocatingBlocks = false;
    SheetTransform transform;
    uint64_t blockOffset = 0;  // where the record block starts in the file
    uint64_t blockSize = 0;    // bytes after the header (and blocks)

    // Records walked in the raw block (before any was dropped): per kind
    // (0 point, 1 line, 3 text, 4 circle, 6 arc) and deleted mark (0..3, 4 = other).
    std::array<std::array<uint64_t, 5>, 7> counts{};
    uint64_t records = 0;
    uint64_t linePoints = 0;     // points in use over all lines
    uint64_t walkedBytes = 0;    // bytes covered by whole records of known kinds
    uint64_t recordsLoaded = 0;  // records the store kept after opening

    // Index file.
    bool indexFilePresent = false;
    uint64_t indexFileSize = 0;
    std::string indexProblem;  // why the index file was not taken; empty when sound
    bool indexRebuilt = false;
    // Statistics of the index the store ended up with.
    uint32_t tileColumns = 0;
    uint32_t tileRows = 0;
    uint64_t slots = 0;
    uint64_t indexUsedSize = 0;
    uint64_t entries = 0;
    uint64_t objectEntries = 0;   // slot 0
    uint64_t maxEntries = 0;      // longest tile list
    uint64_t grownLists = 0;      // lists moved past their first 80 entries
    uint64_t abandonedBytes = 0;  // list space left behind by moved lists

    std::vector<std::string> problems;
};

// Inspects `vectorPath` and the index file beside it (last three characters "idx").
VectorFileReport checkVectorFile(const std::string& vectorPath);

}  // namespace kestrik
