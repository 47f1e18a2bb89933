// The editing tools on picked objects: delete/restore (32792), point attribute
// (32793) and line attribute (32794).
#pragma once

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
// whole chain. (The right button assigns the current elevation, a contour command not
// available here.)
class LineAttributeTool : public Tool {
public:
    using Tool::Tool;
    void OnLButtonDown(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::LineAttribute; }
};

}  // namespace kestrik
