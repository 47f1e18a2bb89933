// A buffered text output stream for the exports.
//
// Every "\n" written becomes CR LF on disk, the line ends of the exchange formats.
// Numbers are formatted with printf conversions so the fields match the formats'
// templates exactly. A write error is remembered (error()) and tested by the writers
// after each object.
//
// Two ways to open:
//  - openAtomic(target): writes a temporary file beside the target; commit() renames
//    it into place, and a stream destroyed without commit() removes it, so a failed
//    export never leaves a half-written file at the target path.
//  - openPlain(path): writes the path itself (work files in a private directory).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kestrik {

class TextOutput {
public:
    TextOutput() = default;
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    bool openAtomic(const std::string& target);
    bool openPlain(const std::string& path);
    bool isOpen() const { return m_file != nullptr; }

    // Text with "\n" line ends (converted to CR LF).
    void write(std::string_view text);
    void put(char c);
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Bytes written as they are (no line-end conversion).
    void writeRaw(std::string_view bytes);

    bool error() const { return m_error; }
    // Flushes and closes. Atomic streams are renamed into place; false (and the
    // temporary removed) on any error.
    bool commit();
    // Closes and, for atomic streams, removes the temporary file.
    void abandon();
    const std::string& path() const { return m_target; }

private:
    void flushBuffer();

    std::FILE* m_file = nullptr;
    std::string m_target;
    std::string m_temp;  // empty for plain streams
    std::string m_buffer;
    bool m_error = false;
};

}  // namespace kestrik
