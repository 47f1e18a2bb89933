#include "raster/thin_passes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "base/operator.h"

namespace kestrik {

namespace {

// Words hold 64 pixels of one stored row, the leftmost pixel in bit 63, so that a
// byte-aligned chunk of the row read big-endian lines up with it. Pixel words carry
// ink as 1 (the raster stores ink as 0); mark words carry marks as 1, as stored.

[[gnu::always_inline]] inline uint64_t loadBigEndian(const uint8_t* row, int32_t j, int32_t stride, uint8_t fill) {
    if (j + 8 <= stride) {
        uint64_t v;
        std::memcpy(&v, row + j, sizeof v);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return v;
    }
    uint64_t v = 0;
    for (int32_t b = 0; b < 8; ++b) v = (v << 8) | (j + b < stride ? row[j + b] : fill);
    return v;
}

[[gnu::always_inline]] inline uint8_t byteOr(const uint8_t* row, int32_t j, int32_t stride, uint8_t fill) {
    return j >= 0 && j < stride ? row[j] : fill;
}

// A chunk of a row with the pixels just left and right of it.
struct Chunk {
    uint64_t c = 0;    // the 64 pixels
    uint64_t e = 0;    // their E neighbours (x + 1)
    uint64_t w = 0;    // their W neighbours (x - 1)
    uint64_t w2 = 0;   // the pixels at x - 2
};

[[gnu::always_inline]] inline Chunk chunkOf(uint64_t c, uint8_t left, uint8_t right) {
    Chunk k;
    k.c = c;
    k.e = (c << 1) | (right >> 7);
    k.w = (c >> 1) | (static_cast<uint64_t>(left & 1u) << 63);
    k.w2 = (c >> 2) | (static_cast<uint64_t>(left & 3u) << 62);
    return k;
}

[[gnu::always_inline]] inline Chunk inkChunk(const uint8_t* row, int32_t j, int32_t stride) {
    if (j >= 1 && j + 9 <= stride) {
        uint64_t v;
        std::memcpy(&v, row + j, sizeof v);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return chunkOf(~v, static_cast<uint8_t>(~row[j - 1]), static_cast<uint8_t>(~row[j + 8]));
    }
    return chunkOf(~loadBigEndian(row, j, stride, 0xFF), static_cast<uint8_t>(~byteOr(row, j - 1, stride, 0xFF)),
                   static_cast<uint8_t>(~byteOr(row, j + 8, stride, 0xFF)));
}

[[gnu::always_inline]] inline Chunk markChunk(const uint8_t* row, int32_t j, int32_t stride) {
    if (j >= 1 && j + 9 <= stride) {
        uint64_t v;
        std::memcpy(&v, row + j, sizeof v);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return chunkOf(v, row[j - 1], row[j + 8]);
    }
    return chunkOf(loadBigEndian(row, j, stride, 0), byteOr(row, j - 1, stride, 0), byteOr(row, j + 8, stride, 0));
}

[[gnu::always_inline]] inline void orChunk(uint8_t* row, int32_t j, int32_t stride, uint64_t bits) {
    if (j + 8 <= stride) {
        uint64_t v;
        std::memcpy(&v, row + j, sizeof v);
        if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
        v |= bits;
        std::memcpy(row + j, &v, sizeof v);
        return;
    }
    for (int32_t b = 0; b < 8 && j + b < stride; ++b)
        row[j + b] = static_cast<uint8_t>(row[j + b] | static_cast<uint8_t>(bits >> (56 - 8 * b)));
}

// Bits of the pixels lo..hi (0 = leftmost of the chunk); 0 when lo > hi.
uint64_t pixelMask(int32_t lo, int32_t hi) {
    lo = std::max(lo, 0);
    hi = std::min(hi, 63);
    if (lo > hi) return 0;
    return (~uint64_t{0} >> lo) & (~uint64_t{0} << (63 - hi));
}

// Which words of the scan range changed in the last two passes, one flag per word of
// 64 pixels (word i of a row starts at byte column range.j0 + 8 i).
//
// A pixel whose surroundings (columns x - 2 .. x + 1 of rows r - 2 .. r + 1) are as
// they were two passes ago is not deleted now: that pass had the same parity, so the
// same rules saw the same pixels, and it did not delete the pixel (it is still ink);
// marks only accumulate, and more marks can only keep more pixels. So a word is
// examined only when a word in reach changed in one of the last two passes.
class RecentChanges {
public:
    RecentChanges(const ThinScanRange& range, int32_t height)
        : m_words(range.j1 > range.j0 ? (range.j1 - range.j0 + 7) / 8 : 0), m_height(std::max(height, 0)) {
        const size_t n = static_cast<size_t>(m_words) * static_cast<size_t>(m_height);
        for (auto* v : {&m_now, &m_last, &m_before, &m_recent}) v->assign(n, 0);
        for (auto* v : {&m_rowNow, &m_rowLast, &m_rowBefore, &m_rowRecent}) v->assign(static_cast<size_t>(m_height), 0);
    }

