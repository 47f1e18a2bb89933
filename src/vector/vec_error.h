// Result codes of the vector store and the vector file, and their operator texts.
//
// The store keeps the last nonzero code (sticky): while it is nonzero every append
// returns it without doing anything; a command shows the text at its end.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrik {

enum class VecErrorCode : int16_t {
    NoError = 0,
    FileOpen = 1,  // a file cannot be created for writing
    FileRw = 2,    // short read or write, or a block that lies about its size
    FileSeek = 3,
    FileCreate = 4,
    FileSize = 5,  // a header whose sizes cannot be right
    FileName = 6,
    FileClose = 7,
    MemAlloc = 8,  // reservation or commit failed, or a block would pass its region
    TableOverflow = 9,
};

// "No Err", "FILE OPEN ERR", ... for codes 0..9; "" for anything else.
std::string_view vecErrorText(VecErrorCode code);

// Title of the message box that reports a nonzero code below 10.
inline constexpr std::string_view kVecErrorTitle = "Vector error!";
// Reported when a command needs vectors and no store exists (English and Chinese).
inline constexpr std::string_view kNoVectorLayerText = "Vector layer error.";
inline constexpr std::string_view kNoVectorLayerTextZh = "矢量层错!";

}  // namespace kestrik
