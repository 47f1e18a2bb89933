/*
 * Shifts every record of the store by (dx, dy). It walks the records in storage order and moves
 * each kind's coordinates through its typed view. It then rebuilds the tile index once and marks
 * the store modified.
 */
#include "vector/vector_translate.h"

#include "vector/vector_store.h"

namespace kestrik {

void TranslateRecords(VectorStore& store, float dx, float dy) {
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        const std::optional<RecordKind> kind = store.kindAt(*off);
        if (!kind) continue;
        switch (*kind) {
            case RecordKind::Line: {
                auto line = store.lineAt(*off);
                if (!line) break;
                const size_t n = line->usablePointCount();
                for (size_t i = 0; i < n; ++i) {
                    const VecPoint p = line->point(i);
                    line->setPoint(i, {p.x + dx, p.y + dy});
                }
                // Only closed lines carry a label point.
                if (line->closedFlag() != 0) line->setLabel(line->labelX() + dx, line->labelY() + dy);
                break;
            }
            case RecordKind::Point: {
                auto p = store.pointAt(*off);
                if (p) p->setPosition(p->x() + dx, p->y() + dy);
                break;
            }
            case RecordKind::Text:
            case RecordKind::Circle:
            case RecordKind::Arc: {
                auto o = store.objectAt(*off);
                if (!o) break;
                const bool text = *kind == RecordKind::Text;
                // Texts keep a second reference point in (x2, y2); circles and arcs keep
                // the radius in x2.
                o->setGeometry(o->x1() + dx, o->y1() + dy, text ? o->x2() + dx : o->x2(),
                               text ? o->y2() + dy : o->y2());
                // Extras alternate x and y: for an arc, i = 0..3 adds dx, dy, dx, dy, so they move
                // as two points. A circle moves one pair and a text none.
                const size_t extras = *kind == RecordKind::Arc ? 4 : *kind == RecordKind::Circle ? 2 : 0;
                for (size_t i = 0; i < extras; ++i) o->setExtra(i, o->extra(i) + (i % 2 ? dy : dx));
                break;
            }
        }
    }
    // The tile entries were placed by the old coordinates, so the index is rebuilt only after
    // every record has moved; its result is not checked.
    store.RebuildIndex();
    store.setModified(true);
}

}  // namespace kestrik
