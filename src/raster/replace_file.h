// Writing a whole file through a temporary file beside the target that is renamed
// into place: a failed or interrupted write leaves any earlier file untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrik {

// Runs `write` on the path of a new temporary file beside `path` and renames that file
// into place when it succeeds. False (the temporary file removed, `error` set by
// `write` or here) when writing fails or the file cannot replace `path`.
bool replaceFile(const std::string& path, const std::function<bool(const std::string& temporary, std::string& error)>& write,
                 std::string& error);

// The same for a whole file's bytes. False with `error` set when the temporary file
// cannot be created or written, or cannot replace `path`.
bool replaceFileContents(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace kestrik
