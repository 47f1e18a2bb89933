/*
 * Reads and rewrites a small INI-style text line by line, and uses it to keep the last opened file
 * and a four-entry recent list in the settings directory. Lookups and edits work on string_view
 * lines split from the whole text. SetProfileValue returns a new text, which each writer stores
 * through an atomic write. Files larger than the size limit are never rewritten.
 */
#include "base/profile.h"

#include <cctype>
#include <vector>

#include "base/settings_io.h"

namespace kestrik {
namespace {

// A profile is a handful of lines; anything much larger is not ours and is neither
// read in full nor rewritten.
constexpr std::size_t kMaxProfileBytes = 1 << 20;

// A '\r' is stripped only at the end, so lines from a file with CRLF endings compare as if they
// had plain LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A final newline yields no empty last line: "a\n\nb\n" gives "a", "", "b", and empty text gives
// no lines at all.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// "[name]" gives name; any other line nullopt.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trim(line.substr(1, close - 1));
}

// "key=value" gives (key, value); any other line nullopt.
std::optional<std::pair<std::string_view, std::string_view>> keyValue(std::string_view line) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view k = trim(line.substr(0, eq));
    if (k.empty() || k.front() == ';' || k.front() == '#' || k.front() == '[') return std::nullopt;
    std::string_view v = trim(line.substr(eq + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return std::make_pair(k, v);
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section, std::string_view key) {
    bool inSection = false;
    for (std::string_view line : splitLines(text)) {
        if (auto s = sectionName(line)) {
            // A later header of the same section turns matching back on, so a key in a repeated
            // section is still found; the first match in file order wins.
            inSection = sameName(*s, section);
            continue;
        }
        if (!inSection) continue;
        if (auto kv = keyValue(line); kv && sameName(kv->first, key)) return std::string(kv->second);
    }
    return std::nullopt;
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
    const std::vector<std::string_view> lines = splitLines(text);
    // Quote a value that would not read back as itself: blanks at either end are
    // trimmed and one pair of enclosing quotes is removed on reading.
    std::string stored(value);
    if (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                           value.back() == '\t' || value.back() == '\r' || value.front() == '"'))
        stored = "\"" + stored + "\"";
    const std::string newLine = std::string(key) + "=" + stored;
    std::vector<std::string> out;
    bool inSection = false, sectionSeen = false, done = false;
    std::size_t lastInSection = 0;  // index in `out` after the section's last key line
    for (std::string_view line : lines) {
        if (auto s = sectionName(line)) {
            // Once the key is written, later headers of the same section pass through untouched,
            // so the key is never set twice.
            inSection = !done && sameName(*s, section);
            if (inSection) {
                sectionSeen = true;
                // Points just after the header, so a key added to an empty section goes right
                // below it.
                lastInSection = out.size() + 1;
            }
            out.emplace_back(line);
            continue;
        }
        if (inSection && !done) {
            if (auto kv = keyValue(line); kv && sameName(kv->first, key)) {
                out.push_back(newLine);
                done = true;
                continue;
            }
            // Blank lines do not move the insertion point, so a new key goes after the section's
            // last non-blank line, before the blank lines that set it off. For example,
            // "[A]\nx=1\n\n[B]" with y=2 in A gives "[A]\nx=1\ny=2\n\n[B]\n".
            if (!trim(line).empty()) lastInSection = out.size() + 1;
        }
        out.emplace_back(line);
    }
    if (!done) {
        if (sectionSeen) {
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(lastInSection), newLine);
        } else {
            out.push_back("[" + std::string(section) + "]");
            out.push_back(newLine);
        }
    }
    // Each line gets a '\n', so the result always ends with a newline, and a '\r' left at the end
    // of an untouched line is written back as it was.
    std::string result;
    for (const auto& l : out) {
        result += l;
        result += '\n';
    }
    return result;
}

std::string LoadLastOpenedFile(const std::filesystem::path& settingsDir) {
    if (settingsDir.empty()) return std::string(kLastOpenedDefault);
    auto text = settings_io::readFilePrefix(settingsDir / std::filesystem::path(kProfileFileName), kMaxProfileBytes);
    if (!text) return std::string(kLastOpenedDefault);
    auto v = FindProfileValue(*text, kLastOpenedSection, kLastOpenedKey);
    return v ? *v : std::string(kLastOpenedDefault);
}

namespace {
std::optional<std::string> readProfile(const std::filesystem::path& file) {
    std::string text;
    // One byte over the limit is requested so that an over-size file can be told apart from one
    // exactly at the limit. When nothing is read, the profile starts from an empty text.
    if (auto existing = settings_io::readFilePrefix(file, kMaxProfileBytes + 1)) {
        if (existing->size() > kMaxProfileBytes) return std::nullopt;
        text = std::move(*existing);
    }
    return text;
}
std::string recentKey(std::size_t i) { return "File" + std::to_string(i + 1); }
}  // namespace

std::vector<std::string> LoadRecentFiles(const std::filesystem::path& settingsDir) {
    std::vector<std::string> files;
    if (settingsDir.empty()) return files;
    auto text = settings_io::readFilePrefix(settingsDir / std::filesystem::path(kProfileFileName), kMaxProfileBytes);
    if (!text) return files;
    for (std::size_t i = 0; i < kRecentFileCount; ++i) {
        auto v = FindProfileValue(*text, kRecentSection, recentKey(i));
        // Empty slots are skipped, so gaps in File1..File4 close up in the returned list.
        if (v && !v->empty()) files.push_back(*v);
    }
    return files;
}

bool AddRecentFile(const std::filesystem::path& settingsDir, std::string_view path) {
    if (settingsDir.empty() || path.empty()) return false;
    if (path.find_first_of("\r\n") != std::string_view::npos) return false;
    const std::filesystem::path file = settingsDir / std::filesystem::path(kProfileFileName);
    // Read first only to refuse an over-size profile. The list itself comes from LoadRecentFiles
    // below, which reads the file again.
    auto text = readProfile(file);
    if (!text) return false;
    std::vector<std::string> files{std::string(path)};
    for (const std::string& f : LoadRecentFiles(settingsDir))
        if (f != path && files.size() < kRecentFileCount) files.push_back(f);
    for (std::size_t i = 0; i < kRecentFileCount; ++i)
        *text = SetProfileValue(*text, kRecentSection, recentKey(i), i < files.size() ? files[i] : "");
    return settings_io::writeFileAtomically(file, *text);
}

bool SaveLastOpenedFile(const std::filesystem::path& settingsDir, std::string_view path) {
    if (settingsDir.empty()) return false;
    if (path.find_first_of("\r\n") != std::string_view::npos) return false;
    const std::filesystem::path file = settingsDir / std::filesystem::path(kProfileFileName);
    std::string text;
    if (auto existing = settings_io::readFilePrefix(file, kMaxProfileBytes + 1)) {
        if (existing->size() > kMaxProfileBytes) return false;
        text = std::move(*existing);
    }
    return settings_io::writeFileAtomically(file, SetProfileValue(text, kLastOpenedSection, kLastOpenedKey, path));
}

}  // namespace kestrik
