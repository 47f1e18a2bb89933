// Pixel access shared by the sequential thinning steps.
//
// Positions are (x, r): x the pixel column, r the STORED row (0 = bottom row of the
// sheet). Neighbour names follow stored rows: Prev is row r - 1, Next row r + 1.
// Reads outside the raster (including the padding bits past `width` at the end of
// every row) see background and writes there are dropped, so a walk that wanders to
// the edge can never touch memory outside the pixel rows.
#pragma once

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

inline int inkCount(unsigned code) { return std::popcount(code & 0xFFu); }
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

// Calls fn(x, r) for every pixel of the scan that every sequential step shares:
// stored rows r0 <= r < r1 in increasing order, byte columns j0 <= j < j1 in increasing
// order, a byte equal to 0xFF (no ink) skipped, the pixels of a byte from its bit 7 to
// its bit 0, and nothing past column xMax. fn decides on its own whether the pixel
// is ink; it reads the raster live, so changes made earlier in the scan are seen.
template <typename Fn>
void scanInkBytes(const BitPlane& plane, int32_t r0, int32_t r1, int32_t j0, int32_t j1, int32_t xMax, Fn&& fn) {
    if (j1 > plane.stride) j1 = plane.stride;
    if (j0 < 0) j0 = 0;
    if (r0 < 0) r0 = 0;
    if (r1 > plane.height) r1 = plane.height;
    for (int32_t r = r0; r < r1; ++r) {
        const uint8_t* row = plane.storedRow(r);
        for (int32_t j = j0; j < j1; ++j) {
            // Eight bytes without ink are passed over at once; the result is the same
            // as skipping them one by one, because nothing is written in between.
            while (j + 8 <= j1) {
                uint64_t word;
                std::memcpy(&word, row + j, sizeof word);
                if (word != ~uint64_t{0}) break;
                j += 8;
            }
            if (j >= j1) break;
            if (row[j] == 0xFF) continue;
            const int32_t xEnd = j * 8 + 7 < xMax ? j * 8 + 7 : xMax;
            for (int32_t x = j * 8; x <= xEnd; ++x) fn(x, r);
        }
    }
}

}  // namespace kestrik::thin
