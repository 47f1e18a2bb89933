// The edge-matching commands: clip margins, clip, extend, loading the sheet to the
// right or below, the automatic seam join and the two saves. While a second sheet is
// loaded the store's ordinary save (Save Vector, the autosave) writes only the main
// sheet's records under its own header.
#pragma once

namespace kestrik {

class CommandRegistry;

namespace cmd {
inline constexpr int kDefineClipRectangle = 32936;
inline constexpr int kVectorExtend = 32937;
inline constexpr int kClipVector = 32938;
inline constexpr int kAutoVectorJoin = 32940;
inline constexpr int kSaveMainVector = 32941;
inline constexpr int kSaveSecondVector = 32942;
inline constexpr int kLoadSecondRight = 32943;
inline constexpr int kLoadSecondDown = 32944;
inline constexpr int kEdgeMatchOptions = 33018;  // the clip margins and the join checks
}  // namespace cmd

inline constexpr const char* kVecFilter = "(*.vec)|*.VEC||";
// Refusals of this workstation's own (a second sheet loaded twice, clipped under, or
// not loaded when a command needs it).
inline constexpr const char* kSecondSheetAlreadyLoaded = "A second vector file is already loaded: save it first.";
inline constexpr const char* kSecondSheetLoadedNoClip = "A second vector file is loaded: clip before loading it.";
inline constexpr const char* kNoSecondSheet = "No second vector file is loaded.";

void AddEdgeMatchCommands(CommandRegistry& registry);

}  // namespace kestrik
