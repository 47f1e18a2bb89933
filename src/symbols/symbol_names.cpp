/*
 * Parses, writes and loads the symbol name table. ParseSymbolNames reads the three counts and
 * fills the point entries by position. It then skips a separator line, appends the line entries,
 * and records each group by the index of the entry that follows it; every entry line goes through
 * splitEntry. FormatSymbolNames writes the same layout back, and LoadSymbolNames finds the file,
 * reads it and reports a missing or malformed one to the operator. The point lookups treat entry 0
 * as no symbol, and line entries are stored after the P point entries, so lineEntry offsets by
 * pointCount.
 */
#include "symbols/symbol_names.h"

#include "base/message_text.h"
#include "symbols/symbol_text.h"

namespace kestrik {

using namespace symbol_text;

namespace {

bool startsWithDigit(std::string_view line) { return !line.empty() && line[0] >= '0' && line[0] <= '9'; }

// Splits "<number> <name> <index>". The number ends at the first blank or tab within
// the first 10 characters; the name runs to the next blank or tab (cut to 30 bytes);
// the library index is the integer after it (0 when there is none or it does not fit).
std::optional<SymbolNameEntry> splitEntry(std::string_view line) {
    // Example: "1234 House 17" ends the number at index 4, giving number 1234, name "House" and
    // index 17. "12345678901 X 1" has no separator within 10 characters, so it gives nullopt and
    // the caller leaves that entry empty.
    auto isSep = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t sep = 0;
    while (sep < line.size() && sep < 10 && !isSep(line[sep])) ++sep;
    if (sep >= line.size() || sep >= 10 || !isSep(line[sep])) return std::nullopt;

    SymbolNameEntry e;
    e.number = static_cast<uint32_t>(parseIntegerPrefix(line.substr(0, sep), 0, UINT32_MAX).value_or(0));
    std::size_t nameStart = sep + 1;
    while (nameStart < line.size() && isSep(line[nameStart])) ++nameStart;
    std::size_t nameEnd = nameStart;
    while (nameEnd < line.size() && !isSep(line[nameEnd])) ++nameEnd;
    // A line that ends right after the separator gives an empty name and leaves libraryIndex at 0.
    e.name = std::string(line.substr(nameStart, std::min(nameEnd - nameStart, SymbolNameEntry::kMaxNameBytes)));
    if (nameEnd < line.size())
        e.libraryIndex = static_cast<uint16_t>(parseIntegerPrefix(line.substr(nameEnd), 0, UINT16_MAX).value_or(0));
    return e;
}

}  // namespace

const SymbolNameEntry* SymbolNameTable::pointEntry(long n) const {
    // Entry 0 is never returned, and the check against entries.size() also covers a vector shorter
    // than pointCount.
    if (n <= 0 || n >= pointCount || static_cast<std::size_t>(n) >= entries.size()) return nullptr;
    return &entries[static_cast<std::size_t>(n)];
}

uint16_t SymbolNameTable::pointSymbolForCode(int64_t code) const {
    if (code <= 0) return 0;
    // Linear search, so with duplicate numbers the lowest n wins. Stopping at UINT16_MAX keeps the
    // cast of n in range, and a code above UINT32_MAX can never equal a stored 32-bit number.
    for (long n = 1; n < pointCount && n <= UINT16_MAX; ++n) {
        const SymbolNameEntry* e = pointEntry(n);
        if (e && e->number == static_cast<uint64_t>(code)) return static_cast<uint16_t>(n);
    }
    return 0;
}

const SymbolNameEntry* SymbolNameTable::lineEntry(long i) const {
    if (i < 0 || i >= lineCount) return nullptr;
    // Line entries sit after all P point entries: with P 125, line entry 0 is entries[125].
    std::size_t at = static_cast<std::size_t>(pointCount) + static_cast<std::size_t>(i);
    return at < entries.size() ? &entries[at] : nullptr;
}

std::optional<SymbolNameTable> ParseSymbolNames(std::string_view text, std::string& error) {
    const std::string_view file = kSymbolNameFileName;
    TextLines lines(text, SymbolNameTable::kMaxLineLength);
    long long counts[3] = {};
    const char* what[3] = {"first point-symbol count", "second point-symbol count", "line-symbol count"};
    for (int i = 0; i < 3; ++i) {
        auto line = lines.next();
        if (!line) {
            // The count line is absent, so the error names the line after the last one read.
            error = errorAt(file, lines.lineNumber() + 1, std::string("missing ") + what[i]);
            return std::nullopt;
        }
        // Each count on its own is bounded so that the sum cannot overflow.
        auto v = parseIntegerPrefix(*line, -1'000'000'000, 1'000'000'000);
        if (!v) {
            error =
                errorAt(file, lines.lineNumber(), std::string(what[i]) + " is not a number in -1000000000..1000000000");
            return std::nullopt;
        }
        counts[i] = *v;
    }
    // P is the sum of the first two counts, so 120 and 5 give 125; only the sum is range-checked,
    // so one count may be negative if the other offsets it.
    const long long p = counts[0] + counts[1];
    const long long l = counts[2];
    if (p < 1 || p > SymbolNameTable::kMaxCount) {
        error = errorAt(file, 2, "point-symbol count " + std::to_string(p) + " is outside 1..31999");
        return std::nullopt;
    }
    if (l < 1 || l > SymbolNameTable::kMaxCount) {
        error = errorAt(file, 3, "line-symbol count " + std::to_string(l) + " is outside 1..31999");
        return std::nullopt;
    }

    SymbolNameTable t;
    t.pointCount = static_cast<int>(p);
    // Sizing up front keeps each point entry at its file position even when the section ends
    // early.
    t.entries.resize(static_cast<std::size_t>(p));

    // Point symbols: each line read fills the entry of its position; a line without a
    // separator in its first 10 characters leaves that entry empty.
    std::optional<std::string_view> last;
    for (long long i = 0; i < p; ++i) {
        last = lines.next();
        if (!last || last->size() < 2 || !startsWithDigit(*last)) break;
        if (auto e = splitEntry(*last)) t.entries[static_cast<std::size_t>(i)] = std::move(*e);
    }
    // Consumes the separator. If the section ended on a line starting with "=", that line was the
    // separator. Otherwise, including after all P entries or after an empty line, the next line is
    // taken as the separator without being checked. At the end of the text nothing is skipped.
    if (last && (last->empty() || (*last)[0] != '=')) lines.next();

    // Line symbols.
    std::size_t read = 0;
    while (read < static_cast<std::size_t>(l)) {
        auto line = lines.next();
        if (!line || line->size() < 2) break;
        if ((*line)[0] == '#') {
            // firstEntry is the index the next line entry will get, so the group opens there;
            // group lines do not count toward L.
            SymbolGroup g{static_cast<int>(t.entries.size()), std::string(line->substr(1))};
            if (t.groups.size() < SymbolNameTable::kMaxGroups)
                t.groups.push_back(std::move(g));
            else
                t.groups.back() = std::move(g);
            continue;
        }
        if (!startsWithDigit(*line)) break;
        auto e = splitEntry(*line);
        t.entries.push_back(e ? std::move(*e) : SymbolNameEntry{});
        ++read;
    }
    // L becomes the number of entries actually read, so lineEntry never indexes past entries.
    t.lineCount = static_cast<int>(read);
    return t;
}

std::string FormatSymbolNames(const SymbolNameTable& t) {
    std::string out;
    // The second count is written as 0 so that the first two counts read back sum to P.
    out += std::to_string(t.pointCount) + "\n0\n" + std::to_string(t.lineCount) + "\n";
    auto entry = [&](const SymbolNameEntry& e) {
        // An empty name is written as "-" so the line keeps three fields and the index is not read
        // as the name.
        out += std::to_string(e.number) + " " + (e.name.empty() ? std::string("-") : e.name) + " " +
               std::to_string(e.libraryIndex) + "\n";
    };
    for (int i = 0; i < t.pointCount && static_cast<std::size_t>(i) < t.entries.size(); ++i)
        entry(t.entries[static_cast<std::size_t>(i)]);
    out += "====\n";
    for (int i = 0; i < t.lineCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(t.pointCount + i);
        // Each group line is written just before the entry it opens; a group whose firstEntry
        // matches no line entry is not written.
        for (const auto& g : t.groups)
            if (static_cast<std::size_t>(g.firstEntry) == at) out += "#" + g.name + "\n";
        if (at < t.entries.size()) entry(t.entries[at]);
    }
    return out;
}

std::optional<SymbolNameTable> LoadSymbolNames(const ConfigPaths& paths, Operator& op) {
    const std::string_view missing = MessageText(MessageId::NoSymbolNameFile);
    auto file = paths.find(kSymbolNameFileName);
    std::string bytes;
    // readLibraryFile runs only when the file was found; a file not found is handled like a
    // missing read.
    const ReadStatus status = file ? readLibraryFile(*file, bytes) : ReadStatus::Missing;
    if (status == ReadStatus::Missing) {
        op.message(missing, MessageIcon::Warning);
        return std::nullopt;
    }
    std::string error = readFailure(status, kSymbolNameFileName);
    std::optional<SymbolNameTable> t;
    if (error.empty()) t = ParseSymbolNames(bytes, error);
    // Any read or parse failure gets the missing-file text followed by the reason.
    if (!t) op.message(std::string(missing) + "\n" + error, MessageIcon::Warning);
    return t;
}

}  // namespace kestrik
