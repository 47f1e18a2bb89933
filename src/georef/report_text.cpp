/*
 * Builds report text in memory and reads stored report bytes back. ReportWriter collects formatted
 * UTF-8 and converts it to GB 2312 with CR LF only when stored. ReportReader walks a byte view
 * with one cursor that word, number and line reads share, so mixed reads continue where the last
 * one stopped; afterGrossErrorLine uses those line reads to find where text continues after the
 * gross-error line.
 */
#include "georef/report_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/text_encoding.h"

namespace kestrik {

namespace {
constexpr size_t kLineChars = 149;
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
}  // namespace

void ReportWriter::printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    // The first pass only measures, on a copy, because a va_list cannot be reused after vsnprintf
    // has walked it; a result of 0 or a negative error leaves the text unchanged.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, ap);
        m_text.append(buf.data(), static_cast<size_t>(n));
    }
    va_end(ap);
}

std::string ReportWriter::stored() const {
    const std::string gb = utf8ToGb2312(m_text);
    std::string out;
    out.reserve(gb.size() + gb.size() / 16);
    for (char c : gb) {
        // GB 2312 double-byte characters use only bytes 0xA1 and above, so each '\n' byte here is
        // a real line end.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::optional<std::string> ReportReader::word() {
    while (m_pos < m_data.size() && isBlank(m_data[m_pos])) ++m_pos;
    if (m_pos >= m_data.size()) return std::nullopt;
    const size_t start = m_pos;
    while (m_pos < m_data.size() && !isBlank(m_data[m_pos])) ++m_pos;
    return std::string(m_data.substr(start, m_pos - start));
}

std::optional<double> ReportReader::number() {
    auto w = word();
    if (!w) return std::nullopt;
    // The word is consumed even when it is not a number, so a failed read cannot be retried on the
    // same word.
    return parseNumberWord(*w);
}

bool ReportReader::skipLine() { return line().has_value(); }

std::optional<std::string> ReportReader::line() {
    if (m_pos >= m_data.size()) return std::nullopt;
    const size_t start = m_pos;
    size_t n = 0;
    // A line longer than 149 bytes comes back in pieces, and the next call returns the rest.
    while (m_pos < m_data.size() && n < kLineChars) {
        const char c = m_data[m_pos++];
        ++n;
        if (c == '\n') break;
    }
    std::string s(m_data.substr(start, m_pos - start));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

const std::string& grossErrorMarker() {
    static const std::string marker = utf8ToGb2312("粗差点号");
    return marker;
}

size_t afterGrossErrorLine(std::string_view bytes, bool* found) {
    ReportReader r(bytes);
    const std::string& marker = grossErrorMarker();
    size_t lineStart = 0;
    while (auto l = r.line()) {
        // The raw line may start with the marker; compare its first 8 bytes. The
        // marker has no letters, so the comparison without regard to case is exact.
        std::string_view raw = bytes.substr(lineStart, r.position() - lineStart);
        // Because long lines are split, the marker also matches at the start of a later 149-byte
        // piece of a line.
        if (raw.size() >= marker.size() && raw.substr(0, marker.size()) == marker) {
            if (found) *found = true;
            return r.position();
        }
        lineStart = r.position();
    }
    if (found) *found = false;
    return bytes.size();
}

std::optional<double> parseNumberWord(std::string_view word) {
    std::string w(word);
    if (!w.empty() && w.back() == ',') w.pop_back();
    if (w.empty() || w.size() > 64) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    // Trailing characters and infinite or NaN results are rejected: "12.5," gives 12.5, while "3x"
    // gives nullopt.
    if (end == w.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace kestrik
