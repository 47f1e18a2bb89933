/*
 * Gives contours their attributes, either from one picked line or from a drag across several.
 * AssignToLine writes the template and symbol into every record that ChainOf returns for the
 * picked line. AssignAlongSegment tests the drag against the segments that the tile index lists in
 * the tiles it covers, using SegmentCrossing. It hands each crossing to CrossingList::offer, which
 * keeps them in order along the drag and refuses a second place on one chain or too many
 * crossings. Only when collection ends without a refusal does it call AssignToLine once per listed
 * contour, stepping the template's elevation between calls.
 */
#include "contour/contour_assign.h"

#include <algorithm>
#include <cmath>

#include "contour/contour_chain.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

// Two crossings of one contour closer than this (sheet pixels) are one crossing: the
// drag passed through a vertex or a node that two segments share.
constexpr double kSamePlace = 0.01;

// Only the low 24 bits of the two colours are compared, so a change in the top byte alone is not
// listed as a recolouring. The record is listed before its attributes are overwritten, while its
// old colour can still be read.
void GiveTemplate(LineRecord line, const AttributeBlock& tmpl, int16_t symbol, RecordOffset off,
                  std::vector<RecordOffset>* recoloured) {
    if (recoloured && (line.colour() & 0xFFFFFFu) != (tmpl.colour & 0xFFFFFFu)) recoloured->push_back(off);
    line.setSymbolNumber(symbol);
    line.setAttributes(tmpl);
}

// The smallest record offset of the chain serves as its id, so every record of one contour yields
// the same value whichever record the walk started from.
RecordOffset ChainId(const std::vector<RecordOffset>& chain) {
    return chain.empty() ? kNoRecord : *std::min_element(chain.begin(), chain.end());
}

}  // namespace

std::vector<RecordOffset> AssignToLine(VectorStore& store, RecordOffset line, const AttributeBlock& tmpl,
                                       int16_t lineSymbol, std::vector<RecordOffset>* recoloured) {
    std::vector<RecordOffset> chain = ChainOf(store, line);
    if (chain.empty()) return chain;
    for (RecordOffset r : chain) GiveTemplate(*store.lineAt(r), tmpl, lineSymbol, r, recoloured);
    // These run once per call, after every chain record is written, so a drag ticks the autosave
    // once per contour it assigns.
    store.setModified(true);
    store.AutosaveTick();
    return chain;
}

bool SegmentCrossing(double p1x, double p1y, double p2x, double p2y, double ax, double ay, double bx, double by,
                     double& t, double& u) {
    const double dx = p2x - p1x, dy = p2y - p1y;
    const double ex = bx - ax, ey = by - ay;
    const double denom = dx * ey - dy * ex;
    // Comparing the cross product with the product of the lengths makes the parallel test
    // independent of segment size: the test fails only when the sine of the angle is at most
    // 1e-12. Zero-length or non-finite segments give a scale that is not a finite positive number.
    const double scale = std::hypot(dx, dy) * std::hypot(ex, ey);
    if (!(scale > 0) || !std::isfinite(scale) || !(std::fabs(denom) > 1e-12 * scale))
        return false;  // parallel, degenerate or not a number
    const double wx = ax - p1x, wy = ay - p1y;
    // Example: p1=(0,0), p2=(2,0), a=(1,-1) and b=(1,1) give denom 4 and w=(1,-1), so t=0.5 and
    // u=0.5, which is the point (1,0).
    t = (wx * ey - wy * ex) / denom;
    u = (wx * dy - wy * dx) / denom;
    // A crossing exactly at an end of either segment counts; rounding may put it a
    // hair outside.
    constexpr double kEps = 1e-9;
    if (t < -kEps || t > 1 + kEps || u < -kEps || u > 1 + kEps) return false;
    t = std::clamp(t, 0.0, 1.0);
    u = std::clamp(u, 0.0, 1.0);
    return true;
}

CrossingList::Offer CrossingList::offer(const DragCrossing& c) {
    for (const DragCrossing& e : m_items) {
        if (e.line == c.line && e.segment == c.segment) return Offer::Duplicate;
        // Only crossings of the same chain are compared by place. Because a second place on one
        // chain is refused, the list never holds two crossings of one chain, and its size counts
        // contours.
        if (e.chain != c.chain) continue;
        if (std::fabs(double{e.at.x} - c.at.x) <= kSamePlace && std::fabs(double{e.at.y} - c.at.y) <= kSamePlace)
            return Offer::Duplicate;
        m_conflict = {e, c};
        return Offer::SameContourTwice;
    }
    // The capacity test comes after the duplicate tests, so a duplicate never ends a full list.
    if (m_items.size() >= kMaxCrossings) return Offer::Full;
    const auto pos = std::upper_bound(m_items.begin(), m_items.end(), c.along,
                                      [](double a, const DragCrossing& e) { return a < e.along; });
    m_items.insert(pos, c);
    return Offer::Added;
}

