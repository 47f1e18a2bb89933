#include "view/edit_tools.h"

#include <string>

#include "base/message_text.h"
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
