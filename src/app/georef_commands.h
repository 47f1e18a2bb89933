// The georeferencing commands of the Locate, Registration, File and Vector menus:
// locating by sheet number or by points, Trans. Coordinate, clearing, the export
// scale, the trapezoid frame, the locating grid file, registration control points and
// their solve, the matched vector file and the check points.
//
// Their state (the locating point table with its LocateMode, the grid, the frame
// edges, the registration parameters) lives in the locating tool mode (32782), so the
// tool's clicks and these commands work on the same data.
#pragma once

#include "app/command_registry.h"

namespace kestrik {

void AddGeorefCommands(CommandRegistry& registry);

// Command ids of this area.
namespace georef_cmd {
inline constexpr int kLocateBySheetNumber = 33003;
inline constexpr int kDrawSheetFrame = 33019;
inline constexpr int kLocate = 32773;
inline constexpr int kTransCoordinate = 32774;
inline constexpr int kClearLocatingPoints = 32800;
inline constexpr int kSetScale = 32801;
inline constexpr int kOpenMatchedVectorFile = 32842;
inline constexpr int kOpenLocatingGridFile = 32981;
inline constexpr int kSelectCheckPoints = 32863;
inline constexpr int kCheckPointError = 32864;
// Registration control points; the Raster menu's mosaic control points have an id of
// their own and run the same mode (both sheets of a mosaic carry numbered points).
inline constexpr int kSelectControlPoints = 32849;
inline constexpr int kRestoreControlPoints = 32872;
inline constexpr int kSolveRegistration = 32838;
inline constexpr int kGrossError = 32851;
inline constexpr int kSelectRasterCheckPoints = 32859;  // F11
inline constexpr int kSelectMapCheckPoints = 32860;     // F12
inline constexpr int kRegistrationError = 32861;
inline constexpr int kClearCheckPoints = 32862;
inline constexpr int kShowCheckPoints = 32875;
}  // namespace georef_cmd

}  // namespace kestrik
