// The command table: the main menu in its order, with every command's id, its Chinese
// and English texts and its key, and the tool modes with their tool-bar names and tips.
// The front end builds its menus and tool bars from these tables; whether a command can
// run is the front end's business (commands whose handler is not there are shown
// disabled).
#pragma once

#include <span>
#include <string_view>

namespace kestrik {

struct CommandEntry {
    int id = 0;                // 0: a separator
    std::string_view chinese;  // the menu text shown
    std::string_view english;
    std::string_view shortcut;     // key shown with the item, "" for none ("Ctrl+O", "F5", ...)
    bool englishMenuOnly = false;  // present only in the English menu
};

struct MenuDefinition {
    std::string_view chinese;
    std::string_view english;
    std::span<const CommandEntry> commands;
};

struct ToolDefinition {
    int id = 0;
    std::string_view name;  // short name of the tool
    std::string_view tip;   // tool-bar tip, as shown
};

std::span<const MenuDefinition> MenuTable();
// Tool modes in the order of the second tool bar.
std::span<const ToolDefinition> ToolTable();
// The buttons of the first tool bar (command ids; 0 separates groups).
std::span<const int> MainToolBar();

const CommandEntry* FindCommand(int id);
const ToolDefinition* FindTool(int id);

// Keyboard accelerators of the main frame that are not view keys.
struct Accelerator {
    std::string_view key;  // "Ctrl+O", "Alt+Backspace", ...
    int id = 0;            // command id; the framework's own ids for edit and pane keys
};
std::span<const Accelerator> AcceleratorTable();

// Command ids that are used by name.
namespace cmd {
inline constexpr int kOpen = 33002;
inline constexpr int kConfig = 32824;
inline constexpr int kSaveVector = 32803;
inline constexpr int kExit = 57665;
inline constexpr int kControlLayer = 32907;
inline constexpr int kDeleteLayer = 32933;
inline constexpr int kRestoreLayer = 32935;
inline constexpr int kChangeLayer = 32934;
inline constexpr int kAutoVectorize = 32775;
inline constexpr int kOneToOne = 32795;
inline constexpr int kWholeSheet = 32796;
inline constexpr int kZoomIn = 32797;
inline constexpr int kZoomOut = 32798;
inline constexpr int kShowRaster = 32812;
inline constexpr int kHideRaster = 32813;
inline constexpr int kShowVectors = 32814;
inline constexpr int kHideVectors = 32815;
inline constexpr int kSymbolized = 32845;
inline constexpr int kPlain = 32846;
inline constexpr int kShowElevations = 32929;
inline constexpr int kHideElevations = 32930;
inline constexpr int kRedraw = 32922;
inline constexpr int kAttributeBar = 33017;
inline constexpr int kText = 32831;
}  // namespace cmd

}  // namespace kestrik
