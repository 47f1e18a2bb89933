/*
 * Reads and writes the attribute type file. ParseAttrTypes runs readTable twice over one shared
 * line cursor, so the second table starts right after the first. FormatAttrTypes writes the same
 * layout back, and LoadAttrTypes finds and reads the file before parsing it.
 */
#include "symbols/symbol_attr_types.h"

#include "symbols/symbol_text.h"

namespace kestrik {

using namespace symbol_text;

namespace {

// Example: a 25-character line keeps its first 20 bytes, and a 3-character line gets 17 blanks
// appended.
std::string fitItem(std::string_view s) {
    std::string out(s.substr(0, AttrType::kItemWidth));
    out.resize(AttrType::kItemWidth, ' ');
    return out;
}

bool readTable(TextLines& lines, std::vector<AttrType>& table, const char* which, std::string& error) {
    const std::string_view file = kAttrTypeFileName;
    auto countLine = lines.next();
    if (!countLine) {
        // The missing line was never read, so the number reported is one past the last line read.
        error = errorAt(file, lines.lineNumber() + 1, std::string("missing count of the ") + which + " table");
        return false;
    }
    auto count = parseInteger(*countLine, 0, AttrTypeTables::kMaxTypes);
    if (!count) {
        error = errorAt(file, lines.lineNumber(),
                        std::string("count of the ") + which + " table must be a number in 0..100");
        return false;
    }
    // A count of 0 leaves the table empty and consumes no further lines for it.
    table.resize(static_cast<std::size_t>(*count));
    for (auto& type : table) {
        auto name = lines.next();
        if (!name) {
            error = errorAt(file, lines.lineNumber() + 1, std::string("the ") + which + " table ends inside a type");
            return false;
        }
        type.name = std::string(trim(*name));
        for (auto& item : type.items) {
            auto line = lines.next();
            if (!line) {
                error = errorAt(file, lines.lineNumber() + 1, "type \"" + type.name + "\" has fewer than 8 items");
                return false;
            }
            item = fitItem(*line);
        }
        // The separating line; the last one of the file may be missing.
        lines.next();
    }
    return true;
}

}  // namespace

std::optional<AttrTypeTables> ParseAttrTypes(std::string_view text, std::string& error) {
    TextLines lines(text);
    AttrTypeTables t;
    if (!readTable(lines, t.first, "first", error) || !readTable(lines, t.second, "second", error)) return std::nullopt;
    return t;
}

std::string FormatAttrTypes(const AttrTypeTables& tables) {
    std::string out;
    for (const auto* table : {&tables.first, &tables.second}) {
        out += std::to_string(table->size()) + "\n";
        for (const auto& type : *table) {
            out += type.name + "\n";
            for (const auto& item : type.items) out += item + "\n";
            // Each type is closed by an empty line, which readTable consumes as its separator, so
            // the output parses back to equal tables.
            out += "\n";
        }
    }
    return out;
}

std::optional<AttrTypeTables> LoadAttrTypes(const ConfigPaths& paths, std::string& error) {
    // Cleared first, so that nullopt with an empty error means no file was found.
    error.clear();
    auto file = paths.find(kAttrTypeFileName);
    if (!file) return std::nullopt;
    std::string bytes;
    const ReadStatus status = readLibraryFile(*file, bytes);
    if (status == ReadStatus::Missing) return std::nullopt;
    error = readFailure(status, kAttrTypeFileName);
    if (!error.empty()) return std::nullopt;
    return ParseAttrTypes(bytes, error);
}

}  // namespace kestrik
