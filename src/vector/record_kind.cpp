/*
 * Maps a record's kind byte to its size, so a walker can step from one record to the next.
 */
#include "vector/record_kind.h"

#include "vector/byte_access.h"
#include "vector/line_record.h"

namespace kestrik {

bool isKnownKind(uint8_t k) { return k == 0 || k == 1 || k == 3 || k == 4 || k == 6; }

size_t recordSizeAt(const uint8_t* p, size_t available) {
    if (available == 0) return 0;
    size_t size = 0;
    switch (p[0]) {
        case 0:
            size = kPointRecordSize;
            break;
        case 1:
            // The capacity is read from the header, so the whole header must lie inside the used
            // block first; capacity 10 gives 105 + 80 = 185 bytes.
            if (available < kLineRecordHeaderSize) return 0;
            size = lineRecordSize(loadLE<uint16_t>(p + line_field::kCapacity));
            break;
        case 3:
        case 4:
        case 6:
            size = kObjectRecordSize;
            break;
        default:
            return 0;
    }
    return size <= available ? size : 0;
}

}  // namespace kestrik
