/*
 * Provides the two file operations behind the configuration stores: reading at most a given number
 * of bytes from the start of a file, and replacing a file by writing a temporary file beside it
 * and renaming it over the target. Neither operation reports why it failed; callers see only
 * nullopt or false.
 */
#include "base/settings_io.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace kestrik::settings_io {

std::optional<std::string> readFilePrefix(const std::filesystem::path& file, std::size_t maxBytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string out;
    char buf[4096];
    // Reads in chunks of at most 4096 bytes until maxBytes is reached or the stream ends; gcount
    // keeps the partial final chunk.
    while (out.size() < maxBytes && in) {
        std::size_t want = std::min(sizeof buf, maxBytes - out.size());
        in.read(buf, static_cast<std::streamsize>(want));
        out.append(buf, static_cast<std::size_t>(in.gcount()));
    }
    // End of file on a short file is normal and yields a shorter string; only a stream error gives
    // nullopt.
    if (in.bad()) return std::nullopt;
    return out;
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    if (file.empty() || !file.has_filename()) return false;
    std::error_code ec;
    const std::filesystem::path dir = file.parent_path();
    if (!dir.empty()) {
        std::filesystem::create_directories(dir, ec);
        if (ec) return false;
    }
    // The process id keeps two running instances from sharing a temporary name.
    std::filesystem::path tmp = file;
    // For example kestrik.ini in process 1234 is written first as kestrik.ini.tmp1234.
    tmp += ".tmp" + std::to_string(static_cast<long>(::getpid()));
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        // The stream is checked after the flush, so buffered bytes that fail to write are caught
        // before the rename.
        if (!out) {
            out.close();
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    // On success the rename replaces any existing file at the destination.
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return false;
    }
    return true;
}

}  // namespace kestrik::settings_io
