/*
 * Writes a file by letting a caller-supplied writer fill a temporary file in the target's
 * directory, then renaming it over the target. replaceFileContents is the case where the writer
 * just puts a byte buffer into that file. On any failure the temporary file is removed and `error`
 * holds a message.
 */
#include "raster/replace_file.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace kestrik {

bool replaceFile(const std::string& path, const std::function<bool(const std::string&, std::string&)>& write,
                 std::string& error) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::random_device rd;
    const fs::path temp =
        target.parent_path() / ("." + target.filename().string() + ".tmp" + std::to_string(rd() % 1000000u));
    std::error_code ec;
    if (!write(temp.string(), error)) {
        fs::remove(temp, ec);
        // A message from the writer is kept; this generic one is used only when the writer gave
        // none.
        if (error.empty()) error = "Cannot write " + path;
        return false;
    }
    // The error_code overload reports failure through `ec` instead of throwing.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        error = "Cannot replace " + path;
        return false;
    }
    return true;
}

bool replaceFileContents(const std::string& path, std::string_view bytes, std::string& error) {
    return replaceFile(
        path,
        [&](const std::string& temporary, std::string& why) {
            std::FILE* f = std::fopen(temporary.c_str(), "wb");
            if (!f) {
                why = "Cannot create " + temporary;
                return false;
            }
            bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            // fclose is checked as well, since buffered data may fail to reach the file only when
            // it is closed; `ok` still carries an earlier fwrite failure.
            ok = (std::fclose(f) == 0) && ok;
            if (!ok) why = "Cannot write " + path;
            return ok;
        },
        error);
}

}  // namespace kestrik
