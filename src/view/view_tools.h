// The view tools: zoom (32968), move sheet (32965) and choose range (32823).
#pragma once

#include "view/tool.h"

namespace kestrik {

// Left button zooms in around the cursor, right button zooms out.
class ZoomTool : public Tool {
public:
    using Tool::Tool;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::Zoom; }
    bool needsVectors() const override { return false; }
};

// Drags the sheet with the left button.
class PanTool : public Tool {
public:
    using Tool::Tool;
    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::Hand; }
    bool needsVectors() const override { return false; }

private:
    int m_startX = 0, m_startY = 0, m_originX = 0, m_originY = 0;
};

// Drags a rectangle with the left button; its sheet rectangle becomes the range.
class RangeTool : public Tool {
public:
    using Tool::Tool;
    void start() override;
    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void drawRubberBand(Canvas& canvas) override;
    ToolCursor cursor() const override { return ToolCursor::Arrow; }

private:
    void xorBand();
    int m_ax = 0, m_ay = 0, m_bx = 0, m_by = 0;
    bool m_band = false;
};

}  // namespace kestrik
