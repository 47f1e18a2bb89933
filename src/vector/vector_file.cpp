#include "vector/vector_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/operator.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

// Reads exactly `size` bytes unless the file ends first; returns the count read, or
// -1 on an error.
int64_t readFully(int fd, uint8_t* dst, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, dst + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool writeFully(int fd, const uint8_t* src, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, src + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The corners of a header that carries its own locating data, copied into the two
// locating blocks as entries 1..4 in the order first, third, fourth, second slot
// (P1, P2, P3, P4).
void cornersToBlocks(const VectorFileHeader& h, GeorefBlocks& g) {
    g = GeorefBlocks{};
    static constexpr int kSlotOrder[4] = {0, 2, 3, 1};
    for (int i = 0; i < 4; ++i) {
        const CornerPixel px = h.pixelCorner(kSlotOrder[i]);
        const CornerMap mp = h.cornerValue(kSlotOrder[i]);
        GeorefBlocks::setEntry(g.pixelPoints, i + 1, px.x, px.y);
        GeorefBlocks::setEntry(g.mapPoints, i + 1, mp.x, mp.y);
    }
}

// An empty sheet with a new header for the raster.
void startEmpty(VectorStore& store) {
    const StoreEnvironment& env = store.environment();
    store.header() = VectorFileHeader::makeNew(env.rasterWidth, env.rasterHeight, env.rasterResolution);
    store.setDocumentLocateCount(0);
    cornersToBlocks(store.header(), store.georefBlocks());
    store.recordBlock().releaseCommitted();
    store.recordBlock().commit(kInitialRecordCommit);
    store.updateGridFromHeader();
}

// Empty record block, header kept.
void dropRecords(VectorStore& store) {
    store.recordBlock().releaseCommitted();
    store.recordBlock().commit(kInitialRecordCommit);
}

// Writes `parts` to a temporary file beside `path` and renames it into place. The
// temporary takes the mode of the file it replaces.
VecErrorCode writeAtomically(const std::string& path, const std::vector<std::pair<const uint8_t*, size_t>>& parts) {
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return VecErrorCode::FileOpen;
    Fd file(fd);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    bool ok = true;
    for (const auto& [data, size] : parts)
        if (ok && size > 0) ok = writeFully(fd, data, size);
    if (ok) ok = ::fsync(fd) == 0;
    if (!ok) {
        ::unlink(name.data());
        return VecErrorCode::FileRw;
    }
    if (::rename(name.data(), path.c_str()) != 0) {
        ::unlink(name.data());
        return VecErrorCode::FileOpen;
    }
    return VecErrorCode::NoError;
}

}  // namespace

std::string replaceExtension3(const std::string& path, const char* ext3) {
    if (path.size() < 3) return {};
    return path.substr(0, path.size() - 3) + ext3;
}

std::string backupPathOf(const std::string& path) {
    if (path.empty()) return {};
    std::string b = path;
    b.back() = '1';
    return b;
}

VecErrorCode OpenVector(VectorStore& store, const std::string& path, Operator* op) {
    store.setVectorPath(path);
    store.setOpenedReadOnly(false);
    Fd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.ok()) {
        Fd readOnly(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (readOnly.ok()) {
            store.setOpenedReadOnly(true);
            if (op) op->message(kVectorReadOnlyText, MessageIcon::Warning);
        }
        startEmpty(store);
        return VecErrorCode::NoError;
    }
    RecordBlock& block = store.recordBlock();
    block.releaseCommitted();

    uint8_t headerBytes[kVectorHeaderSize];
    if (readFully(file.get(), headerBytes, kVectorHeaderSize) != static_cast<int64_t>(kVectorHeaderSize)) {
        startEmpty(store);
        return VecErrorCode::FileRw;
    }
    store.header() = VectorFileHeader::fromBytes(headerBytes);
    const VectorFileHeader& h = store.header();
    store.setDocumentLocateCount(h.documentLocateCount());
    size_t prefix = kVectorHeaderSize;
    if (!h.hasLocatingBlocks()) {
        cornersToBlocks(h, store.georefBlocks());
    } else {
        GeorefBlocks& g = store.georefBlocks();
        g = GeorefBlocks{};
        if (readFully(file.get(), g.pixelPoints.data(), kGeorefBlockSize) != static_cast<int64_t>(kGeorefBlockSize) ||
            readFully(file.get(), g.mapPoints.data(), kGeorefBlockSize) != static_cast<int64_t>(kGeorefBlockSize)) {
            store.updateGridFromHeader();
            dropRecords(store);
            return VecErrorCode::FileRw;
        }
        prefix += 2 * kGeorefBlockSize;
    }

    // A sheet whose tile grid cannot fit the index region cannot be right.
    const uint32_t cols = TileIndex::columnsFor(h.width()), rows = TileIndex::rowsFor(h.height());
    if (!TileIndex::freshSizeFor(cols, rows)) {
        startEmpty(store);
        return VecErrorCode::FileSize;
    }
    store.updateGridFromHeader();

    struct stat st {};
    if (::fstat(file.get(), &st) != 0) {
        dropRecords(store);
        return VecErrorCode::FileRw;
    }
    const int64_t fileSize = st.st_size;
    const int64_t size = fileSize - static_cast<int64_t>(prefix);
    if (size < 0) {
        dropRecords(store);
        return VecErrorCode::FileRw;
    }
    if (static_cast<uint64_t>(size) + kCommitSlack > kRegionLimit) {
        dropRecords(store);
        return VecErrorCode::MemAlloc;
    }
    const size_t blockSize = static_cast<size_t>(size);
    if (!block.commit(blockSize + kCommitSlack)) {
        dropRecords(store);
        return VecErrorCode::MemAlloc;
    }
    if (readFully(file.get(), block.base(), blockSize) != size) {
        dropRecords(store);
        return VecErrorCode::FileRw;
    }
    block.setUsed(blockSize);

    // A record that claims to run past the end of the block means the block lies
    // about its size (a cut file, or a damaged capacity): no record of it is trusted.
    size_t off = 0;
    while (off < blockSize) {
        const uint8_t* p = block.base() + off;
        if (!isKnownKind(p[0])) break;  // an unknown kind ends the records, by design
        const size_t recSize = recordSizeAt(p, blockSize - off);
        if (recSize == 0) {
            dropRecords(store);
            return VecErrorCode::FileSize;
        }
        off += recSize;
    }
    // Bytes after an unknown kind byte are not records. They are dropped from the
    // block, so that new records follow the last readable one; appended behind the
    // stray bytes they could never be walked to, and would be lost.
    block.setUsed(off);
    return VecErrorCode::NoError;
}

VecErrorCode OpenIndex(VectorStore& store, const std::string& path) {
    TileIndex& index = store.tileIndex();
    index.releaseCommitted();
    store.updateGridFromHeader();
    auto rebuild = [&]() { return store.RebuildIndex() ? VecErrorCode::NoError : VecErrorCode::MemAlloc; };
    if (store.recordBlock().used() == 0) {
        return index.buildEmpty() ? VecErrorCode::NoError : VecErrorCode::MemAlloc;
    }
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!file.ok() || ::fstat(file.get(), &st) != 0 || st.st_size == 0) return rebuild();
    // An index larger than its region cannot belong to these records.
    if (static_cast<uint64_t>(st.st_size) > kRegionLimit) return rebuild();
    const size_t size = static_cast<size_t>(st.st_size);
    std::vector<uint8_t> bytes(size);
    if (readFully(file.get(), bytes.data(), size) != static_cast<int64_t>(size)) {
        const VecErrorCode r = rebuild();
        return r == VecErrorCode::NoError ? VecErrorCode::FileRw : r;
    }
    if (!index.load(bytes.data(), size)) return rebuild();
    if (index.validate(store.recordBlock())) return rebuild();
    return VecErrorCode::NoError;
}

