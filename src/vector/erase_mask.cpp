#include "vector/erase_mask.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "vector/vector_store.h"
#include "vector/vertex_edit.h"

namespace kestrik {

void EraseMask::resize(int width, int height) {
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_wordsPerRow = (m_width + 31) / 32;
    m_words.assign(static_cast<size_t>(m_wordsPerRow) * static_cast<size_t>(m_height), 0u);
    m_active = false;
}

void EraseMask::activate() {
    std::fill(m_words.begin(), m_words.end(), 0u);
    m_active = true;
}

void EraseMask::set(int x, int y) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    m_words[static_cast<size_t>(y) * static_cast<size_t>(m_wordsPerRow) + static_cast<size_t>(x / 32)] |=
        1u << (31 - x % 32);
}

bool EraseMask::test(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
    return (m_words[static_cast<size_t>(y) * static_cast<size_t>(m_wordsPerRow) + static_cast<size_t>(x / 32)] >>
            (31 - x % 32)) &
           1u;
}

namespace {

// Bounds of the walk: a line whose surviving points or pieces would not fit is left
// as it is.
constexpr size_t kMaxSurvivingPoints = 28'998;
constexpr size_t kMaxPieces = 4'498;
constexpr size_t kMaxLinesPerTile = 2'500;
// Most screen positions looked at along one segment.
constexpr int64_t kMaxSamples = int64_t{1} << 22;
// With eraser size 1, pieces that open this close (sheet pixels, both axes) to the
// end of the previous piece are joined at the middle.
constexpr float kSplitJoin = 15.0f;

// Floor division by 64 (positions are in 1/64 screen pixel).
int64_t PixelOf(int64_t v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

int64_t Fixed(double v) {
    if (!(v > -1.0e12)) return static_cast<int64_t>(-1.0e12 * 64.0);  // also NaN
    if (!(v < 1.0e12)) return static_cast<int64_t>(1.0e12 * 64.0);
    return static_cast<int64_t>(std::llround(v * 64.0));
}

class LineCutter {
public:
    LineCutter(VectorStore& store, const EraseMask& mask, const VisibleSheetRect& visible, int eraserSize,
               const CutOverlay* overlay)
        : m_store(store), m_mask(mask), m_visible(visible), m_eraserSize(eraserSize),
          m_overlay(overlay && overlay->toRaster && overlay->toStore ? overlay : nullptr) {
        const OutputState& o = store.output();
        m_zoom = o.zoom > 0.0f ? o.zoom : 1.0;
        m_originX = o.displayOriginX;
        m_originY = o.displayOriginY;
    }

    // Cuts one line; returns whether it changed.
    bool cut(RecordOffset off, CutResult& result);

private:
    void openPiece(VecPoint first);
    void add(VecPoint p) {
        if (m_pts.size() >= kMaxSurvivingPoints) {
            m_overflow = true;
            return;
        }
        m_pts.push_back(p);
    }
    void walkSegment(VecPoint a, VecPoint b);

    VectorStore& m_store;
    const EraseMask& m_mask;
    VisibleSheetRect m_visible;
    int m_eraserSize;
    const CutOverlay* m_overlay;
    double m_zoom = 1.0;
    double m_originX = 0, m_originY = 0;

    std::vector<VecPoint> m_pts;   // surviving stretches, one after the other
    std::vector<size_t> m_starts;  // index in m_pts where each piece starts
    bool m_open = false;
    bool m_changed = false;
    bool m_overflow = false;
};

void LineCutter::openPiece(VecPoint first) {
    if (m_starts.size() >= kMaxPieces) {
        m_overflow = true;
        return;
    }
    if (m_eraserSize == 1 && !m_pts.empty()) {
        VecPoint& last = m_pts.back();
        if (std::fabs(first.x - last.x) < kSplitJoin && std::fabs(first.y - last.y) < kSplitJoin) {
            const VecPoint mid{(first.x + last.x) / 2.0f, (first.y + last.y) / 2.0f};
            last = mid;
            first = mid;
        }
    }
    m_starts.push_back(m_pts.size());
    m_open = true;
    add(first);
}

void LineCutter::walkSegment(VecPoint a, VecPoint b) {
    if (a == b) return;
    const int bx0 = truncToPixel(std::min(a.x, b.x)), bx1 = truncToPixel(std::max(a.x, b.x));
    const int by0 = truncToPixel(std::min(a.y, b.y)), by1 = truncToPixel(std::max(a.y, b.y));
    const bool outside =
        bx1 < m_visible.left || bx0 >= m_visible.right || by1 < m_visible.top || by0 >= m_visible.bottom;
    if (outside) {
        if (!m_open) openPiece(a);
        add(b);
        return;
    }
    // Sampled in raster pixels; under the matched overlay the ends are taken there first.
    const VecPoint ra = m_overlay ? m_overlay->toRaster(a) : a, rb = m_overlay ? m_overlay->toRaster(b) : b;
    const int64_t X0 = Fixed((ra.x - m_originX) / m_zoom), Y0 = Fixed((ra.y - m_originY) / m_zoom);
    const int64_t X1 = Fixed((rb.x - m_originX) / m_zoom), Y1 = Fixed((rb.y - m_originY) / m_zoom);
    const int64_t dX = X1 - X0, dY = Y1 - Y0;
    // Positions one screen pixel apart along the longer axis; a segment shorter than
    // a screen pixel is still looked at at both of its ends.
    // Capped so that a segment reaching far off the screen (a damaged coordinate) cannot
    // make the walk endless.
    const int64_t n = std::clamp<int64_t>(std::max(std::llabs(dX), std::llabs(dY)) / 64, 1, kMaxSamples);
    auto at = [&](int64_t k) {
        const float t = static_cast<float>(static_cast<double>(k) / static_cast<double>(n));
        const VecPoint p{ra.x + (rb.x - ra.x) * t, ra.y + (rb.y - ra.y) * t};
        return m_overlay ? m_overlay->toStore(p) : p;
    };
    bool lastUnmarked = false, openBeforeLast = false;
    for (int64_t k = 0; k <= n && !m_overflow; ++k) {
        // d * k / n exactly, without the product d * k (which could overflow).
        auto part = [&](int64_t d) { return d / n * k + d % n * k / n; };
        const int64_t px = PixelOf(X0 + part(dX)), py = PixelOf(Y0 + part(dY));
        const bool marked = px >= 0 && py >= 0 && px < m_mask.width() && py < m_mask.height() &&
                            m_mask.test(static_cast<int>(px), static_cast<int>(py));
        if (k == n) openBeforeLast = m_open;
        if (marked) {
            m_changed = true;
            if (m_open) {
                if (k > 0) add(at(k - 1));
                m_open = false;
            }
        } else if (!m_open) {
            openPiece(k == 0 ? a : at(k));
        }
        if (k == n) lastUnmarked = !marked;
    }
    if (lastUnmarked && openBeforeLast) add(b);
}

bool LineCutter::cut(RecordOffset off, CutResult& result) {
    auto l = m_store.lineAt(off);
    if (!l) return false;
    const int n = l->usablePointCount();
    if (n < 2 || (n == 2 && std::fabs(l->x(0) - l->x(1)) <= 0.01f && std::fabs(l->y(0) - l->y(1)) <= 0.01f)) {
        l->setDeleted(3);
        m_store.setModified(true);
        ++result.linesChanged;
        return true;
    }
    m_pts.clear();
    m_starts.clear();
    m_open = m_changed = m_overflow = false;
    for (int i = 0; i + 1 < n && !m_overflow; ++i)
        walkSegment(l->point(static_cast<size_t>(i)), l->point(static_cast<size_t>(i + 1)));
    if (m_overflow || !m_changed) return false;
    m_store.setModified(true);
    ++result.linesChanged;

    const VecPoint first = l->first(), last = l->last();
    const uint16_t endNode = l->endNode();
    if (m_pts.size() < 2) {
        ReleaseStartNeighbour(m_store, off);
        ReleaseEndNeighbour(m_store, off);
        l->setDeleted(3);
        return true;
    }
    m_starts.push_back(m_pts.size());  // one entry behind the last piece
    const size_t pieces = m_starts.size() - 1;
    const bool lastSurvives = m_pts.back() == last;
    const bool endGoesOn = lastSurvives && endNode != 0;
    const AttributeBlock attributes = l->attributes();
    LineStyle style;
    style.symbolNumber = l->symbolNumber();
    style.lineWidth = l->lineWidth();

    // The end neighbour is found by the record's end as it was, so before the record
    // is shortened.
    if (endNode != 0 && !lastSurvives) ReleaseEndNeighbour(m_store, off);
    size_t firstNew = 0;
    if (m_pts.front() == first) {
        const size_t count0 = m_starts[1] - m_starts[0];
        const bool degenerate = count0 < 2 || (count0 == 2 && m_pts[0] == first && m_pts[1] == first);
        if (degenerate) {
            ReleaseStartNeighbour(m_store, off);
            l->setDeleted(3);
        } else {
            // The record keeps its first stretch: the same points up to the cut.
            m_store.RegisterLine(off, 0, false, n);
            l->setPoint(count0 - 1, m_pts[count0 - 1]);
            l->setPointCount(static_cast<uint16_t>(count0));
            const bool keepsEnd = pieces == 1 && lastSurvives;
            if (!keepsEnd) {
                l->setEndNode(0);
                l->setClosedFlag(0);
                l->setLabel(0.0f, 0.0f);
            }
            m_store.RegisterLine(off, 0, true, static_cast<int>(count0));
        }
        firstNew = 1;
    } else {
        ReleaseStartNeighbour(m_store, off);
        l->setDeleted(3);
    }
    for (size_t p = firstNew; p < pieces; ++p) {
        const bool isLast = p + 1 == pieces;
        m_store.AddLineFromArray(m_pts.data(), static_cast<int>(m_starts[p]), static_cast<int>(m_starts[p + 1]),
                                 isLast && endGoesOn ? endNode : 0, attributes, style);
        if (m_store.lastAdded() != kNoRecord) ++result.piecesAdded;
    }
    return true;
}

}  // namespace

CutResult CutLinesUnderMask(VectorStore& store, EraseMask& mask, const VisibleSheetRect& visible, int eraserSize,
                            const CutOverlay* overlay) {
    CutResult result;
    if (!mask.active()) return result;
    // Every candidate is gathered before anything is cut, so a piece written by the
    // cut (and registered in later tiles) is never cut a second time.
    std::vector<RecordOffset> lines;
    std::unordered_set<RecordOffset> seen;
    const TileIndex& index = store.tileIndex();
    const int c0 = std::max(0, visible.left / kTileWidth);
    const int r0 = std::max(0, visible.top / kTileHeight);
    const int c1 = std::min(static_cast<int>(store.tileColumns()) - 1, (std::max(visible.right, 1) - 1) / kTileWidth);
    const int r1 = std::min(static_cast<int>(store.tileRows()) - 1, (std::max(visible.bottom, 1) - 1) / kTileHeight);
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            const int64_t slot = index.slotOf(col, row);
            if (slot <= 0 || static_cast<size_t>(slot) >= index.slotCount()) continue;
            const TileSlot ts = index.slot(static_cast<size_t>(slot));
            size_t taken = 0;
            for (size_t i = 0; i < ts.count && taken < kMaxLinesPerTile; ++i) {
                const auto off = static_cast<RecordOffset>(index.entry(static_cast<size_t>(slot), i).record);
                const auto l = store.lineAt(off);
                if (!l || !l->live() || store.IsHidden(l->layer(), l->colour())) continue;
                if (!seen.insert(off).second) continue;
                lines.push_back(off);
                ++taken;
            }
        }
    LineCutter cutter(store, mask, visible, eraserSize, overlay);
    for (RecordOffset off : lines) cutter.cut(off, result);
    store.pointBuffer().clear();
    mask.deactivate();
    return result;
}

}  // namespace kestrik
