// Pixel access shared by the sequential thinning steps.
//
// Positions are (x, r): x the pixel column, r the STORED row (0 = bottom row of the
// sheet). Neighbour names follow stored rows: Prev is row r - 1, Next row r + 1.
// Reads outside the raster (including the padding bits past `width` at the end of
// every row) see background and writes there are dropped, so a walk that wanders to
// the edge can never touch memory outside the pixel rows.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "raster/bit_plane.h"

namespace kestrik::thin {

// Bits of the 8-neighbourhood code, in the circular order used for the transition
// count: E, PrevE, Prev, PrevW, W, NextW, Next, NextE.
enum NeighbourBit : uint8_t {
    kE = 1u << 0,
    kPrevE = 1u << 1,
    kPrev = 1u << 2,
    kPrevW = 1u << 3,
    kW = 1u << 4,
    kNextW = 1u << 5,
    kNext = 1u << 6,
    kNextE = 1u << 7,
};

// (dx, dr) of each neighbour bit, in bit order.
inline constexpr std::array<int, 8> kNeighbourDx = {1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr std::array<int, 8> kNeighbourDr = {0, -1, -1, -1, 0, 1, 1, 1};

// The 16 cells at distance 2 of a 5 x 5 square, in their fixed search order; dr in
// stored rows.
inline constexpr std::array<int, 16> kRingDx = {2, 2, 2, 1, 0, -1, -2, -2, -2, -2, -2, -1, 0, 1, 2, 2};
inline constexpr std::array<int, 16> kRingDr = {0, -1, -2, -2, -2, -2, -2, -1, 0, 1, 2, 2, 2, 2, 2, 1};

// Transition count T for every neighbourhood code: the number of ink/background
// changes walking the eight neighbours circularly (always even).
constexpr std::array<uint8_t, 256> makeTransitionTable() {
    std::array<uint8_t, 256> t{};
    for (unsigned code = 0; code < 256; ++code) {
        unsigned count = 0;
        for (unsigned i = 0; i < 8; ++i) {
            const unsigned a = (code >> i) & 1u;
            const unsigned b = (code >> ((i + 1) & 7u)) & 1u;
            count += a != b ? 1u : 0u;
        }
        t[code] = static_cast<uint8_t>(count);
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> kTransitions = makeTransitionTable();

// The neighbourhood code from three 3-pixel windows (rows r - 1, r, r + 1), each with
// bit 2 = x - 1, bit 1 = x, bit 0 = x + 1 and ink as 1: index prev << 6 | mid << 3 | next.
constexpr std::array<uint8_t, 512> makeCodeTable() {
    std::array<uint8_t, 512> t{};
    for (unsigned i = 0; i < 512; ++i) {
        const unsigned prev = (i >> 6) & 7u, mid = (i >> 3) & 7u, next = i & 7u;
        const unsigned at[3] = {prev, mid, next};  // rows r - 1, r, r + 1
        unsigned code = 0;
        for (unsigned b = 0; b < 8; ++b) {
            const int dx = kNeighbourDx[b], dr = kNeighbourDr[b];
            const unsigned window = at[dr + 1];
            if ((window >> (1 - dx)) & 1u) code |= 1u << b;
        }
        t[i] = static_cast<uint8_t>(code);
    }
    return t;
}
inline constexpr std::array<uint8_t, 512> kCodeFromWindows = makeCodeTable();

constexpr std::array<uint8_t, 256> makeInkCountTable() {
    std::array<uint8_t, 256> t{};
    for (unsigned code = 0; code < 256; ++code) {
        unsigned n = 0;
        for (unsigned i = 0; i < 8; ++i) n += (code >> i) & 1u;
        t[code] = static_cast<uint8_t>(n);
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> kInkCounts = makeInkCountTable();

// N, the number of ink neighbours in a neighbourhood code.
inline int inkCount(unsigned code) { return kInkCounts[code & 0xFFu]; }
inline int transitions(unsigned code) { return kTransitions[code & 0xFFu]; }

class Pixels {
public:
    explicit Pixels(const BitPlane& plane) : m_p(plane) {}

    int32_t width() const { return m_p.width; }
    int32_t height() const { return m_p.height; }
    int32_t rowBytes() const { return m_p.stride; }
    uint8_t byteAt(int32_t j, int32_t r) const { return m_p.storedRow(r)[j]; }

    bool inside(int32_t x, int32_t r) const { return x >= 0 && r >= 0 && x < m_p.width && r < m_p.height; }

    bool ink(int32_t x, int32_t r) const {
        if (!inside(x, r)) return false;
        return ((m_p.storedRow(r)[x >> 3] >> (7 - (x & 7))) & 1u) == 0;
    }
    void setInk(int32_t x, int32_t r) const {
        if (!inside(x, r)) return;
        uint8_t& b = m_p.storedRow(r)[x >> 3];
        b = static_cast<uint8_t>(b & ~(0x80u >> (x & 7)));
    }
    void erase(int32_t x, int32_t r) const {
        if (!inside(x, r)) return;
        uint8_t& b = m_p.storedRow(r)[x >> 3];
        b = static_cast<uint8_t>(b | (0x80u >> (x & 7)));
    }

    // The 8-neighbourhood code of (x, r) (see NeighbourBit).
    unsigned code(int32_t x, int32_t r) const {
        const int32_t j = x >> 3;
        if (x >= 8 && j + 1 < m_p.stride && x + 1 < m_p.width && r >= 1 && r + 1 < m_p.height) {
            // Away from the edges: three bytes of each of the three rows, as three
            // 3-pixel windows (bit 2 = x - 1, bit 1 = x, bit 0 = x + 1).
            const uint8_t* mid = m_p.bits + static_cast<std::ptrdiff_t>(r) * m_p.stride + j;
            const uint8_t* prev = mid - m_p.stride;
            const uint8_t* next = mid + m_p.stride;
            const unsigned shift = 14u - static_cast<unsigned>(x & 7);
            const unsigned wp = ~(static_cast<unsigned>(prev[-1]) << 16 | static_cast<unsigned>(prev[0]) << 8 | prev[1]);
            const unsigned wm = ~(static_cast<unsigned>(mid[-1]) << 16 | static_cast<unsigned>(mid[0]) << 8 | mid[1]);
            const unsigned wn = ~(static_cast<unsigned>(next[-1]) << 16 | static_cast<unsigned>(next[0]) << 8 | next[1]);
            return kCodeFromWindows[((wp >> shift) & 7u) << 6 | ((wm >> shift) & 7u) << 3 | ((wn >> shift) & 7u)];
        }
        return codeNearEdge(x, r);
    }
    unsigned codeNearEdge(int32_t x, int32_t r) const {
        unsigned c = 0;
        for (unsigned i = 0; i < 8; ++i)
            if (ink(x + kNeighbourDx[i], r + kNeighbourDr[i])) c |= 1u << i;
        return c;
    }
    int n(int32_t x, int32_t r) const { return inkCount(code(x, r)); }
    bool isEndPoint(int32_t x, int32_t r) const { return ink(x, r) && n(x, r) == 1; }

    void eraseNeighbours(int32_t x, int32_t r) const {
        for (unsigned i = 0; i < 8; ++i) erase(x + kNeighbourDx[i], r + kNeighbourDr[i]);
    }

private:
    BitPlane m_p;
};

// ---------------------------------------------------------------------------------
// Word-wide neighbourhoods for the sequential scans.
//
// A word holds 64 pixels of one stored row starting at a byte column, the leftmost
// pixel in bit 63, ink as 1. Pixels outside the raster (rows below 0 or from height on,
// columns past the width, bytes past the row) are background, exactly as Pixels::ink
// sees them.

// The ink of the 64 pixels from byte column j of stored row r.
inline uint64_t inkWord(const BitPlane& plane, int32_t r, int32_t j) {
    if (r < 0 || r >= plane.height || j >= plane.stride) return 0;
    const uint8_t* row = plane.storedRow(r);
    uint64_t v;
    if (j >= 0 && j + 8 <= plane.stride) {
        std::memcpy(&v, row + j, sizeof v);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        v = ~v;
    } else {
        v = 0;
        for (int32_t b = 0; b < 8; ++b)
            v = (v << 8) | (j + b >= 0 && j + b < plane.stride ? static_cast<uint8_t>(~row[j + b]) : uint8_t{0});
    }
    // Padding bits past the width are never pixels.
    const int64_t pixelsLeft = static_cast<int64_t>(plane.width) - static_cast<int64_t>(j) * 8;
    if (pixelsLeft < 64) v &= pixelsLeft <= 0 ? 0 : ~(~uint64_t{0} >> pixelsLeft);
    return v;
}

// The ink of one pixel as a 0/1 word.
inline uint64_t inkBit(const BitPlane& plane, int32_t x, int32_t r) {
    if (x < 0 || r < 0 || x >= plane.width || r >= plane.height) return 0;
    return ((plane.storedRow(r)[x >> 3] >> (7 - (x & 7))) & 1u) ^ 1u;
}

// The eight neighbours of the 64 pixels of a word, one word each (bit i of a pixel's
// word set when that neighbour is ink), in NeighbourBit order.
struct NeighbourWords {
    uint64_t centre = 0;
    uint64_t nb[8] = {};  // E, PrevE, Prev, PrevW, W, NextW, Next, NextE
};

inline NeighbourWords neighbourWords(const BitPlane& plane, int32_t r, int32_t j) {
    NeighbourWords w;
    const int32_t x0 = j * 8;
    uint64_t row[3], east[3], west[3];
    if (r >= 1 && r + 1 < plane.height && j >= 1 && j + 9 <= plane.stride &&
        static_cast<int64_t>(j + 9) * 8 <= plane.width) {
        // Away from the edges every bit of bytes j - 1 .. j + 8 of the three rows is a
        // pixel: read them straight.
        const uint8_t* at = plane.storedRow(r - 1) + j;
        for (int i = 0; i < 3; ++i, at += plane.stride) {
            uint64_t v;
            std::memcpy(&v, at, sizeof v);
            if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
            row[i] = ~v;
            east[i] = (row[i] << 1) | ((~static_cast<unsigned>(at[8]) >> 7) & 1u);
            west[i] = (row[i] >> 1) | (static_cast<uint64_t>(~static_cast<unsigned>(at[-1]) & 1u) << 63);
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            const int32_t rr = r - 1 + i;  // Prev, this row, Next
            row[i] = inkWord(plane, rr, j);
            east[i] = (row[i] << 1) | inkBit(plane, x0 + 64, rr);
            west[i] = (row[i] >> 1) | (inkBit(plane, x0 - 1, rr) << 63);
        }
    }
    w.centre = row[1];
    w.nb[0] = east[1];
    w.nb[1] = east[0];
    w.nb[2] = row[0];
    w.nb[3] = west[0];
    w.nb[4] = west[1];
    w.nb[5] = west[2];
    w.nb[6] = row[2];
    w.nb[7] = east[2];
    return w;
}

// Per pixel of a word: whether the neighbour count N is at least 1, 2 and 3, and
// whether the transition count T is at least 2, 4 and 6.
struct NeighbourCounts {
    uint64_t n1 = 0, n2 = 0, n3 = 0;
    uint64_t t2 = 0, t4 = 0, t6 = 0;
};

inline NeighbourCounts neighbourCounts(const NeighbourWords& w) {
    NeighbourCounts c;
    for (int i = 0; i < 8; ++i) {
        const uint64_t b = w.nb[i];
        c.n3 |= c.n2 & b;
        c.n2 |= c.n1 & b;
        c.n1 |= b;
        // T / 2 is the number of background-to-ink steps going round the eight.
        const uint64_t rise = ~b & w.nb[(i + 1) & 7];
        c.t6 |= c.t4 & rise;
        c.t4 |= c.t2 & rise;
        c.t2 |= rise;
    }
    return c;
}

// The scan every sequential step shares: stored rows r0 <= r < r1 in increasing
// order, byte columns j0 <= j < j1 in increasing order, the pixels of a byte from its
// bit 7 to its bit 0, nothing past column xMax nor past the raster's width (the
// padding bits at the end of a row are never pixels), and every pixel that is ink when
// the scan reaches it handed to the step; the raster is read live, so a pixel inked or
// erased earlier in the scan is seen as it is now.
//
// Most ink pixels need nothing, so the step says which can: candidates(r, j) gives,
// from the raster as it is now, the pixels of the 64 from byte column j that the step
// might act on (a superset of them). visit(x, r) is called for exactly the ink
// candidates, in scan order, and returns true when it may have changed the raster;
// the rest of the word's candidates are then found again, so a pixel that became worth
// a visit through an earlier change is not missed. The effect is that of visiting
// every ink pixel, with the work done only where it can matter.
template <typename Candidates, typename Visit>
void scanCandidateWords(const BitPlane& plane, int32_t r0, int32_t r1, int32_t j0, int32_t j1, int32_t xMax,
                        Candidates&& candidates, Visit&& visit) {
    if (j1 > plane.stride) j1 = plane.stride;
    if (j0 < 0) j0 = 0;
    if (r0 < 0) r0 = 0;
    if (r1 > plane.height) r1 = plane.height;
    if (xMax > plane.width - 1) xMax = plane.width - 1;
    if (xMax < 0 || j0 >= j1) return;
    const int32_t xFirst = j0 * 8;
    const int32_t xLast = std::min(j1 * 8 - 1, xMax);
    for (int32_t r = r0; r < r1; ++r) {
        const uint8_t* row = plane.storedRow(r);
        for (int32_t j = j0; j * 8 <= xLast; j += 8) {
            const int32_t x0 = j * 8;
            // The pixels of the scan range in this word.
            const int32_t lo = std::max(xFirst - x0, 0), hi = std::min(xLast - x0, 63);
            const uint64_t range = (~uint64_t{0} >> lo) & (~uint64_t{0} << (63 - hi));
            if (j + 8 <= plane.stride) {
                uint64_t raw;
                std::memcpy(&raw, row + j, sizeof raw);
                if (raw == ~uint64_t{0}) continue;  // no ink at all
            }
            uint64_t todo = candidates(r, j) & inkWord(plane, r, j) & range;
            while (todo != 0) {
                const int i = std::countl_zero(todo);
                const uint64_t later = i == 63 ? 0 : ~uint64_t{0} >> (i + 1);
                if (visit(x0 + i, r))
                    todo = candidates(r, j) & inkWord(plane, r, j) & range & later;
                else
                    todo &= later;
            }
        }
    }
}

}  // namespace kestrik::thin
