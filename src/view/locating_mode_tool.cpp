/*
 * Keeps the sheet's locating state in step with the open vector store and passes clicks to a
 * LocateTool that is built the first time it can be. Each mouse handler first calls syncWithSheet,
 * which rereads the header's locating data and reloads the table only when the store or its path
 * has changed. It then calls ensureTool, which creates the LocateTool once an operator, a canvas
 * and a view exist. The tool's two callbacks lead back here. Trans. Coordinate runs against this
 * object's grid and frame edges, and a computed result is written to the header. Control points
 * are added to the store and saved, with any error shown through the operator.
 */
#include "view/locating_mode_tool.h"

#include <algorithm>

#include "georef/store_locating.h"
#include "vector/vec_error.h"
#include "vector/vector_store.h"
#include "view/locate_tool.h"
#include "view/tool_set.h"

namespace kestrik {

LocatingModeTool::LocatingModeTool(ToolContext& ctx) : Tool(ctx) {}
LocatingModeTool::~LocatingModeTool() = default;

void LocatingModeTool::start() { syncWithSheet(); }

void LocatingModeTool::syncWithSheet() {
    if (!m_ctx.store) return;
    VectorStore& s = *m_ctx.store;
    m_location = sheetLocationOf(s);
    // The header data is reread on every call. The table is reloaded only for a different store
    // object or a different file path, so repeated clicks on the same sheet keep the table's
    // edits.
    if (m_sheetStore == &s && m_sheetPath == s.vectorPath()) return;
    m_sheetStore = &s;
    m_sheetPath = s.vectorPath();
    // The mode is saved before clear() and put back after it, so a newly opened sheet keeps the
    // chosen LocateMode. The preset-corner and check-point entry switches always start off.
    const uint32_t mode = m_table.locateMode;
    m_table.clear();
    m_table.presetCorners = false;
    m_table.checkPointEntry = false;
    m_table.locateMode = mode;
    loadTableFromStore(s, m_table);
    m_grid = LocatingGrid{};
    m_edges.clear();
    showCheckPoints = false;
}

void LocatingModeTool::ensureTool() {
    // The tool is built once. While the operator, canvas or view is still missing, the handlers
    // find m_tool null and the click is dropped.
    if (m_tool || !m_ctx.op || !m_ctx.canvas || !m_ctx.view) return;
    // The view is looked up at each click: scale and origin change between clicks.
    m_tool = std::make_unique<LocateTool>(m_table, m_location, *m_ctx.op, *m_ctx.canvas, [this](double x, double y) {
        return CanvasPoint{m_ctx.view->clientX(x), m_ctx.view->clientY(y)};
    });
    m_tool->transCoordinate = [this] { transCoordinate(); };
    m_tool->addControlPoint = [this](int number, double x, double y) {
        if (!m_ctx.store) return;
        VectorStore& s = *m_ctx.store;
        addControlPoint(s, number, x, y);
        // The store is saved only if adding the point left no error. An error from either step is
        // reported, and the view is repainted in every case.
        if (s.error() == VecErrorCode::NoError) s.Save();
        if (s.error() != VecErrorCode::NoError && m_ctx.op)
            m_ctx.op->message(vecErrorText(s.error()), MessageIcon::Error);
        if (m_ctx.invalidate) m_ctx.invalidate();
    };
}

// Returns 0 until the first click has created the tool.
int LocatingModeTool::runningPointNumber() const { return m_tool ? m_tool->runningPointNumber() : 0; }

void LocatingModeTool::writeBack() {
    if (m_ctx.store) storeSheetLocation(*m_ctx.store, m_location, m_table);
}

TransCoordinateResult LocatingModeTool::transCoordinate() {
    // A missing operator or store is reported as TooFewPoints rather than as a separate result.
    if (!m_ctx.op || !m_ctx.store) return TransCoordinateResult::TooFewPoints;
    VectorStore& s = *m_ctx.store;
    Operator& op = *m_ctx.op;
    TransCoordinateContext tc{.table = m_table,
                              .transform = m_location,
                              .op = op,
                              .grid = &m_grid,
                              .frameEdges = &m_edges,
                              .drawSheetFrame = {},
                              .saveVectorFile = {}};
    // These callbacks let the solver draw the sheet frame and save the file while it runs.
    tc.drawSheetFrame = [this, &s, &op] {
        kestrik::drawSheetFrame(s, m_edges, op);
        if (m_ctx.invalidate) m_ctx.invalidate();
    };
    tc.saveVectorFile = [this, &s, &op] {
        writeBack();
        if (s.Save() != VecErrorCode::NoError) op.message(vecErrorText(s.error()), MessageIcon::Error);
    };
    const TransCoordinateResult r = kestrik::transCoordinate(tc);
    // Only a Computed result is written back here. Other results leave the header as the callbacks
    // left it.
    if (r == TransCoordinateResult::Computed) writeBack();
    return r;
}

void LocatingModeTool::OnLButtonDown(int x, int y) {
    syncWithSheet();
    ensureTool();
    if (m_tool) m_tool->leftClick({double(x), double(y)}, m_ctx.sheetX(x), m_ctx.sheetY(y));
}

void LocatingModeTool::OnRButtonDown(int x, int y) {
    syncWithSheet();
    ensureTool();
    if (m_tool) m_tool->rightClick({double(x), double(y)});
}

void LocatingModeTool::drawRubberBand(Canvas& canvas) {
    if (!showCheckPoints || !m_ctx.view) return;
    // Map check points as red crosses, their raster measurements as yellow ones, the
    // half-length 14 of the check-point clicks.
    const Viewport& v = *m_ctx.view;
    auto cross = [&](const GeoPoint& p, uint32_t colour) {
        const CanvasPoint c{v.clientX(p.x), v.clientY(p.y)};
        const Pen pen{colour, 1, PenStyle::Solid};
        // The left and top ends are clamped at 0. The right and bottom ends are not clamped.
        canvas.line({std::max(0.0, c.x - 14), c.y}, {c.x + 14, c.y}, pen);
        canvas.line({c.x, std::max(0.0, c.y - 14)}, {c.x, c.y + 14}, pen);
    };
    // Table entries are 1-based: index 0 is skipped, and count is the last index in use.
    for (int i = 1; i <= m_table.count; ++i) {
        const size_t k = static_cast<size_t>(i);
        cross(m_table.pixelPoints[k], LocateTool::kRed);
        const GeoPoint& second = m_table.mapPoints[k];
        // A measurement whose x and y are both at or below zero counts as not taken, so that point
        // gets only its red cross.
        if (!(second.x <= 0.0 && second.y <= 0.0)) cross(second, LocateTool::kYellow);
    }
}

// Null when the tool under kToolLocate is not a LocatingModeTool.
LocatingModeTool* LocatingModeOf(const ToolSet& tools) {
    return dynamic_cast<LocatingModeTool*>(tools.tool(kToolLocate));
}

}  // namespace kestrik
