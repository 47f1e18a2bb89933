/*
 * Reference thinning chain that works one pixel at a time through Px, on a BitPlane where a
 * cleared bit is ink and a set bit is background. Each step walks a window kept clear of the
 * raster edges with scan, in row-major order, and edits the plane in place, so a change made at
 * one pixel is seen by every pixel scanned after it. refThinPasses is the exception: it judges
 * each pass from a frozen copy and collects its deletions in marks, which must hold at least
 * stride times height bytes. refThinChain fixes the order of the steps: pinholes, thinning passes,
 * joining of line ends, skeleton cleaning, then spur trimming and knot opening.
 */
#include "thin_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kestrik::testing {

namespace {

// (x, r): column and stored row. Outside the raster (or past its width) is background.
struct Px {
    BitPlane p;
    bool in(int x, int r) const { return x >= 0 && r >= 0 && x < p.width && r < p.height; }
    // Bits are read most significant first within a byte, and ink is a cleared bit: x = 10 is bit
    // 5 of byte 1, mask 0x80 >> 2 = 0x20.
    bool get(int x, int r) const { return in(x, r) && !((p.storedRow(r)[x / 8] >> (7 - x % 8)) & 1); }
    void put(int x, int r, bool ink) const {
        if (!in(x, r)) return;
        uint8_t& b = p.storedRow(r)[x / 8];
        const uint8_t m = static_cast<uint8_t>(0x80 >> (x % 8));
        // Drawing ink clears the bit and erasing sets it; writes outside the raster are dropped,
        // and put edits the plane even though it is const.
        b = ink ? static_cast<uint8_t>(b & ~m) : static_cast<uint8_t>(b | m);
    }
    bool E(int x, int r) const { return get(x + 1, r); }
    bool W(int x, int r) const { return get(x - 1, r); }
    bool Prev(int x, int r) const { return get(x, r - 1); }
    bool Next(int x, int r) const { return get(x, r + 1); }
    bool PrevE(int x, int r) const { return get(x + 1, r - 1); }
    bool PrevW(int x, int r) const { return get(x - 1, r - 1); }
    bool NextE(int x, int r) const { return get(x + 1, r + 1); }
    bool NextW(int x, int r) const { return get(x - 1, r + 1); }
    // Circular order E, PrevE, Prev, PrevW, W, NextW, Next, NextE.
    void ring8(int x, int r, bool v[8]) const {
        v[0] = E(x, r), v[1] = PrevE(x, r), v[2] = Prev(x, r), v[3] = PrevW(x, r);
        v[4] = W(x, r), v[5] = NextW(x, r), v[6] = Next(x, r), v[7] = NextE(x, r);
    }
    int N(int x, int r) const {
        bool v[8];
        ring8(x, r, v);
        int n = 0;
        for (bool b : v) n += b;
        return n;
    }
    // Counts changes between consecutive ring neighbours, wrapping from NextE back to E, so the
    // result is always even. 2 means the ink neighbours form one unbroken run and 4 means two
    // runs; a plain line pixel with only E and W ink gives 4. All ink or no ink gives 0.
    int T(int x, int r) const {
        bool v[8];
        ring8(x, r, v);
        int t = 0;
        for (int i = 0; i < 8; ++i) t += v[i] != v[(i + 1) % 8];
        return t;
    }
    // The end of a one-pixel-wide stroke: ink with exactly one ink neighbour.
    bool endPoint(int x, int r) const { return get(x, r) && N(x, r) == 1; }
    // Clears the eight neighbours and leaves (x, r) itself unchanged.
    void eraseAround(int x, int r) const {
        for (int dr = -1; dr <= 1; ++dr)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dr) put(x + dx, r + dr, false);
    }
};

// The sixteen offsets on the border of the 5 x 5 square, in circular order, starting east and
// turning towards earlier rows as ring8 does.
const int kRing[16][2] = {{2, 0},  {2, -1}, {2, -2}, {1, -2}, {0, -2}, {-1, -2}, {-2, -2}, {-2, -1},
                          {-2, 0}, {-2, 1}, {-2, 2}, {-1, 2}, {0, 2},  {1, 2},   {2, 2},   {2, 1}};