    int32_t words() const { return m_words; }

    // Starts pass k; before pass 2 every word is examined.
    void beginPass(int k) {
        m_filter = k >= 2;
        std::swap(m_before, m_last);
        std::swap(m_last, m_now);
        std::fill(m_now.begin(), m_now.end(), uint8_t{0});
        std::swap(m_rowBefore, m_rowLast);
        std::swap(m_rowLast, m_rowNow);
        std::fill(m_rowNow.begin(), m_rowNow.end(), uint8_t{0});
        if (!m_filter) return;
        for (size_t i = 0; i < m_recent.size(); ++i) m_recent[i] = m_last[i] | m_before[i];
        for (size_t i = 0; i < m_rowRecent.size(); ++i) m_rowRecent[i] = m_rowLast[i] | m_rowBefore[i];
    }
    bool mayChange(int32_t r, int32_t word) const {
        if (!m_filter) return true;
        const int32_t w0 = std::max(word - 1, 0), w1 = std::min(word + 1, m_words - 1);
        for (int32_t rr = std::max(r - 2, 0); rr <= r + 1 && rr < m_height; ++rr) {
            if (!m_rowRecent[static_cast<size_t>(rr)]) continue;
            const uint8_t* f = m_recent.data() + static_cast<size_t>(rr) * static_cast<size_t>(m_words);
            for (int32_t w = w0; w <= w1; ++w)
                if (f[w]) return true;
        }
        return false;
    }
    void changed(int32_t r, int32_t word) {
        m_now[at(r, word)] = 1;
        m_rowNow[static_cast<size_t>(r)] = 1;
    }
    // Whether the word was marked in the pass under way.
    bool changedNow(int32_t r, int32_t word) const { return m_now[at(r, word)] != 0; }
    bool rowChangedNow(int32_t r) const { return m_rowNow[static_cast<size_t>(r)] != 0; }

private:
    size_t at(int32_t r, int32_t word) const {
        return static_cast<size_t>(r) * static_cast<size_t>(m_words) + static_cast<size_t>(word);
    }

