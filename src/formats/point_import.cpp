/*
 * Reads a text file of coordinate pairs, one per line. Each pair is converted from map to pixel
 * coordinates with the sheet's georeference and added to the store as a point with the given
 * attributes. parsePointLine checks one line, importPoints loops over the file counting added and
 * skipped lines, and runPointImportCommand wraps the import in a file dialog and an error message.
 */
#include "formats/point_import.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/message_text.h"
#include "base/operator.h"
#include "formats/sheet_georef.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {
constexpr size_t kMaxLine = 200;
}

bool parsePointLine(const std::string& raw, double& x, double& y) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Once trailing CR and LF are stripped, a line of 200 characters or more is rejected.
    if (line.size() >= kMaxLine || line.empty()) return false;
    const char c = line[0];
    if (!(c == '-' || c == '+' || (c >= '0' && c <= '9'))) return false;
    // Example: "12.5, 30" splits at the comma, and strtod skips the space after it, giving x =
    // 12.5 and y = 30.
    const size_t sep = line.find_first_of(", ");
    if (sep == std::string::npos) return false;
    x = std::strtod(line.c_str(), nullptr);
    y = std::strtod(line.c_str() + sep + 1, nullptr);
    return std::isfinite(x) && std::isfinite(y);
}

bool importPoints(VectorStore& store, const std::string& path, const AttributeBlock& attributes,
                  PointImportStats* stats) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const SheetGeoref georef(store.header().bytes().data());
    PointImportStats local;
    std::string line;
    int ch;
    bool more = true;
    while (more) {
        line.clear();
        while ((ch = std::fgetc(f)) != EOF && ch != '\n') {
            // Only the first characters matter: a longer line is skipped anyway.
            if (line.size() <= kMaxLine) line.push_back(static_cast<char>(ch));
        }
        // A last line with no trailing newline is still parsed. An empty read at end of file ends
        // the loop.
        more = ch != EOF;
        if (!more && line.empty()) break;
        double x = 0, y = 0;
        if (!parsePointLine(line, x, y)) {
            ++local.skipped;
            continue;
        }
        georef.mapToPixel(x, y);
        const float px = static_cast<float>(x), py = static_cast<float>(y);
        // Any store error ends the import, but the function still returns true with the counts
        // gathered so far.
        if (store.AddPoint(px, py, attributes, 0) != VecErrorCode::NoError) break;  // the store is full
        // An add that reports no error but records no point counts as skipped.
        if (store.lastAdded() != kNoRecord)
            ++local.added;
        else
            ++local.skipped;
    }
    std::fclose(f);
    // stats is optional and is filled only after the loop has ended.
    if (stats) *stats = local;
    return true;
}

void runPointImportCommand(VectorStore* store, Operator& op, const AttributeBlock& attributes) {
    if (!store) return;
    const SheetGeoref georef(store->header().bytes().data());
    // On an unlocated sheet, answering yes ends the command, and answering no goes on with the
    // import.
    if (!georef.located() && op.askYesNo(MessageText(MessageId::VectorIsNotLocatedExit))) return;
    FileChoice choice;
    choice.title = "Load Boundary Point file";
    choice.filter = "(*.dot)|*.dot||";
    const auto path = op.chooseFile(choice);
    if (!path) return;
    // importPoints returns false only when the file cannot be opened.
    if (!importPoints(*store, *path, attributes)) op.message(MessageText(MessageId::OpenFileError), MessageIcon::Error);
}

}  // namespace kestrik
