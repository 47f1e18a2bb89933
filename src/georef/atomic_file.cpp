/*
 * Whole-file helpers: writeFileAtomically stages bytes in a temporary named with the process id
 * and renames it over the path. readWholeFile loads a file under a size cap, and replaceLastThree
 * derives sibling file names.
 */
#include "georef/atomic_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace kestrik {

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string temp = path + ".tmp" + std::to_string(static_cast<long>(::getpid()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    // The ofstream's scope has ended, so the temporary is closed before the rename.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string& out, size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string data;
    char buf[65536];
    while (in) {
        in.read(buf, sizeof buf);
        data.append(buf, static_cast<size_t>(in.gcount()));
        // The cap is checked after each 64 KiB chunk: a file of exactly maxBytes passes, one byte
        // more fails, and out is left untouched.
        if (data.size() > maxBytes) return false;
    }
    if (in.bad()) return false;
    out = std::move(data);
    return true;
}

std::string replaceLastThree(const std::string& path, std::string_view ext) {
    // "map.vec" with "txt" gives "map.txt"; a path shorter than three characters gets the
    // extension appended, so "ab" gives "abtxt".
    if (path.size() < 3) return path + std::string(ext);
    return path.substr(0, path.size() - 3) + std::string(ext);
}

}  // namespace kestrik
