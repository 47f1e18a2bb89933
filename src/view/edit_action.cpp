/*
 * Applies an action code to the record named by the pick target. ApplyAction checks the record's
 * kind against the code's range and hands it to PointAction or LineAction. A line action runs on
 * the picked line through LineActionOne; then, for chain codes, WalkChain repeats it on each line
 * joined to either end, keeping a visited list so no line is handled twice. The handlers share the
 * EditContext: its store holds the records, its canvas takes highlights and its invalidate hook
 * repaints.
 */
#include "view/edit_action.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "base/operator.h"
#include "vector/vector_store.h"
#include "base/canvas.h"
#include "view/sheet_painter.h"
#include "view/viewport.h"

namespace kestrik {

namespace {

// Codes below 100 pass both tests, 100..199 pass only the point test and 200 and up only the line
// test, so 106 on a line or 212 on a point gives 0.
bool IsLineCode(int code) { return code < 100 || code >= 200; }
bool IsPointCode(int code) { return code < 200; }

void Invalidate(EditContext& ctx) {
    if (ctx.invalidate) ctx.invalidate();
}

int PointAction(EditContext& ctx, int code, AttributeBlock& a, double x, double y) {
    VectorStore& s = ctx.store;
    const RecordOffset off = ctx.pick.target;
    auto p = s.pointAt(off);
    if (!p) return 0;
    switch (code) {
        case 2:
            if (ctx.canvas && ctx.view)
                SheetPainter::drawPointMark(*ctx.canvas, *ctx.view, p->x(), p->y(), kHighlightColour, 14);
            return 1;
        case 3:
        case 106:
            p->setDeleted(3);
            s.setModified(true);
            s.AutosaveTick();
            Invalidate(ctx);
            return 1;
        case 4: {
            PointBuffer& b = s.pointBuffer();
            const float px = p->x(), py = p->y();
            // A closed square whose fifth vertex repeats the first: a point at (50, 50) gives
            // corners (40, 40) to (60, 60). The buffer is cleared first so only this square
            // remains.
            const VecPoint sq[5] = {
                {px - 10, py - 10}, {px + 10, py - 10}, {px + 10, py + 10}, {px - 10, py + 10}, {px - 10, py - 10}};
            b.clear();
            for (const VecPoint& q : sq) b.push(q);
            return 1;
        }
        case 5: {
            // Removal uses the old position and addition the new one, so the tile index finds the
            // point after the move; moving first would remove it from the wrong tile.
            s.TileRemove(tileColumnOf(p->x()), tileRowOf(p->y()), off, 0);
            const float nx = static_cast<float>(p->x() + x), ny = static_cast<float>(p->y() + y);
            p->setPosition(nx, ny);
            s.TileAdd(tileColumnOf(nx), tileRowOf(ny), off, 0);
            s.setModified(true);
            Invalidate(ctx);
            return 1;
        }
        case 100: {
            a.write(p->bytes());
            if (ctx.symbolForCode) p->setSymbolNumber(ctx.symbolForCode(a.code));
            s.setModified(true);
            s.AutosaveTick();
            Invalidate(ctx);
            return 1;
        }
        case 101:
            a = p->attributes();
            return 1;
        case 104:
            // The angle is folded into 0..3600 by magnitude: x = -3725 gives fmod(3725, 3600) =
            // 125.
            p->setAngle(static_cast<uint16_t>(std::lround(std::fmod(std::fabs(x), 3600.0))));
            s.setModified(true);
            Invalidate(ctx);
            return 1;
        case 105:
            if (ctx.canvas && ctx.view)
                SheetPainter::drawPointMark(*ctx.canvas, *ctx.view, p->x(), p->y(), 0xFFFFFF, 6);
            return 1;
        default:
            return 0;
    }
}

// One line action on one record. Returns whether it was applied.
bool LineActionOne(EditContext& ctx, RecordOffset off, int code, AttributeBlock& a, double x, double y) {
    VectorStore& s = ctx.store;
    auto l = s.lineAt(off);
    if (!l) return false;
    const int n = l->usablePointCount();
    switch (code) {
        case 2:
        case 202:
        case 212:
        case 227:
        case 228:
            if (ctx.canvas && ctx.view)
                SheetPainter::drawWholeLine(*ctx.canvas, *ctx.view, s, off, kHighlightColour, 2);
            return true;
        case 3:
        case 205:
            l->setDeleted(1);
            s.setModified(true);
            return true;
        case 204:
            l->setDeleted(0);
            s.setModified(true);
            return true;
        case 5: {
            // Every shifted point is checked before any point changes, so a refused move leaves
            // the line untouched. A coordinate below 0, or at or beyond the width or height, is
            // outside.
            const double w = s.sheetWidth(), h = s.sheetHeight();
            for (int i = 0; i < n; ++i) {
                const double nx = l->x(i) + x, ny = l->y(i) + y;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) return false;
            }
            s.RegisterLine(off, 0, false, n);
            for (int i = 0; i < n; ++i)
                l->setPoint(i, {static_cast<float>(l->x(i) + x), static_cast<float>(l->y(i) + y)});
            // A label with either coordinate 0 is not moved.
            if (l->labelX() != 0 && l->labelY() != 0)
                l->setLabel(static_cast<float>(l->labelX() + x), static_cast<float>(l->labelY() + y));
            s.RegisterLine(off, 0, true, n);
            s.setModified(true);
            return true;
        }
        case 200:
        case 224:
            // The symbol comes from the store's current line symbol, not from a, so callers set
            // that first. 224 then places the label at (x, y) itself, not by offset.
            l->setSymbolNumber(s.environment().currentLineSymbol);
            a.write(l->bytes());
            if (code == 224) l->setLabel(static_cast<float>(x), static_cast<float>(y));
            s.setModified(true);
            return true;
        case 201:
            a = l->attributes();
            // Fetching also makes this line's symbol the current one, which later 200 actions
            // stamp.
            s.environment().currentLineSymbol = l->symbolNumber();
            return true;
        case 213:
        case 214:
            if (ctx.canvas && ctx.view) SheetPainter::drawWholeLine(*ctx.canvas, *ctx.view, s, off, l->colour(), 1);
            return true;
        case 215:
            l->setClosedFlag(l->closedFlag() == 0 ? 1 : 0);
            s.setModified(true);
            return true;
        case 216: {
            double len = 0;
            // Sum of the segment lengths: (0,0), (3,4), (3,10) gives 5 + 6 = 11, shown as 11.00. A
            // line with fewer than two points reports 0.00.
            for (int i = 1; i < n; ++i) len += std::hypot(l->x(i) - l->x(i - 1), l->y(i) - l->y(i - 1));
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.2f", len);
            if (ctx.op) ctx.op->message(std::string(MessageText(MessageId::Length)) + buf);
            return true;
        }
        case 221: {
            if (!ctx.canvas || !ctx.view || n < 2) return true;
            // The direction of the segment nearest to (x, y), as an arrow head there.
            int best = 0;
            double bestD = 1e300;
            for (int i = 0; i + 1 < n; ++i) {
                const double d = SegmentDistance(x, y, l->x(i), l->y(i), l->x(i + 1), l->y(i + 1));
                if (d < bestD) {
                    bestD = d;
                    best = i;
                }
            }
            const double dx = l->x(best + 1) - l->x(best), dy = l->y(best + 1) - l->y(best);
            const double len = std::hypot(dx, dy);
            if (len <= 0) return true;
            const double ux = dx / len, uy = dy / len;
            const CanvasPoint tip{ctx.view->clientX(x), ctx.view->clientY(y)};
            const Pen pen{0x0000FF, 2, PenStyle::Solid};
            // The head's strokes go back 10 pixels along the direction and 5 to each side: for
            // (ux, uy) = (1, 0) they end at (tip.x - 10, tip.y - 5) and (tip.x - 10, tip.y + 5).
            ctx.canvas->line(tip, {tip.x - 10 * ux + 5 * uy, tip.y - 10 * uy - 5 * ux}, pen);
            ctx.canvas->line(tip, {tip.x - 10 * ux - 5 * uy, tip.y - 10 * uy + 5 * ux}, pen);
            return true;
        }
        default:
            return false;
    }
}

bool ChainCode(int code) { return code != 202 && code != 214 && code != 223 && code != 216; }

// Walks from (end, node) of the chain, applying `code` to every joined line found.
// Returns the last line reached.
RecordOffset WalkChain(EditContext& ctx, RecordOffset from, VecPoint end, uint16_t node, int code, AttributeBlock& a,
                       double x, double y, std::vector<RecordOffset>& visited, bool apply) {
    VectorStore& s = ctx.store;
    const TileIndex& index = s.tileIndex();
    RecordOffset current = from;
    // Restoring (204) follows deleted lines (deleted = 1); every other code follows live ones.
    const uint8_t want = code == 204 ? 1 : 0;
    while (node != 0) {
        const int64_t slot = index.slotOf(tileColumnOf(end.x), tileRowOf(end.y));
        if (slot <= 0) break;
        const TileSlot ts = index.slot(static_cast<size_t>(slot));
        RecordOffset next = kNoRecord;
        VecPoint far{};
        uint16_t farNode = 0;
        // A line joins when one of its ends has the current node number and exactly the current
        // coordinates; the walk then goes on from its other end. The first match wins, and the
        // visited check stops a ring of lines when the walk comes back round.
        for (uint16_t i = 0; i < ts.count && next == kNoRecord; ++i) {
            const RecordOffset off = static_cast<RecordOffset>(index.entry(static_cast<size_t>(slot), i).record);
            if (off == current) continue;
            const auto l = s.lineAt(off);
            if (!l || l->closedFlag() == 3 || l->deleted() != want || l->usablePointCount() < 2) continue;
            if (std::find(visited.begin(), visited.end(), off) != visited.end()) continue;
            if (l->startNode() == node && l->first() == end) {
                next = off;
                far = l->last();
                farNode = l->endNode();
            } else if (l->endNode() == node && l->last() == end) {
                next = off;
                far = l->first();
                farNode = l->startNode();
            }
        }
        if (next == kNoRecord) break;
        // far was read before the action, so a move continues from each line's end as it was
        // before shifting.
        visited.push_back(next);
        if (apply) LineActionOne(ctx, next, code, a, x, y);
        current = next;
        end = far;
        node = farNode;
    }
    return current;
}

int LineAction(EditContext& ctx, int code, AttributeBlock& a, double x, double y) {
    VectorStore& s = ctx.store;
    const RecordOffset off = ctx.pick.target;
    const auto l = s.lineAt(off);
    if (!l || l->usablePointCount() < 2) return 0;
    // The chain ends as they are before the action (a move changes them).
    const VecPoint first = l->first(), last = l->last();
    const uint16_t startNode = l->startNode(), endNode = l->endNode();
    std::vector<RecordOffset> visited{off};
    // 223 walks from the end node without applying anything, so only the target changes. With no
    // joined line the target stays the picked line.
    if (code == 223) {
        const RecordOffset end = WalkChain(ctx, off, last, endNode, 2, a, x, y, visited, false);
        ctx.pick.target = end;
        return 1;
    }
    // A refusal on the picked line, such as a move off the sheet, returns before any joined line
    // is touched.
    if (!LineActionOne(ctx, off, code, a, x, y)) return 0;
    if (ChainCode(code)) {
        WalkChain(ctx, off, first, startNode, code, a, x, y, visited, true);
        WalkChain(ctx, off, last, endNode, code, a, x, y, visited, true);
    }
    // Autosave ticks only after deleting, restoring or assigning; moves and the closed-flag toggle
    // mark the store modified without it.
    if (code == 3 || code == 205 || code == 204 || code == 200 || code == 224) s.AutosaveTick();
    switch (code) {
        case 3:
        case 205:
        case 204:
        case 5:
        case 200:
        case 224:
        case 215:
            Invalidate(ctx);
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace

int ApplyAction(EditContext& ctx, int code, AttributeBlock& attributes, double x, double y) {
    // No target, or a record whose kind the store cannot name, gives 0.
    if (ctx.pick.target == kNoRecord) return 0;
    const auto kind = ctx.store.kindAt(ctx.pick.target);
    if (!kind) return 0;
    if (*kind == RecordKind::Point && IsPointCode(code)) return PointAction(ctx, code, attributes, x, y);
    if (*kind == RecordKind::Line && IsLineCode(code)) return LineAction(ctx, code, attributes, x, y);
    return 0;
}

}  // namespace kestrik
