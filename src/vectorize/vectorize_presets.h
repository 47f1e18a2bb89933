// Named sets of vectorization settings, reachable by name from the dialog, the
// command line and code (a future scan-to-vectors command starts from the same
// settings as the vectorize command).
#pragma once

#include <string>
#include <string_view>

#include "vectorize/vectorize_settings.h"

namespace kestrik {

// "scan": worn sheets and real scans. Turns on contour gap closing, glyph removal by
// shape and dash assembly; a character size of 0 becomes 15 pixels (glyph removal and
// character deletion need one). Everything else keeps the given values.
inline constexpr std::string_view kScanPresetName = "scan";
// How the dialog names it.
inline constexpr std::string_view kScanPresetLabel = "扫描图 worn/real scan";

// The scan preset applied over `base` (by default the settings of a fresh dialog).
VectorizeSettings scanPresetSettings(VectorizeSettings base = VectorizeSettings{});

// Applies the preset called `name` to `s`; false (s unchanged) for an unknown name.
bool applyVectorizePreset(std::string_view name, VectorizeSettings& s);

}  // namespace kestrik
