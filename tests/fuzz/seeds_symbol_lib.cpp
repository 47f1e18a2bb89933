// Writes a seed corpus for fuzz_symbol_lib with our own writers: a name table, a point
// library, a line library and attribute types.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "symbols/symbol_attr_types.h"
#include "symbols/symbol_line_library.h"
#include "symbols/symbol_names.h"
#include "symbols/symbol_point_library.h"

namespace {

// The stream state after the write tells whether opening or writing failed.
bool put(const std::filesystem::path& dir, const char* name, const std::string& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kestrik;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    SymbolNameTable names;
    // The five entries are the three point entries followed by the two line entries, matching
    // pointCount plus lineCount.
    names.pointCount = 3;
    names.lineCount = 2;
    names.entries = {{0, "none", 0}, {1, "tri", 1}, {2, "well", 2}, {1, "path", 1}, {2, "fence", 2}};
    names.groups = {{3, "roads"}, {4, "fences"}};

    // Two stroke lists go into one point library; both end with the same word,
    // EncodeStrokeWord(99, 0).
    const PointSymbolLibrary points = BuildPointSymbolLibrary({
        {EncodeStrokeWord(10, 17), EncodeStrokeWord(3, 1509), EncodeStrokeWord(4, 3009), EncodeStrokeWord(0, 17),
         EncodeStrokeWord(22, 6), EncodeStrokeWord(99, 0)},
        {EncodeStrokeWord(21, 30), EncodeStrokeWord(31, 406), EncodeStrokeWord(40, 400), EncodeStrokeWord(40, 4),
         EncodeStrokeWord(40, 0), EncodeStrokeWord(70, 202), EncodeStrokeWord(99, 0)},
    });

    LineSymbolLibrary lines;
    lines.title = "seed";
    LineSymbolElement dash;
    dash.patternLength = 2;
    // A two-step pattern with a positive and a negative value, set at line width 1.5.
    dash.pattern[0] = 20;
    dash.pattern[1] = -10;
    dash.lineWidth = 1.5f;
    LineSymbolElement solid;
    solid.patternLength = 1;
    // A one-step pattern of the unbroken value, drawn at the edge offset.
    solid.pattern[0] = LineSymbolElement::kUnbroken;
    solid.verticalOffset = LineSymbolElement::kEdgeOffset;
    LineSymbolElement tick;
    tick.patternLength = 1;
    tick.pattern[0] = 30;
    tick.lineHeight = 8;
    tick.horizontalOffset = 15;
    // A tick element with a height of 8, a horizontal offset of 15 and colour 0xFF.
    tick.block = kMarkTick;
    tick.colour = 0xFF;
    // Copies the tick and changes only its block, so the same pattern, height and offsets also
    // reach the point-symbol case.
    LineSymbolElement mark = tick;
    mark.block = kMarkPointSymbol + 1;
    lines.elements = {dash, solid, tick, mark};
    // Two symbols over the four elements; the numbers after each name are stored as written.
    lines.symbols = {{"1 path", 0, 1}, {"2 fence", 1, 3}};

    AttrTypeTables attrs;
    AttrType road;
    road.name = "road";
    // Every item of the type is set to the same 20-character text, the name padded with spaces.
    for (auto& item : road.items) item = "name                ";
    attrs.first = {road};
    attrs.second = {road, road};

    // The && chain stops at the first failed write, and the exit status is 1 in that case.
    const bool ok = put(dir, "names", FormatSymbolNames(names)) && put(dir, "points", points.toBytes()) &&
                    put(dir, "lines", FormatLineSymbols(lines)) && put(dir, "attrs", FormatAttrTypes(attrs));
    return ok ? 0 : 1;
}
