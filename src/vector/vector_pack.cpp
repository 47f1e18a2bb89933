/*
 * Writes a packed copy of a store. Each record with deletion mark 0 or 2 is copied into a fresh
 * store that shares the environment, header and georef blocks; line records are cut to their
 * usable points, and every copied mark is reset to 0. The two frame-line offsets are mapped from
 * their old positions to their new ones. The index is then rebuilt over the copy, and vector and
 * index are saved together while the source store is only read.
 */
#include "vector/vector_pack.h"

#include <cstring>
#include <unordered_map>

#include "vector/byte_access.h"
#include "vector/line_record.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace kestrik {

VecErrorCode PackVector(const VectorStore& store, const std::string& path, PackStats* stats) {
    VectorStore packed(store.environment());
    if (packed.error() != VecErrorCode::NoError) return packed.error();
    packed.header() = store.header();
    packed.georefBlocks() = store.georefBlocks();

    PackStats local;
    local.bytesBefore = store.usedSize();
    std::unordered_map<RecordOffset, RecordOffset> moved;  // only the frame lines need it
    const RecordOffset frames[2] = {store.header().firstFrameLine(), store.header().secondFrameLine()};
    RecordBlock& out = packed.recordBlock();
    for (auto r = store.firstRecord(); r; r = store.nextRecord(*r)) {
        // Mark 2 is a walk's transient mark on a live record.
        const uint8_t deleted = store.deletedOf(*r);
        if (deleted != 0 && deleted != 2) {
            ++local.dropped;
            continue;
        }
        const uint8_t* src = store.recordBlock().at(*r);
        size_t size = *store.recordBlock().sizeAt(*r);
        uint16_t points = 0;
        const bool line = src[0] == static_cast<uint8_t>(RecordKind::Line);
        if (line) {
            points = ConstLineRecord(src).usablePointCount();
            // A line with room for 100 points but 40 in use is copied with lineRecordSize(40)
            // bytes, and its capacity field is rewritten to 40 below.
            size = lineRecordSize(points);
        }
        const size_t at = out.used();
        // Records are only appended below kRegionLimit; reaching it or failing to grow the block
        // ends the pack with MemAlloc before any file is written.
        if (at + size > kRegionLimit || !out.makeRoom(size, !line)) return VecErrorCode::MemAlloc;
        uint8_t* dst = out.at(static_cast<RecordOffset>(at));
        std::memcpy(dst, src, size);
        out.setUsed(at + size);
        if (line) {
            LineRecord l(dst);
            storeLE<uint16_t>(dst + line_field::kCapacity, points);
            l.setPointCount(points);
            l.setDeleted(0);
        } else {
            packed.setDeletedOf(static_cast<RecordOffset>(at), 0);
        }
        if (*r == frames[0] || *r == frames[1]) moved[*r] = static_cast<RecordOffset>(at);
        ++local.kept;
    }
    // The frame-line words name records only on a sheet located by its frame lines.
    if (store.header().locatePointCount() == 4) {
        auto remap = [&](int32_t old) -> int32_t {
            const auto it = moved.find(old);
            return it == moved.end() ? -1 : it->second;
        };
        packed.header().setFirstFrameLine(remap(frames[0]));
        packed.header().setSecondFrameLine(remap(frames[1]));
    }
    if (!packed.RebuildIndex()) return VecErrorCode::MemAlloc;
    local.bytesAfter = out.used();

    const VecErrorCode code = SaveVectorAndIndex(packed, path);
    // stats is filled only when the save succeeds; on any failure it is left untouched.
    if (code == VecErrorCode::NoError && stats) *stats = local;
    return code;
}

}  // namespace kestrik
