// The raster eraser (32804) and the raster pen (32805): hand edits of the raster's
// pixels. Both work on a raster that is not true colour (the pen also refuses 16
// colours) and refuse points off the raster. They reach the raster through hooks the
// application installs, and report every change as a pixel rectangle so that only that
// part of the display is refreshed.
//
// Eraser: left button erases a square of `size` client pixels centred on the cursor
// (both ends included, so size 1 erases one pixel), and keeps erasing while dragged;
// a right-button drag erases the rectangle inside the band (its left, right and top
// edges stay). Pen: the first left click opens a segment, the next draws it with a
// square nib `width` pixels wide and closes it; a rubber line follows the mouse while
// a segment is open.
#pragma once

#include <functional>

#include "raster/raster_edit.h"
#include "raster/raster_image.h"
#include "view/tool.h"

namespace kestrik {

struct RasterToolHooks {
    std::function<RasterImage*()> raster;              // the open raster, null when none
    std::function<void(const PixelRect&)> pixelsEdited;  // after every change
};

class RasterEraserTool : public Tool {
public:
    using Tool::Tool;
    void start() override;
    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void drawRubberBand(Canvas& canvas) override;
    ToolCursor cursor() const override { return ToolCursor::Cross; }
    bool needsVectors() const override { return false; }

    RasterToolHooks hooks;
    int size = 9;  // client pixels; stepped by the minus and equals keys

private:
    RasterImage* editable() const;
    bool onRaster(int x, int y) const;
    void eraseAt(int x, int y);
    bool m_erasing = false;
    bool m_band = false;
    int m_ax = 0, m_ay = 0, m_bx = 0, m_by = 0;
};

class RasterPenTool : public Tool {
public:
    using Tool::Tool;
    void start() override;
    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void drawRubberBand(Canvas& canvas) override;
    ToolCursor cursor() const override { return ToolCursor::Cross; }
    bool needsVectors() const override { return false; }
    bool segmentOpen() const { return m_open; }

    RasterToolHooks hooks;
    int width = 3;  // sheet pixels; stepped by the minus and equals keys

private:
    int m_fromX = 0, m_fromY = 0;  // sheet pixel of the open segment's start
    int m_mouseX = 0, m_mouseY = 0;
    bool m_open = false;
    bool m_rubber = false;
};

}  // namespace kestrik
