/*
 * Builds an uncompressed E00 file, in single or double precision, in two passes. prepare() makes a
 * private work directory and opens one work file per section. It also writes the ARC, LAB and
 * TXT/TX7 headings and the AAT and PAT table headers with a count of 0. The walk then calls
 * writeLine, writePoint and writeText, which append coordinates and INFO records and advance the
 * arc and label counters. complete() adds the TIC and BND tables and the trailers, commits the
 * work files, patches the final counts into the AAT and PAT headers, and copies every work file
 * into the output in section order. The destructor removes the work directory if complete() never
 * reached that point.
 */
#include "formats/e00_writer.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "formats/object_geometry.h"

namespace kestrik {

namespace {

// The names are indexed by Slot, so their order must stay in step with the enum: Arc, Lab, Txt,
// Aat, Bnd, Pat, Tic.
const char* const kFileNames[7] = {"arc.txt", "lab.txt", "txt.txt", "aat.txt", "bnd.txt", "pat.txt", "tic.txt"};

// INFO table definitions: header lines (record count patched in so that it ends in
// column 56) and item lines.
const char* const kAatHeaderSingle = "SS.AAT                          XX  16  16 136                       ";
const char* const kAatHeaderDouble = "SS.AAT                          XX  16  16 140                       ";
// Each table exists in a single- and a double-precision form, and every user picks one by
// m_double. A header and its items must come from the same form, and prepare() and patchCount()
// must pick the same header.
const char* const kAatItemsSingle[16] = {
    "FNODE#            4-1   14-1   5-1 50-1  -1  -1-1                   1",
    "TNODE#            4-1   54-1   5-1 50-1  -1  -1-1                   2",
    "LPOLY#            4-1   94-1   5-1 50-1  -1  -1-1                   3",
    "RPOLY#            4-1  134-1   5-1 50-1  -1  -1-1                   4",
    "LENGTH            4-1  174-1  12 3 60-1  -1  -1-1                   5",
    "SS#               4-1  214-1   5-1 50-1  -1  -1-1                   6",
    "SS-ID             4-1  254-1   5-1 50-1  -1  -1-1                   7",
    "CODE             12-1  294-1  12 3 40-1  -1  -1-1                   8",
    "GB               20-1  414-1  20-1 20-1  -1  -1-1                   9",
    "ELEV             12-1  614-1  12 3 40-1  -1  -1-1                  10",
    "CODE1            12-1  734-1  12 3 40-1  -1  -1-1                  11",
    "GB1              12-1  854-1  12 3 40-1  -1  -1-1                  12",
    "ELEV1            12-1  974-1  12 3 40-1  -1  -1-1                  13",
    "CODE2            12-1 1094-1  12 3 40-1  -1  -1-1                  14",
    "GB2              12-1 1214-1  12 3 40-1  -1  -1-1                  15",
    "ELEV2            12-1 1334-1  12 3 40-1  -1  -1-1                  16",
};
const char* const kAatItemsDouble[16] = {
    "FNODE#            4-1   14-1   5-1 50-1  -1  -1-1                   1",
    "TNODE#            4-1   54-1   5-1 50-1  -1  -1-1                   2",
    "LPOLY#            4-1   94-1   5-1 50-1  -1  -1-1                   3",
    "RPOLY#            4-1  134-1   5-1 50-1  -1  -1-1                   4",
    "LENGTH            8-1  174-1  18 5 60-1  -1  -1-1                   5",
    "SS#               4-1  254-1   5-1 50-1  -1  -1-1                   6",
    "SS-ID             4-1  294-1   5-1 50-1  -1  -1-1                   7",
    "CODE             12-1  334-1  12 3 40-1  -1  -1-1                   8",
    "GB               20-1  454-1  20-1 20-1  -1  -1-1                   9",
    "ELEV             12-1  654-1  12 3 40-1  -1  -1-1                  10",
    "CODE1            12-1  774-1  12 3 40-1  -1  -1-1                  11",
    "GB1              12-1  894-1  12 3 40-1  -1  -1-1                  12",
    "ELEV1            12-1 1014-1  12 3 40-1  -1  -1-1                  13",
    "CODE2            12-1 1134-1  12 3 40-1  -1  -1-1                  14",
    "GB2              12-1 1254-1  12 3 40-1  -1  -1-1                  15",
    "ELEV2            12-1 1374-1  12 3 40-1  -1  -1-1                  16",
};
const char* const kPatHeaderSingle = "SS.PAT                          XX  13  13 124                       ";
const char* const kPatHeaderDouble = "SS.PAT                          XX  13  13 132                       ";
const char* const kPatItemsSingle[13] = {
    "AREA              4-1   14-1  12 3 60-1  -1  -1-1                   1",
    "PERIMETER         4-1   54-1  12 3 60-1  -1  -1-1                   2",
    "SS#               4-1   94-1   5-1 50-1  -1  -1-1                   3",
    "SS-ID             4-1  134-1   5-1 50-1  -1  -1-1                   4",
    "CODE             12-1  174-1  12 3 40-1  -1  -1-1                   5",
    "GB               20-1  294-1  20-1 20-1  -1  -1-1                   6",
    "ELEV             12-1  494-1  12 3 40-1  -1  -1-1                   7",
    "CODE1            12-1  614-1  12 3 40-1  -1  -1-1                   8",
    "GB1              12-1  734-1  12 3 40-1  -1  -1-1                   9",
    "ELEV1            12-1  854-1  12 3 40-1  -1  -1-1                  10",
    "CODE2            12-1  974-1  12 3 40-1  -1  -1-1                  11",
    "GB2              12-1 1094-1  12 3 40-1  -1  -1-1                  12",
    "ELEV2            12-1 1214-1  12 3 40-1  -1  -1-1                  13",
};
const char* const kPatItemsDouble[13] = {
    "AREA              8-1   14-1  18 5 60-1  -1  -1-1                   1",
    "PERIMETER         8-1   94-1  18 5 60-1  -1  -1-1                   2",
    "SS#               4-1  174-1   5-1 50-1  -1  -1-1                   3",
    "SS-ID             4-1  214-1   5-1 50-1  -1  -1-1                   4",
    "CODE             12-1  254-1  12 3 40-1  -1  -1-1                   5",
    "GB               20-1  374-1  20-1 20-1  -1  -1-1                   6",
    "ELEV             12-1  574-1  12 3 40-1  -1  -1-1                   7",
    "CODE1            12-1  694-1  12 3 40-1  -1  -1-1                   8",
    "GB1              12-1  814-1  12 3 40-1  -1  -1-1                   9",
    "ELEV1            12-1  934-1  12 3 40-1  -1  -1-1                  10",
    "CODE2            12-1 1054-1  12 3 40-1  -1  -1-1                  11",
    "GB2              12-1 1174-1  12 3 40-1  -1  -1-1                  12",
    "ELEV2            12-1 1294-1  12 3 40-1  -1  -1-1                  13",
};
const char* const kBndHeaderSingle = "SS.BND                          XX   4   4  16         1";
const char* const kBndHeaderDouble = "SS.BND                          XX   4   4  32         1";
const char* const kBndItemsSingle[4] = {
    "XMIN              4-1   14-1  12 3 60-1  -1  -1-1                   1",
    "YMIN              4-1   54-1  12 3 60-1  -1  -1-1                   2",
    "XMAX              4-1   94-1  12 3 60-1  -1  -1-1                   3",
    "YMAX              4-1  134-1  12 3 60-1  -1  -1-1                   4",
};
const char* const kBndItemsDouble[4] = {
    "XMIN              8-1   14-1  18 5 60-1  -1  -1-1                   1",
    "YMIN              8-1   94-1  18 5 60-1  -1  -1-1                   2",
    "XMAX              8-1  174-1  18 5 60-1  -1  -1-1                   3",
    "YMAX              8-1  254-1  18 5 60-1  -1  -1-1                   4",
};
const char* const kTicHeaderSingle = "SS.TIC                          XX   3   3  12         4";
const char* const kTicHeaderDouble = "SS.TIC                          XX   3   3  20         4";
const char* const kTicItemsSingle[3] = {
    "IDTIC             4-1   14-1   5-1 50-1  -1  -1-1                   1",
    "XTIC              4-1   54-1  12 3 60-1  -1  -1-1                   2",
    "YTIC              4-1   94-1  12 3 60-1  -1  -1-1                   3",
};
const char* const kTicItemsDouble[3] = {
    "IDTIC             4-1   14-1   5-1 50-1  -1  -1-1                   1",
    "XTIC              8-1   54-1  18 5 60-1  -1  -1-1                   2",
    "YTIC              8-1  134-1  18 5 60-1  -1  -1-1                   3",
};

constexpr size_t kCountEndColumn = 56;  // 1-based column in which a header's count ends
constexpr size_t kInfoLine = 80;
// This is the largest number of points written in one ARC record; longer lines are split into
// several arcs.
constexpr int kArcPoints = 500;
// Closes the ARC and TXT sections in complete().
constexpr const char* kSectionTrailer = "        -1         0         0         0         0         0         0\n";
// A zero in the 14-character single-precision field, used to fill the unused text values.
constexpr const char* kZero14 = " 0.0000000E+00";

// Right-aligns `count` so its last digit lands in column 56: count 1234 replaces columns 53 to 56.
// A shorter header is first padded with blanks to 56 characters. A number too long for the column
// leaves the header unchanged. The result keeps the header's length when that is at least 56,
// which patchCount needs in order to overwrite the first line in place.
std::string headerWithCount(const char* header, long count) {
    std::string h = header;
    char num[32];
    std::snprintf(num, sizeof num, "%ld", count);
    const size_t n = std::strlen(num);
    if (h.size() < kCountEndColumn) h.resize(kCountEndColumn, ' ');
    if (n <= kCountEndColumn) h.replace(kCountEndColumn - n, n, num);
    return h;
}

}  // namespace

// If the C library prints " 1.2345670E+003", the result is " 1.2345670E+03"; " 1.0000000E+123"
// stays as it is.
std::string e00Number(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    std::string s = buf;
    // A string without 'E', such as inf or nan, comes back unchanged.
    const size_t e = s.rfind('E');
    // "E+ddd": three exponent digits. Drop a leading zero digit (some C libraries
    // always print three); a real three-digit exponent is kept.
    if (e != std::string::npos && s.size() == e + 5 && s[e + 2] == '0') s.erase(e + 2, 1);
    return s;
}

E00Writer::E00Writer(TextOutput& out, const CoordinateMapping& mapping, const ExportOptions& options,
                     bool doublePrecision)
    : m_out(out), m_map(mapping), m_options(options), m_double(doublePrecision) {}

// Removes the work directory if complete() failed or was never called. After a successful
// complete(), m_dir is already empty, so only the files are abandoned.
E00Writer::~E00Writer() { removeWorkFiles(); }

// Errors from remove_all are ignored. Clearing m_dir makes a second call do nothing but abandon
// the files again.
void E00Writer::removeWorkFiles() {
    for (auto& f : m_files) f.abandon();
    if (m_dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
    m_dir.clear();
}

// coord() serves ARC, LAB and TXT values, and wide() serves the TIC and BND values. The two differ
// only in double precision.
std::string E00Writer::coord(double v) const { return e00Number(m_double ? "% 15.14E" : "% 8.7E", v); }
std::string E00Writer::wide(double v) const { return e00Number(m_double ? "% 18.17E" : "% 8.7E", v); }

// Writes the header line with its count, then one line for each item definition.
void E00Writer::writeTableHeader(TextOutput& file, const char* header, const char* const* items, int itemCount,
                                 long count) {
    file.write(headerWithCount(header, count));
    file.put('\n');
    for (int i = 0; i < itemCount; ++i) {
        file.write(items[i]);
        file.put('\n');
    }
}

int E00Writer::prepare() {
    // A private work directory: the program directory is not writable, and two
    // exports at once must not share work files.
    std::string base = m_options.workDirectoryBase;
    if (base.empty()) {
        std::error_code ec;
        base = std::filesystem::temp_directory_path(ec).string();
        if (ec) base = "/tmp";
    }
    std::string pattern = (std::filesystem::path(base) / "kestrik-e00-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // On any failure prepare() returns 1 and leaves whatever it already made to the destructor.
    if (!mkdtemp(name.data())) return 1;
    m_dir = name.data();
    for (int s = 0; s < SlotCount; ++s) {
        m_paths[s] = (std::filesystem::path(m_dir) / kFileNames[s]).string();
        if (!m_files[s].openPlain(m_paths[s])) return 1;
    }
    // Arc and label numbers start at 1 for each export; complete() takes counter - 1 as the record
    // count.
    m_arcCounter = 1;
    m_labelCounter = 1;
    m_files[Arc].write(m_double ? "ARC  3\n" : "ARC  2\n");
    m_files[Lab].write(m_double ? "LAB  3\n" : "LAB  2\n");
    // The double-precision text heading is followed by an empty line, and writeText writes nothing
    // in that mode.
    m_files[Txt].write(m_double ? "TX7  3\n\n" : "TXT  2\n");
    // The AAT and PAT headers go out with count 0 here and are rewritten with the real counts in
    // complete().
    writeTableHeader(m_files[Aat], m_double ? kAatHeaderDouble : kAatHeaderSingle,
                     m_double ? kAatItemsDouble : kAatItemsSingle, 16, 0);
    writeTableHeader(m_files[Pat], m_double ? kPatHeaderDouble : kPatHeaderSingle,
                     m_double ? kPatItemsDouble : kPatItemsSingle, 13, 0);
    try {
        // Coordinate room is reserved up front, and an allocation failure is reported as 8 before
        // the walk starts.
        m_coords.reserve(2 * 29'000);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

// Builds the attribute part of an AAT or PAT record. It holds the code, then the descriptor text
// cut or blank-padded to exactly 20 characters, then z, each value of a.attr, and the layer. A
// 3-character descriptor becomes those 3 characters plus 17 blanks.
std::string E00Writer::attributeValues(const AttributeBlock& a, double z) const {
    auto f = [](double v) {
        // Every value is held as a 32-bit float and printed in a 14-character field.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%14s", e00Number("% 8.7E", static_cast<float>(v)).c_str());
        return std::string(buf);
    };
    std::string gb = a.descriptorText().substr(0, 20);
    gb.resize(20, ' ');
    std::string s;
    s += f(a.code);
    s += gb;
    s += f(z);
    for (int32_t v : a.attr) s += f(v);  // CODE1, GB1, ELEV1, CODE2, GB2
    s += f(a.layer);
    return s;
}

void E00Writer::writeInfoRecord(TextOutput& file, const std::string& record) {
    // Splits the record every 80 characters, with the remainder on the last line. An empty record
    // writes nothing.
    for (size_t i = 0; i < record.size(); i += kInfoLine) {
        file.write(std::string_view(record).substr(i, kInfoLine));
        file.put('\n');
    }
}

// Maps every point once into m_coords, then cuts the line into arcs of at most 500 points that
// share their end points. With 1200 points the arcs cover 0-499, 499-998 and 998-1199 (500, 500
// and 202 points). Each arc gets the next arc number twice in its ARC heading and one AAT record
// with the line's attributes. A line of fewer than two points writes nothing.
int E00Writer::writeLine(const JoinedLine& line) {
    m_coords.clear();
    for (int i = 0; i < line.count; ++i) {
        const MapPoint p = m_map.map(line.points[i].x, line.points[i].y);
        if (m_double) {
            m_coords.push_back(p.x);
            m_coords.push_back(p.y);
        } else {
            // In single precision the mapped values are rounded to float before printing.
            m_coords.push_back(static_cast<float>(p.x));
            m_coords.push_back(static_cast<float>(p.y));
        }
    }
    const double z = m_map.outputElevation(line.attributes.elevation);
    const std::string attrs = attributeValues(line.attributes, z);
    const int count = line.count;
    TextOutput& arc = m_files[Arc];
    // Stepping by 499 makes each arc start on the previous arc's last point.
    for (int i = 0; i < count - 1; i += kArcPoints - 1) {
        const int n = i + kArcPoints > count ? count - i : kArcPoints;
        const long k = m_arcCounter++;
        arc.printf("%10ld%10ld         0         0         0         0%10ld\n", k, k, static_cast<long>(n));
        if (m_double) {
            for (int j = i; j < i + n; ++j) {
                arc.write(coord(m_coords[2 * j]));
                arc.write(coord(m_coords[2 * j + 1]));
                arc.put('\n');
            }
        } else {
            // Single precision puts two points on each line; with an odd n, the last line carries
            // one point.
            for (int j = i; j < i + n; j += 2) {
                arc.write(coord(m_coords[2 * j]));
                arc.write(coord(m_coords[2 * j + 1]));
                if (j + 1 < i + n) {
                    arc.write(coord(m_coords[2 * j + 2]));
                    arc.write(coord(m_coords[2 * j + 3]));
                }
                arc.put('\n');
            }
        }
        // The AAT record head holds the four node and polygon items fixed at 1, 2, 1 and 1, a zero
        // length, and the arc number twice.
        char head[128];
        std::snprintf(head, sizeof head,
                      m_double ? "          1          2          1          1 0.00000000000000000E+00%11ld%11ld"
                               : "          1          2          1          1 0.0000000E+00%11ld%11ld",
                      k, k);
        writeInfoRecord(m_files[Aat], head + attrs);
    }
    return arc.error() || m_files[Aat].error() ? 1 : 0;
}

// Each point becomes one label with the next label number. Its PAT record starts with zero AREA
// and PERIMETER and the label number twice. Its LAB entry gives the number, a 0, the coordinates,
// and the same coordinates twice more.
int E00Writer::writePoint(const ConstPointRecord& point) {
    const AttributeBlock a = point.attributes();
    const MapPoint p = m_map.map(point.x(), point.y());
    const long m = m_labelCounter++;
    char head[128];
    std::snprintf(head, sizeof head,
                  m_double ? " 0.00000000000000000E+00 0.00000000000000000E+00%11ld%11ld"
                           : " 0.0000000E+00 0.0000000E+00%11ld%11ld",
                  m, m);
    writeInfoRecord(m_files[Pat], head + attributeValues(a, m_map.outputElevation(a.elevation)));
    TextOutput& lab = m_files[Lab];
    const std::string X = coord(p.x), Y = coord(p.y);
    lab.printf("%10ld%10ld%s%s\n", m, 0L, X.c_str(), Y.c_str());
    if (m_double)
        lab.printf("%s%s\n%s%s\n", X.c_str(), Y.c_str(), X.c_str(), Y.c_str());
    else
        lab.printf("%s%s%s%s\n", X.c_str(), Y.c_str(), X.c_str(), Y.c_str());
    return lab.error() || m_files[Pat].error() ? 1 : 0;
}

int E00Writer::writeText(const ConstObjectRecord& text) {
    if (m_double) return 0;  // the double-precision TX7 section stays empty
    const TextGeometry g = textGeometry(text, m_map);
    float x2 = 0, y2 = 0;
    m_map.mapF(text.x2(), text.y2(), x2, y2);
    // Both end points move 0.7 text heights down from their mapped y; the second end comes from x2
    // and y2 through mapF.
    const double t1x = g.x, t1y = g.y - 0.7 * g.height;
    const double t2x = x2, t2y = y2 - 0.7 * g.height;
    const std::string s = text.text();
    TextOutput& t = m_files[Txt];
    // The text heading holds fixed fields and the string's length in bytes.
    t.printf("         1%10ld         0         1%10ld\n", 2L, static_cast<long>(s.size()));
    t.printf("%s%s%s%s%s\n", coord(t1x).c_str(), coord(t2x).c_str(), kZero14, kZero14, coord(t1y).c_str());
    t.printf("%s%s%s%s%s\n", coord(t2y).c_str(), kZero14, kZero14, kZero14, kZero14);
    // The last value on this line is 0.65 text heights; the unused slots hold zeros in the
    // 14-character form.
    t.printf("%s%s%s%s%s\n", kZero14, kZero14, kZero14, kZero14, coord(0.65 * g.height).c_str());
    t.printf("%s\n", coord(0).c_str());
    t.printf("%s\n", s.c_str());
    return t.error() ? 1 : 0;
}

// Expects the header written by prepare() as the file's first line. The rebuilt header has the
// same length, so writing it at offset 0 leaves the item lines after it intact. Returns 1 if the
// file cannot be opened, fully written or closed.
int E00Writer::patchCount(Slot slot, long count) {
    // The header is the file's first line: rewrite it in place with the count.
    std::FILE* f = std::fopen(m_paths[slot].c_str(), "r+b");
    if (!f) return 1;
    const std::string h = headerWithCount(slot == Aat ? (m_double ? kAatHeaderDouble : kAatHeaderSingle)
                                                      : (m_double ? kPatHeaderDouble : kPatHeaderSingle),
                                          count);
    const bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}

int E00Writer::complete() {
    // Releases the coordinate buffer now that the walk is over.
    m_coords = {};
    // Extent and tics. An unlocated sheet's extent follows its output coordinates
    // (the raster's corners scaled and shifted like every other point).
    double xmin, ymin, xmax, ymax;
    std::array<MapPoint, 4> tics;
    // For a located sheet, xmin comes from corners 1, 2 and 4, xmax from 1, 2 and 3, ymin from 1,
    // 2 and 3, and ymax from 1, 3 and 4. The four corners serve as tics in the order
    // frameCornerMap returns them.
    if (m_map.located()) {
        const auto P = m_map.georef().frameCornerMap();  // P1..P4
        xmin = std::min({P[0].x, P[3].x, P[1].x});
        xmax = std::max({P[0].x, P[1].x, P[2].x});
        ymin = std::min({P[0].y, P[1].y, P[2].y});
        ymax = std::max({P[0].y, P[3].y, P[2].y});
        tics = P;
    } else {
        // With pixel size 0.5, a 2000 x 1000 raster and offsets 100 and 200, the extent is
        // 100..1100 by 200..700, with tics at its four corners.
        const double s = m_map.pixelSize();
        const ExportFrame& fr = m_map.frame();
        xmin = fr.offsetX;
        ymin = fr.offsetY;
        xmax = m_map.imageWidth() * s + fr.offsetX;
        ymax = m_map.imageHeight() * s + fr.offsetY;
        tics = {MapPoint{xmin, ymin}, MapPoint{xmin, ymax}, MapPoint{xmax, ymin}, MapPoint{xmax, ymax}};
    }
    m_files[Arc].write(kSectionTrailer);
    // TIC always has four records and BND one, so their counts are written directly.
    writeTableHeader(m_files[Tic], m_double ? kTicHeaderDouble : kTicHeaderSingle,
                     m_double ? kTicItemsDouble : kTicItemsSingle, 3, 4);
    for (int j = 0; j < 4; ++j)
        m_files[Tic].printf(" %10d%s%s\n", j + 1, wide(tics[static_cast<size_t>(j)].x).c_str(),
                            wide(tics[static_cast<size_t>(j)].y).c_str());
    writeTableHeader(m_files[Bnd], m_double ? kBndHeaderDouble : kBndHeaderSingle,
                     m_double ? kBndItemsDouble : kBndItemsSingle, 4, 1);
    writeInfoRecord(m_files[Bnd], wide(xmin) + wide(ymin) + wide(xmax) + wide(ymax));
    m_files[Lab].write(m_double ? "        -1         0 0.00000000000000E+00 0.00000000000000E+00\n"
                                : "        -1         0 0.0000000E+00 0.0000000E+00\n");
    m_files[Txt].write(kSectionTrailer);

    // Every work file is committed before the counts are patched and before any file is read back.
    for (auto& f : m_files)
        if (!f.commit()) return 1;
    if (patchCount(Aat, m_arcCounter - 1) != 0 || patchCount(Pat, m_labelCounter - 1) != 0) return 1;

    // Assemble: the work files already carry CR LF line ends and are copied as bytes.
    auto copy = [&](Slot s) {
        std::FILE* f = std::fopen(m_paths[s].c_str(), "rb");
        if (!f) return false;
        char buf[1 << 16];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) m_out.writeRaw(std::string_view(buf, n));
        const bool ok = !std::ferror(f);
        std::fclose(f);
        return ok;
    };
    // The output order is ARC, LAB, TXT, then the INFO heading with the AAT, BND, PAT and TIC
    // tables, then the end marks.
    m_out.write("EXP  0\n");
    // An early return leaves the work directory for the destructor to remove.
    if (!copy(Arc) || !copy(Lab) || !copy(Txt)) return 1;
    m_out.write(m_double ? "JABBERWOCKY\nIFO  3\n" : "IFO  2\n");
    if (!copy(Aat) || !copy(Bnd) || !copy(Pat) || !copy(Tic)) return 1;
    m_out.write("EOI\nEOS\n");
    removeWorkFiles();
    return m_out.error() ? 1 : 0;
}

}  // namespace kestrik