VecErrorCode SaveVector(const VectorStore& store, const std::string& path) {
    std::vector<std::pair<const uint8_t*, size_t>> parts;
    parts.emplace_back(store.header().bytes().data(), kVectorHeaderSize);
    if (store.header().hasLocatingBlocks()) {
        parts.emplace_back(store.georefBlocks().pixelPoints.data(), kGeorefBlockSize);
        parts.emplace_back(store.georefBlocks().mapPoints.data(), kGeorefBlockSize);
    }
    parts.emplace_back(store.recordBlock().base(), store.recordBlock().used());
    return writeAtomically(path, parts);
}

VecErrorCode SaveIndex(const VectorStore& store, const std::string& path) {
    if (store.tileIndex().usedSize() == 0 || store.recordBlock().used() == 0) return VecErrorCode::NoError;
    return writeAtomically(path, {{store.tileIndex().bytes(), store.tileIndex().usedSize()}});
}

VecErrorCode SaveVectorAndIndex(const VectorStore& store, const std::string& path) {
    const VecErrorCode code = SaveVector(store, path);
    return code == VecErrorCode::NoError ? SaveIndex(store, replaceExtension3(path, "idx")) : code;
}

bool MakeBackup(const std::string& vectorPath) {
    const std::string indexPath = replaceExtension3(vectorPath, "idx");
    const std::string vb = backupPathOf(vectorPath), ib = backupPathOf(indexPath);
    std::remove(vb.c_str());
    std::remove(ib.c_str());
    const bool ok = std::rename(vectorPath.c_str(), vb.c_str()) == 0;
    std::rename(indexPath.c_str(), ib.c_str());
    return ok;
}

void EndBackup(const std::string& vectorPath, bool keep) {
    const std::string indexPath = replaceExtension3(vectorPath, "idx");
    const std::string vb = backupPathOf(vectorPath), ib = backupPathOf(indexPath);
    if (keep) {
        std::remove(vb.c_str());
        std::remove(ib.c_str());
        return;
    }
    std::remove(vectorPath.c_str());
    std::remove(indexPath.c_str());
    std::rename(vb.c_str(), vectorPath.c_str());
    std::rename(ib.c_str(), indexPath.c_str());
}

}  // namespace kestrik
