/*
 * Mouse handlers of the three editing tools turn a click into a Pick on the store and then into
 * one or more ApplyAction calls through the context's EditContext. The line codes they use walk
 * joined lines, so deleting, restoring and assigning line attributes change whole chains. The
 * line-attribute tool's right button instead draws an XOR rubber band and passes the result to its
 * assignClick or assignDrag hooks. It can also show the nearest line's attributes while the mouse
 * moves, with m_band and m_label recording what it has drawn.
 */
#include "view/edit_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/canvas.h"
#include "base/message_text.h"
#include "base/operator.h"
#include "base/text_encoding.h"
#include "vector/vector_store.h"
#include "view/attribute_form.h"

namespace kestrik {

namespace {

void Redraw(ToolContext& ctx) {
    if (ctx.invalidate) ctx.invalidate();
}

}  // namespace

void DeleteOrRestoreLineAt(ToolContext& ctx, double px, double py) {
    if (!ctx.store) return;
    AttributeBlock unused;
    // A live line wins: 205 deletes its chain and returns. Only when no live line is hit is a
    // deleted line looked for, and its chain is restored by 204.
    ctx.pick = Pick(*ctx.store, ctx.layers, px, py, kPickLiveLine);
    EditContext e = ctx.editContext();
    if (ctx.pick.count > 0) {
        ApplyAction(e, 205, unused, 0, 0);
        return;
    }
    ctx.pick = Pick(*ctx.store, ctx.layers, px, py, kPickDeletedLine);
    if (ctx.pick.count > 0) ApplyAction(e, 204, unused, 0, 0);
}

void DeleteTool::OnLButtonDown(int x, int y) { DeleteOrRestoreLineAt(m_ctx, m_ctx.sheetX(x), m_ctx.sheetY(y)); }

void DeleteTool::OnRButtonDown(int x, int y) {
    if (!m_ctx.store) return;
    AttributeBlock unused;
    m_ctx.pick = Pick(*m_ctx.store, m_ctx.layers, m_ctx.sheetX(x), m_ctx.sheetY(y), kPickPoint);
    EditContext e = m_ctx.editContext();
    if (m_ctx.pick.count > 0) ApplyAction(e, 106, unused, 0, 0);
}

void PointAttributeTool::OnLButtonDown(int x, int y) {
    if (!m_ctx.store) return;
    VectorStore& s = *m_ctx.store;
    AttributeState& a = m_ctx.attributes;
    s.AddPoint(static_cast<float>(m_ctx.sheetX(x)), static_cast<float>(m_ctx.sheetY(y)), a.point, 0);
    // The elevation grows only after a point was really added, and the new point keeps the old
    // value: elevation 100 with increment 5 stores 100 and makes 105 current for the next point.
    if (s.lastAdded() != kNoRecord) {
        if (a.point.hasElevation()) a.point.elevation += a.increment;
        Redraw(m_ctx);
    }
}

void PointAttributeTool::OnRButtonDown(int x, int y) {
    if (!m_ctx.store || !m_ctx.op) return;
    m_ctx.pick = Pick(*m_ctx.store, m_ctx.layers, m_ctx.sheetX(x), m_ctx.sheetY(y), kPickPoint);
    if (m_ctx.pick.count == 0) return;
    EditContext e = m_ctx.editContext();
    AttributeBlock block;
    // The point's present attributes (101) fill the form. A cancelled form leaves the point and
    // the current elevation unchanged.
    if (!ApplyAction(e, 101, block, 0, 0)) return;
    const auto choice =
        AskAttributes(*m_ctx.op, std::string(MessageText(MessageId::ChanggingDotAttr)), block, false, 0);
    if (!choice) return;
    AttributeBlock chosen = choice->block;
    if (ApplyAction(e, 100, chosen, 0, 0)) {
        AttributeState& a = m_ctx.attributes;
        if (a.point.hasElevation()) a.point.elevation += a.increment;
        Redraw(m_ctx);
    }
}

void LineAttributeTool::OnLButtonDown(int x, int y) {
    if (!m_ctx.store || !m_ctx.op) return;
    VectorStore& s = *m_ctx.store;
    m_ctx.pick = Pick(s, m_ctx.layers, m_ctx.sheetX(x), m_ctx.sheetY(y), kPickLiveLine);
    if (m_ctx.pick.count == 0) return;
    EditContext e = m_ctx.editContext();
    AttributeBlock block;
    // Action 201 also makes the line's symbol current. It is read into lineSymbol for the form,
    // and the previous symbol is put back at once, so cancelling leaves it as it was.
    const int16_t previousSymbol = s.environment().currentLineSymbol;
    if (!ApplyAction(e, 201, block, 0, 0)) return;  // also makes its symbol current
    const int16_t lineSymbol = s.environment().currentLineSymbol;
    s.environment().currentLineSymbol = previousSymbol;
    ApplyAction(e, 212, block, 0, 0);
    const auto choice =
        AskAttributes(*m_ctx.op, std::string(MessageText(MessageId::ChanggingLineAttr)), block, true, lineSymbol);
    if (!choice) {
        Redraw(m_ctx);
        return;
    }
    // Action 200 stamps the current line symbol on each line of the chain, so the chosen symbol is
    // current only for that call.
    s.environment().currentLineSymbol = static_cast<int16_t>(choice->symbol);
    AttributeBlock chosen = choice->block;
    const int done = ApplyAction(e, 200, chosen, 0, 0);
    s.environment().currentLineSymbol = previousSymbol;
    if (done) {
        AttributeState& a = m_ctx.attributes;
        if (a.line.hasElevation()) a.line.elevation += a.increment;
    }
    Redraw(m_ctx);
}

}  // namespace kestrik

