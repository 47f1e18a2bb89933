// Point symbols: the stroke code in `Symbol.lib` and how a point record is drawn with it.
//
// The library is an array of 32-bit little-endian words (file length / 4 of them).
// Words 0..205 are the directory: the high 16 bits of word k - 1 give the 1-based word
// index where symbol k's strokes start (0 = no symbol). Each stroke word holds
// q (low 16 bits, signed) and v (high 16 bits, signed):
//
//   operation t = q / 10, mode u = q - 10 t, a = v / 100, b = v - 100 a
//   offsets from the anchor: dx = s (a / 2), dy = s (b / 2), integer halving,
//   s the drawing size in screen pixels per stroke unit (0.1 mm on the paper sheet)
//
//   q 21, 22   circle around the anchor, outlined / filled, radius s |b| / 2
//   q 31, 32   rectangle with half-sides (dx, dy) rotated about the anchor, outlined / filled
//   q 99       end of the symbol
//   otherwise  mode 2 negates dx, 3 negates dx and dy, 4 negates dy; the offset is
//              rotated by the record's angle and turned to screen axes (y down), then
//              t 0 draws from the current point to it, t 1 moves there, t 4 collects a
//              triangle corner (every third fills the last three), t 7 records the
//              start point and moves there; other operations draw nothing.
//
// The current point starts at the anchor, so a move with v = 0 returns to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/config_paths.h"
#include "base/operator.h"
#include "base/canvas.h"
#include "symbols/symbol_names.h"

namespace kestrik {

inline constexpr std::string_view kPointSymbolFileName = "Symbol.lib";

struct StrokeWord {
    int q = 0;  // code
    int v = 0;  // packed offsets
    int t = 0;  // operation
    int u = 0;  // mirror mode
    int a = 0;  // x offset in doubled stroke units
    int b = 0;  // y offset in doubled stroke units
};

StrokeWord DecodeStrokeWord(uint32_t word);
uint32_t EncodeStrokeWord(int q, int v);

class PointSymbolLibrary {
public:
    static constexpr int kMaxSymbol = 206;
    static constexpr int kEndCode = 99;

    PointSymbolLibrary() = default;
    explicit PointSymbolLibrary(std::vector<uint32_t> words) : m_words(std::move(words)) {}

    // The whole file as words; trailing bytes that do not fill a word are ignored.
    // Nullopt, with `error` set, for a file shorter than one word.
    static std::optional<PointSymbolLibrary> FromBytes(std::string_view bytes, std::string& error);
    std::string toBytes() const;

    const std::vector<uint32_t>& words() const { return m_words; }
    // 0-based index of symbol k's first stroke word; nullopt when k is outside 1..206,
    // its directory word is missing, or it points outside the library.
    std::optional<std::size_t> strokeStart(int k) const;

private:
    std::vector<uint32_t> m_words;
};

// Builds a library from stroke lists: symbol k (1-based) gets strokes[k - 1], each
// list ending with the end code. The directory is written first.
PointSymbolLibrary BuildPointSymbolLibrary(const std::vector<std::vector<uint32_t>>& strokes);

// Reads Symbol.lib from the settings or data directories; a missing file is reported
// with "不能打开Symbol.lib文件!", an unreadable one with that text and the reason.
std::optional<PointSymbolLibrary> LoadPointSymbols(const ConfigPaths& paths, Operator& op);

// The drawing size for a sheet scanned at `dpi` shown at `viewScale` sheet pixels per
// screen pixel: screen pixels per 0.1 mm of the paper sheet.
double PointSymbolSize(double dpi, double viewScale);

// Draws the point symbol of a point record: name entry `symbolNumber` (0 < n < P)
// names library symbol k, drawn when 0 < k < 207. `anchor` is the point in screen
// coordinates, `angleTenths` the record's rotation in tenths of a degree. The pen is
// solid, 2 pixels wide, in `colour`. False when nothing could be drawn.
bool DrawPointSymbol(Canvas& canvas, const SymbolNameTable& names, const PointSymbolLibrary& library, long symbolNumber,
                     CanvasPoint anchor, int angleTenths, uint32_t colour, double size);

// Draws library symbol k directly (line-symbol marks use this); false when k has no strokes.
bool DrawLibrarySymbol(Canvas& canvas, const PointSymbolLibrary& library, int k, CanvasPoint anchor,
                       double angleRadians, uint32_t colour, double size);

}  // namespace kestrik
