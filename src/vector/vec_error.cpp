/*
 * Turns a vector error code into its fixed operator text from a ten-entry table.
 */
#include "vector/vec_error.h"

#include <array>

namespace kestrik {

std::string_view vecErrorText(VecErrorCode code) {
    static constexpr std::array<std::string_view, 10> kTexts = {
        "No Err",        "FILE OPEN ERR", "FILE RW ERR",    "FILE SEEK ERR", "FILE CREAT ERR",
        "FILE SIZE ERR", "FILE NAME ERR", "FILE CLOSE ERR", "MEMALLOC ERR",  "VECTABOVERFLOW"};
    const int c = static_cast<int>(code);
    // Negative codes and codes from 10 up give an empty view.
    return c >= 0 && c < static_cast<int>(kTexts.size()) ? kTexts[static_cast<size_t>(c)] : std::string_view{};
}

}  // namespace kestrik
