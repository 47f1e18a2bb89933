// The tool framework. The application owns one tool object per tool mode for the
// whole run; the view forwards every mouse message to the current one. A tool's five
// slots receive client coordinates (screen pixels in the view); the tool converts
// them to sheet pixels through the store's copy of scale and display origin.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vector/attribute_block.h"
#include "view/edit_action.h"
#include "view/picking.h"
#include "view/sheet_painter.h"
#include "view/viewport.h"

namespace kestrik {

class VectorStore;
class Canvas;
class Operator;
class LayerTable;

enum class ToolCursor { Arrow, Cross, Zoom, Hand, Delete, PointAttribute, LineAttribute };

// The digitizing attributes the attribute panel edits.
struct AttributeState {
    AttributeBlock point = AttributeBlock::defaults(0, 0xFFFFFF);
    AttributeBlock line = AttributeBlock::defaults(0, 0xFFFFFF);
    double increment = 0;  // added to the current elevation after each assignment
};

// Everything a tool reaches: the store (null when no vectors are open), the view, the
// back-buffer canvas, the operator, the layer table, the pick result, the current
// attributes and the range chosen by the range tool.
struct ToolContext {
    VectorStore* store = nullptr;
    Viewport* view = nullptr;
    Canvas* canvas = nullptr;
    Operator* op = nullptr;
    const LayerTable* layers = nullptr;
    DisplayOptions* display = nullptr;
    PickResult pick;
    AttributeState attributes;
    SheetRect selectionRect;            // set by the range tool; empty when none
    std::function<void()> invalidate;   // records changed: repaint
    std::function<void()> viewChanged;  // scale or origin changed: extents and repaint
    std::function<uint16_t(int32_t)> symbolForCode;
    std::function<void()> toolChanged;  // a tool mode was chosen (buttons, cursor)

    // Client point to sheet pixels through the store's display state (the view's
    // when no store is open).
    double sheetX(double clientX) const;
    double sheetY(double clientY) const;
    EditContext editContext();
    // Copies the view's scale and origin into the store.
    void syncView();
};

class Tool {
public:
    explicit Tool(ToolContext& ctx) : m_ctx(ctx) {}
    virtual ~Tool() = default;
    virtual void OnLButtonDown(int, int) {}
    virtual void OnMouseMove(int, int) {}
    virtual void OnLButtonUp(int, int) {}
    virtual void OnRButtonDown(int, int) {}
    virtual void OnRButtonUp(int, int) {}

    // Run when the tool's mode is chosen.
    virtual void start() {}
    // Enter (open) or D, H, C (closed): finishes the line the tool is building; true
    // when the key was used.
    virtual bool finish(bool /*closed*/) { return false; }
    // Redraws the tool's rubber band at the end of a paint.
    virtual void drawRubberBand(Canvas&) {}
    virtual ToolCursor cursor() const { return ToolCursor::Arrow; }
    // Tools that act on vectors are chosen only while a store exists.
    virtual bool needsVectors() const { return true; }

    bool leftButtonDown = false;
    bool rightButtonDown = false;

protected:
    ToolContext& m_ctx;
};

}  // namespace kestrik