// ---- the right button of the line-attribute tool: assigning the current elevation

namespace kestrik {

namespace {

// printf into GB 2312 bytes (descriptors are stored so), returned as UTF-8.
template <typename... A>
std::string FormatStored(MessageId id, A... args) {
    // The message text is converted to GB 2312 before formatting, so descriptor bytes passed as
    // arguments share its encoding. Output beyond 255 bytes is cut.
    const std::string fmt = utf8ToGb2312(std::string(MessageText(id)));
    char buf[256];
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
    std::snprintf(buf, sizeof buf, fmt.c_str(), args...);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return gb2312ToUtf8(buf);
}

}  // namespace

void LineAttributeTool::xorBand() {
    // Drawing the same band twice with XOR restores the pixels, so each redraw erases it.
    if (m_ctx.canvas) m_ctx.canvas->xorLine({double(m_ax), double(m_ay)}, {double(m_bx), double(m_by)});
}

void LineAttributeTool::OnRButtonDown(int x, int y) {
    if (!m_ctx.store) return;
    const double sx = m_ctx.sheetX(x), sy = m_ctx.sheetY(y);
    const double w = m_ctx.store->sheetWidth(), h = m_ctx.store->sheetHeight();
    if (!(sx >= 0 && sy >= 0 && sx < w && sy < h)) return;  // a drag starts on the sheet
    if (m_label && m_ctx.invalidate) m_ctx.invalidate();      // the elevation label goes
    m_label = false;
    m_sx = sx;
    m_sy = sy;
    m_ax = m_bx = x;
    m_ay = m_by = y;
    m_band = true;
    xorBand();
}

void LineAttributeTool::OnMouseMove(int x, int y) {
    if (m_band && rightButtonDown) {
        // The old band is erased by drawing it again before the end moves.
        xorBand();
        m_bx = x;
        m_by = y;
        xorBand();
        return;
    }
    if (showElevationWhileMoving && !m_band) showNearestElevation(x, y);
}

void LineAttributeTool::OnRButtonUp(int x, int y) {
    if (!m_band) return;
    xorBand();
    m_band = false;
    if (!m_ctx.store) return;
    // The end is kept on the sheet on every side.
    const double w = m_ctx.store->sheetWidth(), h = m_ctx.store->sheetHeight();
    const double ex = std::clamp(m_ctx.sheetX(x), 0.0, std::max(0.0, w - 1));
    const double ey = std::clamp(m_ctx.sheetY(y), 0.0, std::max(0.0, h - 1));
    // The click test compares sheet coordinates, not client pixels: a start at (100, 100) released
    // at (101.5, 98) is a click, while one released at (103, 100) is a drag. A click picks at the
    // start point, not at the release point.
    if (std::fabs(ex - m_sx) <= 2.0 && std::fabs(ey - m_sy) <= 2.0) {
        m_ctx.pick = Pick(*m_ctx.store, m_ctx.layers, m_sx, m_sy, kPickLiveLine);
        if (m_ctx.pick.count > 0 && assignClick) assignClick(m_ctx.pick.target);
        return;
    }
    if (assignDrag) assignDrag(m_sx, m_sy, ex, ey);
}

void LineAttributeTool::drawRubberBand(Canvas&) {
    // A repaint during the drag drew over the band; draw it again.
    if (m_band && rightButtonDown) xorBand();
    // The repaint also removed any elevation label.
    m_label = false;
}

void LineAttributeTool::showNearestElevation(int x, int y) {
    if (!m_ctx.store) return;
    if (m_label && m_ctx.invalidate) m_ctx.invalidate();  // erases the previous label
    m_label = false;
    const PickResult hit = Pick(*m_ctx.store, m_ctx.layers, m_ctx.sheetX(x), m_ctx.sheetY(y), kPickLiveLine);
    if (hit.count == 0) return;
    const auto line = m_ctx.store->lineAt(hit.target);
    if (!line) return;
    const AttributeBlock a = line->attributes();
    if (m_ctx.op) {
        m_ctx.op->setStatus(1, FormatStored(MessageId::LayerNameSShort, int{a.layer}, a.descriptorText().c_str()));
        m_ctx.op->setStatus(2, a.hasElevation() ? FormatStored(MessageId::CodeElevationValue, long{a.code}, a.elevation)
                                                : FormatStored(MessageId::CodeElevation, long{a.code}));
    }
    if (m_ctx.canvas) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", a.elevation);
        m_ctx.canvas->text({double(x + 2), double(y + 2)}, buf, 0xFFFFFF, 14, 0);
        m_label = true;
    }
}

}  // namespace kestrik
