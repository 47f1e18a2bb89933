// Helpers shared by the symbol-library readers: reading a library file with a size
// limit, walking its text lines, and parsing numbers with their ranges checked. Every
// library file is untrusted input: the readers report what is wrong and where.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrik::symbol_text {

// The largest library file read: the biggest line library (7500 elements of a few
// short lines each) is well under a megabyte.
inline constexpr std::size_t kMaxLibraryBytes = 16u << 20;

enum class ReadStatus { Ok, Missing, TooLarge, Unreadable };

// The whole file, or why not.
ReadStatus readLibraryFile(const std::filesystem::path& file, std::string& bytes);

// Why a file that exists could not be read ("<file>: ..."); empty for Ok.
std::string readFailure(ReadStatus status, std::string_view fileName);

// Lines of a text, CR LF or LF ended; a line longer than `maxLength` is cut there.
class TextLines {
public:
    explicit TextLines(std::string_view text, std::size_t maxLength = std::string_view::npos)
        : m_text(text), m_maxLength(maxLength) {}

    // The next line without its end, or nullopt at the end of the text.
    std::optional<std::string_view> next();
    // 1-based number of the line last returned.
    int lineNumber() const { return m_line; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_maxLength;
    int m_line = 0;
};

std::string_view trim(std::string_view s);

// The whole text (blanks around it allowed) as a decimal integer in [lo, hi].
std::optional<long long> parseInteger(std::string_view s, long long lo, long long hi);
// Like C's atoi over a prefix: leading blanks, a sign and digits; nullopt when there
// are no digits or the number leaves [lo, hi].
std::optional<long long> parseIntegerPrefix(std::string_view s, long long lo, long long hi);
// The whole text as a finite real number.
std::optional<double> parseReal(std::string_view s);

// "<file>: line <n>: <what>"
std::string errorAt(std::string_view file, int line, std::string_view what);

}  // namespace kestrik::symbol_text
