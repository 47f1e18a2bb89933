#include "base/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace kestrik {
namespace {

// iconv with a replacement for every byte it cannot convert.
std::string convert(const char* to, const char* from, std::string_view in, std::string_view replacement) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.reserve(in.size() * 3 / 2 + 4);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (truncated sequence): replace one input byte and go on.
            out.append(replacement);
            ++src;
            --srcLeft;
            // A UTF-8 source skips the continuation bytes of the bad character too.
            if (std::string_view(from) == "UTF-8")
                while (srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) {
                    ++src;
                    --srcLeft;
                }
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string utf8ToGb2312(std::string_view utf8) { return convert("GB2312", "UTF-8", utf8, "?"); }

std::string gb2312ToUtf8(std::string_view gb) { return convert("UTF-8", "GB2312", gb, "\xEF\xBF\xBD"); }

}  // namespace kestrik
