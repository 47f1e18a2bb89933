// The commands of the Post-processing menu (clean-up, polygons, boundary points) and
// the join attributes form. Each prompt starts with the current setting; a typed value
// that is not a number or does not fit its 16-bit setting is refused with "输入值错!",
// and a value that asks for nothing (0 or less; a join scope outside 1..100) changes
// nothing. The long passes run under the wait cursor.
#pragma once

namespace kestrik {

class CommandRegistry;

namespace cmd {
inline constexpr int kDeleteShortLines = 32772;
inline constexpr int kConnectBrokenLines = 32781;
inline constexpr int kConnectZeroGap = 32983;
inline constexpr int kDeleteCharacters = 33001;
inline constexpr int kStraighten = 32953;
inline constexpr int kJoinEndPoints = 32957;
inline constexpr int kDefineJoinAttributes = 32945;
inline constexpr int kConstructPolygons = 32955;
inline constexpr int kCreateOverlayPoints = 32958;
inline constexpr int kBoundaryPointsAtCrossings = 32998;
inline constexpr int kBoundaryPointsOnLines = 32999;
}  // namespace cmd

// Prompt labels of the threshold commands.
inline constexpr const char* kMaxLengthPrompt = "最大长度(像素):";
inline constexpr const char* kMaxScopePrompt = "最大范围(像素):";
// Shown by the boundary-point commands when no vector file is open.
inline constexpr const char* kPleaseOpenFile = "Please open file!";

void AddPostprocCommands(CommandRegistry& registry);

}  // namespace kestrik
