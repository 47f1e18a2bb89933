// The configuration command (配置, "Config"): the settings the operator edits as a
// form, and what confirming it does. The vectorization-only fields (scope, character
// size, spur length) are not on the form; the auto-vectorization dialog owns them.
#pragma once

#include <filesystem>
#include <optional>

#include "base/operator.h"
#include "base/settings.h"

namespace kestrik {

inline constexpr int kConfigurationCommandId = 32824;

// The form filled with the current settings. Field keys are the settings' names.
Form ConfigurationForm(const Settings& current);

// The settings a confirmed form gives, starting from `current`: every field copied
// back and the character size reset to 0. Nullopt when a value is not acceptable (not
// a number, out of its field's range, a background value outside 150..250).
//
// The map-scale group shows the three scale ranges: a scale keeps its exact value while
// its range stays chosen, and choosing another range sets that range's largest scale
// (1:500, 1:5000 or 1:25000), so the line-symbol library always matches the range picked.
std::optional<Settings> SettingsFromConfigurationForm(const Form& form, const Settings& current);

enum class ConfigurationOutcome { Cancelled, Rejected, Applied };

// Shows the form; on a valid confirmation copies the values into `settings` and, when
// saving the configuration is on, writes kestrik.ini into `settingsDir` (a failed write
// is not reported; the settings in memory stand). A value that is not acceptable is
// reported with "输入值错!" and changes nothing.
ConfigurationOutcome RunConfigurationCommand(Operator& op, Settings& settings,
                                             const std::filesystem::path& settingsDir);

}  // namespace kestrik