    int32_t m_words;
    int32_t m_height;
    bool m_filter = false;
    // Per word and per row: marked in this pass, the last pass, the one before, and
    // in either of the last two.
    std::vector<uint8_t> m_now, m_last, m_before, m_recent;
    std::vector<uint8_t> m_rowNow, m_rowLast, m_rowBefore, m_rowRecent;
};

// One row of one pass: decides the pixels of stored row r and sets the marks of the
// deleted ones. Returns true when it marked anything.
bool thinRow(const BitPlane& raster, uint8_t* marks, const ThinScanRange& range, int32_t r, bool oddPass,
             RecentChanges& recent) {
    const int32_t stride = raster.stride;
    const uint8_t* row = raster.storedRow(r);
    const uint8_t* rowPrev = raster.storedRow(r - 1);
    const uint8_t* rowNext = raster.storedRow(r + 1);
    const uint8_t* rowPrev2 = raster.storedRow(r - 2);
    uint8_t* markRow = marks + static_cast<std::ptrdiff_t>(r) * stride;
    const uint8_t* markPrev = markRow - stride;  // already holds this pass's marks
    const uint8_t* markNext = markRow + stride;  // marks of earlier passes only

    const int32_t xFirst = range.j0 * 8;
    const int32_t xLast = std::min(range.j1 * 8 - 1, range.xMax);
    bool any = false;
    for (int32_t j = range.j0; j < range.j1; j += 8) {
        const int32_t x0 = j * 8;
        const uint64_t mask = pixelMask(xFirst - x0, xLast - x0);
        const uint64_t centre = ~loadBigEndian(row, j, stride, 0xFF) & mask;
        if (centre == 0) continue;
        const int32_t word = (j - range.j0) / 8;
        if (!recent.mayChange(r, word)) continue;

        const Chunk p = inkChunk(row, j, stride);
        const Chunk pv = inkChunk(rowPrev, j, stride);
        const Chunk nx = inkChunk(rowNext, j, stride);
        const uint64_t prev2 = ~loadBigEndian(rowPrev2, j, stride, 0xFF);

        const uint64_t E = p.e, W = p.w, Pv = pv.c, PE = pv.e, PW = pv.w, Nx = nx.c, NE = nx.e, NW = nx.w;

        // N >= 2 and T == 2 counted bit-parallel. T / 2 is the number of
        // background-to-ink steps going round E, PrevE, Prev, PrevW, W, NextW, Next, NextE.
        const uint64_t ring[8] = {E, PE, Pv, PW, W, NW, Nx, NE};
        uint64_t ones = 0, twos = 0, rises = 0, twoRises = 0;
        for (int i = 0; i < 8; ++i) {
            twos |= ones & ring[i];
            ones |= ring[i];
            const uint64_t rise = ~ring[i] & ring[(i + 1) & 7];
            twoRises |= rises & rise;
            rises |= rise;
        }
        const uint64_t t2 = rises & ~twoRises;

        const uint64_t interior = E & Pv & W & Nx;
        const uint64_t base = centre & ~interior & twos;

        const uint64_t corner = oddPass ? (~E & W & ((~PE & ~Pv & ~NW & Nx) | (Pv & ~PW & ~Nx & ~NE)))
                                        : (E & ~W & ((~PE & Pv & ~NW & ~Nx) | (~Pv & ~PW & Nx & ~NE)));
        const uint64_t keepRow = E & PE & Pv & PW & W & ~Nx & ~prev2;
        const uint64_t keepColumn = Pv & PW & W & NW & Nx & ~E & ~p.w2;

        const uint64_t cornerDelete = base & ~t2 & corner;
        const uint64_t lineDelete = base & t2 & ~keepRow & ~keepColumn;

        // "All eight neighbours already marked": the marks of the previous row are
        // this pass's; E and the next row carry only earlier passes' marks; W is
        // marked by now exactly when it was deleted before or is deleted in this pass
        // (a W that is deleted here cannot itself have had a marked E, since its E is
        // this ink pixel, so its own decision did not depend on its W).
        uint64_t marked = cornerDelete;
        if (lineDelete != 0) {
            const Chunk mc = markChunk(markRow, j, stride);
            const Chunk mp = markChunk(markPrev, j, stride);
            const Chunk mn = markChunk(markNext, j, stride);
            const uint64_t prelim = cornerDelete | lineDelete;
            const uint64_t leftMark = byteOr(markRow, j - 1, stride, 0);
            const uint64_t markW = ((mc.c | prelim) >> 1) | ((leftMark & 1u) << 63);
            const uint64_t allMarked = mc.e & markW & mp.e & mp.c & mp.w & mn.e & mn.c & mn.w;
            marked |= lineDelete & ~allMarked;
        }
        if (marked != 0) {
            orChunk(markRow, j, stride, marked);
            recent.changed(r, word);
            any = true;
        }
    }
    return any;
}

}  // namespace

ThinScanRange thinPassRange(const BitPlane& raster, const ThinSettings& settings) {
    const int64_t h = raster.height;
    const int64_t rb = raster.stride;
    int64_t r0 = 3, r1 = h - 3, j0 = 1, j1 = rb - 1;
    if (settings.localMode()) {
        const SelectionRect& s = settings.selectionRect;
        r0 = std::max<int64_t>(3, h - 1 - static_cast<int64_t>(s.y1));
        r1 = std::min<int64_t>(h - 3, h - 1 - static_cast<int64_t>(s.y0));
        j0 = std::max<int64_t>(1, static_cast<int64_t>(s.x0) / 8);
        j1 = std::min<int64_t>(rb - 1, static_cast<int64_t>(s.x1) / 8);
    }
    ThinScanRange range;
    range.r0 = static_cast<int32_t>(std::clamp<int64_t>(r0, 0, h));
    range.r1 = static_cast<int32_t>(std::clamp<int64_t>(r1, 0, h));
    range.j0 = static_cast<int32_t>(std::clamp<int64_t>(j0, 0, rb));
    range.j1 = static_cast<int32_t>(std::clamp<int64_t>(j1, 0, rb));
    range.xMax = raster.width - 4;
    return range;
}

void prepareThinBorder(const BitPlane& raster) {
    const int32_t h = raster.height;
    if (h <= 0 || raster.stride <= 0) return;
    for (int32_t r : {0, 1, 2, h - 3, h - 2, h - 1})
        if (r >= 0 && r < h) std::memset(raster.storedRow(r), 0xFF, static_cast<size_t>(raster.stride));
    for (int32_t r = 3; r <= h - 4; ++r) {
        uint8_t* row = raster.storedRow(r);
        row[0] = 0xFF;
        for (int32_t x = std::max(0, raster.width - 3); x < raster.width; ++x)
            row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80u >> (x & 7)));
    }
}

