// Line symbols: the text libraries `Symbol.line`, `1wSymbol.line`, `5wSymbol.line` and
// `User.line`, and how a line record is drawn with one of them.
//
// Library text: line 1 is a title; line 2 the number of symbols S (1..1500); line 3
// the number of elements E (S..7500). Then S symbols, each a header line (the symbol's
// number and name, shown to the operator; drawing does not use it), element lines, and
// an empty line. An element line has a 5-character key, then from the 7th character
// its value; lengths are millimetres on the paper sheet and are stored times 10
// (tenths of a millimetre):
//
//   Cycle  starts an element: up to 12 dash lengths, positive drawn, negative a gap,
//          0 a mark position without length; empty means one unbroken line (3.3e38)
//   LineW  stroke width               LineH  mark height (ticks, circles)
//   VYOff  offset to the left of the line's direction; "X" or "-X" puts the element
//          on the left or right edge of the symbol (half its tallest element's LineH)
//   HXOff  shift of the dash cycle along the line
//   Block  0: the dashes are drawn as strokes along the (offset) line; 1: a tick
//          across the line of length LineH at the start of every dash; 2: a circle of
//          diameter LineH there; 3: a filled one; 101..306: point symbol Block - 100
//          of Symbol.lib there, turned with the line
//   Color  0x00BBGGRR; 0 takes the record's colour
//
// Other keys are ignored, as are keys before a symbol's first "Cycle". A file that
// ends before S symbols keeps the symbols read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/config_paths.h"
#include "base/operator.h"
#include "base/canvas.h"
#include "symbols/symbol_point_library.h"

namespace kestrik {

struct LineSymbolElement {
    static constexpr std::size_t kMaxPattern = 12;
    static constexpr float kUnbroken = 3.3e38f;
    static constexpr float kEdgeOffset = 999999.0f;

    uint8_t patternLength = 0;
    std::array<float, kMaxPattern> pattern{};
    float lineWidth = 0;
    float lineHeight = 0;
    float verticalOffset = 0;
    float horizontalOffset = 0;
    uint16_t block = 0;
    uint32_t colour = 0;

    bool operator==(const LineSymbolElement&) const = default;
};

enum LineSymbolMark : uint16_t { kMarkNone = 0, kMarkTick = 1, kMarkCircle = 2, kMarkDisc = 3, kMarkPointSymbol = 100 };

struct LineSymbol {
    std::string header;
    std::size_t firstElement = 0;
    std::size_t elementCount = 0;

    bool operator==(const LineSymbol&) const = default;
};

struct LineSymbolLibrary {
    static constexpr int kMaxSymbols = 1500;
    static constexpr int kMaxElements = 7500;

    std::string title;
    std::vector<LineSymbol> symbols;
    std::vector<LineSymbolElement> elements;
    double sizeFactor = 1.0;  // from the map scale the library was chosen for

    // Symbol for a record's symbol number (1-based); null when there is none.
    const LineSymbol* symbol(long symbolNumber) const;
};

std::optional<LineSymbolLibrary> ParseLineSymbols(std::string_view text, std::string_view fileName, std::string& error);
// Writes a library that reads back as `library` (the declared element count is the
// number of elements).
std::string FormatLineSymbols(const LineSymbolLibrary& library);

struct LineLibraryChoice {
    std::string_view fileName;
    double sizeFactor = 1.0;
};
// Library file and size factor of a map scale 0..7; nullopt for other values.
std::optional<LineLibraryChoice> LineSymbolLibraryForScale(int32_t mapScale);

// Reads the library of `mapScale` from the settings or data directories. A missing
// file (or an unknown scale) gives no library silently; a malformed one is reported.
std::optional<LineSymbolLibrary> LoadLineSymbols(const ConfigPaths& paths, int32_t mapScale, Operator& op);

// Draws every element of the record's line symbol along `line` (screen points).
// `unit` is screen pixels per 0.1 mm of the paper sheet (PointSymbolSize), multiplied
// here by the library's size factor; `marks` provides point symbols for marks that use
// them. False, so that the caller draws the plain line, when the symbol number is 0 or
// negative, there is no such symbol, or it has no elements.
bool DrawLineSymbol(Canvas& canvas, const LineSymbolLibrary& library, long symbolNumber,
                    const std::vector<CanvasPoint>& line, uint32_t colour, double unit,
                    const PointSymbolLibrary* marks = nullptr);

}  // namespace kestrik
