// The tools that act on picked objects: choose direction (32786), select object
// (32835: select, drag, Delete deletes, I copies), snapping point attribute (32927)
// and point symbol direction (32964).
#pragma once

#include "view/shape_tools.h"

namespace kestrik {

// Left button: the direction of the line there is marked at the mouse. Right button:
// the line there is reversed.
class ChooseDirectionTool : public RubberBandTool {
public:
    using RubberBandTool::RubberBandTool;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
};

// What the select tool holds.
struct Selection {
    RecordOffset record = kNoRecord;
    int kind = -1;  // a RecordKind value
    bool empty() const { return record == kNoRecord; }
};

// Left button: selects the text, circle or arc there, else the point or line (a line
// with the chain joined to it); a drag moves the selection by the drag. Delete deletes
// the selection, I copies it (the copy, shifted by kCopyOffset pixels right and down,
// becomes the selection).
class SelectTool : public RubberBandTool {
public:
    static constexpr float kCopyOffset = 10.0f;
    using RubberBandTool::RubberBandTool;
    void start() override;
    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    bool deleteSelected();
    bool copySelected();
    const Selection& selection() const { return m_sel; }

private:
    void highlight();
    Selection m_sel;
    VecPoint m_from{};
};

// Left button: a new point with the current point attributes on the nearest vertex
// of the line there. Right button: the point there takes the current point attributes.
class SnapPointAttributeTool : public RubberBandTool {
public:
    using RubberBandTool::RubberBandTool;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::PointAttribute; }
};

// Left drag from a point symbol: the symbol turns to point at the release point.
// Right button: the symbol there is set upright again (angle 0).
class PointSymbolDirectionTool : public RubberBandTool {
public:
    using RubberBandTool::RubberBandTool;
    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;

private:
    RecordOffset m_point = kNoRecord;
    VecPoint m_at{};
};

void AddObjectTools(ToolSet& tools, ToolContext& ctx);

}  // namespace kestrik
