// The symbol name table, read from `Symbol.name`: the numbers, names and library
// indices of every point and line symbol, and the groups that sort the line symbols.
//
// The file is text, lines of at most 200 characters:
//
//   line 1, line 2   two integers whose sum is P, the number of point symbols
//   line 3           L, the number of line symbols; P and L each lie in 1..31999
//   P lines          point symbols: "<number> <name> <library index>", blank or tab
//                    separated; the number must end within 10 characters
//   a separator      a line starting with "=" (read when the section did not end on one)
//   line section     line symbols as above, and group lines "#<group name>" that open a
//                    group at the next entry without using up an entry (at most 10
//                    groups; later ones overwrite the tenth)
//
// A section ends early at a line shorter than 2 characters or one that does not start
// with a digit (or "#" in the line section). L becomes the number of line entries read.
// Names are stored as read (GB 2312), cut to 30 bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/config_paths.h"
#include "base/operator.h"

namespace kestrik {

inline constexpr std::string_view kSymbolNameFileName = "Symbol.name";

struct SymbolNameEntry {
    static constexpr std::size_t kMaxNameBytes = 30;

    uint32_t number = 0;
    std::string name;           // GB 2312
    uint16_t libraryIndex = 0;  // point symbols: the symbol in Symbol.lib (1..206)

    bool operator==(const SymbolNameEntry&) const = default;
};

struct SymbolGroup {
    int firstEntry = 0;  // index into SymbolNameTable::entries
    std::string name;    // GB 2312

    bool operator==(const SymbolGroup&) const = default;
};

struct SymbolNameTable {
    static constexpr int kMaxCount = 31999;
    static constexpr std::size_t kMaxGroups = 10;
    static constexpr std::size_t kMaxLineLength = 200;

    int pointCount = 0;  // P
    int lineCount = 0;   // L, the line entries actually read
    // P point entries (those the file did not fill stay empty), then L line entries.
    std::vector<SymbolNameEntry> entries;
    std::vector<SymbolGroup> groups;

    // Point entry n, 0 < n < P; null outside.
    const SymbolNameEntry* pointEntry(long n) const;
    // Line entry i, 0 <= i < L; null outside.
    const SymbolNameEntry* lineEntry(long i) const;
    // The point symbol of an object code: the first point entry n (0 < n < P) whose
    // symbol number is the code, 0 (no symbol: the plain marker) when none is. Assigning
    // attributes to a point gives it the symbol of its new code this way.
    uint16_t pointSymbolForCode(int64_t code) const;
};

// Parses the text of a name file. Nullopt, with `error` set, when the counts are
// missing or out of range; a file that ends early is not an error.
std::optional<SymbolNameTable> ParseSymbolNames(std::string_view text, std::string& error);

// Writes a name file that reads back as `table` (P on line 1 and 0 on line 2).
std::string FormatSymbolNames(const SymbolNameTable& table);

// Reads Symbol.name from the settings or data directories. A missing file is reported
// with "不能打开符号名文件(Symbol.name)!"; a malformed one with the same text and what is
// wrong. Both give no table.
std::optional<SymbolNameTable> LoadSymbolNames(const ConfigPaths& paths, Operator& op);

}  // namespace kestrik
