// The vertex tools: delete segment (33007), delete vertex (33016), insert vertex
// (33009) and move vertex (33011). The left button picks the line (highlighted); the
// right button confirms on the same place (delete segment, delete vertex), gives the
// new vertex (insert) or drags the vertex nearest to it (move).
#pragma once

#include "vector/line_record.h"
#include "view/tool.h"

namespace kestrik {

// Shared by the pick-then-confirm tools: the picked line and its segment.
class PickedLineTool : public Tool {
public:
    using Tool::Tool;
    ToolCursor cursor() const override { return ToolCursor::Cross; }

protected:
    // Picks the line at the client point; true when one was found (then highlighted).
    bool pickLine(int x, int y, bool highlight);
    // Which vertex of the picked segment is nearer the client point.
    int nearerVertex(int x, int y) const;
    void done();

    RecordOffset m_line = kNoRecord;
    int m_segment = -1;
    int m_vertex = -1;
};

class DeleteSegmentTool : public PickedLineTool {
public:
    using PickedLineTool::PickedLineTool;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
};

// Deletes the vertex nearest to the click, confirmed with the right button there.
class DeleteVertexTool : public PickedLineTool {
public:
    using PickedLineTool::PickedLineTool;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
};

class InsertVertexTool : public PickedLineTool {
public:
    using PickedLineTool::PickedLineTool;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
};

class MoveVertexTool : public PickedLineTool {
public:
    using PickedLineTool::PickedLineTool;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnRButtonUp(int x, int y) override;

private:
    void xorBand();
    bool m_dragging = false;
    int m_downX = 0, m_downY = 0, m_x = 0, m_y = 0;
    VecPoint m_prev{-1, -1}, m_next{-1, -1};
};

}  // namespace kestrik
