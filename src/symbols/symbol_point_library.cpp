/*
 * Decodes, encodes, builds and loads the word array of the point symbol library and draws its
 * symbols. FromBytes and toBytes convert between the little-endian file and the words,
 * BuildPointSymbolLibrary lays out a directory followed by stroke lists, and strokeStart reads
 * that directory. DrawLibrarySymbol walks one symbol's stroke words from strokeStart until the end
 * code, decoding each with DecodeStrokeWord and placing its offsets by anchor, angle and size.
 * DrawPointSymbol first maps a record's symbol number through the name table to a library index,
 * and PointSymbolSize gives the size from scan resolution and view scale.
 */
#include "symbols/symbol_point_library.h"

#include <cmath>

#include "base/message_text.h"
#include "symbols/symbol_text.h"

namespace kestrik {

using namespace symbol_text;

namespace {

constexpr double kDegree = 0.0174533;  // radians per degree, as everywhere in the system
constexpr int kCircleSteps = 24;

uint32_t getU32(const char* p) {
    // Bytes are read as unsigned so that values of 0x80 and above do not sign-extend into the
    // higher bytes.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) | (static_cast<uint32_t>(u[2]) << 16) |
           (static_cast<uint32_t>(u[3]) << 24);
}

// Approximates a circle by 24 vertices, because the filled circle is drawn as a polygon.
std::vector<CanvasPoint> circlePoints(CanvasPoint c, double r) {
    std::vector<CanvasPoint> pts;
    pts.reserve(kCircleSteps);
    for (int i = 0; i < kCircleSteps; ++i) {
        double a = 2.0 * 3.1415926535 * i / kCircleSteps;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

}  // namespace

StrokeWord DecodeStrokeWord(uint32_t word) {
    StrokeWord w;
    w.q = static_cast<int16_t>(static_cast<uint16_t>(word & 0xFFFFu));
    w.v = static_cast<int16_t>(static_cast<uint16_t>(word >> 16));
    // Division truncates toward zero, so a negative code gives non-positive t and u: q -13 gives t
    // -1, u -3. Example: q 12, v 305 give t 1, u 2, a 3, b 5.
    w.t = w.q / 10;
    w.u = w.q - 10 * w.t;
    w.a = w.v / 100;
    w.b = w.v - 100 * w.a;
    return w;
}

uint32_t EncodeStrokeWord(int q, int v) {
    // Inverse of DecodeStrokeWord: each value is cut to 16-bit two's complement, so q -13 becomes
    // 0xFFF3 in the low half.
    return static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(q))) |
           (static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))) << 16);
}