// Every pixel of rows r0 <= r < r1, byte columns j0 <= j < j1, x <= xMax, in order.
template <typename Fn>
void scan(const BitPlane& p, int r0, int r1, int j0, int j1, int xMax, Fn fn) {
    // Bounds are clamped to the raster, and fn may edit the plane while the scan runs.
    for (int r = std::max(r0, 0); r < std::min(r1, p.height); ++r)
        for (int j = std::max(j0, 0); j < std::min(j1, p.stride); ++j)
            for (int bit = 7; bit >= 0; --bit) {
                const int x = j * 8 + (7 - bit);
                // Once x passes xMax the rest of the byte is skipped, and each later byte in the
                // row breaks at its first bit.
                if (x > xMax) break;
                fn(x, r);
            }
}

// Points (ax, ar) at an ink neighbour, preferring the east side and the earlier row. For an end
// point whose single neighbour is NextW, this gives (x - 1, r + 1), which is that neighbour
// itself.
void anchorOf(const Px& q, int x, int r, int& ax, int& ar) {
    ax = q.E(x, r) || q.PrevE(x, r) || q.NextE(x, r) ? x + 1 : q.PrevW(x, r) || q.W(x, r) || q.NextW(x, r) ? x - 1 : x;
    ar = q.PrevE(x, r) || q.Prev(x, r) || q.PrevW(x, r) ? r - 1 : q.NextW(x, r) || q.Next(x, r) || q.NextE(x, r) ? r + 1
                                                                                                                  : r;
}

