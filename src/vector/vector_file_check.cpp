/*
 * Builds a report on a vector file and its index file. It reads the whole file into memory,
 * decodes the header and walks the raw record block itself, noting every inconsistency. It then
 * opens the file through OpenVector into a throwaway store and replays OpenIndex's checks on the
 * index file to capture why it would be refused. Finally it calls OpenIndex on that store, so the
 * statistics describe the index the store really ends up with.
 */
#include "vector/vector_file_check.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "vector/line_record.h"
#include "vector/record_kind.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

std::string describeRecord(uint64_t off) { return "record at block offset " + std::to_string(off); }

// The caller guarantees `start` is within `bytes`. The walk stops at an unknown kind byte or at a
// record overrunning the block.
void walkRawBlock(const std::string& bytes, uint64_t start, const VectorFileHeader& h, VectorFileReport& r) {
    const auto* base = reinterpret_cast<const uint8_t*>(bytes.data()) + start;
    const uint64_t size = bytes.size() - start;
    uint64_t off = 0;
    const float w = static_cast<float>(h.width()), ht = static_cast<float>(h.height());
    while (off < size) {
        const uint8_t* p = base + off;
        if (!isKnownKind(p[0])) {
            r.problems.push_back("unknown kind byte " + std::to_string(p[0]) + " at block offset " +
                                 std::to_string(off) + ": the " + std::to_string(size - off) +
                                 " bytes from there on are not records");
            break;
        }
        // Zero means the record's declared size runs past the bytes left, the same test OpenVector
        // uses to refuse a whole block.
        const uint64_t recSize = recordSizeAt(p, static_cast<size_t>(size - off));
        if (recSize == 0) {
            r.problems.push_back(describeRecord(off) + " (kind " + std::to_string(p[0]) +
                                 ") runs past the end of the " + std::to_string(size) + "-byte block");
            break;
        }
        const uint8_t kind = p[0];
        // Points and lines keep their deleted mark at byte 73, every other kind at byte 115.
        const uint8_t del = kind <= 1 ? p[73] : p[115];
        // Marks 0..3 get their own column and larger ones share column 4: a mark of 7 counts there
        // and is reported below.
        r.counts[kind][del <= 3 ? del : 4]++;
        if (del > 3) r.problems.push_back(describeRecord(off) + " has deleted mark " + std::to_string(del));
        if (kind == 1) {
            const ConstLineRecord line(p);
            r.linePoints += line.usablePointCount();
            // A line that claims more points than slots is reported once, not also as too short.
            if (line.pointCount() > line.capacity())
                r.problems.push_back(describeRecord(off) + ": line claims " + std::to_string(line.pointCount()) +
                                     " points in " + std::to_string(line.capacity()) + " slots");
            else if (line.pointCount() < 2)
                r.problems.push_back(describeRecord(off) + ": line has " + std::to_string(line.pointCount()) +
                                     " points");
            if (del == 2) r.problems.push_back(describeRecord(off) + ": line carries the transient walk mark 2");
            for (size_t i = 0; i < line.usablePointCount(); ++i) {
                const float x = line.x(i), y = line.y(i);
                // The negated test makes a NaN coordinate count as outside; only each line's first
                // bad point is reported.
                if (!(x >= 0 && y >= 0 && x <= w && y <= ht)) {
                    r.problems.push_back(describeRecord(off) + ": point " + std::to_string(i) +
                                         " lies outside the sheet");
                    break;
                }
            }
        }
        ++r.records;
        off += recSize;
    }
    r.walkedBytes = off;
}

}  // namespace

