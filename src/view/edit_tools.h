// The editing tools on picked objects: delete/restore (32792), point attribute
// (32793) and line attribute (32794).
#pragma once

#include <functional>

#include "vector/record_kind.h"
#include "view/tool.h"

namespace kestrik {

// Deletes the chain of the live line at sheet point (px, py), or, when there is none,
// restores the chain of the deleted line there.
void DeleteOrRestoreLineAt(ToolContext& ctx, double px, double py);

// Left button: delete the chain of the live line under the mouse, or, when there is
// none, restore the chain of the deleted line there. Right button: delete the point.
class DeleteTool : public Tool {
public:
    using Tool::Tool;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::Delete; }
};

// Left button: a new point with the current point attributes; the current elevation
// then grows by the increment. Right button: edit the attributes of the point there.
class PointAttributeTool : public Tool {
public:
    using Tool::Tool;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::PointAttribute; }
};

// Left button: edit the attributes of the line under the mouse and give them to its
// whole chain. Right button: assign the current line attributes (the current
// elevation): pressed inside the sheet it starts a rubber-band line; released within
// 2 pixels of the start (both axes) it is a click on the nearest line, otherwise a
// drag across contours. The work of both is the contour area's, reached through the
// hooks (the tool does nothing with the right button while they are empty).
class LineAttributeTool : public Tool {
public:
    using Tool::Tool;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void drawRubberBand(Canvas& canvas) override;
    ToolCursor cursor() const override { return ToolCursor::LineAttribute; }

    // A right click found this line (nearest to the click).
    std::function<void(RecordOffset line)> assignClick;
    // A right drag from (x0, y0) to (x1, y1), sheet pixels, the end kept on the sheet.
    std::function<void(double x0, double y0, double x1, double y1)> assignDrag;

    // While set (and no drag is under way), each move shows the attributes of the line
    // nearest the cursor in the status bar and its elevation beside the cursor.
    bool showElevationWhileMoving = false;
    bool dragging() const { return m_band; }

private:
    void xorBand();
    void showNearestElevation(int x, int y);
    int m_ax = 0, m_ay = 0, m_bx = 0, m_by = 0;  // client points of the band
    double m_sx = 0, m_sy = 0;                   // sheet point where the drag started
    bool m_band = false;
    bool m_label = false;  // an elevation label is drawn on the view
};

}  // namespace kestrik
