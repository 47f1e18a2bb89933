// Reads a DXF file line by line the way the importer expects it: at most 199
// characters at a time (a longer line arrives in pieces), the line end kept as one
// "\n" whether the file has LF or CR LF line ends.
#pragma once

#include <cstdio>
#include <string>

namespace kestrik {

class DxfLineReader {
public:
    explicit DxfLineReader(std::FILE* file) : m_file(file) {}

    // The next line (with its "\n" when it ended within 199 characters); false at
    // the end of the file or on a read error.
    bool next(std::string& line);
    long lineNumber() const { return m_lines; }

private:
    int get();
    int peek();

    std::FILE* m_file;
    char m_buf[1 << 16];
    size_t m_pos = 0;
    size_t m_len = 0;
    long m_lines = 0;
};

// The line without blanks, tabs and line end at either side.
std::string trimmedLine(const std::string& line);
bool startsWith(const std::string& s, const char* prefix);

}  // namespace kestrik
