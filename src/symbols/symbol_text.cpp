/*
 * Reads a library file whole into a string, after checking that it is a regular file no larger
 * than kMaxLibraryBytes. It then provides what a reader needs to walk that text. TextLines hands
 * out each line as a view into the caller's text, trim and the three parsers turn fields into
 * range-checked numbers, and readFailure and errorAt build the messages. TextLines holds only
 * views, so the text it was built on must outlive every line it returns.
 */
#include "symbols/symbol_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace kestrik::symbol_text {

ReadStatus readLibraryFile(const std::filesystem::path& file, std::string& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return ReadStatus::Missing;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) return ReadStatus::Unreadable;
    if (size > kMaxLibraryBytes) return ReadStatus::TooLarge;
    std::ifstream in(file, std::ios::binary);
    // A file that passed the checks above but cannot be opened is reported as Missing, not
    // Unreadable.
    if (!in) return ReadStatus::Missing;
    // The buffer is sized from file_size and then cut to gcount, so a file that shrank before the
    // read yields only the bytes read, not trailing zeros; a short read sets eof and fail but not
    // bad, so it still returns Ok.
    bytes.assign(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return ReadStatus::Unreadable;
    return ReadStatus::Ok;
}

std::string readFailure(ReadStatus status, std::string_view fileName) {
    std::string s(fileName);
    switch (status) {
        case ReadStatus::Ok:
            return {};
        case ReadStatus::Missing:
            return s + ": no such file";
        case ReadStatus::TooLarge:
            // kMaxLibraryBytes is 16 << 20, so shifting it right by 20 prints 16.
            return s + ": larger than " + std::to_string(kMaxLibraryBytes >> 20) + " MiB";
        case ReadStatus::Unreadable:
            // Unreadable falls through to the shared message below, which also serves any value
            // outside the listed enumerators.
            break;
    }
    return s + ": cannot be read";
}

std::optional<std::string_view> TextLines::next() {
    // m_pos moves one past each newline, so a text ending in '\n' gives no empty final line: "a\n"
    // yields "a" and then nullopt.
    if (m_pos >= m_text.size()) return std::nullopt;
    std::size_t end = m_text.find('\n', m_pos);
    if (end == std::string_view::npos) end = m_text.size();
    std::string_view line = m_text.substr(m_pos, end - m_pos);
    m_pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The cut comes after the CR is stripped, so a CR never counts toward the limit.
    if (line.size() > m_maxLength) line = line.substr(0, m_maxLength);
    ++m_line;
    return line;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

namespace {

// Parses [sign]digits at the start of s; returns the count of characters used (0 when
// there are no digits). Saturates instead of overflowing.
std::size_t scanInteger(std::string_view s, long long& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::size_t digits = 0;
    long long v = 0;
    // Digits stop adding once v reaches 10^15, so v stays below 10^16 and never overflows, but i
    // still walks every digit. For example, twenty nines keep sixteen of them (9999999999999999)
    // and consume all twenty characters.
    constexpr long long kCap = 1'000'000'000'000'000LL;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (v < kCap) v = v * 10 + (s[i] - '0');
        ++i;
        ++digits;
    }
    // A lone sign or no digits returns 0 and leaves value untouched.
    if (digits == 0) return 0;
    value = negative ? -v : v;
    return i;
}

}  // namespace

std::optional<long long> parseInteger(std::string_view s, long long lo, long long hi) {
    s = trim(s);
    long long v = 0;
    std::size_t used = scanInteger(s, v);
    // used != s.size() rejects trailing text after the trim, such as "12a" or "1 2".
    if (used == 0 || used != s.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

std::optional<long long> parseIntegerPrefix(std::string_view s, long long lo, long long hi) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    long long v = 0;
    if (scanInteger(s, v) == 0 || v < lo || v > hi) return std::nullopt;
    return v;
}

std::optional<double> parseReal(std::string_view s) {
    s = trim(s);
    // The 64-character cap bounds the copy, which strtod needs as a terminated string.
    if (s.empty() || s.size() > 64) return std::nullopt;
    std::string copy(s);
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(copy.c_str(), &end);
    // This rejects trailing text, ERANGE results, and the infinities and NaN that strtod accepts
    // as text.
    if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string errorAt(std::string_view file, int line, std::string_view what) {
    std::string s(file);
    s += ": line ";
    s += std::to_string(line);
    s += ": ";
    s += what;
    return s;
}

}  // namespace kestrik::symbol_text
