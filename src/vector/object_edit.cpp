/*
 * Finds, moves and copies hand-edited records. FindObject walks only slot 0 of the tile index,
 * where texts, circles and arcs are listed. MoveObject shifts every stored coordinate of an object
 * except the radius. CopyRecord appends through the store's Add calls, then for objects copies the
 * original bytes over the new record and shifts it with MoveObject.
 */
#include "vector/object_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vector/object_record.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

constexpr double kPi = 3.14159265358979323846;

double SegDist(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // Projects p onto the segment and clamps to 0..1: for p (5, 5) and segment (0, 0)-(10, 0), t =
    // 0.5 and the distance is 5. A zero-length segment gives the distance to a.
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Screen angle (counter-clockwise with y downwards) of v from the centre.
double ScreenAngle(double cx, double cy, double x, double y) { return std::atan2(-(y - cy), x - cx); }

bool InSheet(const VectorStore& s, double x, double y) {
    // Both edges are inclusive, so a point on the right or bottom border counts as inside.
    return x >= 0 && y >= 0 && x <= s.sheetWidth() && y <= s.sheetHeight();
}

}  // namespace

double ArcDistance(double px, double py, double cx, double cy, double r, double x1, double y1, double x2, double y2) {
    const double a0 = ScreenAngle(cx, cy, x1, y1);
    double a1 = ScreenAngle(cx, cy, x2, y2);
    // Puts the end angle after the start so the span runs counter-clockwise; equal end points give
    // a full turn.
    if (a1 <= a0) a1 += 2 * kPi;
    double a = ScreenAngle(cx, cy, px, py);
    while (a < a0) a += 2 * kPi;
    // Inside the span the distance is radial: centre (0, 0), r 10, arc from (10, 0) to (0, -10), p
    // (0, -20) has a = pi/2 within 0..pi/2 and gets |20 - 10| = 10.
    if (a <= a1) return std::abs(std::hypot(px - cx, py - cy) - r);
    // Outside the span the ends are rebuilt from the angles on the circle of radius r, not taken
    // from (x1, y1) and (x2, y2).
    const double e0x = cx + r * std::cos(a0), e0y = cy - r * std::sin(a0);
    const double e1x = cx + r * std::cos(a1), e1y = cy - r * std::sin(a1);
    return std::min(std::hypot(px - e0x, py - e0y), std::hypot(px - e1x, py - e1y));
}

std::optional<ObjectHit> FindObject(const VectorStore& store, double px, double py, double tolerance, int kinds) {
    const TileIndex& index = store.tileIndex();
    if (index.slotCount() == 0) return std::nullopt;
    std::optional<ObjectHit> best;
    const TileSlot ts = index.slot(0);
    for (uint16_t i = 0; i < ts.count; ++i) {
        const auto off = static_cast<RecordOffset>(index.entry(0, i).record);
        const auto o = store.objectAt(off);
        if (!o || !o->live() || store.IsHidden(o->layer(), o->colour())) continue;
        double d = 0;
        switch (o->kind()) {
            case RecordKind::Text:
                if (!(kinds & kFindText)) continue;
                d = SegDist(px, py, o->x1(), o->y1(), o->x2(), o->y2());
                break;
            case RecordKind::Circle:
                if (!(kinds & kFindCircle)) continue;
                d = std::abs(std::hypot(px - o->x1(), py - o->y1()) - o->radius());
                break;
            case RecordKind::Arc:
                if (!(kinds & kFindArc)) continue;
                d = ArcDistance(px, py, o->x1(), o->y1(), o->radius(), o->extra(0), o->extra(1), o->extra(2),
                                o->extra(3));
                break;
            default:
                continue;
        }
        // Only strictly smaller distances replace the best, so of equal ones the first listed is
        // kept.
        if (d <= tolerance && (!best || d < best->distance)) best = ObjectHit{off, o->kind(), d};
    }
    return best;
}