// Walk two steps; returns steps made, end in (ex, er).
int walk(const Px& q, int x, int r, int& ex, int& er) {
    // Orthogonal moves are tried before diagonal ones, so a stroke that turns a corner is followed
    // through its 4-connected pixel.
    const int order[8][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    std::vector<std::pair<int, int>> visited{{x, r}};
    // Visited pixels are erased as the walk goes so it cannot step back. All of them are drawn as
    // ink again before returning, which leaves the plane as it was found, so the start must be
    // ink.
    q.put(x, r, false);
    int cx = x, cr = r, steps = 0;
    for (int s = 0; s < 2; ++s) {
        bool moved = false;
        for (auto& o : order)
            if (q.get(cx + o[0], cr + o[1])) {
                cx += o[0], cr += o[1];
                q.put(cx, cr, false);
                visited.emplace_back(cx, cr);
                moved = true;
                break;
            }
        if (!moved) break;
        ++steps;
    }
    for (auto& v : visited) q.put(v.first, v.second, true);
    ex = cx, er = cr;
    return steps;
}

// Returns the n - 1 pixels strictly between the two ends, where n is the larger of the column and
// row distances. Each error term steps its coordinate once it exceeds n. From (0, 0) to (3, 2), n
// = 3 and the path is (1, 1), (2, 1). Ends that are equal or adjacent give an empty path.
std::vector<std::pair<int, int>> pathPixels(int ax, int ar, int bx, int br) {
    const int dx = bx - ax, dr = br - ar;
    const int n = std::max(std::abs(dx), std::abs(dr));
    int e1 = std::abs(dx), e2 = std::abs(dr), x = ax, r = ar;
    std::vector<std::pair<int, int>> out;
    for (int k = 1; k <= n - 1; ++k) {
        e1 += std::abs(dx);
        e2 += std::abs(dr);
        if (e1 > n) x += (dx > 0) - (dx < 0), e1 -= n;
        if (e2 > n) r += (dr > 0) - (dr < 0), e2 -= n;
        out.emplace_back(x, r);
    }
    return out;
}

// Accepts a join only if every gap pixel is background and the inner gap pixels touch no ink at
// all. The first and last gap pixels may touch at most three ink pixels. Those must form one run
// (T = 2), or two runs (T = 4) when the gap is a single pixel touching both ends. A gap pixel with
// fewer than two neighbours always passes.
bool pathTest(const Px& q, int ax, int ar, int bx, int br) {
    const auto path = pathPixels(ax, ar, bx, br);
    // n is again the larger coordinate distance, so k = 1 and k = n - 1 are the gap pixels next to
    // the two ends.
    const int n = static_cast<int>(path.size()) + 1;
    for (int k = 1; k <= n - 1; ++k) {
        const auto [x, r] = path[static_cast<size_t>(k - 1)];
        if (q.get(x, r)) return false;
        const int N = q.N(x, r);
        if (k > 1 && k < n - 1) {
            if (N != 0) return false;
            continue;
        }
        if (N < 2) continue;
        if (N > 3) return false;
        if (n == 2) {
            if (q.T(x, r) != 4) return false;
        } else if (q.T(x, r) != 2) {
            return false;
        }
    }
    return true;
}

// After drawing a gap pixel next to either end, the step checks whether it now has three or more
// ink neighbours. If so, one orthogonal neighbour that closes a corner with a diagonal is erased.
// The sides are tried in the order east, earlier row, west, later row.
void pathDraw(const Px& q, int ax, int ar, int bx, int br) {
    const auto path = pathPixels(ax, ar, bx, br);
    const int n = static_cast<int>(path.size()) + 1;
    for (int k = 1; k <= n - 1; ++k) {
        const auto [x, r] = path[static_cast<size_t>(k - 1)];
        q.put(x, r, true);
        if ((k == 1 || k == n - 1) && q.N(x, r) >= 3) {
            if (q.E(x, r) && (q.PrevE(x, r) || q.NextE(x, r)))
                q.put(x + 1, r, false);
            else if (q.Prev(x, r) && (q.PrevE(x, r) || q.PrevW(x, r)))
                q.put(x, r - 1, false);
            else if (q.W(x, r) && (q.PrevW(x, r) || q.NextW(x, r)))
                q.put(x - 1, r, false);
            else if (q.Next(x, r) && (q.NextW(x, r) || q.NextE(x, r)))
                q.put(x, r + 1, false);
        }
    }
}

// A zero-length vector gives 1.0, which the caller's 0.707 test treats like parallel strokes, so
// the join is refused.
double cosine(double ax, double ay, double bx, double by) {
    const double la = ax * ax + ay * ay, lb = bx * bx + by * by;
    if (la <= 0 || lb <= 0 || std::sqrt(la) * std::sqrt(lb) <= 0) return 1.0;
    return (ax * bx + ay * by) / (std::sqrt(la) * std::sqrt(lb));
}

// Counts the other end points in the 21 x 21 window around (x, r); parts of the window past the
// raster read as background. Two or more means crowded.
bool crowded(const Px& q, int x, int r) {
    int found = 0;
    for (int yy = std::max(0, r - 10); yy <= r + 10; ++yy)
        for (int xx = std::max(0, x - 10); xx <= x + 10; ++xx)
            if (!(xx == x && yy == r) && q.endPoint(xx, yy)) ++found;
    return found >= 2;
}

}  // namespace

// Fills a background pixel whose left, right, upper and lower neighbours are all ink; the
// diagonals do not matter. The scan stands on the ink pixel to the left of the hole, and holes in
// the outer 8 rows are left alone.
void refFillPinholes(const BitPlane& p) {
    const Px q{p};
    scan(p, 8, p.height - 8, 1, p.stride - 1, p.width - 6, [&](int x, int r) {
        if (q.get(x, r) && !q.get(x + 1, r) && q.get(x + 2, r) && q.get(x + 1, r - 1) && q.get(x + 1, r + 1))
            q.put(x + 1, r, true);
    });
}

