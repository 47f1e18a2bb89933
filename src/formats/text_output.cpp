/*
 * Collects text in a memory buffer, turning each newline into CR LF, and hands it to the C stream
 * whenever 64 KiB have gathered. An atomic stream writes to a mkstemp temporary that commit
 * renames over the target. A plain stream writes the target directly. Short writes and formatting
 * failures only set m_error, which commit and the writers read later.
 */
#include "formats/text_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kestrik {

namespace {
constexpr size_t kFlushAt = 1 << 16;
}

TextOutput::~TextOutput() {
    // An uncommitted stream is abandoned, so its temporary is removed and any buffered text is
    // discarded.
    if (m_file) abandon();
}

bool TextOutput::openAtomic(const std::string& target) {
    if (m_file || target.empty()) return false;
    std::string pattern = target + ".tmp.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    // mkstemp makes the file private; give it the mode a plain create would.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        // fdopen failed, so the descriptor and the temporary are released here instead of being
        // left behind.
        close(fd);
        std::remove(name.data());
        return false;
    }
    m_temp = name.data();
    m_target = target;
    m_error = false;
    return true;
}

bool TextOutput::openPlain(const std::string& path) {
    if (m_file) return false;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) return false;
    m_target = path;
    m_temp.clear();
    m_error = false;
    return true;
}

void TextOutput::flushBuffer() {
    if (!m_buffer.empty() && m_file) {
        if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size()) m_error = true;
    }
    // The buffer is emptied even after a short write, so the failed bytes are dropped, not
    // retried.
    m_buffer.clear();
}

void TextOutput::write(std::string_view text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            m_buffer.append(text.data() + start, i - start);
            m_buffer.append("\r\n", 2);
            start = i + 1;
        }
    }
    m_buffer.append(text.data() + start, text.size() - start);
    if (m_buffer.size() >= kFlushAt) flushBuffer();
}

void TextOutput::put(char c) {
    if (c == '\n')
        m_buffer.append("\r\n", 2);
    else
        m_buffer.push_back(c);
    if (m_buffer.size() >= kFlushAt) flushBuffer();
}

void TextOutput::writeRaw(std::string_view bytes) {
    m_buffer.append(bytes.data(), bytes.size());
    if (m_buffer.size() >= kFlushAt) flushBuffer();
}

void TextOutput::printf(const char* format, ...) {
    char local[512];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(local, sizeof local, format, ap);
    va_end(ap);
    if (n < 0) {
        m_error = true;
        return;
    }
    if (static_cast<size_t>(n) < sizeof local) {
        write(std::string_view(local, static_cast<size_t>(n)));
        return;
    }
    // n is the length without the terminator. A 600-character result gets a 601-byte string and is
    // formatted again with a fresh va_list, since the first one was consumed, then trimmed to 600.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, format);
    std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    big.resize(static_cast<size_t>(n));
    write(big);
}

bool TextOutput::commit() {
    if (!m_file) return false;
    flushBuffer();
    if (std::fflush(m_file) != 0) m_error = true;
    if (std::fclose(m_file) != 0) m_error = true;
    m_file = nullptr;
    // A plain stream reports only its error flag; the file stays in place either way.
    if (m_temp.empty()) return !m_error;
    if (m_error || std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        std::remove(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    m_temp.clear();
    return true;
}

void TextOutput::abandon() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_buffer.clear();
    if (!m_temp.empty()) {
        std::remove(m_temp.c_str());
        m_temp.clear();
    }
}

}  // namespace kestrik
