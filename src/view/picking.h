// Picking: the object under the mouse. A pick request code says what it accepts:
// below 100 points and lines, 100..199 points only, 200..299 lines only; request 208
// looks for lines deleted by the user (deleted = 1) instead of live ones.
//
// Points qualify within a city-block distance below 21 sheet pixels (differences
// truncated), lines by the distance of their nearest segment (bound 300). Only tiles
// meeting the search square are searched; up to three hits are kept, nearest first.
#pragma once

#include <array>
#include <cstdint>

#include "vector/record_kind.h"

namespace kestrik {

class VectorStore;
class LayerTable;

inline constexpr int kPickAny = 2;
inline constexpr int kPickPoint = 103;
inline constexpr int kPickLiveLine = 207;
inline constexpr int kPickDeletedLine = 208;
inline constexpr int kPickSearchHalf = 20;  // half side of the search square, sheet pixels

struct PickHit {
    int code = 0;  // segment index x 10 + record kind (0 point, 1 line)
    RecordOffset record = kNoRecord;
    double distance = 0;
};

// The pick result the editing actions work on: up to three hits and the current
// target (the first hit).
struct PickResult {
    std::array<PickHit, 3> hits{};
    int count = 0;
    RecordOffset target = kNoRecord;
    int targetKind = -1;  // 0 point, 1 line
    void clear() { *this = PickResult{}; }
};

// Searches around sheet point (px, py). `layers` (may be null) adds the editability
// test of layers 0..79; visibility and the colour filter come from the store.
PickResult Pick(const VectorStore& store, const LayerTable* layers, double px, double py, int request);

// Distance from p to segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by);

}  // namespace kestrik