// Returns the number of passes run, counting the final pass that found nothing to delete. A
// passLimit of 0 still clears the borders and returns 0.
int refThinPasses(const BitPlane& p, std::vector<uint8_t>& marks, int passLimit, const ThinSettings& s) {
    const Px q{p};
    const int h = p.height, w = p.width;
    // Before any pass, the three rows at the top and bottom, the first byte of every other row and
    // the last three columns are made background.
    for (int r = 0; r < h; ++r)
        if (r < 3 || r >= h - 3) std::memset(p.storedRow(r), 0xFF, static_cast<size_t>(p.stride));
    for (int r = 3; r <= h - 4; ++r) {
        p.storedRow(r)[0] = 0xFF;
        for (int x = w - 3; x < w; ++x) q.put(x, r, false);
    }
    long long r0 = 3, r1 = h - 3, j0 = 1, j1 = p.stride - 1;
    // Region mode 2 limits the scan to the selection rectangle. A y value maps to stored row h - 1
    // - y, so y1 gives the first row, and the x bounds become byte columns. The arithmetic is
    // 64-bit until the clamps are applied.
    if (s.regionMode == 2) {
        r0 = std::max<long long>(3, h - 1 - static_cast<long long>(s.selectionRect.y1));
        r1 = std::min<long long>(h - 3, h - 1 - static_cast<long long>(s.selectionRect.y0));
        j0 = std::max<long long>(1, s.selectionRect.x0 / 8);
        j1 = std::min<long long>(p.stride - 1, s.selectionRect.x1 / 8);
    }
    // marks is cleared once per call, not once per pass, so it gathers every deletion the call
    // makes.
    std::fill(marks.begin(), marks.end(), 0);
    auto marked = [&](int x, int r) {
        if (x < 0 || r < 0 || r >= h || x >= p.stride * 8) return false;
        return ((marks[static_cast<size_t>(r) * p.stride + x / 8] >> (7 - x % 8)) & 1) != 0;
    };
    int passes = 0;
    for (int k = 0; k < passLimit; ++k) {
        ++passes;
        // Decisions read this copy, so a deletion made earlier in the pass does not change later
        // decisions.
        std::vector<uint8_t> start(p.bits, p.bits + p.byteSize());
        const Px o{BitPlane{start.data(), p.width, p.height, p.stride}};
        bool any = false;
        scan(p, static_cast<int>(r0), static_cast<int>(r1), static_cast<int>(j0), static_cast<int>(j1), w - 4,
             [&](int x, int r) {
                 if (!o.get(x, r)) return;
                 const bool E = o.E(x, r), W = o.W(x, r), P = o.Prev(x, r), N = o.Next(x, r);
                 const bool PE = o.PrevE(x, r), PW = o.PrevW(x, r), NE = o.NextE(x, r), NW = o.NextW(x, r);
                 // Pixels with ink on all four sides lie inside the shape. End points and isolated
                 // pixels (N <= 1) are kept, so line ends survive the passes.
                 if (E && P && W && N) return;
                 if (o.N(x, r) <= 1) return;
                 bool del;
                 // Where the ink neighbours form more than one run, only one mirrored pattern pair
                 // may be deleted. Odd passes take pixels with ink to the west and none to the
                 // east; even passes take the reverse.
                 if (o.T(x, r) != 2) {
                     if (k % 2 == 1)
                         del = !E && W && ((!PE && !P && !NW && N) || (P && !PW && !N && !NE));
                     else
                         del = E && !W && ((!PE && P && !NW && !N) || (!P && !PW && N && !NE));
                 } else {
                     // keepRow and keepCol spare a pixel on one edge of a band exactly two pixels
                     // thick, detected by the background two rows up or two columns left.
                     const bool keepRow = E && PE && P && PW && W && !N && !o.get(x, r - 2);
                     const bool keepCol = P && PW && W && NW && N && !E && !o.get(x - 2, r);
                     // A pixel whose eight neighbours are all marked, in an earlier pass or
                     // earlier in this one, is kept. marked reads the live marks, not the frozen
                     // copy.
                     bool all = true;
                     for (int dr = -1; dr <= 1; ++dr)
                         for (int dx = -1; dx <= 1; ++dx)
                             if ((dx || dr) && !marked(x + dx, r + dr)) all = false;
                     del = !keepRow && !keepCol && !all;
                 }
                 if (del) {
                     marks[static_cast<size_t>(r) * p.stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                     any = true;
                 }
             });
        // A pass with no deletions ends the loop.
        if (!any) break;
        // Marks are merged into every byte column of the rows from r0 to h - 4, not only into the
        // scanned window.
        for (long long r = r0; r < h - 3; ++r)
            for (int j = 0; j < p.stride; ++j) p.storedRow(static_cast<int>(r))[j] |= marks[r * p.stride + j];
    }
    return passes;
}

// Joins two end points two pixels apart by inking the pixel halfway between them, unless both hang
// from the same neighbour, which makes a fork. In '####.####' the end at column 3 hangs from
// column 2 and the end at column 5 hangs from column 6, so column 4 is inked. The partner then no
// longer counts as an end point when the scan reaches it.
void refBridgeGaps(const BitPlane& p) {
    const Px q{p};
    scan(p, 8, p.height - 8, 1, p.stride - 1, p.width - 6, [&](int x, int r) {
        if (!q.endPoint(x, r)) return;
        int ax, ar;
        anchorOf(q, x, r, ax, ar);
        for (auto& o : kRing) {
            const int bx = x + o[0], br = r + o[1];
            if (!q.endPoint(bx, br)) continue;
            int cx, cr;
            anchorOf(q, bx, br, cx, cr);
            if (cx == ax && cr == ar) continue;
            // Integer division rounds the midpoint down for the odd offsets: rows r and r - 1 give
            // r - 1.
            q.put((x + bx) / 2, (r + br) / 2, true);
            // Only the first matching partner in kRing order is joined.
            return;
        }
    });
}

// Bridges two-pixel gaps first. Then, for radii 2 to 5 in turn, it joins each end point to the
// first suitable pixel on three sides of a square reaching from the end's own row to R rows below
// it. Rows stop 12 from each edge, or at least 16 when region mode 2 narrows them to the
// selection.
void refJoinLineEnds(const BitPlane& p, const ThinSettings& s) {
    refBridgeGaps(p);
    const Px q{p};
    const int h = p.height;
    long long r0 = 12, r1 = h - 12;
    if (s.regionMode == 2) {
        r0 = std::max<long long>(16, h - 1 - static_cast<long long>(s.selectionRect.y1));
        r1 = std::min<long long>(h - 16, h - 1 - static_cast<long long>(s.selectionRect.y0));
    }
    for (int R = 2; R <= 5; ++R)
        scan(p, static_cast<int>(r0), static_cast<int>(r1), 2, p.stride - 2, p.stride * 8, [&](int x, int r) {
            if (!q.endPoint(x, r)) return;
            std::vector<std::pair<std::pair<int, int>, bool>> cands;
            // Candidates are the row R below, then the left and right columns row by row starting
            // at the end's own row; only the right column is flagged.
            for (int cx = x - (R - 1); cx <= x + (R - 1); ++cx) cands.push_back({{cx, r + R}, false});
            for (int y = r; y <= r + R; ++y) {
                cands.push_back({{x - R, y}, false});
                cands.push_back({{x + R, y}, true});
            }
            int bpx, bpr;
            // (bpx, bpr) shows which way the end's own stroke runs, provided it runs two pixels.
            const int stepsP = walk(q, x, r, bpx, bpr);
            for (auto& [c, right] : cands) {
                const auto [qx, qr] = c;
                // The candidate must itself be an end point or an isolated pixel.
                if (!q.get(qx, qr) || q.N(qx, qr) >= 2) continue;
                if (!pathTest(q, x, r, qx, qr)) continue;
                // From radius 3, when both strokes run two pixels, their directions are compared.
                // A cosine of 0.707 or more means the ends point the same way, as with parallel
                // lines side by side, and blocks the join. A cosine of zero or more (strictly
                // positive for the right column) also blocks it when two other end points lie
                // nearby.
                if (R >= 3 && stepsP == 2) {
                    int bqx, bqr;
                    if (walk(q, qx, qr, bqx, bqr) == 2) {
                        const double c2 = cosine(bpx - x, bpr - r, bqx - qx, bqr - qr);
                        if (c2 >= 0.707) continue;
                        if ((right ? c2 > 0 : c2 >= 0) && crowded(q, x, r)) continue;
                    }
                }
                // Only the first accepted candidate is joined, and later radii see the drawn path.
                pathDraw(q, x, r, qx, qr);
                return;
            }
        });
}

// Erases isolated ink, and erases the corner of an L step: a pixel with exactly two neighbours,
// one east or west and one straight above or below. For '#...' over '###.', the leftmost pixel of
// the lower row goes, leaving a diagonal.
void refCleanSkeleton(const BitPlane& p) {
    const Px q{p};
    scan(p, 5, p.height - 5, 1, p.stride, p.width - 3, [&](int x, int r) {
        if (!q.get(x, r)) return;
        const int n = q.N(x, r);
        const bool horiz = q.E(x, r) || q.W(x, r), vert = q.Prev(x, r) || q.Next(x, r);
        if (n == 0 || (n == 2 && horiz && vert)) q.put(x, r, false);
    });
}

void refTrimSpursAndOpenKnots(const BitPlane& p, ThinSettings& s) {
    // Map type 2 leaves both the plane and the settings untouched; otherwise spurLength is capped
    // in the caller's settings.
    if (s.mapType == 2) return;
    if (s.spurLength > 39) s.spurLength = 39;
    const Px q{p};
    scan(p, 8, p.height - 8, 1, p.stride - 1, p.width - 7, [&](int x, int r) {
        // Walks start only at pixels whose neighbours form one run, such as line ends.
        if (!q.get(x, r) || q.T(x, r) != 2) return;
        std::vector<std::pair<int, int>> erased;
        int kx = x, kr = r;
        bool junction = false;
        // Follows the stroke, erasing as it goes and stepping towards whichever side and row still
        // hold ink. It stops at a dead end (N = 0) or at a junction, meaning two or more
        // neighbours that do not form one run. A spur of L pixels rising from a line reaches the
        // line pixel, with T = 4, after L steps, so the spur is removed when spurLength is at
        // least L.
        for (int i = 0; i < s.spurLength; ++i) {
            const bool e = q.E(kx, kr) || q.PrevE(kx, kr) || q.NextE(kx, kr);
            const bool wv = q.PrevW(kx, kr) || q.W(kx, kr) || q.NextW(kx, kr);
            const bool up = q.PrevE(kx, kr) || q.Prev(kx, kr) || q.PrevW(kx, kr);
            const bool down = q.NextW(kx, kr) || q.Next(kx, kr) || q.NextE(kx, kr);
            q.put(kx, kr, false);
            erased.emplace_back(kx, kr);
            kx += e ? 1 : wv ? -1 : 0;
            kr += up ? -1 : down ? 1 : 0;
            const int n = q.N(kx, kr);
            if (n == 0) break;
            if (n >= 2 && q.T(kx, kr) != 2) {
                junction = true;
                break;
            }
        }
        // If no junction is met within spurLength steps, the erased pixels are drawn back, so
        // plain lines and isolated pieces stay whole.
        if (!junction)
            for (auto& e : erased) q.put(e.first, e.second, true);
    });
    // Opens knots. L corners are erased as in refCleanSkeleton. A branch point (T >= 6, or N >= 5
    // with T = 4) loses its eight neighbours, and so does each ink pixel two away that still has
    // more than one neighbour. A nearly solid block (N >= 7, one run) is erased along with its
    // neighbours.
    scan(p, 5, p.height - 6, 1, p.stride - 1, p.width - 6, [&](int x, int r) {
        if (!q.get(x, r)) return;
        const int n = q.N(x, r), t = q.T(x, r);
        if (n < 2) return;
        if (n == 2) {
            if ((q.E(x, r) || q.W(x, r)) && (q.Prev(x, r) || q.Next(x, r))) q.put(x, r, false);
        } else if (t >= 6 || (n >= 5 && t == 4)) {
            q.eraseAround(x, r);
            for (auto& o : kRing) {
                const int qx = x + o[0], qr = r + o[1];
                if (q.get(qx, qr) && q.N(qx, qr) > 1) q.eraseAround(qx, qr);
            }
        } else if (n >= 7 && t <= 2) {
            q.put(x, r, false);
            q.eraseAround(x, r);
        }
    });
}

void refThinChain(const BitPlane& p, ThinSettings& s) {
    std::vector<uint8_t> marks(p.byteSize() + 10);
    refFillPinholes(p);
    // At most 11 passes; the final step may cap s.spurLength.
    refThinPasses(p, marks, 11, s);
    refJoinLineEnds(p, s);
    refCleanSkeleton(p);
    refTrimSpursAndOpenKnots(p, s);
}

}  // namespace kestrik::testing
