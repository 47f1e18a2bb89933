/*
 * Turns clicks into sheet-pixel samples for addSample, cursor moves into a status readout, and a
 * finished rectangle drag into regionChosen.
 */
#include "view/colour_sample_tool.h"

#include <cmath>

#include "base/operator.h"

namespace kestrik {

namespace {
// Clamping before the floor keeps the int cast in range, and floor maps -0.5 to -1 rather than 0.
int sheetPixel(double v) { return static_cast<int>(std::floor(std::clamp(v, -1e9, 1e9))); }
}  // namespace

void ColourSampleTool::take(int x, int y, int sampleClass) {
    if (addSample) addSample(sheetPixel(m_ctx.sheetX(x)), sheetPixel(m_ctx.sheetY(y)), sampleClass);
}

void ColourSampleTool::OnLButtonDown(int x, int y) { take(x, y, 0); }
void ColourSampleTool::OnRButtonDown(int x, int y) { take(x, y, 1); }

void ColourSampleTool::OnMouseMove(int x, int y) {
    if (readout && m_ctx.op) m_ctx.op->setStatus(1, readout(sheetPixel(m_ctx.sheetX(x)), sheetPixel(m_ctx.sheetY(y))));
}

void SpotRegionTool::OnLButtonUp(int x, int y) {
    RangeTool::OnLButtonUp(x, y);
    if (regionChosen && !m_ctx.selectionRect.empty()) regionChosen(m_ctx.selectionRect);
}

}  // namespace kestrik
