// The vector eraser (32789): the left button rubs out the vector pixels under a square
// of the eraser's size on the screen and, when released, cuts the lines there; the
// right button drags a rectangle that is erased and cut at once, or, clicked without
// moving, deletes (or restores) the line there like the delete tool.
#pragma once

#include <memory>

#include "vector/erase_mask.h"
#include "view/tool.h"

namespace kestrik {

struct DigitizingShared;

// `shared` (may be null) gives the hook that tells raster ink under a pixel.
class VectorEraserTool : public Tool {
public:
    VectorEraserTool(ToolContext& ctx, std::shared_ptr<DigitizingShared> shared)
        : Tool(ctx), m_shared(std::move(shared)) {}

    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::Delete; }

    // Eraser size in screen pixels (1, 5, 9, 13, 17, 25, 31; the view's minus and
    // equals keys step it).
    int eraserSize = 9;
    const EraseMask& mask() const { return m_mask; }

    // Erases the vector pixels of the client rectangle cx +- hx, cy +- hy (each half
    // size at least 1) and marks the rectangle in the mask; with both half sizes 1 the
    // 5 x 5 pixels around the centre are marked. Public for the benchmarks.
    void EraseAt(int cx, int cy, int hx, int hy);

private:
    void cutAndRedraw(bool countEdit);
    void xorRect();
    bool isVectorColour(uint32_t c) const;

    std::shared_ptr<DigitizingShared> m_shared;
    EraseMask m_mask;
    bool m_erasing = false;
    bool m_dragging = false;
    int m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
};

}  // namespace kestrik
