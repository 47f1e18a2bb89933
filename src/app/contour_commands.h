// The contour commands of the Attribute and Display menus: the line and point checks
// (start, and continue with F2 / F8), the elevation colours, showing elevations while
// the mouse moves, and the sheet quality report; and the work of the line-attribute
// tool's right button (a click or a drag that assigns the current elevation).
//
// The checks' intervals, step and resume places live in the document
// (Document::contourCheck), so they survive between commands and start again from the
// defaults when another sheet is opened.
#pragma once

#include "app/command_registry.h"
#include "contour/contour_check.h"

namespace kestrik {

void AddContourCommands(CommandRegistry& registry);

// Fills the hooks of the line-attribute tool (32794) with the assignment work.
void InstallContourTool(ToolSet& tools, CommandHost& host);

// The right button's work, for the tool hooks and the tests: a click on `line` gives
// its chain the current line attributes and steps E by Δ; a drag from (x0, y0) to
// (x1, y1) assigns along the drag and reports how many contours it met.
void ContourAssignClick(CommandHost& host, RecordOffset line);
void ContourAssignDrag(CommandHost& host, double x0, double y0, double x1, double y1);

// Shows a contradiction on the view (scrolled so that its first place is in view: the
// two elevations beside it, a dotted cyan line joining the places and a cross at each)
// and asks "Value Error" with the buttons continue / quit. True to go on.
bool ShowContradiction(CommandHost& host, const Contradiction& c);

namespace contour_cmd {
inline constexpr int kStartLineCheck = 32802;
inline constexpr int kContinueLineCheck = 32808;   // F2
inline constexpr int kStartPointCheck = 32950;
inline constexpr int kContinuePointCheck = 32951;  // F8
inline constexpr int kContourColours = 32949;
inline constexpr int kShowElevationWhileMoving = 32952;
inline constexpr int kSheetQuality = 33120;
}  // namespace contour_cmd

}  // namespace kestrik
