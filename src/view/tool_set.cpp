/*
 * Builds every tool object once, keyed by mode id, and switches the current tool. Some modes are
 * filled by helper functions (digitizing and shape tools) that call add on this set. tool() first
 * resolves a shared mode to the id it borrows and then looks up the object. choose checks that the
 * tool is allowed without a store, sets it current, runs its start and then notifies toolChanged.
 */
#include "view/tool_set.h"

#include "view/colour_sample_tool.h"
#include "view/digitizing_tools.h"
#include "view/edit_tools.h"
#include "view/locating_mode_tool.h"
#include "view/postproc_tools.h"
#include "view/boundary_tools.h"
#include "view/raster_edit_tools.h"
#include "view/shape_tools.h"
#include "view/view_tools.h"

namespace kestrik {

ToolSet::ToolSet(ToolContext& ctx) : m_ctx(ctx) {
    add(kToolZoom, std::make_unique<ZoomTool>(ctx));
    add(kToolMoveSheet, std::make_unique<PanTool>(ctx));
    add(kToolRange, std::make_unique<RangeTool>(ctx));
    add(kToolDelete, std::make_unique<DeleteTool>(ctx));
    add(kToolPointAttribute, std::make_unique<PointAttributeTool>(ctx));
    add(kToolLineAttribute, std::make_unique<LineAttributeTool>(ctx));
    add(kToolLocate, std::make_unique<LocatingModeTool>(ctx));
    AddDigitizingTools(*this, ctx);
    add(kToolPolygonTrace, std::make_unique<PolygonTraceTool>(ctx));
    add(kToolTidyCrossings, std::make_unique<TidyCrossingsTool>(ctx));
    add(kToolMergeVectors, std::make_unique<MergeVectorsTool>(ctx));
    add(kToolTidyStraightCrossings, std::make_unique<TidyStraightCrossingsTool>(ctx));
    add(kToolJoinTwoSegments, std::make_unique<JoinTwoSegmentsTool>(ctx));
    // The extend and cut modes each get a BoundaryLineTool object of their own rather than one
    // shared through share.
    add(kToolExtendToBoundary, std::make_unique<BoundaryLineTool>(ctx));
    add(kToolCutAtBoundary, std::make_unique<BoundaryLineTool>(ctx));
    add(kToolRasterEraser, std::make_unique<RasterEraserTool>(ctx));
    add(kToolRasterPen, std::make_unique<RasterPenTool>(ctx));
    add(kToolColourSample, std::make_unique<ColourSampleTool>(ctx));
    add(kToolSpotRegion, std::make_unique<SpotRegionTool>(ctx));
    AddShapeTools(*this, ctx);
}

// The map owns each tool; adding an id again replaces and destroys the object it held before.
void ToolSet::add(int id, std::unique_ptr<Tool> tool) { m_tools[id] = std::move(tool); }

Tool* ToolSet::tool(int id) const {
    // Only one level of sharing is followed: the borrowed id is looked up directly in m_tools, not
    // through m_shared again.
    if (const auto sh = m_shared.find(id); sh != m_shared.end()) id = sh->second;
    const auto it = m_tools.find(id);
    return it == m_tools.end() ? nullptr : it->second.get();
}

bool ToolSet::choose(int id) {
    Tool* t = tool(id);
    if (!t) return false;
    if (t->needsVectors() && !m_ctx.store) return false;
    m_currentId = id;
    m_current = t;
    // start runs before toolChanged, so the listener sees the tool already current and started.
    t->start();
    if (m_ctx.toolChanged) m_ctx.toolChanged();
    return true;
}

}  // namespace kestrik
