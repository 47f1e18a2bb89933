// Stored and exported text is GB 2312; the GUI and the CLI work in UTF-8. This is
// the one place that converts between them.
#pragma once

#include <string>
#include <string_view>

namespace kestrik {

// Characters that have no GB 2312 form become '?'.
std::string utf8ToGb2312(std::string_view utf8);
// Invalid GB 2312 byte sequences become U+FFFD.
std::string gb2312ToUtf8(std::string_view gb);

}  // namespace kestrik
