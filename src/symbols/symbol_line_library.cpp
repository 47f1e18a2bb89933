/*
 * Reads, writes and draws line symbols. ParseLineSymbols turns the library text into one flat list
 * of elements, plus symbols that each own a contiguous run of it (firstElement, elementCount);
 * lengths are stored in tenths of the file's unit. FormatLineSymbols writes that back, and
 * LoadLineSymbols picks the file and size factor for a map scale. DrawLineSymbol shifts the
 * polyline sideways for each element and wraps it in a Path that knows the distance to every
 * vertex. drawElement then walks the element's dash pattern along that Path, drawing dash pieces
 * or marks.
 */
#include "symbols/symbol_line_library.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "symbols/symbol_text.h"

namespace kestrik {

using namespace symbol_text;

namespace {

constexpr double kPi = 3.1415926535;
// Caps that keep a pathological symbol (tiny cycle, or a line running far off the
// screen at a high zoom) bounded: no cycle finer than a pixel, and at most this many
// dash lengths walked per element.
constexpr double kMinCyclePx = 1.0;
constexpr long kMaxPiecesPerElement = 200000;
// Limits how far a mitred corner may move from its vertex, as a multiple of the offset distance.
constexpr double kMaxMiter = 4.0;

// File values are multiplied by 10 into stored units, so "1.5" becomes 15. Values whose scaled
// magnitude exceeds the float range are refused rather than turned into infinity.
std::optional<float> scaledValue(std::string_view text) {
    auto v = parseReal(text);
    if (!v) return std::nullopt;
    const double scaled = *v * 10.0;
    if (std::fabs(scaled) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(scaled);
}

// Nine significant digits are enough to write any float so that it reads back to the same value.
std::string formatNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// ---- geometry along a polyline -------------------------------------------------

struct Path {
    // Path expects at least two points; DrawLineSymbol only builds one after checking that.
    std::vector<CanvasPoint> pts;
    std::vector<double> at;  // distance from the start to each point

    double length() const { return at.empty() ? 0 : at.back(); }

    explicit Path(std::vector<CanvasPoint> p) : pts(std::move(p)) {
        at.reserve(pts.size());
        double d = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            if (i > 0) d += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
            at.push_back(d);
        }
    }

    // Segment holding distance s (the last segment for s at the end).
    std::size_t segmentAt(double s) const {
        // upper_bound gives the first vertex beyond s, where the segment ends. Example with at =
        // {0, 3, 7}: s = 5 gives index 2, so segment 1; s = 7 gives the end, clamped to 2, so
        // segment 1 again; s = -1 gives 0, raised to 1, so segment 0.
        auto it = std::upper_bound(at.begin(), at.end(), s);
        std::size_t i = static_cast<std::size_t>(it - at.begin());
        if (i == 0) i = 1;
        if (i >= pts.size()) i = pts.size() - 1;
        return i - 1;
    }

    CanvasPoint pointAt(double s, CanvasPoint* direction = nullptr) const {
        const std::size_t i = segmentAt(s);
        const CanvasPoint a = pts[i], b = pts[i + 1];
        const double len = at[i + 1] - at[i];
        // Clamping keeps distances before the start or past the end on the endpoints instead of
        // extrapolating. A zero-length segment yields its first point and the direction +x.
        const double f = len > 0 ? std::clamp((s - at[i]) / len, 0.0, 1.0) : 0.0;
        if (direction) *direction = len > 0 ? CanvasPoint{(b.x - a.x) / len, (b.y - a.y) / len} : CanvasPoint{1, 0};
        return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
    }

    std::vector<CanvasPoint> piece(double s0, double s1) const {
        std::vector<CanvasPoint> out{pointAt(s0)};
        // Only vertices strictly before s1 are taken, and the start and end points are
        // interpolated. So a piece from 1 to 5 on at = {0, 3, 7} holds the points at 1, at vertex
        // 3 and at 5.
        for (std::size_t i = segmentAt(s0) + 1; i < pts.size() && at[i] < s1; ++i) out.push_back(pts[i]);
        out.push_back(pointAt(s1));
        return out;
    }
};

// Drops repeated points so that every segment has a direction.
std::vector<CanvasPoint> distinctPoints(const std::vector<CanvasPoint>& line) {
    std::vector<CanvasPoint> out;
    for (const auto& p : line) {
        // Non-finite coordinates are dropped, and only consecutive repeats are merged.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (out.empty() || std::hypot(p.x - out.back().x, p.y - out.back().y) > 1e-9) out.push_back(p);
    }
    return out;
}

// The line moved `d` screen pixels to the left of its direction (y grows downwards,
// so left of a line running to +x is towards -y). Joins are mitred, the mitre capped
// so that a sharp turn does not throw a point far away.
std::vector<CanvasPoint> offsetLine(const std::vector<CanvasPoint>& pts, double d) {
    if (d == 0 || pts.size() < 2) return pts;
    auto normal = [&](std::size_t i) {  // left normal of segment i -> i + 1
        const double dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y;
        const double len = std::hypot(dx, dy);
        // For a segment running to +x, (dx, dy) = (1, 0) gives (0, -1), towards -y, which is the
        // left on screen.
        return CanvasPoint{dy / len, -dx / len};
    };
    std::vector<CanvasPoint> out;
    out.reserve(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        CanvasPoint n;
        if (i == 0) {
            n = normal(0);
        } else if (i + 1 == pts.size()) {
            n = normal(i - 1);
        } else {
            const CanvasPoint n0 = normal(i - 1), n1 = normal(i);
            // This is the bisector of the two normals, stretched by 1 / cos of half the turn so
            // that both offset segments stay d away. Example: +x then +y (downwards) gives normals
            // (0, -1) and (1, 0), cos 45° ≈ 0.707 and scale ≈ 1.414. Turns sharper than about 151°
            // would need more than 4 and are capped.
            CanvasPoint m{n0.x + n1.x, n0.y + n1.y};
            const double len = std::hypot(m.x, m.y);
            if (len < 1e-9) {
                n = n1;  // the line turns back on itself
            } else {
                m = {m.x / len, m.y / len};
                const double cosHalf = m.x * n1.x + m.y * n1.y;
                const double scale = std::min(1.0 / std::max(cosHalf, 1e-9), kMaxMiter);
                n = {m.x * scale, m.y * scale};
            }
        }
        out.push_back({pts[i].x + n.x * d, pts[i].y + n.y * d});
    }
    return out;
}

struct ElementStyle {
    Pen pen;
    uint32_t colour = 0;
    // Pixels per stored unit: the caller's unit times the library's size factor.
    double px = 1;  // screen pixels per stored unit (0.1 mm)
};

void drawMark(Canvas& canvas, const LineSymbolElement& e, const ElementStyle& st, CanvasPoint p, CanvasPoint dir,
              const PointSymbolLibrary* marks) {
    // A negative height flips the tick to the other side; circle and disc use |h| as their
    // diameter.
    const double h = e.lineHeight * st.px;
    switch (e.block) {
        case kMarkTick:
            // (dir.y, -dir.x) is the same left normal that offsetLine uses.
            canvas.line(p, {p.x + dir.y * h, p.y - dir.x * h}, st.pen);
            return;
        case kMarkCircle:
            canvas.ellipse(p, std::fabs(h) / 2, std::fabs(h) / 2, st.pen);
            return;
        case kMarkDisc: {
            std::vector<CanvasPoint> ring;
            for (int i = 0; i < 16; ++i) {
                const double a = 2 * kPi * i / 16;
                ring.push_back({p.x + std::fabs(h) / 2 * std::cos(a), p.y + std::fabs(h) / 2 * std::sin(a)});
            }
            canvas.polygon(ring, st.pen, st.colour, FillStyle::Solid);
            return;
        }
        default:
            break;
    }
    // Blocks above kMarkPointSymbol, within the point library's range, select point symbol number
    // block - kMarkPointSymbol. Nothing is drawn without a point library.
    if (marks && e.block > kMarkPointSymbol && e.block <= kMarkPointSymbol + PointSymbolLibrary::kMaxSymbol) {
        // Symbol axes have y up; the screen direction has y down.
        const double angle = std::atan2(-dir.y, dir.x);
        DrawLibrarySymbol(canvas, *marks, e.block - kMarkPointSymbol, p, angle, st.colour, st.px);
    }
}

// Blocks 1 .. 999 place marks at pattern positions; block 0 and larger blocks draw dashes.
bool isMarkElement(const LineSymbolElement& e) { return e.block >= 1 && e.block <= 999; }

void drawElement(Canvas& canvas, const LineSymbolElement& e, const ElementStyle& st, const Path& path,
                 const PointSymbolLibrary* marks) {
    const double length = path.length();
    bool unbroken = e.patternLength == 0;
    // The cycle is the sum of the absolute pattern lengths in pixels; any length at or beyond 1e30
    // makes the element unbroken.
    double cycle = 0;
    for (std::size_t i = 0; i < e.patternLength && i < e.pattern.size(); ++i) {
        if (std::fabs(e.pattern[i]) >= 1e30f) unbroken = true;
        cycle += std::fabs(e.pattern[i]) * st.px;
    }
    if (unbroken || cycle < kMinCyclePx || !std::isfinite(cycle)) {
        // A cycle too fine to show on this zoom is drawn as the line it looks like;
        // marks that close together would only smear it.
        if (!isMarkElement(e)) canvas.polyline(path.pts, st.pen);
        return;
    }
    // The cycle starts `horizontalOffset` along the line; begin one cycle before so
    // the stretch ahead of it carries the end of the previous cycle.
    double pos = std::fmod(static_cast<double>(e.horizontalOffset) * st.px, cycle);
    // fmod keeps the sign of the offset, and a positive remainder is pulled back one cycle so that
    // the walk starts at or before 0. Example: cycle 10 px and offset 23 px give 3, then -7.
    if (pos > 0) pos -= cycle;
    long steps = 0;
    // steps counts the pattern entries walked, capping the work at kMaxPiecesPerElement however
    // long the line is.
    while (pos <= length && steps < kMaxPiecesPerElement) {
        for (std::size_t i = 0; i < e.patternLength && pos <= length; ++i, ++steps) {
            const double v = e.pattern[i];
            const double end = pos + std::fabs(v) * st.px;
            // Non-negative entries are drawn and negative ones are gaps. A mark element places one
            // mark at the start of each drawn entry, skipping those before the line starts. A dash
            // is clipped to 0 .. length, and a zero-length dash draws nothing.
            if (v >= 0) {
                if (isMarkElement(e)) {
                    if (pos >= 0) {
                        CanvasPoint dir;
                        const CanvasPoint p = path.pointAt(pos, &dir);
                        drawMark(canvas, e, st, p, dir, marks);
                    }
                } else if (v > 0 && end > 0 && pos < length) {
                    canvas.polyline(path.piece(std::max(pos, 0.0), std::min(end, length)), st.pen);
                }
            }
            pos = end;
        }
    }
}

}  // namespace

// Symbols are numbered from 1.
const LineSymbol* LineSymbolLibrary::symbol(long symbolNumber) const {
    if (symbolNumber <= 0 || static_cast<unsigned long>(symbolNumber) > symbols.size()) return nullptr;
    return &symbols[static_cast<std::size_t>(symbolNumber - 1)];
}

std::optional<LineSymbolLibrary> ParseLineSymbols(std::string_view text, std::string_view fileName,
                                                  std::string& error) {
    TextLines lines(text);
    LineSymbolLibrary lib;
    auto title = lines.next();
    if (!title) {
        error = std::string(fileName) + ": empty file";
        return std::nullopt;
    }
    lib.title = std::string(*title);
    auto countLine = lines.next();
    auto symbolCount = countLine ? parseInteger(*countLine, 1, LineSymbolLibrary::kMaxSymbols) : std::nullopt;
    if (!symbolCount) {
        error = errorAt(fileName, 2, "symbol count must be a number in 1..1500");
        return std::nullopt;
    }
    auto elementLine = lines.next();
    auto elementCount =
        elementLine ? parseInteger(*elementLine, *symbolCount, LineSymbolLibrary::kMaxElements) : std::nullopt;
    if (!elementCount) {
        error = errorAt(fileName, 3, "element count must be a number in " + std::to_string(*symbolCount) + "..7500");
        return std::nullopt;
    }

    auto bad = [&](std::string what) {
        error = errorAt(fileName, lines.lineNumber(), what);
        return std::nullopt;
    };

    // A file that ends before the declared symbol count is reached keeps the symbols read so far,
    // without an error.
    for (long long s = 0; s < *symbolCount; ++s) {
        // The header; blank lines before it are tolerated.
        std::optional<std::string_view> header;
        do header = lines.next();
        while (header && trim(*header).empty());
        if (!header) break;
        LineSymbol sym;
        sym.header = std::string(trim(*header));
        sym.firstElement = lib.elements.size();
        LineSymbolElement* current = nullptr;
        // A symbol's lines run up to the next blank line or the end. Lines shorter than five
        // characters are skipped. The key is the first five characters and the value starts after
        // the sixth, so "LineW 0.3" gives key LineW and, after scaling, 3.
        for (auto line = lines.next(); line && !trim(*line).empty(); line = lines.next()) {
            if (line->size() < 5) continue;
            const std::string_view key = line->substr(0, 5);
            const std::string_view value = line->size() > 6 ? trim(line->substr(6)) : std::string_view();
            if (key == "Cycle") {
                if (lib.elements.size() >= static_cast<std::size_t>(*elementCount))
                    return bad("more elements than the " + std::to_string(*elementCount) + " declared");
                lib.elements.emplace_back();
                current = &lib.elements.back();
                // A bare Cycle is one unbroken run.
                if (value.empty()) {
                    current->patternLength = 1;
                    current->pattern[0] = LineSymbolElement::kUnbroken;
                    continue;
                }
                std::size_t n = 0;
                std::size_t start = 0;
                // start may reach value.size() so that the last item is split off; after it, start
                // passes the end. Empty items from repeated blanks are skipped.
                while (start <= value.size()) {
                    std::size_t blank = value.find(' ', start);
                    if (blank == std::string_view::npos) blank = value.size();
                    const std::string_view item = value.substr(start, blank - start);
                    start = blank + 1;
                    if (item.empty()) continue;
                    if (n == LineSymbolElement::kMaxPattern) return bad("more than 12 dash lengths");
                    auto v = scaledValue(item);
                    if (!v) return bad("dash length \"" + std::string(item) + "\" is not a number");
                    current->pattern[n++] = *v;
                }
                current->patternLength = static_cast<uint8_t>(n);
                continue;
            }
            if (!current) continue;  // keys before the symbol's first element
            // Keys not handled below are ignored.
            if (key == "LineW" || key == "LineH" || key == "HXOff") {
                auto v = scaledValue(value);
                if (!v) return bad(std::string(key) + " value \"" + std::string(value) + "\" is not a number");
                (key == "LineW"   ? current->lineWidth
                 : key == "LineH" ? current->lineHeight
                                  : current->horizontalOffset) = *v;
            } else if (key == "VYOff") {
                // X or -X, in either case, stores the kEdgeOffset sentinel, which DrawLineSymbol
                // turns into half the tallest element height on that side.
                const bool minus = !value.empty() && value[0] == '-';
                const std::string_view rest = minus ? value.substr(1) : value;
                if (!rest.empty() && (rest[0] == 'X' || rest[0] == 'x')) {
                    current->verticalOffset = minus ? -LineSymbolElement::kEdgeOffset : LineSymbolElement::kEdgeOffset;
                } else {
                    auto v = scaledValue(value);
                    if (!v) return bad("VYOff value \"" + std::string(value) + "\" is not a number");
                    current->verticalOffset = *v;
                }
            } else if (key == "Block") {
                auto v = parseInteger(value, 0, 0xFFFF);
                if (!v) return bad("Block value \"" + std::string(value) + "\" is not a number in 0..65535");
                current->block = static_cast<uint16_t>(*v);
            } else if (key == "Color") {
                auto v = parseInteger(value, 0, 0xFFFFFFFFLL);
                if (!v) return bad("Color value \"" + std::string(value) + "\" is not a number in 0..4294967295");
                current->colour = static_cast<uint32_t>(*v);
            }
        }
        // A symbol with no elements is kept; DrawLineSymbol returns false for it.
        sym.elementCount = lib.elements.size() - sym.firstElement;
        lib.symbols.push_back(std::move(sym));
    }
    return lib;
}

std::string FormatLineSymbols(const LineSymbolLibrary& lib) {
    std::string out = lib.title + "\n" + std::to_string(lib.symbols.size()) + "\n" +
                      std::to_string(std::max(lib.elements.size(), lib.symbols.size())) + "\n";
    for (const auto& sym : lib.symbols) {
        // An empty header would be a blank line, which the parser skips while looking for a
        // header, so it is written as "-".
        out += (sym.header.empty() ? std::string("-") : sym.header) + "\n";
        for (std::size_t i = sym.firstElement; i < sym.firstElement + sym.elementCount && i < lib.elements.size();
             ++i) {
            const LineSymbolElement& e = lib.elements[i];
            out += "Cycle ";
            // The unbroken form is written as a bare Cycle, which the parser turns back into it.
            // Other lengths return to file units by dividing by 10.
            if (!(e.patternLength == 1 && e.pattern[0] == LineSymbolElement::kUnbroken)) {
                for (std::size_t k = 0; k < e.patternLength && k < e.pattern.size(); ++k)
                    out += (k ? " " : "") + formatNumber(e.pattern[k] / 10.0);
            }
            out += "\n";
            if (e.lineWidth != 0) out += "LineW " + formatNumber(e.lineWidth / 10.0) + "\n";
            if (e.lineHeight != 0) out += "LineH " + formatNumber(e.lineHeight / 10.0) + "\n";
            if (e.verticalOffset == LineSymbolElement::kEdgeOffset)
                out += "VYOff X\n";
            else if (e.verticalOffset == -LineSymbolElement::kEdgeOffset)
                out += "VYOff -X\n";
            else if (e.verticalOffset != 0)
                out += "VYOff " + formatNumber(e.verticalOffset / 10.0) + "\n";
            if (e.horizontalOffset != 0) out += "HXOff " + formatNumber(e.horizontalOffset / 10.0) + "\n";
            if (e.block != 0) out += "Block " + std::to_string(e.block) + "\n";
            if (e.colour != 0) out += "Color " + std::to_string(e.colour) + "\n";
        }
        out += "\n";
    }
    return out;
}

// Scale codes 0 to 2 share one file at half, normal and double size. Codes 3 and 4 share another
// file, and so do 5 and 6. Any other code has no library.
std::optional<LineLibraryChoice> LineSymbolLibraryForScale(int32_t mapScale) {
    switch (mapScale) {
        case 0:
            return LineLibraryChoice{"Symbol.line", 0.5};
        case 1:
            return LineLibraryChoice{"Symbol.line", 1.0};
        case 2:
            return LineLibraryChoice{"Symbol.line", 2.0};
        case 3:
        case 4:
            return LineLibraryChoice{"1wSymbol.line", 1.0};
        case 5:
        case 6:
            return LineLibraryChoice{"5wSymbol.line", 1.0};
        case 7:
            return LineLibraryChoice{"User.line", 1.0};
        default:
            return std::nullopt;
    }
}

// No library for the scale, no file found, or a file missing at read time all give nullopt
// quietly. Read and parse failures are shown to the operator as a warning.
std::optional<LineSymbolLibrary> LoadLineSymbols(const ConfigPaths& paths, int32_t mapScale, Operator& op) {
    auto choice = LineSymbolLibraryForScale(mapScale);
    if (!choice) return std::nullopt;
    auto file = paths.find(choice->fileName);
    if (!file) return std::nullopt;
    std::string bytes;
    const ReadStatus status = readLibraryFile(*file, bytes);
    if (status == ReadStatus::Missing) return std::nullopt;
    std::string error = readFailure(status, choice->fileName);
    std::optional<LineSymbolLibrary> lib;
    if (error.empty()) lib = ParseLineSymbols(bytes, choice->fileName, error);
    if (!lib) {
        op.message(error, MessageIcon::Warning);
        return std::nullopt;
    }
    lib->sizeFactor = choice->sizeFactor;
    return lib;
}

bool DrawLineSymbol(Canvas& canvas, const LineSymbolLibrary& library, long symbolNumber,
                    const std::vector<CanvasPoint>& line, uint32_t colour, double unit,
                    const PointSymbolLibrary* marks) {
    const LineSymbol* sym = library.symbol(symbolNumber);
    // Returns false for an unknown or empty symbol, for a range outside the element list, and for
    // a unit that is not a positive finite number.
    if (!sym || sym->elementCount == 0 || sym->firstElement + sym->elementCount > library.elements.size()) return false;
    const double px = unit * library.sizeFactor;
    if (!(px > 0) || !std::isfinite(px)) return false;

    const std::vector<CanvasPoint> pts = distinctPoints(line);
    if (pts.size() < 2) return true;  // nothing to lay the symbol along

    // The tallest element height, in stored units, sets where edge offsets (VYOff X) place their
    // elements.
    double tallest = 0;
    for (std::size_t i = 0; i < sym->elementCount; ++i)
        tallest = std::max(tallest, std::fabs(static_cast<double>(library.elements[sym->firstElement + i].lineHeight)));

    for (std::size_t i = 0; i < sym->elementCount; ++i) {
        const LineSymbolElement& e = library.elements[sym->firstElement + i];
        ElementStyle st;
        st.px = px;
        // An element colour of 0 takes the caller's colour.
        st.colour = e.colour ? e.colour : colour;
        // Example: lineWidth 3 (0.3 mm) at 2 pixels per unit gives a 6-pixel pen. Widths are
        // rounded and kept between 1 and 1000.
        const double width = std::clamp(std::round(e.lineWidth * px), 1.0, 1000.0);
        st.pen = Pen{st.colour, static_cast<int>(width), PenStyle::Solid};
        double offset = e.verticalOffset;
        // The edge sentinel becomes half the tallest height with its sign kept; the offset is then
        // converted to pixels.
        if (std::fabs(offset) >= LineSymbolElement::kEdgeOffset) offset = std::copysign(tallest / 2, offset);
        const Path path(offsetLine(pts, offset * px));
        // An offset that pushes coordinates out of range leaves this element undrawn, while the
        // other elements are still drawn.
        if (!std::isfinite(path.length())) continue;
        drawElement(canvas, e, st, path, marks);
    }
    return true;
}

}  // namespace kestrik
