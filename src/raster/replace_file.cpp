#include "raster/replace_file.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace kestrik {

bool replaceFileContents(const std::string& path, std::string_view bytes, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::random_device rd;
    const fs::path temp =
        target.parent_path() / ("." + target.filename().string() + ".tmp" + std::to_string(rd() % 1000000u));
    std::FILE* f = std::fopen(temp.string().c_str(), "wb");
    if (!f) {
        error = "Cannot create " + temp.string();
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    std::error_code ec;
    if (!ok) {
        fs::remove(temp, ec);
        error = "Cannot write " + path;
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        error = "Cannot replace " + path;
        return false;
    }
    return true;
}

}  // namespace kestrik
