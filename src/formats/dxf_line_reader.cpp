/*
 * Buffers the DXF file in 64 KiB chunks and hands out lines of at most 199 characters, with the
 * line end reduced to one LF, together with the trimming and prefix tests the importer compares
 * group codes with.
 */
#include "formats/dxf_line_reader.h"

#include <cstring>

namespace kestrik {

namespace {
constexpr size_t kMaxLine = 199;  // characters per read, as a 200-byte line buffer takes them
}

int DxfLineReader::peek() {
    if (m_pos == m_len) {
        // A zero-length read means end of file or a read error; both return EOF, and the next call
        // tries to read again.
        m_len = std::fread(m_buf, 1, sizeof m_buf, m_file);
        m_pos = 0;
        if (m_len == 0) return EOF;
    }
    return static_cast<unsigned char>(m_buf[m_pos]);
}

int DxfLineReader::get() {
    const int c = peek();
    if (c != EOF) ++m_pos;
    return c;
}

bool DxfLineReader::next(std::string& line) {
    line.clear();
    while (line.size() < kMaxLine) {
        int c = get();
        if (c == EOF) break;
        // A CR directly before an LF is dropped; a lone CR stays part of the line.
        if (c == '\r' && peek() == '\n') c = get();
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (line.empty()) return false;
    ++m_lines;
    return true;
}

std::string trimmedLine(const std::string& line) {
    size_t b = 0, e = line.size();
    auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (b < e && blank(line[b])) ++b;
    while (e > b && blank(line[e - 1])) --e;
    return line.substr(b, e - b);
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace kestrik
