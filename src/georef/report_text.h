// Text of the georeferencing reports: written in UTF-8 with printf-style lines and
// stored as GB 2312 with CR LF line ends; read back word by word and line by line
// the way the reports are laid out.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

namespace kestrik {

class ReportWriter {
public:
    // Appends printf-formatted UTF-8 text.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The stored form: GB 2312, every "\n" written as "\r\n".
    std::string stored() const;

private:
    std::string m_text;
};

// Reads stored report bytes (GB 2312). Words are separated by blanks and line ends;
// a "line" ends after '\n' or after 149 characters, as a fixed 150-byte line buffer
// reads it.
class ReportReader {
public:
    explicit ReportReader(std::string_view bytes) : m_data(bytes) {}

    // The next word, skipping blanks and line ends; nullopt at the end.
    std::optional<std::string> word();
    // A number word (a trailing comma is allowed); nullopt when absent or not a number.
    std::optional<double> number();
    // Skips the rest of the current line (through its '\n'); false at the end.
    bool skipLine();
    // The next line (at most 149 characters, '\r' and '\n' removed); nullopt at the end.
    std::optional<std::string> line();
    // Position just after the last byte read.
    size_t position() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }

private:
    std::string_view m_data;
    size_t m_pos = 0;
};

// "粗差点号" in GB 2312: the 8 bytes that start the gross-error line of a report.
const std::string& grossErrorMarker();
// Where writing continues after the gross-error line: the offset just past the first
// line starting with the marker, or the end of the text when there is none.
// `found` tells which.
size_t afterGrossErrorLine(std::string_view bytes, bool* found = nullptr);

// Parses a whole number or real from a word; a trailing comma is allowed.
std::optional<double> parseNumberWord(std::string_view word);

}  // namespace kestrik
