/*
 * Builds a sheet's quality report from the vector store and an optional binary raster.
 * CheckSheetQuality takes the bounding box of the live visible lines as the frame. It groups lines
 * into chains keyed by their lowest record offset and classifies each non-frame chain as short,
 * unelevated or having free ends. It then runs the line and point contradiction checks, folding
 * repeats into one item's count. When a raster is given, CheckInk uses CoverMask to find ink that
 * lies far from every vector. Items are gathered per kind and appended in QualityIssue order.
 */
#include "contour/sheet_quality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>

#include "contour/contour_chain.h"
#include "contour/contour_check.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

// Totals for one chain, gathered over all of its records; frame starts true and turns false at the
// first point that is off the frame.
struct ChainInfo {
    RecordOffset id = kNoRecord;  // the chain's first record in storage order
    std::vector<RecordOffset> records;
    double length = 0;
    bool frame = true;  // every point lies along the frame
    bool closed = false;
    bool elevated = false;
};

// Sum of the straight distances between consecutive usable points; 0 for fewer than two points.
double LineLength(const ConstLineRecord& line) {
    double len = 0;
    for (uint32_t k = 1; k < line.usablePointCount(); ++k) {
        const VecPoint a = line.point(k - 1), b = line.point(k);
        len += std::hypot(double{b.x} - a.x, double{b.y} - a.y);
    }
    return len;
}

class FrameBox {
public:
    FrameBox(const float box[4], double tolerance) : m_tol(tolerance) { std::copy(box, box + 4, m_box); }
    // Within the tolerance of one of the box's four sides (and not far outside it).
    bool onFrame(VecPoint p) const {
        const double x = p.x, y = p.y;
        const bool insideX = x >= m_box[0] - m_tol && x <= m_box[2] + m_tol;
        const bool insideY = y >= m_box[1] - m_tol && y <= m_box[3] + m_tol;
        // A point outside the box widened by the tolerance is never on the frame; inside it, the
        // point must lie within the tolerance of at least one side. With box 0..100 and tolerance
        // 10, (50, 5) is on the frame, while (50, 50) and (50, -20) are not.
        if (!insideX || !insideY) return false;
        return x - m_box[0] <= m_tol || m_box[2] - x <= m_tol || y - m_box[1] <= m_tol || m_box[3] - y <= m_tol;
    }

private:
    float m_box[4];
    double m_tol;
};

// Marks a disc of about `r` pixels around every point of the line work in `cover`
// (one bit per pixel, image rows top-down, `stride` bytes a row).
class CoverMask {
public:
    // Rows are padded to whole bytes: width 13 gives a 2-byte stride, and the last 3 bits of each
    // row lie beyond the image.
    CoverMask(int w, int h) : m_w(w), m_h(h), m_stride((w + 7) / 8), m_bits(size_t(m_stride) * size_t(h), 0) {}