VectorFileReport checkVectorFile(const std::string& vectorPath) {
    VectorFileReport r;
    std::ifstream in(vectorPath, std::ios::binary);
    if (!in) {
        r.readError = "cannot open " + vectorPath;
        return r;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    r.fileSize = bytes.size();
    if (bytes.size() < kVectorHeaderSize) {
        r.readError = "file of " + std::to_string(bytes.size()) + " bytes is shorter than the 272-byte header";
        return r;
    }
    r.readable = true;
    r.header = VectorFileHeader::fromBytes(reinterpret_cast<const uint8_t*>(bytes.data()));
    const VectorFileHeader& h = r.header;
    r.documentLocateCount = h.documentLocateCount();
    r.located = r.documentLocateCount > 0;
    r.hasLocatingBlocks = h.hasLocatingBlocks();
    r.transform = h.sheetTransform();
    // The counts differ only for a stored value that is nonzero and outside 1..49, such as -3 or
    // 60.
    if (h.locatePointCount() != r.documentLocateCount)
        r.problems.push_back("locatePointCount " + std::to_string(h.locatePointCount()) +
                             " is outside 0..49 and is taken as 0");
    // The block starts at 272, or at 1072 after the two locating blocks; a file too short for them
    // leaves blockSize 0 and is not walked.
    r.blockOffset = kVectorHeaderSize + (r.hasLocatingBlocks ? 800 : 0);
    if (r.fileSize < r.blockOffset) {
        r.problems.push_back("file ends before its two 400-byte locating blocks");
    } else {
        r.blockSize = r.fileSize - r.blockOffset;
        walkRawBlock(bytes, r.blockOffset, h, r);
    }
    const uint32_t cols = TileIndex::columnsFor(h.width()), rows = TileIndex::rowsFor(h.height());
    if (!TileIndex::freshSizeFor(cols, rows))
        r.problems.push_back("sheet of " + std::to_string(h.width()) + " x " + std::to_string(h.height()) +
                             " pixels has too many tiles for the index");

    // Open it as the store would, without touching the files.
    StoreEnvironment env;
    // If OpenVector starts an empty sheet, its new header takes these sizes; a header size above
    // 1,000,000 is given as 0.
    env.rasterWidth = h.width() <= 1'000'000 ? h.width() : 0;
    env.rasterHeight = h.height() <= 1'000'000 ? h.height() : 0;
    VectorStore store(env);
    r.openCode = OpenVector(store, vectorPath, nullptr);
    // Counts the records the store kept after its own walk and drops, to set beside the raw count.
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) ++r.recordsLoaded;
    if (r.openCode != VecErrorCode::NoError)
        r.problems.push_back(std::string("opening gives code ") + std::to_string(static_cast<int>(r.openCode)) + " (" +
                             std::string(vecErrorText(r.openCode)) + "); the sheet opens empty");

    const std::string indexPath = replaceExtension3(vectorPath, "idx");
    struct stat st {};
    r.indexFilePresent = ::stat(indexPath.c_str(), &st) == 0;
    r.indexFileSize = r.indexFilePresent ? static_cast<uint64_t>(st.st_size) : 0;
    // As in OpenIndex, the checks run only when the store holds records and follow the same order,
    // and the first failure is kept as the reason.
    if (r.indexFilePresent && store.usedSize() > 0) {
        std::ifstream idx(indexPath, std::ios::binary);
        const std::string ib((std::istreambuf_iterator<char>(idx)), {});
        TileIndex& index = store.tileIndex();
        store.updateGridFromHeader();
        if (ib.empty()) {
            r.indexProblem = "index file is empty";
        } else if (ib.size() > kRegionLimit) {
            r.indexProblem = "index file is larger than the index region";
        } else if (!index.load(reinterpret_cast<const uint8_t*>(ib.data()), ib.size())) {
            r.indexProblem = "index file cannot be loaded";
        } else if (auto why = index.validate(store.recordBlock())) {
            r.indexProblem = *why;
        }
        if (!r.indexProblem.empty()) r.problems.push_back("index file: " + r.indexProblem + "; the index is rebuilt");
    }
    // The real open, which loads or rebuilds the index that the statistics below describe.
    r.indexCode = OpenIndex(store, indexPath);
    r.indexRebuilt = store.usedSize() > 0 && (!r.indexFilePresent || !r.indexProblem.empty());

    const TileIndex& index = store.tileIndex();
    r.tileColumns = index.tileColumns();
    r.tileRows = index.tileRows();
    r.slots = index.slotCount();
    r.indexUsedSize = index.usedSize();
    uint64_t listBytes = 0;
    for (size_t s = 0; s < index.slotCount(); ++s) {
        const TileSlot sl = index.slot(s);
        r.entries += sl.count;
        if (s == 0) r.objectEntries = sl.count;
        if (sl.count > r.maxEntries) r.maxEntries = sl.count;
        if (sl.capacity > kInitialListEntries) ++r.grownLists;
        listBytes += uint64_t{sl.capacity} * kTileEntrySize;
    }
    // Live space is the slot table plus every list's full capacity; used size beyond that is
    // abandoned, e.g. 5000 used against 4600 live gives 400, and less gives 0.
    const uint64_t live = r.slots * kTileSlotSize + listBytes;
    r.abandonedBytes = r.indexUsedSize > live ? r.indexUsedSize - live : 0;
    return r;
}

}  // namespace kestrik
