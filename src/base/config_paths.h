// Where the configuration stores live.
//
// The settings directory is the operator's own: `$KESTRIK_HOME` when set, else
// `$XDG_CONFIG_HOME/kestrik`, else `~/.config/kestrik`. It is created on the first save.
// Files are looked up there first and then in the installed data directories (the
// shipped symbol libraries and default tables): `$KESTRIK_DATA_DIR` when set, else the
// directory the build installs to, then the source tree's data directory so that a
// build that was never installed still finds them.
//
// Nothing here changes the process's current directory; every path is absolute or
// explicitly relative to what the caller passed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrik {

struct ConfigPaths {
    std::filesystem::path settingsDir;            // empty when no home is known
    std::vector<std::filesystem::path> dataDirs;  // searched in order after settingsDir

    // Looks a variable up; returns null when unset. Tests pass a table.
    using GetEnv = std::function<const char*(const char*)>;

    static ConfigPaths FromEnvironment();
    static ConfigPaths FromEnvironment(const GetEnv& getEnv);
    // Only `dir`, no data directories: what the tests use.
    static ConfigPaths InDirectory(std::filesystem::path dir);

    // The first existing regular file called `fileName` in settingsDir, then dataDirs.
    std::optional<std::filesystem::path> find(std::string_view fileName) const;
};

}  // namespace kestrik
