/*
 * Builds the directories the configuration stores are searched in, from environment variables read
 * through a replaceable lookup, and finds a named file in them. FromEnvironment fixes settingsDir
 * and dataDirs once. find then tries settingsDir before each data directory in order.
 */
#include "base/config_paths.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace kestrik {
namespace {

// An unset variable and one set to the empty string both come back as an empty string, so every
// test below treats them alike.
std::string envValue(const ConfigPaths::GetEnv& getEnv, const char* name) {
    const char* v = getEnv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

ConfigPaths ConfigPaths::FromEnvironment() {
    return FromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}

ConfigPaths ConfigPaths::FromEnvironment(const GetEnv& getEnv) {
    ConfigPaths p;
    const std::string home = envValue(getEnv, "KESTRIK_HOME");
    const std::string xdg = envValue(getEnv, "XDG_CONFIG_HOME");
    const std::string userHome = envValue(getEnv, "HOME");
    if (!home.empty()) {
        p.settingsDir = home;
    } else if (!xdg.empty() && std::filesystem::path(xdg).is_absolute()) {
        // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory
        // convention asks, so the directory cannot depend on where we were started.
        p.settingsDir = std::filesystem::path(xdg) / "kestrik";
    } else if (!userHome.empty()) {
        p.settingsDir = std::filesystem::path(userHome) / ".config" / "kestrik";
    }

    // A non-empty override replaces both compiled-in data directories rather than being searched
    // before them.
    const std::string dataOverride = envValue(getEnv, "KESTRIK_DATA_DIR");
    if (!dataOverride.empty()) {
        p.dataDirs.emplace_back(dataOverride);
    } else {
#ifdef KESTRIK_DATA_DIR
        p.dataDirs.emplace_back(KESTRIK_DATA_DIR);
#endif
#ifdef KESTRIK_SOURCE_DATA_DIR
        p.dataDirs.emplace_back(KESTRIK_SOURCE_DATA_DIR);
#endif
    }
    return p;
}

ConfigPaths ConfigPaths::InDirectory(std::filesystem::path dir) {
    ConfigPaths p;
    p.settingsDir = std::move(dir);
    return p;
}

std::optional<std::filesystem::path> ConfigPaths::find(std::string_view fileName) const {
    auto look = [&](const std::filesystem::path& dir) -> std::optional<std::filesystem::path> {
        // Skipped because an empty directory joined with the name would give a relative path,
        // resolved against the current directory.
        if (dir.empty()) return std::nullopt;
        std::filesystem::path candidate = dir / std::filesystem::path(fileName);
        std::error_code ec;
        // The error_code overload turns an unreadable or missing path into false instead of an
        // exception, so the search moves on to the next directory.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        return std::nullopt;
    };
    if (auto f = look(settingsDir)) return f;
    for (const auto& d : dataDirs)
        if (auto f = look(d)) return f;
    return std::nullopt;
}

}  // namespace kestrik