bool MoveObject(VectorStore& store, RecordOffset record, float dx, float dy) {
    const auto o = store.objectAt(record);
    // Only the reference point (x1, y1) is checked against the sheet.
    if (!o || !InSheet(store, o->x1() + dx, o->y1() + dy)) return false;
    switch (o->kind()) {
        case RecordKind::Text:
            o->setGeometry(o->x1() + dx, o->y1() + dy, o->x2() + dx, o->y2() + dy);
            break;
        case RecordKind::Circle:
            // x2 is the radius and stays; the extras cx + r and cy + r follow the centre.
            o->setGeometry(o->x1() + dx, o->y1() + dy, o->x2(), o->y2());
            o->setExtra(0, o->extra(0) + dx);
            o->setExtra(1, o->extra(1) + dy);
            break;
        case RecordKind::Arc:
            o->setGeometry(o->x1() + dx, o->y1() + dy, o->x2(), o->y2());
            for (size_t i = 0; i < 4; ++i) o->setExtra(i, o->extra(i) + (i % 2 == 0 ? dx : dy));
            break;
        default:
            return false;
    }
    store.setModified(true);
    return true;
}

std::optional<RecordOffset> CopyRecord(VectorStore& store, RecordOffset record, float dx, float dy) {
    const auto kind = store.kindAt(record);
    if (!kind) return std::nullopt;
    if (*kind == RecordKind::Point) {
        const auto p = store.pointAt(record);
        if (!p->live()) return std::nullopt;
        const uint16_t symbol = p->symbolNumber(), angle = p->angle();
        const AttributeBlock a = p->attributes();
        const float x = p->x() + dx, y = p->y() + dy;
        store.AddPoint(x, y, a, angle);
        const RecordOffset n = store.lastAdded();
        if (n == kNoRecord) return std::nullopt;
        store.pointAt(n)->setSymbolNumber(symbol);
        store.pointAt(n)->setAngle(angle);
        return n;
    }
    if (*kind == RecordKind::Line) {
        const auto l = store.lineAt(record);
        if (!l->live()) return std::nullopt;
        std::vector<VecPoint> pts;
        for (size_t i = 0; i < l->usablePointCount(); ++i) {
            const VecPoint q = l->point(i);
            if (!InSheet(store, q.x + dx, q.y + dy)) return std::nullopt;
            pts.push_back({q.x + dx, q.y + dy});
        }
        const AttributeBlock a = l->attributes();
        const LineStyle style{l->symbolNumber(), l->closedFlag(), l->lineWidth()};
        const float lx = l->labelX(), ly = l->labelY();
        store.AddLineFromArray(pts.data(), 0, static_cast<int>(pts.size()), 0, a, style);
        const RecordOffset n = store.lastAdded();
        if (n == kNoRecord) return std::nullopt;
        // The label is shifted only when one of its coordinates is positive; otherwise the new
        // record keeps what AddLineFromArray wrote.
        if (lx > 0 || ly > 0) store.lineAt(n)->setLabel(lx + dx, ly + dy);
        return n;
    }
    const auto o = store.objectAt(record);
    if (!o || !o->live() || !InSheet(store, o->x1() + dx, o->y1() + dy)) return std::nullopt;
    // Append a record of the same kind, then give it every byte of the original
    // (text, settings, font) and shift it.
    uint8_t copy[kObjectRecordSize];
    // The original's bytes are saved first and later replace every byte of the appended record, so
    // its text, settings, font and deleted byte all come from the original.
    std::memcpy(copy, o->bytes(), kObjectRecordSize);
    const float zero[4] = {0, 0, 0, 0};
    const AttributeBlock a = o->attributes();
    if (*kind == RecordKind::Text)
        store.AddText(o->x1(), o->y1(), "x", a, o->x2(), o->y2());
    else if (*kind == RecordKind::Circle)
        store.AddCircle(o->x1(), o->y1(), a, o->radius());
    else
        store.AddArc(o->x1(), o->y1(), a, o->radius(), zero[0], zero[1], zero[2], zero[3]);
    const RecordOffset n = store.lastAdded();
    if (n == kNoRecord) return std::nullopt;
    std::memcpy(store.objectAt(n)->bytes(), copy, kObjectRecordSize);
    // The same shift already passed the InSheet test above, so this move succeeds.
    MoveObject(store, n, dx, dy);
    return n;
}

}  // namespace kestrik
