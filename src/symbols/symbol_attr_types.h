// Attribute types, read from `AttrType.txt`: named lists of attribute item labels
// offered by the attribute dialogs. The file holds two tables of the same layout:
//
//   a count (0..100)
//   per type: a name line, 8 item lines (each padded with blanks or cut to 20
//             characters), one separating line
//
// first the table for lines, then the one for points. Texts are kept as read (GB 2312).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/config_paths.h"

namespace kestrik {

inline constexpr std::string_view kAttrTypeFileName = "AttrType.txt";

struct AttrType {
    static constexpr std::size_t kItemCount = 8;
    static constexpr std::size_t kItemWidth = 20;

    std::string name;
    std::array<std::string, kItemCount> items;  // each exactly kItemWidth bytes

    bool operator==(const AttrType&) const = default;
};

struct AttrTypeTables {
    static constexpr int kMaxTypes = 100;

    std::vector<AttrType> first;
    std::vector<AttrType> second;

    bool operator==(const AttrTypeTables&) const = default;
};

std::optional<AttrTypeTables> ParseAttrTypes(std::string_view text, std::string& error);
std::string FormatAttrTypes(const AttrTypeTables& tables);

// Reads AttrType.txt from the settings or data directories; nullopt with `error` empty
// when there is none, with `error` set when it is malformed.
std::optional<AttrTypeTables> LoadAttrTypes(const ConfigPaths& paths, std::string& error);

}  // namespace kestrik
