#include "view/locating_mode_tool.h"

#include <algorithm>

#include "georef/trans_coordinate.h"
#include "vector/vector_store.h"
#include "view/locate_tool.h"

namespace kestrik {

LocatingModeTool::LocatingModeTool(ToolContext& ctx) : Tool(ctx) {}
LocatingModeTool::~LocatingModeTool() = default;

void LocatingModeTool::start() {
    m_tool.reset();
    if (!m_ctx.store) return;
    VectorStore& s = *m_ctx.store;
    m_location = readSheetLocation(s.header().bytes().data());
    uint8_t blocks[800];
    const bool haveBlocks = m_location.locatePointCount >= 5;
    if (haveBlocks) {
        std::copy(s.georefBlocks().pixelPoints.begin(), s.georefBlocks().pixelPoints.end(), blocks);
        std::copy(s.georefBlocks().mapPoints.begin(), s.georefBlocks().mapPoints.end(), blocks + 400);
    }
    const uint32_t mode = m_table.locateMode;
    m_table.clear();
    m_table.locateMode = mode;
    m_table.loadFromFile(m_location, haveBlocks ? blocks : nullptr);
}

void LocatingModeTool::ensureTool() {
    if (m_tool || !m_ctx.op || !m_ctx.canvas || !m_ctx.view) return;
    const Viewport* v = m_ctx.view;
    m_tool = std::make_unique<LocateTool>(m_table, m_location, *m_ctx.op, *m_ctx.canvas, [v](double x, double y) {
        return CanvasPoint{v->clientX(x), v->clientY(y)};
    });
    m_tool->transCoordinate = [this] { transCoordinate(); };
}

void LocatingModeTool::writeBack() {
    if (!m_ctx.store) return;
    VectorStore& s = *m_ctx.store;
    writeSheetLocation(m_location, s.header().bytes().data());
    uint8_t blocks[800];
    m_table.writeSavedBlocks(blocks);
    std::copy(blocks, blocks + 400, s.georefBlocks().pixelPoints.begin());
    std::copy(blocks + 400, blocks + 800, s.georefBlocks().mapPoints.begin());
    s.setModified(true);
}

void LocatingModeTool::transCoordinate() {
    if (!m_ctx.op || !m_ctx.store) return;
    TransCoordinateContext tc{.table = m_table,
                              .transform = m_location,
                              .op = *m_ctx.op,
                              .grid = nullptr,
                              .frameEdges = nullptr,
                              .drawSheetFrame = {},
                              .saveVectorFile = {}};
    tc.saveVectorFile = [this] {
        writeBack();
        m_ctx.store->Save();
    };
    if (kestrik::transCoordinate(tc) == TransCoordinateResult::Computed) writeBack();
}

void LocatingModeTool::OnLButtonDown(int x, int y) {
    ensureTool();
    if (m_tool) m_tool->leftClick({double(x), double(y)}, m_ctx.sheetX(x), m_ctx.sheetY(y));
}

void LocatingModeTool::OnRButtonDown(int x, int y) {
    ensureTool();
    if (m_tool) m_tool->rightClick({double(x), double(y)});
}

}  // namespace kestrik
