// The colour-sampling tool (32969): a left click takes a sample of the line work to
// extract, a right click one of the background; moving the mouse shows, for the pixel
// under the cursor, the cluster value and the luminance in status pane 1. The sample
// list and its meaning live in the application; the tool reaches them through hooks.
//
// The delete-spot rectangle tool: the operator drags a rectangle around an example
// speck; when the button is released the hook runs spot measuring and erasing on it.
#pragma once

#include <functional>
#include <string>

#include "view/tool.h"
#include "view/view_tools.h"

namespace kestrik {

inline constexpr int kToolColourSample = 32969;
// The rectangle mode of "Delete spot in binary map" (chosen by the command, no button).
inline constexpr int kToolSpotRegion = 33042;

class ColourSampleTool : public Tool {
public:
    using Tool::Tool;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::Cross; }
    bool needsVectors() const override { return false; }

    // (sheet x, sheet y from the top, class 0 object / 1 background): adds a sample.
    std::function<void(int, int, int)> addSample;
    // The status text for the pixel under the cursor.
    std::function<std::string(int, int)> readout;

private:
    void take(int x, int y, int sampleClass);
};

class SpotRegionTool : public RangeTool {
public:
    using RangeTool::RangeTool;
    void OnLButtonUp(int x, int y) override;
    bool needsVectors() const override { return false; }

    // Runs with the dragged sheet rectangle (right and bottom exclusive).
    std::function<void(const SheetRect&)> regionChosen;
};

}  // namespace kestrik