    void segment(VecPoint a, VecPoint b) {
        const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
        // Takes one sample per pixel along the longer axis. From (0,0) to (3,1) steps is 3, and
        // the samples round to (0,0), (1,0), (2,1) and (3,1). A zero-length segment gives n = 0
        // and marks its one pixel.
        const double steps = std::ceil(std::max(std::fabs(dx), std::fabs(dy)));
        if (!(steps < 1e7)) return;  // a damaged record: nothing sensible to draw
        const int n = static_cast<int>(steps);
        for (int i = 0; i <= n; ++i) {
            const double t = n == 0 ? 0 : double(i) / n;
            set(static_cast<int>(std::lround(a.x + dx * t)), static_cast<int>(std::lround(a.y + dy * t)));
        }
    }
    // Grows every marked pixel into the pixels within `r` (Euclidean, plus the half
    // pixel that rounding a vertex to its pixel may cost): row y of the result is the
    // OR over dy of row y + dy widened by span(dy) = floor(sqrt((r + 0.5)^2 - dy^2))
    // pixels to each side. The widened rows are built a byte at a time.
    void dilate(int r) {
        if (r <= 0) return;
        const double reach = r + 0.5;
        // widened[s]: every row widened by s pixels to each side.
        std::vector<std::vector<uint8_t>> widened(static_cast<size_t>(r) + 1);
        // widened[0] is the bitmap itself, and each later level widens the previous one by one
        // more pixel; this costs r passes and r + 1 copies of the bitmap.
        widened[0] = m_bits;
        for (int sp = 1; sp <= r; ++sp) {
            const std::vector<uint8_t>& in = widened[static_cast<size_t>(sp - 1)];
            std::vector<uint8_t> out(in.size());
            for (int y = 0; y < m_h; ++y) {
                const uint8_t* a = &in[size_t(y) * m_stride];
                uint8_t* o = &out[size_t(y) * m_stride];
                for (int i = 0; i < m_stride; ++i) {
                    // Bits crossing a byte boundary come from the neighbouring bytes. The low bit
                    // of the byte to the left enters as the high bit, and the high bit of the byte
                    // to the right enters as the low bit. The first and last bytes of a row take
                    // zeros from outside the row.
                    const unsigned prev = i > 0 ? a[i - 1] : 0u, next = i + 1 < m_stride ? a[i + 1] : 0u;
                    // MSB is the leftmost pixel: >> moves ink right, << moves it left.
                    o[i] = static_cast<uint8_t>(a[i] | (a[i] >> 1) | ((prev & 1u) << 7) | (a[i] << 1) | (next >> 7));
                }
            }
            widened[static_cast<size_t>(sp)] = std::move(out);
        }
        std::vector<uint8_t> out(m_bits.size(), 0);
        for (int dy = -r; dy <= r; ++dy) {
            // Example for r = 2 (reach 2.5): dy 0 gives span 2, dy ±1 gives floor(2.29) = 2, and
            // dy ±2 gives floor(1.5) = 1. For an integer r the span never exceeds r, and the min
            // keeps the index within widened.
            const auto span = static_cast<size_t>(std::floor(std::sqrt(reach * reach - double(dy) * dy)));
            const std::vector<uint8_t>& src = widened[std::min(span, static_cast<size_t>(r))];
            // The y range keeps y + dy inside 0..h-1, so source rows above or below the image are
            // left out.
            for (int y = std::max(0, -dy); y < std::min(m_h, m_h - dy); ++y) {
                const uint8_t* a = &src[size_t(y + dy) * m_stride];
                uint8_t* o = &out[size_t(y) * m_stride];
                for (int i = 0; i < m_stride; ++i) o[i] = static_cast<uint8_t>(o[i] | a[i]);
            }
        }
        m_bits.swap(out);
    }
    const uint8_t* row(int y) const { return &m_bits[size_t(y) * m_stride]; }
    int stride() const { return m_stride; }

private:
    void set(int x, int y) {
        // Points off the image are dropped, so a segment that runs partly outside is clipped pixel
        // by pixel.
        if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
        m_bits[size_t(y) * m_stride + size_t(x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    int m_w, m_h, m_stride;
    std::vector<uint8_t> m_bits;
};

// Adds the raster's ink totals to the report and appends uncovered ink areas of at least
// minInkArea pixels to items. The cover is fully dilated before it is compared with the raster.
void CheckInk(const VectorStore& store, const BitPlane& raster, const SheetQualityOptions& o,
              SheetQualityReport& report, std::vector<QualityItem>& items) {
    const int w = raster.width, h = raster.height;
    CoverMask cover(w, h);
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        const auto line = store.lineAt(*off);
        if (!line || !line->live() || store.IsHidden(line->layer(), line->colour())) continue;
        const uint32_t n = line->usablePointCount();
        for (uint32_t k = 0; k + 1 < n; ++k) cover.segment(line->point(k), line->point(k + 1));
        // A one-point line still marks its pixel; a line with no usable points marks nothing.
        if (n == 1) cover.segment(line->point(0), line->point(0));
    }
    cover.dilate(o.inkTolerance);

    // Uncovered ink, one bit per pixel, image rows top-down.
    const int stride = cover.stride();
    std::vector<uint8_t> loose(size_t(stride) * size_t(h), 0);
    // Masks off the padding bits of each row's last byte: width 13 leaves 5 pixels in it, so 0xFF
    // << 3 keeps the top five bits.
    const uint8_t tailMask = static_cast<uint8_t>(w % 8 == 0 ? 0xFF : 0xFF << (8 - w % 8));
    for (int y = 0; y < h; ++y) {
        const uint8_t* r = raster.imageRow(y);
        const uint8_t* c = cover.row(y);
        uint8_t* l = &loose[size_t(y) * stride];
        for (int xb = 0; xb < stride; ++xb) {
            // Raster bits are inverted, so a 0 bit is ink.
            uint8_t ink = static_cast<uint8_t>(~r[xb]);
            if (xb == stride - 1) ink &= tailMask;
            report.inkPixels += static_cast<size_t>(__builtin_popcount(ink));
            // Every uncovered pixel is counted here, including those in areas too small to be
            // listed later.
            l[xb] = static_cast<uint8_t>(ink & ~c[xb]);
            report.uncoveredInkPixels += static_cast<size_t>(__builtin_popcount(l[xb]));
        }
    }
    // Connected areas (8-neighbours) of uncovered ink, consumed as they are found.
    std::vector<std::pair<int, int>> stack;
    // Reports whether (x, y) is an uncovered pixel and clears it, so the fill pushes each pixel at
    // most once.
    auto take = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        uint8_t& b = loose[size_t(y) * stride + size_t(x >> 3)];
        const auto m = static_cast<uint8_t>(0x80 >> (x & 7));
        if (!(b & m)) return false;
        b = static_cast<uint8_t>(b & ~m);
        return true;
    };
    for (int y = 0; y < h; ++y) {
        for (int xb = 0; xb < stride; ++xb) {
            // Each pass seeds a flood fill at the leftmost bit still set in this byte. The fill
            // clears every pixel it reaches, so the loop ends once the byte is empty and no area
            // is found twice.
            while (loose[size_t(y) * stride + size_t(xb)]) {
                const uint8_t b = loose[size_t(y) * stride + size_t(xb)];
                // clz counts over 32 bits, so 24 of its leading zeros belong to the upper bytes: b
                // = 0x20 gives clz 26 and pixel xb * 8 + 2.
                const int x = xb * 8 + __builtin_clz(static_cast<unsigned>(b)) - 24;
                take(x, y);
                stack.assign(1, {x, y});
                size_t pixels = 0;
                double sx = 0, sy = 0;
                while (!stack.empty()) {
                    const auto [px, py] = stack.back();
                    stack.pop_back();
                    ++pixels;
                    sx += px;
                    sy += py;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if ((dx || dy) && take(px + dx, py + dy)) stack.push_back({px + dx, py + dy});
                }
                // A small area is skipped only after it has been consumed, so its pixels cannot
                // start a new area; at least one pixel is always required.
                if (pixels < static_cast<size_t>(std::max(o.minInkArea, 1))) continue;
                QualityItem it;
                it.kind = QualityIssue::UncoveredInk;
                // The item sits at the mean of the area's pixel coordinates.
                it.at = {static_cast<float>(sx / pixels), static_cast<float>(sy / pixels)};
                it.count = pixels;
                items.push_back(it);
            }
        }
    }
    report.rasterChecked = true;
}

// Whether some other elevation of the contour at `e` would agree with both of its
// neighbours on the scan line (each equal to it or one interval away).
bool Fixable(double e, bool hasLeft, double left, bool hasRight, double right, double ci, double si) {
    // With no neighbour on either side there is nothing to agree with, so the contour is not
    // called fixable.
    if (!hasLeft && !hasRight) return false;
    const double steps[5] = {0, ci, -ci, si, -si};
    auto fits = [&](double v, double n) {
        const double d = std::fabs(v - n);
        return SameElevationStep(d, 0, v, n) || SameElevationStep(d, ci, v, n) || SameElevationStep(d, si, v, n);
    };
    for (double s : steps) {
        // Candidates come from the left neighbour when there is one, else the right: its elevation
        // plus 0, ±ci or ±si.
        const double v = (hasLeft ? left : right) + s;
        // A candidate that SameElevationStep matches to e at step 0 would change nothing, so it is
        // passed over.
        if (SameElevationStep(std::fabs(v - e), 0, v, e)) continue;
        // A candidate counts when it fits each present neighbour at step 0, ci or si.
        if ((!hasLeft || fits(v, left)) && (!hasRight || fits(v, right))) return true;
    }
    return false;
}

// The report item of a contradiction, its second place first when `swap`.
QualityItem ContradictionItem(QualityIssue kind, const Contradiction& c, bool swap, RecordOffset record,
                              RecordOffset other) {
    QualityItem q;
    q.kind = kind;
    // swap exchanges both places and both elevations; the caller passes the records already in
    // their final order.
    q.at = swap ? c.second : c.first;
    q.other = swap ? c.first : c.second;
    q.elevation = swap ? c.secondElevation : c.firstElevation;
    q.otherElevation = swap ? c.firstElevation : c.secondElevation;
    q.record = record;
    q.otherRecord = other;
    return q;
}

}  // namespace

