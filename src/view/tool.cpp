/*
 * Converts client points to sheet pixels and hands tool state to edits; the store's copy of zoom
 * and origin takes precedence over the view's, so syncView must follow any view change for the two
 * to agree.
 */
#include "view/tool.h"

#include "vector/vector_store.h"

namespace kestrik {

double ToolContext::sheetX(double cx) const {
    if (!store) return view ? view->sheetX(cx) : cx;
    const OutputState& o = store->output();
    const double x = cx * o.zoom + o.displayOriginX;
    // When zoom is under 1 the result is moved back half a pixel, e.g. zoom 0.5, origin 10 and cx
    // 4 give 12 - 0.5 = 11.5.
    return o.zoom < 1.0f ? x - 0.5 : x;
}

double ToolContext::sheetY(double cy) const {
    if (!store) return view ? view->sheetY(cy) : cy;
    const OutputState& o = store->output();
    const double y = cy * o.zoom + o.displayOriginY;
    return o.zoom < 1.0f ? y - 0.5 : y;
}

EditContext ToolContext::editContext() {
    EditContext e(*store, pick);
    e.op = op;
    e.canvas = canvas;
    e.view = view;
    e.invalidate = invalidate;
    e.symbolForCode = symbolForCode;
    return e;
}

void ToolContext::syncView() {
    if (store && view) view->syncTo(store->output());
}

}  // namespace kestrik
