/*
 * Converts the entities of a line-oriented DXF file into records of a new vector file placed on a
 * virtual raster sheet. importDxf opens the input and an atomic output, asks the operator for the
 * sheet through a form, builds a DxfImportSheet with dxfImportSheet, writes the header, and hands
 * a reader, the output, the sheet and a shared vertex buffer to an Importer. Importer::run scans
 * for entity names and calls one handler per entity kind. Each handler pulls lines through line(),
 * maps map coordinates to pixels with map(), claims room with reserve() and writes one record. The
 * end of the input is thrown as EndOfFile back to run, and the output is committed only after run
 * and the read-error check succeed.
 */
#include "formats/dxf_import.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/message_text.h"
#include "base/operator.h"
#include "formats/dxf_line_reader.h"
#include "formats/text_output.h"
#include "vector/line_record.h"
#include "vector/object_record.h"
#include "vector/point_record.h"
#include "vector/record_block.h"
#include "vector/tile_index.h"
#include "vector/vector_file_header.h"

namespace kestrik {

namespace {

// importDxf sizes the shared buffer to exactly this many points, and polyline's checks of count
// against it keep its writes in bounds.
constexpr size_t kVertexLimit = 10'000;  // the polyline buffer: 80,000 bytes
// Layer names are cut to this many characters before they reach a record's descriptor or text.
constexpr size_t kLayerChars = 15;
constexpr int kMaxSkippedPairs = 20;
constexpr uint16_t kResolution = 254;
constexpr int32_t kTextFontHeight = 15;
constexpr int32_t kTemplateFontHeight = 10;
// Largest virtual raster side accepted: keeps pixel coordinates exact in 32-bit
// floats and the tile index within its region.
constexpr double kMaxRasterSide = 1'000'000.0;

// strtod skips leading blanks and stops at the first character it cannot use, so the line end is
// ignored and a line without a number gives 0.
double toNumber(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Only trailing CR and LF characters are removed, so a layer name or a text keeps its spaces.
std::string lineValue(const std::string& line) {
    std::string v = line;
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
}

std::string layerName(const std::string& line) { return lineValue(line).substr(0, kLayerChars); }

// A trimmed line that is a whole integer group code equal to `code`.
bool isCode(const std::string& line, int code) {
    const std::string t = trimmedLine(line);
    // Nine digits stay below 2^31, so atoi cannot overflow an int.
    if (t.empty() || t.size() > 9) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return std::atoi(t.c_str()) == code;
}

// Thrown by line() when the input ends inside an entity; run catches it, so no handler needs its
// own end check.
struct EndOfFile {};

// m_written counts the record bytes claimed so far; m_full, once reserve sets it, stays set and
// stops run after the current entity.
class Importer {
public:
    Importer(DxfLineReader& in, TextOutput& out, const DxfImportSheet& sheet, std::vector<VecPoint>& buffer)
        : m_in(in), m_out(out), m_sheet(sheet), m_buffer(buffer) {}

    // Converts entities until the end of the file; false when the record block
    // would pass what a vector file can hold.
    bool run(DxfImportStats& stats);

private:
    // Each call overwrites m_line and returns a copy, so a value must be taken before the next
    // call.
    std::string line() {
        if (!m_in.next(m_line)) throw EndOfFile{};
        return m_line;
    }
    // The layer-and-start-point reader: lines until a trimmed "8" (the next line is
    // the layer name, and reading goes on) or "10" (x, a skipped line, y).
    void layerAndPoint(std::string& layer, double& x, double& y);
    bool map(double x, double y, float& px, float& py) const;

    void point(DxfImportStats& stats);
    void lineEntity(DxfImportStats& stats);
    void polyline(DxfImportStats& stats);
    void text(DxfImportStats& stats);
    void circleOrArc(bool arc, DxfImportStats& stats);
    void writeLine(const std::string& layer, size_t count, DxfImportStats& stats);

    bool reserve(size_t bytes);
    AttributeBlock baseAttributes(uint8_t layer, uint32_t colour, double elevation) const;
    std::array<uint8_t, kObjectRecordSize> objectTemplate(RecordKind kind, int32_t fontHeight) const;

    DxfLineReader& m_in;
    TextOutput& m_out;
    const DxfImportSheet& m_sheet;
    std::vector<VecPoint>& m_buffer;
    std::string m_line;
    size_t m_written = 0;
    bool m_full = false;
};

// The comparison is arranged so that m_written + bytes is never computed past the limit. On
// failure the calling handler drops its record, and run returns false.
bool Importer::reserve(size_t bytes) {
    if (bytes > kRegionLimit || m_written > kRegionLimit - bytes) {
        m_full = true;
        return false;
    }
    m_written += bytes;
    return true;
}

bool Importer::map(double x, double y, float& px, float& py) const {
    // Example: at scale 1:500 k is 20 and the default sheet is 5300 pixels high; with x0 = 1000
    // and y0 = 2000 the map point (1010, 2005) gives px = 200 and py = 5299 - 100 = 5199, so pixel
    // y grows downwards.
    const double fx = (x - m_sheet.x0) * m_sheet.k;
    const double fy = (static_cast<double>(m_sheet.height) - 1.0) - (y - m_sheet.y0) * m_sheet.k;
    px = static_cast<float>(fx);
    py = static_cast<float>(fy);
    // Outside the sheet: left of or above it. Values a float cannot hold count as
    // outside too.
    return std::isfinite(px) && std::isfinite(py) && px >= 0 && py >= 0;
}

AttributeBlock Importer::baseAttributes(uint8_t layer, uint32_t colour, double elevation) const {
    AttributeBlock a = AttributeBlock::defaults(layer, colour);
    a.elevation = elevation;
    return a;
}

// A zeroed object record with its kind, attributes on layer 1 with colour 0xFFFFFF and no
// elevation, and a font of the given height; the text and circle handlers then fill in the text
// and geometry.
std::array<uint8_t, kObjectRecordSize> Importer::objectTemplate(RecordKind kind, int32_t fontHeight) const {
    std::array<uint8_t, kObjectRecordSize> r{};
    r[0] = static_cast<uint8_t>(kind);
    ObjectRecord o(r.data());
    o.setAttributes(baseAttributes(1, 0xFFFFFF, kNoElevation));
    o.setDeleted(0);
    o.setTextSettings(1, 0);
    // LOGFONT: height, width, escapement, orientation, weight, italic, underline,
    // strike-out, character set (134: GB 2312), output precision, clip precision,
    // quality, pitch and family; an empty face name.
    std::array<uint8_t, kFontDescriptionSize> f{};
    storeLE<int32_t>(f.data() + 0, fontHeight);
    storeLE<int32_t>(f.data() + 16, 400);
    f[23] = 134;
    f[24] = 3;
    f[25] = 2;
    f[26] = 1;
    f[27] = 0x31;
    o.setFont(f);
    return r;
}

// With no 10 left in the file the loop reads to the end, and EndOfFile ends the import.
void Importer::layerAndPoint(std::string& layer, double& x, double& y) {
    for (;;) {
        const std::string t = trimmedLine(line());
        if (t == "8") {
            // The layer may come before the point; a later 8 replaces an earlier one.
            layer = layerName(line());
        } else if (t == "10") {
            x = toNumber(line());
            line();
            y = toNumber(line());
            return;
        }
    }
}

void Importer::point(DxfImportStats& stats) {
    std::string layer;
    double x = 0, y = 0;
    layerAndPoint(layer, x, y);
    float px, py;
    // A point off the sheet is dropped before room is claimed, so it does not count against the
    // region limit.
    if (!map(x, y, px, py) || !reserve(kPointRecordSize)) return;
    std::array<uint8_t, kPointRecordSize> r{};
    r[0] = static_cast<uint8_t>(RecordKind::Point);
    PointRecord p(r.data());
    AttributeBlock a = baseAttributes(0, 0xFFFFFF, 0.0);
    a.setDescriptor(layer);
    p.setAttributes(a);
    p.setDeleted(0);
    p.setSymbolNumber(0);
    r[77] = 10;
    p.setAngle(0);
    p.setPosition(px, py);
    m_out.writeRaw(std::string_view(reinterpret_cast<const char*>(r.data()), r.size()));
    ++stats.points;
}

void Importer::writeLine(const std::string& layer, size_t count, DxfImportStats& stats) {
    // Mapped in order; the line is cut at its first point outside the sheet.
    size_t kept = 0;
    for (; kept < count; ++kept) {
        float px, py;
        if (!map(m_buffer[kept].x, m_buffer[kept].y, px, py)) break;
        // The entry is overwritten with pixel coordinates, so the buffer holds map units only
        // until this call and each entity must fill it again.
        m_buffer[kept] = {px, py};
    }
    // Example: if the second of five points lies left of the sheet, only the first is kept and no
    // record is written, with nothing reserved.
    if (kept < 2) return;
    const size_t size = lineRecordSize(kept);
    if (!reserve(size)) return;
    std::vector<uint8_t> r(size, 0);
    r[0] = static_cast<uint8_t>(RecordKind::Line);
    LineRecord l(r.data());
    AttributeBlock a = baseAttributes(0, 255, 0.0);
    a.setDescriptor(layer);
    l.setAttributes(a);
    // The capacity field and the count both get the kept count, and the record is sized for
    // exactly that many points.
    storeLE<uint16_t>(r.data() + line_field::kCapacity, static_cast<uint16_t>(kept));
    l.setPointCount(static_cast<uint16_t>(kept));
    for (size_t i = 0; i < kept; ++i) l.setPoint(i, m_buffer[i]);
    m_out.writeRaw(std::string_view(reinterpret_cast<const char*>(r.data()), r.size()));
    ++stats.lines;
}

void Importer::lineEntity(DxfImportStats& stats) {
    std::string layer;
    double x1 = 0, y1 = 0;
    // The rest is read by position: a 30 code and z after the start point, then the 11 and 21
    // pairs with nothing in between.
    layerAndPoint(layer, x1, y1);
    line();  // "30"
    line();  // z
    line();  // "11"
    const double x2 = toNumber(line());
    line();  // "21"
    const double y2 = toNumber(line());
    // Stored in map units; writeLine drops the line when either end lies off the sheet, since one
    // kept point is too few.
    m_buffer[0] = {static_cast<float>(x1), static_cast<float>(y1)};
    m_buffer[1] = {static_cast<float>(x2), static_cast<float>(y2)};
    writeLine(layer, 2, stats);
}

void Importer::polyline(DxfImportStats& stats) {
    // The layer comes first (8, then the name) or after one other code and value pair; in the
    // second case the pair's value and the following 8 are skipped.
    if (!startsWith(trimmedLine(line()), "8")) {
        line();
        line();
    }
    const std::string layer = layerName(line());
    size_t count = 0;
    bool closed = false;
    bool cut = false;
    bool atCode = true;  // group codes and values alternate after the layer name
    VecPoint first{};
    // Vertices are kept in map units (as floats) until the line is written.
    auto readVertex = [&]() -> bool {
        // After VERTEX come 8 and the layer, then pairs are skipped until a code starting with 10;
        // after 20 such pairs the polyline ends with the vertices gathered so far.
        line();  // "8"
        line();  // layer
        std::string code = line();
        int skipped = 0;
        while (!startsWith(trimmedLine(code), "10")) {
            if (skipped++ == kMaxSkippedPairs) return false;
            line();
            code = line();
        }
        const double x = toNumber(line());
        line();  // "20"
        const double y = toNumber(line());
        // Vertices past the buffer are still read, which keeps the reading in step, but are only
        // flagged as cut.
        if (count < kVertexLimit) {
            m_buffer[count++] = {static_cast<float>(x), static_cast<float>(y)};
            // Kept so that a closed polyline can repeat it at SEQEND.
            if (count == 1) first = m_buffer[0];
        } else {
            cut = true;
        }
        return true;
    };
    for (;;) {
        const std::string l = line();
        const std::string t = trimmedLine(l);
        // SEQEND is recognised in either the code or the value position.
        if (startsWith(t, "SEQEND")) {
            // Example: a closed square of 4 vertices becomes a 5-point line; with the buffer full
            // the extra point is lost and the polyline counts as cut.
            if (closed) {
                if (count < kVertexLimit && count > 0)
                    m_buffer[count++] = first;
                else if (count > 0)
                    cut = true;
            }
            break;
        }
        // In the value position only VERTEX starts a vertex; any other value is passed over.
        if (!atCode) {
            if (startsWith(t, "VERTEX")) {
                if (!readVertex()) break;
            }
            atCode = true;
            continue;
        }
        // Flags are read only before the first vertex, and bit 1 marks a closed polyline. The code
        // position is kept, so the next line is read as a code again.
        if (count == 0 && isCode(l, 70)) {
            closed = (std::atoi(trimmedLine(line()).c_str()) & 1) != 0;
            continue;
        }
        atCode = false;
    }
    // A cut polyline is counted even when writeLine later drops it for having fewer than two
    // points on the sheet.
    if (cut) ++stats.polylinesCut;
    if (count < 2) return;
    writeLine(layer, count, stats);
}

void Importer::text(DxfImportStats& stats) {
    // The layer is not read: "78" stands in for it.
    for (;;) {
        // Pairs are read until a code starting with 1, which is taken as the x code; the rest of
        // the entity is read by position.
        const std::string code = trimmedLine(line());
        const std::string value = line();
        if (startsWith(code, "1")) {
            const double x = toNumber(value);
            line();  // "20"
            const double y = toNumber(line());
            // Without a 30 pair, the line just read stands for the 40 code and the height follows.
            if (startsWith(trimmedLine(line()), "30")) {
                line();  // z
                line();  // "40"
            }
            double h = toNumber(line());
            line();  // "1"
            std::string s = line();
            // A value of fewer than two characters, an empty text with only its line end, ends the
            // entity with no record.
            if (s.size() < 2) return;
            s = lineValue(s);
            const size_t n = s.size();
            // Example: at k = 20 a height of 2.5 gives h = 50 pixels; a 4-character text gets a
            // box from px to px + 200, 50 pixels above the insertion point and clamped at 0.
            if (h == 0) h = 2;
            h *= m_sheet.k;
            float px, py;
            if (!map(x, y, px, py) || !std::isfinite(h) || !reserve(kObjectRecordSize)) return;
            auto r = objectTemplate(RecordKind::Text, kTextFontHeight);
            ObjectRecord o(r.data());
            o.setText(s);
            const double top = std::max(0.0, static_cast<double>(py) - h);
            o.setGeometry(px, static_cast<float>(top), static_cast<float>(px + static_cast<double>(n) * h),
                          static_cast<float>(top));
            m_out.writeRaw(std::string_view(reinterpret_cast<const char*>(r.data()), r.size()));
            ++stats.texts;
            return;
        }
    }
}

void Importer::circleOrArc(bool arc, DxfImportStats& stats) {
    std::string layer;
    double x = 0, y = 0;
    layerAndPoint(layer, x, y);
    // The z pair is optional, as in text: without 30 the line just read stands for the 40 code and
    // the radius follows.
    if (startsWith(trimmedLine(line()), "30")) {
        line();
        line();
    }
    double r = toNumber(line());
    double start = 0, end = 0;
    if (arc) {
        // Every line up to a trimmed 50 is passed over, whatever codes lie between the radius and
        // the start angle.
        while (trimmedLine(line()) != "50") {
        }
        start = toNumber(line());
        line();  // "51"
        end = toNumber(line());
    }
    float px, py;
    if (!map(x, y, px, py)) return;
    // The radius is scaled only once the centre is on the sheet; a radius too large for a float
    // drops the record.
    r *= m_sheet.k;
    if (!std::isfinite(static_cast<float>(r)) || !reserve(kObjectRecordSize)) return;
    auto rec = objectTemplate(arc ? RecordKind::Arc : RecordKind::Circle, kTemplateFontHeight);
    ObjectRecord o(rec.data());
    // The layer name is stored as the record's text, one character shorter than the text field.
    std::string name = layer.substr(0, kTextFieldSize - 1);
    o.setText(name);
    o.setGeometry(px, py, static_cast<float>(r), 0);
    if (arc) {
        // Start and end points on the circle, from the angles in degrees
        // (counter-clockwise in map coordinates; pixel y grows downwards).
        const double a0 = start * 3.1415926535 / 180.0;
        const double a1 = end * 3.1415926535 / 180.0;
        // Example: centre (500, 500), r = 100, start 0 and end 90 degrees give a start point (600,
        // 500) and an end point (500, 400).
        o.setExtra(0, static_cast<float>(px + r * std::cos(a0)));
        o.setExtra(1, static_cast<float>(py - r * std::sin(a0)));
        o.setExtra(2, static_cast<float>(px + r * std::cos(a1)));
        o.setExtra(3, static_cast<float>(py - r * std::sin(a1)));
        ++stats.arcs;
    } else {
        o.setExtra(0, static_cast<float>(px + r));
        o.setExtra(1, static_cast<float>(py + r));
        ++stats.circles;
    }
    m_out.writeRaw(std::string_view(reinterpret_cast<const char*>(rec.data()), rec.size()));
}

bool Importer::run(DxfImportStats& stats) {
    try {
        std::string l;
        while (!m_full && m_in.next(l)) {
            // Names are matched as whole lines with their line end, which the reader gives as a
            // single LF for both LF and CR LF files.
            if (l == "POINT\n")
                point(stats);
            else if (l == "POLYLINE\n")
                polyline(stats);
            else if (l == "CIRCLE\n")
                circleOrArc(false, stats);
            else if (l == "ARC\n")
                circleOrArc(true, stats);
            else if (l == "LINE\n")
                lineEntity(stats);
            else if (l == "TEXT\n")
                text(stats);
        }
    } catch (const EndOfFile&) {
        // An entity cut short by the end of the file is dropped.
    }
    return !m_full;
}

// A field missing from the form reads as 0; for the scale that makes dxfImportSheet fail.
double formNumber(const Form& form, const char* key) {
    const FormField* f = form.find(key);
    return f ? std::strtod(f->value.c_str(), nullptr) : 0.0;
}

}  // namespace

bool dxfImportSheet(double x0, double y0, double scale, double widthMetres, double heightMetres,
                    DxfImportSheet& sheet) {
    // A scale that is not positive, and any non-finite input, yields no sheet.
    if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(x0) || !std::isfinite(y0)) return false;
    if (!std::isfinite(widthMetres) || !std::isfinite(heightMetres)) return false;
    const double whole = std::trunc(scale);
    // Only scales whose whole part is 500, 1000 or 2000 get k = 10000 / scale (20, 10 or 5 pixels
    // per map unit); every other scale keeps k = 1.
    const bool standard = whole == 500 || whole == 1000 || whole == 2000;
    sheet.x0 = x0;
    sheet.y0 = y0;
    sheet.k = standard ? 10000.0 / scale : 1.0;
    double W = widthMetres, H = heightMetres;
    // Only a zero width selects the scale's default square sheet, and the height is then replaced
    // too; scale 750 gets 2000 by 2000.
    if (W == 0) {
        W = H = whole == 500 ? 250 : whole == 1000 ? 500 : whole == 2000 ? 1000 : 2000;
    }
    const bool exact = scale == 500 || scale == 1000 || scale == 2000;
    // For a scale of exactly 500, 1000 or 2000 the size is metres times k plus 300 pixels, so each
    // default gives 5300 (250 * 20 + 300). Otherwise the number is taken as pixels directly.
    const double w = exact ? std::trunc(W * sheet.k + 300) : std::trunc(W);
    const double h = exact ? std::trunc(H * sheet.k + 300) : std::trunc(H);
    // A zero height with a nonzero width fails here unless the scale is exactly one of the three,
    // which adds 300.
    if (!(w >= 1 && h >= 1 && w <= kMaxRasterSide && h <= kMaxRasterSide)) return false;
    sheet.width = static_cast<uint32_t>(w);
    sheet.height = static_cast<uint32_t>(h);
    // The sheet is also refused when no tile index can be built for its column and row counts.
    return TileIndex::freshSizeFor(TileIndex::columnsFor(sheet.width), TileIndex::rowsFor(sheet.height)).has_value();
}

int importDxf(const std::string& dxfPath, const std::string& vectorPath, Operator& op, DxfImportStats* stats) {
    // Read only: the importer never writes to its input.
    std::FILE* in = std::fopen(dxfPath.c_str(), "rb");
    if (!in) {
        op.message(MessageText(MessageId::DxfFileError), MessageIcon::Error);
        return 1;
    }
    // Closes the input on every return below, the error returns included.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{in};
    TextOutput out;
    // Every early return below skips commit, so a failed import leaves vectorPath untouched.
    if (!out.openAtomic(vectorPath)) {
        op.message(MessageText(MessageId::VectorFileError), MessageIcon::Error);
        return 1;
    }
    Form form;
    form.title = "输入:";
    form.fields = {
        {FormField::Kind::Real, "x0", "X:", "0", {}, true},
        {FormField::Kind::Real, "y0", "Y:", "0", {}, true},
        {FormField::Kind::Real, "scale", "比例因子: 1:", "500", {}, true},
        {FormField::Kind::Text, "width", "图纸宽度(米):", "", {}, true},
        {FormField::Kind::Text, "height", "图纸高度(米):", "", {}, true},
    };
    DxfImportSheet sheet;
    // A false fillForm and a sheet that cannot be built both lead to the same message.
    if (!op.fillForm(form) || !dxfImportSheet(formNumber(form, "x0"), formNumber(form, "y0"), formNumber(form, "scale"),
                                              formNumber(form, "width"), formNumber(form, "height"), sheet)) {
        op.message(MessageText(MessageId::InputValueError), MessageIcon::Error);
        return 1;
    }
    VectorFileHeader header;
    header.setWidth(sheet.width);
    header.setHeight(sheet.height);
    header.setResolution(kResolution);
    header.setLocatePointCount(0);
    header.setSheetFlag(1.0f);
    out.writeRaw(std::string_view(reinterpret_cast<const char*>(header.bytes().data()), header.bytes().size()));

    std::vector<VecPoint> buffer;
    // An allocation failure is reported with its own message instead of leaving as an exception.
    try {
        buffer.resize(kVertexLimit);
    } catch (const std::bad_alloc&) {
        op.message("Memory alloc error!", MessageIcon::Error);
        return 1;
    }
    DxfLineReader reader(in);
    DxfImportStats local;
    Importer importer(reader, out, sheet, buffer);
    if (!importer.run(local)) {
        // More records than a vector file can hold.
        op.message(MessageText(MessageId::VectorFileError), MessageIcon::Error);
        return 1;
    }
    // DxfLineReader::next reports a read error as an end of file, so ferror is what tells a broken
    // read from a complete one.
    if (std::ferror(in) || !out.commit()) {
        op.message(MessageText(MessageId::VectorFileError), MessageIcon::Error);
        return 1;
    }
    // The stats are copied out only on success; on failure *stats is left unchanged.
    if (stats) *stats = local;
    return 0;
}

void runDxfImportCommand(Operator& op) {
    FileChoice open;
    open.title = "Dxf --> Vec file";
    open.filter = "(AutoCAD V12.0 *.DXF)|*.dxf||";
    const auto dxf = op.chooseFile(open);
    // A cancelled dialog ends the command without a message.
    if (!dxf) return;
    FileChoice save;
    save.save = true;
    save.title = "Save vec";
    save.filter = "(*.VEC)|*.vec||";
    const auto vec = op.chooseFile(save);
    if (!vec) return;
    // importDxf has already shown its own message, so a failure shows two.
    if (importDxf(*dxf, *vec, op) != 0) op.message(kTransformErrorText, MessageIcon::Error);
}

}  // namespace kestrik