int ThinPasses(const BitPlane& raster, std::span<uint8_t> marks, int passLimit, const ThinSettings& settings,
               Operator* op) {
    if (marks.size() < raster.byteSize()) throw std::invalid_argument("thinning mark buffer smaller than the raster");
    prepareThinBorder(raster);
    std::fill(marks.begin(), marks.end(), uint8_t{0});
    const ThinScanRange range = thinPassRange(raster, settings);
    RecentChanges recent(range, raster.height);

    int passes = 0;
    for (int k = 0; k < passLimit; ++k) {
        if (op) op->progress("Thinning: ", static_cast<long>(k) * 10);
        ++passes;
        bool any = false;
        recent.beginPass(k);
        for (int32_t r = range.r0; r < range.r1; ++r) any = thinRow(raster, marks.data(), range, r, (k & 1) != 0, recent) || any;
        if (!any) break;
        // Marked pixels become background. Only words marked in this pass have
        // anything new: older marks were applied after earlier passes.
        for (int32_t r = range.r0; r < range.r1 && r < raster.height - 3; ++r) {
            if (!recent.rowChangedNow(r)) continue;
            uint8_t* row = raster.storedRow(r);
            const uint8_t* m = marks.data() + static_cast<std::ptrdiff_t>(r) * raster.stride;
            for (int32_t w = 0; w < recent.words(); ++w) {
                if (!recent.changedNow(r, w)) continue;
                const int32_t j = range.j0 + 8 * w;
                orChunk(row, j, raster.stride, loadBigEndian(m, j, raster.stride, 0));
            }
        }
    }
    return passes;
}

}  // namespace kestrik
