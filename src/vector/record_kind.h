// The kinds of record in the record block and their sizes.
//
// A record is identified everywhere by its RecordOffset: the byte offset of its kind
// byte inside the record block. Records are never moved while the sheet is open.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrik {

using RecordOffset = int32_t;
inline constexpr RecordOffset kNoRecord = -1;

enum class RecordKind : uint8_t {
    Point = 0,
    Line = 1,
    Text = 3,
    Circle = 4,
    Arc = 6,
};

inline constexpr size_t kPointRecordSize = 89;
inline constexpr size_t kLineRecordHeaderSize = 105;  // + 8 bytes per point slot
inline constexpr size_t kObjectRecordSize = 217;      // texts, circles and arcs
inline constexpr size_t kAttributeBlockSize = 72;     // record offsets 1..72

inline constexpr size_t lineRecordSize(size_t capacity) { return kLineRecordHeaderSize + 8 * capacity; }

// True for the kinds that occur (0, 1, 3, 4, 6).
bool isKnownKind(uint8_t kindByte);

// Size of the record starting at `p`, of which `available` bytes lie inside the used
// block; 0 when the kind byte is unknown or the record does not fit (a walker stops
// there and treats the rest of the block as absent).
size_t recordSizeAt(const uint8_t* p, size_t available);

}  // namespace kestrik
