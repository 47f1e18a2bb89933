#include "raster/thin_join_line_ends.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "raster/thin_pixels.h"

namespace kestrik {

namespace {

using thin::Pixels;

// The pixel an end point hangs from: one step towards its single neighbour.
ThinPoint anchorOf(unsigned code, ThinPoint p) {
    using namespace thin;
    ThinPoint a = p;
    if (code & (kE | kPrevE | kNextE))
        a.x = p.x + 1;
    else if (code & (kPrevW | kW | kNextW))
        a.x = p.x - 1;
    if (code & (kPrevE | kPrev | kPrevW))
        a.r = p.r - 1;
    else if (code & (kNextW | kNext | kNextE))
        a.r = p.r + 1;
    return a;
}

// Visits the pixels of the straight path from a to b: fn(k, n, point) for
// k = 1 .. n - 1, n = max(|dx|, |dr|). Stops early when fn returns false.
template <typename Fn>
bool forEachPathPixel(ThinPoint a, ThinPoint b, Fn&& fn) {
    const int32_t dx = b.x - a.x;
    const int32_t dr = b.r - a.r;
    const int32_t adx = std::abs(dx);
    const int32_t adr = std::abs(dr);
    const int32_t n = std::max(adx, adr);
    const int32_t sx = dx > 0 ? 1 : dx < 0 ? -1 : 0;
    const int32_t sr = dr > 0 ? 1 : dr < 0 ? -1 : 0;
    int32_t ex = adx;
    int32_t er = adr;
    ThinPoint p = a;
    for (int32_t k = 1; k <= n - 1; ++k) {
        ex += adx;
        er += adr;
        if (ex > n) {
            p.x += sx;
            ex -= n;
        }
        if (er > n) {
            p.r += sr;
            er -= n;
        }
        if (!fn(k, n, p)) return false;
    }
    return true;
}

struct JoinRange {
    int32_t r0;
    int32_t r1;
};

JoinRange joinRows(const BitPlane& raster, const ThinSettings& settings) {
    const int64_t h = raster.height;
    if (!settings.localMode()) return {12, static_cast<int32_t>(h - 12)};
    const int64_t r0 = std::max<int64_t>(16, h - 1 - static_cast<int64_t>(settings.selectionRect.y1));
    const int64_t r1 = std::min<int64_t>(h - 16, h - 1 - static_cast<int64_t>(settings.selectionRect.y0));
    return {static_cast<int32_t>(std::clamp<int64_t>(r0, 0, h)), static_cast<int32_t>(std::clamp<int64_t>(r1, 0, h))};
}

// The end points (exactly one ink neighbour) among the pixels of a word.
auto endPointWord(const BitPlane& raster) {
    return [&raster](int32_t r, int32_t j) {
        const thin::NeighbourCounts n = thin::neighbourCounts(thin::neighbourWords(raster, r, j));
        return n.n1 & ~n.n2;
    };
}

// One radius of the line-end search for the end point p; true when it was joined.
bool joinAtRadius(const BitPlane& raster, const Pixels& px, ThinPoint p, int radius) {
    // P's direction is needed only once a candidate passes the path test; the raster
    // is the same until then (the walks put back what they erase), so it is found then.
    ThinPoint backP{};
    bool backPKnown = false;
    bool backPWalked = false;
    auto directionKnown = [&] {
        if (!backPWalked) {
            int backSteps = 0;
            backP = thin::walkBack(raster, p, backSteps);
            backPKnown = backSteps == 2;
            backPWalked = true;
        }
        return backPKnown;
    };
    auto accept = [&](ThinPoint q, bool rightColumn) {
        if (!px.ink(q.x, q.r) || px.n(q.x, q.r) >= 2) return false;
        if (!thin::pathIsClear(raster, p, q)) return false;
        if (radius < 3 || !directionKnown()) return true;
        int qSteps = 0;
        const ThinPoint backQ = thin::walkBack(raster, q, qSteps);
        if (qSteps != 2) return true;
        const double c = thin::vectorCosine(backP.x - p.x, backP.r - p.r, backQ.x - q.x, backQ.r - q.r);
        if (c >= 0.707) return false;
        const bool ahead = rightColumn ? c > 0 : c >= 0;
        if (ahead && thin::crowdedByEndPoints(raster, p)) return false;
        return true;
    };
    auto tryJoin = [&](ThinPoint q, bool rightColumn) {
        if (!accept(q, rightColumn)) return false;
        thin::drawPath(raster, p, q);
        return true;
    };
    for (int32_t cx = p.x - (radius - 1); cx <= p.x + (radius - 1); ++cx)
        if (tryJoin({cx, p.r + radius}, false)) return true;
    for (int32_t cr = p.r; cr <= p.r + radius; ++cr) {
        if (tryJoin({p.x - radius, cr}, false)) return true;
        if (tryJoin({p.x + radius, cr}, true)) return true;
    }
    return false;
}

}  // namespace

namespace thin {

ThinPoint walkBack(const BitPlane& raster, ThinPoint start, int& steps) {
    // Search order of the walk: E, Prev, W, Next, PrevE, PrevW, NextW, NextE.
    static constexpr std::array<int, 8> kDx = {1, 0, -1, 0, 1, -1, -1, 1};
    static constexpr std::array<int, 8> kDr = {0, -1, 0, 1, -1, -1, 1, 1};
    const Pixels px(raster);
    std::array<ThinPoint, 3> visited{};
    int count = 0;
    visited[static_cast<size_t>(count++)] = start;
    px.erase(start.x, start.r);
    ThinPoint cur = start;
    steps = 0;
    for (int s = 0; s < 2; ++s) {
        bool moved = false;
        for (size_t i = 0; i < kDx.size(); ++i) {
            const ThinPoint nb{cur.x + kDx[i], cur.r + kDr[i]};
            if (!px.ink(nb.x, nb.r)) continue;
            cur = nb;
            px.erase(cur.x, cur.r);
            visited[static_cast<size_t>(count++)] = cur;
            moved = true;
            break;
        }
        if (!moved) break;
        ++steps;
    }
    for (int i = 0; i < count; ++i) px.setInk(visited[static_cast<size_t>(i)].x, visited[static_cast<size_t>(i)].r);
    return cur;
}

double vectorCosine(double ax, double ay, double bx, double by) {
    const double aa = ax * ax + ay * ay;
    const double bb = bx * bx + by * by;
    if (aa <= 0.0 || bb <= 0.0) return 1.0;
    const double len = std::sqrt(aa) * std::sqrt(bb);
    if (len <= 0.0) return 1.0;
    return (ax * bx + ay * by) / len;
}

bool crowdedByEndPoints(const BitPlane& raster, ThinPoint p) {
    const Pixels px(raster);
    int found = 0;
    for (int32_t r = std::max(0, p.r - 10); r <= p.r + 10; ++r)
        for (int32_t x = std::max(0, p.x - 10); x <= p.x + 10; ++x) {
            if (x == p.x && r == p.r) continue;
            if (px.isEndPoint(x, r) && ++found >= 2) return true;
        }
    return false;
}

bool pathIsClear(const BitPlane& raster, ThinPoint a, ThinPoint b) {
    const Pixels px(raster);
    return forEachPathPixel(a, b, [&](int32_t k, int32_t n, ThinPoint q) {
        if (px.ink(q.x, q.r)) return false;
        const unsigned c = px.code(q.x, q.r);
        const int nq = inkCount(c);
        if (k > 1 && k < n - 1) return nq == 0;
        if (nq < 2) return true;
        if (nq > 3) return false;
        if (n == 2) return transitions(c) == 4;
        return transitions(c) == 2;
    });
}

void drawPath(const BitPlane& raster, ThinPoint a, ThinPoint b) {
    const Pixels px(raster);
    forEachPathPixel(a, b, [&](int32_t k, int32_t n, ThinPoint q) {
        px.setInk(q.x, q.r);
        if (k != 1 && k != n - 1) return true;
        const unsigned c = px.code(q.x, q.r);
        if (inkCount(c) < 3) return true;
        if ((c & kE) && (c & (kPrevE | kNextE)))
            px.erase(q.x + 1, q.r);
        else if ((c & kPrev) && (c & (kPrevE | kPrevW)))
            px.erase(q.x, q.r - 1);
        else if ((c & kW) && (c & (kPrevW | kNextW)))
            px.erase(q.x - 1, q.r);
        else if ((c & kNext) && (c & (kNextW | kNextE)))
            px.erase(q.x, q.r + 1);
        return true;
    });
}

}  // namespace thin

void BridgeGaps(const BitPlane& raster) {
    const Pixels px(raster);
    thin::scanCandidateWords(raster, 8, raster.height - 8, 1, raster.stride - 1, raster.width - 6,
                             endPointWord(raster), [&](int32_t x, int32_t r) {
        const unsigned codeA = px.code(x, r);
        if (thin::inkCount(codeA) != 1) return false;
        const ThinPoint anchorA = anchorOf(codeA, {x, r});
        for (size_t i = 0; i < thin::kRingDx.size(); ++i) {
            const ThinPoint b{x + thin::kRingDx[i], r + thin::kRingDr[i]};
            if (!px.ink(b.x, b.r)) continue;
            const unsigned codeB = px.code(b.x, b.r);
            if (thin::inkCount(codeB) != 1) continue;
            if (anchorOf(codeB, b) == anchorA) continue;
            px.setInk((x + b.x) / 2, (r + b.r) / 2);
            return true;
        }
        return false;
    });
}

void JoinLineEnds(const BitPlane& raster, const ThinSettings& settings) {
    BridgeGaps(raster);
    const Pixels px(raster);
    const JoinRange rows = joinRows(raster, settings);
    const int32_t lastX = raster.stride * 8;  // every pixel of the scanned bytes
    constexpr int32_t kFirstByte = 2;
    // The four scans see the same skeleton except where a join drew a path, so a word
    // found without end points is passed over by the later scans until a join
    // nearby changes it. Word i of a row starts at byte column kFirstByte + 8 i.
    const int32_t words = std::max(raster.stride / 8 + 1, 1);
    const int32_t height = std::max(raster.height, 0);
    std::vector<uint8_t> mayHoldEnd(static_cast<size_t>(words) * static_cast<size_t>(height), 1);
    auto wordOfByte = [&](int32_t j) { return std::clamp((j - kFirstByte) / 8, 0, words - 1); };
    auto flag = [&](int32_t r, int32_t word) -> uint8_t& {
        return mayHoldEnd[static_cast<size_t>(r) * static_cast<size_t>(words) + static_cast<size_t>(word)];
    };
    auto endPoints = [&, ends = endPointWord(raster)](int32_t r, int32_t j) -> uint64_t {
        uint8_t& f = flag(r, wordOfByte(j));
        if (!f) return 0;
        const uint64_t m = ends(r, j);
        if ((m & thin::inkWord(raster, r, j)) == 0) f = 0;
        return m;
    };
    for (int radius = 2; radius <= 5; ++radius) {
        thin::scanCandidateWords(raster, rows.r0, rows.r1, kFirstByte, raster.stride - 2, lastX, endPoints,
                                 [&](int32_t x, int32_t r) {
                                     if (px.n(x, r) != 1) return false;
                                     if (!joinAtRadius(raster, px, {x, r}, radius)) return false;
                                     // The path and the corners it erased lie in rows
                                     // r - 1 .. r + radius + 1 and columns x +- (radius + 1);
                                     // their neighbours' counts changed one pixel further.
                                     const int32_t reach = radius + 2;
                                     const int32_t w0 = wordOfByte(std::max(x - reach, 0) >> 3);
                                     const int32_t w1 = wordOfByte((x + reach) >> 3);
                                     for (int32_t rr = std::max(r - 2, 0); rr <= r + reach && rr < height; ++rr)
                                         for (int32_t w = w0; w <= w1; ++w) flag(rr, w) = 1;
                                     return true;
                                 });
    }
}

}  // namespace kestrik
