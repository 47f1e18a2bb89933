// Packing a vector file: the open sheet written anew without its deleted records.
#pragma once

#include <cstddef>
#include <string>

#include "vector/vec_error.h"

namespace kestrik {

class VectorStore;

// What PackVector kept and dropped.
struct PackStats {
    size_t kept = 0;     // records written
    size_t dropped = 0;  // deleted records left out
    size_t bytesBefore = 0;
    size_t bytesAfter = 0;
};

// Writes the store as a vector file at `path` (and its index file beside it) without
// the deleted records: lines deleted by the user (mark 1) or for good (mark 3),
// deleted points, texts, circles and arcs. Line records are shortened to the points
// in use, and on a sheet located by its frame lines (locatePointCount 4) the header's
// two frame-line offsets move with their records (-1 when the record was dropped).
// The open store is not changed: its records keep their offsets for the life of the
// sheet. Both files are written beside their targets and renamed into place. Codes
// as SaveVector; 8 when the packed copy cannot be had.
VecErrorCode PackVector(const VectorStore& store, const std::string& path, PackStats* stats = nullptr);

}  // namespace kestrik
