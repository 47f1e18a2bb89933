// What the view does with the mouse and the keyboard before (and instead of) a tool.
//
// Mouse: button downs set the tool's button flag and call its slot, button ups call
// the slot and clear the flag; moves write the status bar and call the tool. Without
// a vector store the mouse does nothing (the front end still sets the cursor and
// captures and releases the mouse).
//
// Keyboard: keys are told apart by their scan code (the key's position, not its
// character; extended keys have 0x100 added), as listed in ScanCode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "view/tool_set.h"

namespace kestrik {

namespace scan {
inline constexpr int kEnter = 0x1C, kD = 0x20, kH = 0x23, kC = 0x2E, kB = 0x30, kE = 0x12, kU = 0x16, kI = 0x17;
inline constexpr int kDelete = 0x153, kR = 0x13, kV = 0x2F, kTab = 0x0F, kRightShift = 0x36, kGrave = 0x29;
inline constexpr int kLeftShift = 0x2A, kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF7 = 0x41, kF8 = 0x42, kF9 = 0x43;
inline constexpr int kF11 = 0x57, kF12 = 0x58, kHome = 0x147, kEnd = 0x14F, kPageUp = 0x149, kPageDown = 0x151;
inline constexpr int kMinus = 0x0C, kEquals = 0x0D, kUp = 0x148, kLeft = 0x14B, kRight = 0x14D, kDown = 0x150;
inline constexpr int kT = 0x14, kO = 0x18, kL = 0x26, kX = 0x2D, kApostrophe = 0x28, kInsert = 0x152, kSpace = 0x39;
}  // namespace scan

// Eraser size steps of the erasers: 1, 5, 9, 13, 17, 25, 31; a size not in the list
// becomes 9.
int EraserSizeDown(int size);
int EraserSizeUp(int size);

class ViewInput {
public:
    ViewInput(ToolContext& ctx, ToolSet& tools);

    void leftDown(int x, int y);
    void leftUp(int x, int y);
    void rightDown(int x, int y);
    void rightUp(int x, int y);
    void mouseMove(int x, int y);

    // Handles a key by scan code with the mouse at client (mx, my). True when the key
    // meant something here.
    bool key(int scanCode, int mx, int my);

    // The status texts of a mouse position (pane 3 pixel position, pane 0 the current
    // attribute, pane 2 map coordinates or empty when the sheet is not located).
    std::string pixelText(double sheetX, double sheetY) const;
    std::string attributeText() const;

    // Hooks into the application for keys that choose commands or tools.
    std::function<void(int commandId)> runCommand;  // e.g. F9 text, F11/F12 check points
    std::function<void()> defineLineAttributes;     // F3 outside the special tools

    int eraserSize = 9;
    int rasterPenWidth = 3;
    int lastScanCode = 0;
    int arrowStep = 0;

private:
    bool keyAction(int scanCode, int mx, int my);
    void closeEditStep();
    void scroll(int dx, int dy);
    void zoomed(bool changed);

    ToolContext& m_ctx;
    ToolSet& m_tools;
};

}  // namespace kestrik