DragAssignment AssignAlongSegment(VectorStore& store, double x1, double y1, double x2, double y2,
                                  AttributeBlock& tmpl, double delta, int16_t lineSymbol, CrossingList& list) {
    DragAssignment result;
    list.clear();
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return result;
    const TileIndex& index = store.tileIndex();
    const int cols = static_cast<int>(index.tileColumns()), rows = static_cast<int>(index.tileRows());
    // The drag's bounding box becomes a clamped range of tile columns and rows. With no tiles the
    // range is 0..0, and the slot test below rejects it.
    const int c0 = std::clamp(tileColumnOf(static_cast<float>(std::min(x1, x2))), 0, std::max(cols - 1, 0));
    const int c1 = std::clamp(tileColumnOf(static_cast<float>(std::max(x1, x2))), 0, std::max(cols - 1, 0));
    const int r0 = std::clamp(tileRowOf(static_cast<float>(std::min(y1, y2))), 0, std::max(rows - 1, 0));
    const int r1 = std::clamp(tileRowOf(static_cast<float>(std::max(y1, y2))), 0, std::max(rows - 1, 0));

    for (int row = r0; row <= r1; ++row) {
        for (int col = c0; col <= c1; ++col) {
            const int64_t slot = index.slotOf(col, row);
            if (slot < 0 || static_cast<size_t>(slot) >= index.slotCount()) continue;
            const TileSlot sl = index.slot(static_cast<size_t>(slot));
            for (size_t i = 0; i < sl.count; ++i) {
                const TileEntry entry = index.entry(static_cast<size_t>(slot), i);
                const auto off = static_cast<RecordOffset>(entry.record);
                const auto line = store.lineAt(off);
                if (!line || !line->live() || store.IsHidden(line->layer(), line->colour())) continue;
                const uint32_t n = line->usablePointCount();
                if (n < 2) continue;
                // Every segment from the one that entered this tile to the line's end:
                // a segment found again through another tile is a duplicate.
                RecordOffset chain = kNoRecord;
                for (uint32_t k = entry.second; k + 1 < n; ++k) {
                    const VecPoint a = line->point(k), b = line->point(k + 1);
                    double t = 0, u = 0;
                    if (!SegmentCrossing(x1, y1, x2, y2, a.x, a.y, b.x, b.y, t, u)) continue;
                    // The chain id is looked up once per tile entry, and only once that entry has
                    // a crossing, because ChainOf walks neighbouring records through the tile
                    // index.
                    if (chain == kNoRecord) chain = ChainId(ChainOf(store, off));
                    DragCrossing c;
                    c.along = t;
                    c.at = {static_cast<float>(a.x + u * (double{b.x} - a.x)),
                            static_cast<float>(a.y + u * (double{b.y} - a.y))};
                    c.vertex = a;
                    c.line = off;
                    c.segment = k;
                    c.chain = chain;
                    // Full and SameContourTwice return before any record is written, so a refused
                    // drag changes nothing in the store; the list keeps the crossings gathered so
                    // far.
                    switch (list.offer(c)) {
                        case CrossingList::Offer::Full:
                            result.outcome = DragAssignment::Outcome::TooManyCrossings;
                            return result;
                        case CrossingList::Offer::SameContourTwice:
                            result.outcome = DragAssignment::Outcome::SameContourTwice;
                            result.places = list.conflict();
                            return result;
                        default:
                            break;
                    }
                }
            }
        }
    }

    result.crossed = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        // Every crossed contour takes one step, whether or not its records already held
        // the value, so the k-th contour always gets E + kΔ.
        AssignToLine(store, list[i].line, tmpl, lineSymbol, &result.recoloured);
        result.lines.push_back(list[i].line);
        result.elevations.push_back(tmpl.elevation);
        // Example: with tmpl.elevation 100 and delta 10, three listed contours receive 100, 110
        // and 120, and tmpl is left at 130. A template without an elevation is never stepped.
        if (tmpl.hasElevation()) tmpl.elevation += delta;
    }
    return result;
}

}  // namespace kestrik