const char* QualityIssueName(QualityIssue kind) {
    switch (kind) {
        case QualityIssue::LineContradiction:
            return "contradiction";
        case QualityIssue::PointContradiction:
            return "spot height contradiction";
        case QualityIssue::Unelevated:
            return "contour without elevation";
        case QualityIssue::FreeEnd:
            return "free end off the frame";
        case QualityIssue::ShortLine:
            return "short line";
        case QualityIssue::UncoveredInk:
            return "ink without vector";
    }
    return "";
}

// Sum over all six kinds; kind 5 stays 0 unless the raster was checked.
size_t SheetQualityReport::problems() const {
    size_t n = 0;
    for (size_t c : counts) n += c;
    return n;
}

std::string SheetQualityReport::verdict() const {
    char buf[512];
    const size_t n = problems();
    if (n == 0) {
        std::snprintf(buf, sizeof buf,
                      "clean: %zu contours, all with elevations, no contradictions, no free ends off the frame, no "
                      "short lines%s",
                      contours, rasterChecked ? ", all ink covered" : "");
        return buf;
    }
    // Kinds 0 to 4 are always listed, in enumerator order, with singular or plural words. Ink
    // areas are appended only when the raster was checked.
    std::snprintf(buf, sizeof buf,
                  "%zu problem%s: %zu contradiction%s, %zu spot height contradiction%s, %zu contour%s without "
                  "elevation, %zu free end%s off the frame, %zu short line%s",
                  n, n == 1 ? "" : "s", counts[0], counts[0] == 1 ? "" : "s", counts[1], counts[1] == 1 ? "" : "s",
                  counts[2], counts[2] == 1 ? "" : "s", counts[3], counts[3] == 1 ? "" : "s", counts[4],
                  counts[4] == 1 ? "" : "s");
    std::string s = buf;
    if (rasterChecked) {
        std::snprintf(buf, sizeof buf, ", %zu area%s of ink without vector", counts[5], counts[5] == 1 ? "" : "s");
        s += buf;
    }
    return s;
}

