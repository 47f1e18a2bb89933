// Writing a whole file through a temporary file beside the target that is renamed
// into place: a failed or interrupted write leaves any earlier file untouched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrik {

// False with `error` set when the temporary file cannot be created or written, or
// cannot replace `path`; the temporary file is removed then.
bool replaceFileContents(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace kestrik