std::optional<PointSymbolLibrary> PointSymbolLibrary::FromBytes(std::string_view bytes, std::string& error) {
    if (bytes.size() < 4) {
        error =
            std::string(kPointSymbolFileName) + ": shorter than one word (" + std::to_string(bytes.size()) + " bytes)";
        return std::nullopt;
    }
    // Integer division drops the trailing bytes of a partial word.
    std::vector<uint32_t> words(bytes.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = getU32(bytes.data() + 4 * i);
    return PointSymbolLibrary(std::move(words));
}

std::string PointSymbolLibrary::toBytes() const {
    std::string out(m_words.size() * 4, '\0');
    for (std::size_t i = 0; i < m_words.size(); ++i)
        for (int b = 0; b < 4; ++b) out[4 * i + static_cast<std::size_t>(b)] = static_cast<char>(m_words[i] >> (8 * b));
    return out;
}

std::optional<std::size_t> PointSymbolLibrary::strokeStart(int k) const {
    if (k < 1 || k > kMaxSymbol) return std::nullopt;
    const std::size_t dir = static_cast<std::size_t>(k - 1);
    if (dir >= m_words.size()) return std::nullopt;
    const std::size_t start = m_words[dir] >> 16;  // 1-based
    // A start equal to the word count is accepted and names the last word.
    if (start == 0 || start > m_words.size()) return std::nullopt;
    return start - 1;
}

PointSymbolLibrary BuildPointSymbolLibrary(const std::vector<std::vector<uint32_t>>& strokes) {
    // The 206 directory words come first, so the first stored list starts at 1-based word 207. For
    // example, strokes[0] of three words gives words[0] = 207 << 16 and fills indices 206..208.
    std::vector<uint32_t> words(PointSymbolLibrary::kMaxSymbol, 0);
    for (std::size_t k = 0; k < strokes.size() && k < static_cast<std::size_t>(PointSymbolLibrary::kMaxSymbol); ++k) {
        // Empty lists, and lists whose start would no longer fit the 16-bit directory field, keep
        // directory word 0, meaning no symbol.
        if (strokes[k].empty() || words.size() + 1 > 0xFFFF) continue;
        words[k] = static_cast<uint32_t>(words.size() + 1) << 16;
        words.insert(words.end(), strokes[k].begin(), strokes[k].end());
    }
    return PointSymbolLibrary(std::move(words));
}

std::optional<PointSymbolLibrary> LoadPointSymbols(const ConfigPaths& paths, Operator& op) {
    const std::string_view missing = MessageText(MessageId::NoSymbolLibFile);
    auto file = paths.find(kPointSymbolFileName);
    std::string bytes;
    const ReadStatus status = file ? readLibraryFile(*file, bytes) : ReadStatus::Missing;
    if (status == ReadStatus::Missing) {
        op.message(missing, MessageIcon::Warning);
        return std::nullopt;
    }
    std::string error = readFailure(status, kPointSymbolFileName);
    std::optional<PointSymbolLibrary> lib;
    if (error.empty()) lib = PointSymbolLibrary::FromBytes(bytes, error);
    if (!lib) op.message(std::string(missing) + "\n" + error, MessageIcon::Warning);
    return lib;
}

double PointSymbolSize(double dpi, double viewScale) {
    // !(viewScale > 0) also rejects NaN; such input gives 0.
    if (!(viewScale > 0) || !std::isfinite(dpi)) return 0;
    // An inch is 254 tenths of a millimetre: 300 dpi at viewScale 2 gives 300 / 254 / 2, about
    // 0.59 screen pixels per 0.1 mm.
    return (dpi / 254.0) / viewScale;
}

bool DrawLibrarySymbol(Canvas& canvas, const PointSymbolLibrary& library, int k, CanvasPoint anchor, double angle,
                       uint32_t colour, double s) {
    auto start = library.strokeStart(k);
    if (!start) return false;
    const Pen pen{colour, 2, PenStyle::Solid};
    const double c = std::cos(angle), sn = std::sin(angle);
    // Symbol axes (x right, y up) to screen axes (y down), rotated by the angle.
    auto place = [&](double dx, double dy) {
        // Rotates counterclockwise in symbol axes, then subtracts the y part because screen y
        // grows downward.
        return CanvasPoint{anchor.x + dx * c - dy * sn, anchor.y - (dx * sn + dy * c)};
    };

    CanvasPoint current = anchor;
    std::vector<CanvasPoint> corners;
    const auto& words = library.words();
    for (std::size_t i = *start; i < words.size(); ++i) {
        const StrokeWord w = DecodeStrokeWord(words[i]);
        if (w.q == PointSymbolLibrary::kEndCode) break;
        // a / 2 is integer division before scaling, so a of 3 gives the same offset as a of 2.
        double dx = s * (w.a / 2);
        double dy = s * (w.b / 2);
        // Circles and rectangles are matched on the whole code before the mirror modes apply. They
        // centre on the anchor, not the current point, and leave the current point unchanged.
        if (w.q == 21 || w.q == 22) {
            const double r = s * std::abs(w.b) / 2.0;
            if (w.q == 21)
                canvas.ellipse(anchor, r, r, pen);
            else
                canvas.polygon(circlePoints(anchor, r), pen, colour, FillStyle::Solid);
            continue;
        }
        if (w.q == 31 || w.q == 32) {
            std::vector<CanvasPoint> rect = {place(-dx, -dy), place(dx, -dy), place(dx, dy), place(-dx, dy)};
            if (w.q == 32) {
                canvas.polygon(rect, pen, colour, FillStyle::Solid);
            } else {
                // The first corner is repeated to close the outline.
                rect.push_back(rect.front());
                canvas.polyline(rect, pen);
            }
            continue;
        }
        if (w.u == 2 || w.u == 3) dx = -dx;
        if (w.u == 3 || w.u == 4) dy = -dy;
        const CanvasPoint p = place(dx, dy);
        switch (w.t) {
            case 0:
                canvas.line(current, p, pen);
                current = p;
                break;
            case 1:
                current = p;
                break;
            case 4:
                corners.push_back(p);
                // Corners carry across other strokes in between; one or two left over at the end
                // are not drawn.
                if (corners.size() == 3) {
                    canvas.polygon(corners, pen, colour, FillStyle::Solid);
                    corners.clear();
                }
                break;
            case 7:  // the start point of what follows
                current = p;
                break;
            default:
                break;
        }
    }
    return true;
}

bool DrawPointSymbol(Canvas& canvas, const SymbolNameTable& names, const PointSymbolLibrary& library, long symbolNumber,
                     CanvasPoint anchor, int angleTenths, uint32_t colour, double size) {
    const SymbolNameEntry* e = names.pointEntry(symbolNumber);
    if (!e) return false;
    const int k = e->libraryIndex;
    // Rejects the same indices strokeStart would; 0 means the entry names no library symbol.
    if (k <= 0 || k >= 207) return false;
    // Tenths of a degree to radians: 900 gives 90 degrees, about 1.5708.
    return DrawLibrarySymbol(canvas, library, k, anchor, angleTenths / 10.0 * kDegree, colour, size);
}

}  // namespace kestrik