SheetQualityReport CheckSheetQuality(const VectorStore& store, const BitPlane* raster, const SheetQualityOptions& o) {
    SheetQualityReport report;
    std::vector<QualityItem> byKind[6];

    // The frame: the bounding box of the live, visible line work.
    float box[4] = {0, 0, 0, 0};
    // With no points, any stays false and the frame stays all zeros.
    bool any = false;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        const auto line = store.lineAt(*off);
        if (!line || !line->live() || store.IsHidden(line->layer(), line->colour())) continue;
        ++report.lines;
        for (uint32_t k = 0; k < line->usablePointCount(); ++k) {
            const VecPoint p = line->point(k);
            if (!any) {
                box[0] = box[2] = p.x;
                box[1] = box[3] = p.y;
                any = true;
            }
            box[0] = std::min(box[0], p.x);
            box[1] = std::min(box[1], p.y);
            box[2] = std::max(box[2], p.x);
            box[3] = std::max(box[3], p.y);
        }
    }
    std::copy(box, box + 4, report.frame);
    const FrameBox frame(box, o.frameTolerance);

    // Chains of the live, visible lines.
    std::unordered_map<RecordOffset, RecordOffset> chainOf;  // record -> chain id
    std::map<RecordOffset, ChainInfo> chains;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        const auto line = store.lineAt(*off);
        if (!line || !line->live() || line->usablePointCount() < 1) continue;
        // Records already taken into an earlier chain are skipped, so each chain is built once,
        // from the first of its records met in storage order.
        if (store.IsHidden(line->layer(), line->colour()) || chainOf.count(*off)) continue;
        std::vector<RecordOffset> records = ChainOf(store, *off);
        // When ChainOf returns nothing, the record forms a chain of its own.
        if (records.empty()) records.push_back(*off);
        ChainInfo info;
        // The lowest offset identifies the chain whichever member started it, and the ordered map
        // then visits chains by that offset.
        info.id = *std::min_element(records.begin(), records.end());
        for (RecordOffset r : records) {
            chainOf[r] = info.id;
            const auto rec = store.lineAt(r);
            info.length += LineLength(*rec);
            info.elevated = info.elevated || rec->attributes().hasElevation();
            for (uint32_t k = 0; k < rec->usablePointCount() && info.frame; ++k)
                info.frame = frame.onFrame(rec->point(k));
        }
        const auto first = store.lineAt(records.front()), last = store.lineAt(records.back());
        // A chain is closed when the first point of its first record equals the last point of its
        // last record. A single record also needs at least three points, so a two-point line
        // folded back on itself counts as open.
        info.closed = records.size() >= 1 && first->first() == last->last() &&
                      (records.size() > 1 || first->usablePointCount() >= 3);
        info.records = std::move(records);
        chains.emplace(info.id, std::move(info));
    }

    for (const auto& entry : chains) {
        // Named copies, not structured bindings: lambdas may not capture those on every
        // compiler this builds with.
        const auto& id = entry.first;
        const auto& c = entry.second;
        if (c.frame) continue;
        ++report.contours;
        const auto first = store.lineAt(c.records.front());
        auto chainItem = [&](QualityIssue kind) {
            QualityItem it;
            it.kind = kind;
            // Short-line and unelevated items point at the middle usable point of the chain's
            // first record.
            it.at = first->point(first->usablePointCount() / 2u);
            it.record = id;
            it.length = c.length;
            byKind[static_cast<size_t>(kind)].push_back(it);
        };
        if (c.length < o.shortLength) {
            chainItem(QualityIssue::ShortLine);
            continue;  // neither a contour to elevate nor ends to join
        }
        if (c.elevated)
            ++report.elevatedContours;
        else
            chainItem(QualityIssue::Unelevated);
        if (c.closed) continue;
        for (RecordOffset r : c.records) {
            const auto rec = store.lineAt(r);
            for (const VecPoint p : {rec->first(), rec->last()}) {
                // An end is free unless EndIsShared reports it for this record or it lies on the
                // frame. The item names the record itself, not the chain.
                if (store.EndIsShared(p.x, p.y, r) || frame.onFrame(p)) continue;
                QualityItem it;
                it.kind = QualityIssue::FreeEnd;
                it.at = p;
                it.record = r;
                byKind[3].push_back(it);
            }
        }
    }

    // The line and point checks, run to the end; one item per pair of contours.
    ContourCheckState state;
    state.contourInterval = o.contourInterval;
    state.secondInterval = o.secondInterval;
    state.checkStep = std::max(o.checkStep, 1);
    std::map<std::pair<RecordOffset, RecordOffset>, size_t> seenPairs;
    // A record not found in chainOf stands for itself.
    auto chainId = [&](RecordOffset r) {
        const auto it = chainOf.find(r);
        return it == chainOf.end() ? r : it->second;
    };
    RunLineCheck(store, state, [&](const Contradiction& c) {
        RecordOffset a = chainId(c.firstRecord), b = chainId(c.secondRecord);
        // minmax makes the key independent of which chain the check met first, so A-B and B-A fold
        // into one item.
        const auto key = std::minmax(a, b);
        // The odd contour of the pair comes first: the one that another elevation would
        // reconcile with both of its neighbours when the other cannot be.
        const double ci = state.contourInterval, si = state.secondInterval;
        const bool firstOdd = Fixable(c.firstElevation, c.hasBefore, c.before, true, c.secondElevation, ci, si);
        const bool secondOdd = Fixable(c.secondElevation, true, c.firstElevation, c.hasAfter, c.after, ci, si);
        // The second contour is listed first only when it alone is fixable; when both or neither
        // are fixable, the check's order stands.
        const bool swap = secondOdd && !firstOdd;
        const auto [it, added] = seenPairs.emplace(key, byKind[0].size());
        if (!added) {
            // A repeat adds to the count of the item already stored at that index of byKind[0].
            ++byKind[0][it->second].count;
            return true;
        }
        byKind[0].push_back(ContradictionItem(QualityIssue::LineContradiction, c, swap, swap ? b : a, swap ? a : b));
        return true;
    });
    std::map<RecordOffset, size_t> seenPoints;
    RunPointCheck(store, state, [&](const Contradiction& c) {
        // Point contradictions fold by the spot height's record alone, however many contours it
        // contradicts.
        const auto [it, added] = seenPoints.emplace(c.firstRecord, byKind[1].size());
        if (!added) {
            ++byKind[1][it->second].count;
            return true;
        }
        byKind[1].push_back(
            ContradictionItem(QualityIssue::PointContradiction, c, false, c.firstRecord, chainId(c.secondRecord)));
        return true;
    });
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        const auto p = store.pointAt(*off);
        // Counted for the report only; spot heights raise no item of their own.
        if (p && p->deleted() == 0 && p->attributes().hasElevation() && !store.IsHidden(p->attributes()))
            ++report.spotHeights;
    }

    // The ink check runs only for a raster with pixel data and a non-empty size; otherwise
    // rasterChecked stays false.
    if (raster && raster->bits && raster->width > 0 && raster->height > 0) CheckInk(store, *raster, o, report, byKind[5]);

    // Items are appended kind by kind, so items follows QualityIssue order and counts[k] gives the
    // length of each run.
    for (size_t k = 0; k < 6; ++k) {
        report.counts[k] = byKind[k].size();
        report.items.insert(report.items.end(), byKind[k].begin(), byKind[k].end());
    }
    return report;
}

}  // namespace kestrik
