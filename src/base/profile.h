// The profile: a small text file of named values in sections, in the settings
// directory, kept apart from the binary settings block. It holds the file last opened,
// under section [OldName], key `AllKestrikCode`, "null" when none was:
//
//   [OldName]
//   AllKestrikCode=/home/op/sheets/h-50-1.tif
//
// Section and key names match without regard to case, blanks around names and values
// are ignored, and a value may be wrapped in double quotes. Writing a value keeps every
// other line of the file as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrik {

inline constexpr std::string_view kProfileFileName = "profile.ini";
inline constexpr std::string_view kLastOpenedSection = "OldName";
inline constexpr std::string_view kLastOpenedKey = "AllKestrikCode";
inline constexpr std::string_view kLastOpenedDefault = "null";

// The value of `key` in `section` of a profile text; nullopt when absent.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section, std::string_view key);

// The profile text with `key` in `section` set to `value`: an existing key is replaced
// in place, a missing key is appended to its section, a missing section to the end.
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

// The file last opened, or "null".
std::string LoadLastOpenedFile(const std::filesystem::path& settingsDir);

// Remembers the file last opened. False when the profile cannot be written, or when
// the path holds a line break (it would not read back as one value).
bool SaveLastOpenedFile(const std::filesystem::path& settingsDir, std::string_view path);

// The most-recently-used list: up to four files, newest first, in section
// [Recent File List] as File1..File4.
inline constexpr std::string_view kRecentSection = "Recent File List";
inline constexpr std::size_t kRecentFileCount = 4;
std::vector<std::string> LoadRecentFiles(const std::filesystem::path& settingsDir);
// Puts `path` at the head of the list (once; the oldest falls off) and writes the
// profile. False when it cannot be written or the path holds a line break.
bool AddRecentFile(const std::filesystem::path& settingsDir, std::string_view path);

}  // namespace kestrik
