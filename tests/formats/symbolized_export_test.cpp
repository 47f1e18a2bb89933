// Symbolized DXF output: point symbols as strokes, line symbols laid along the line.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "base/config_paths.h"
#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "export_run.h"
#include "export_sheet.h"
#include "formats/dxf_symbol_canvas.h"
#include "symbols/symbol_line_library.h"
#include "symbols/symbol_point_library.h"

namespace kestrik::testing {
namespace {

// One DXF entity: its type and its groups in order.
struct Entity {
    std::string type;
    std::vector<std::pair<int, std::string>> groups;
    std::vector<std::pair<double, double>> vertices;  // POLYLINE: its VERTEX points
    // Returns the first value of a group code, or an empty string if the code is absent; a
    // repeated code yields only its first value.
    std::string value(int code) const {
        for (const auto& [c, v] : groups)
            if (c == code) return v;
        return "";
    }
};

// The ENTITIES section, POLYLINE with their VERTEXes folded in.
std::vector<Entity> entitiesOf(const std::string& dxf) {
    std::vector<std::string> lines;
    std::istringstream in(dxf);
    // A trailing CR is stripped so files with CRLF line ends parse the same.
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    std::vector<Entity> out;
    size_t i = 0;
    while (i + 1 < lines.size() && lines[i + 1] != "ENTITIES") ++i;
    i += 2;
    Entity* poly = nullptr;
    // Reads code and value pairs; stoi throws if a code line is not a number.
    while (i + 1 < lines.size()) {
        const int code = std::stoi(lines[i]);
        const std::string& v = lines[i + 1];
        i += 2;
        if (code == 0) {
            if (v == "ENDSEC") break;
            // A VERTEX only counts under an open POLYLINE; its coordinates come from the 10 and 20
            // groups that follow.
            if (v == "VERTEX" && poly) {
                poly->vertices.push_back({0, 0});
                continue;
            }
            if (v == "SEQEND") {
                poly = nullptr;
                continue;
            }
            out.push_back({v, {}, {}});
            // poly stays set only while reading that POLYLINE; any other entity or SEQEND clears
            // it.
            poly = v == "POLYLINE" ? &out.back() : nullptr;
            continue;
        }
        // Once a vertex has begun, later groups belong to it and only 10 and 20 are kept. The
        // polyline's own groups are those before its first VERTEX.
        if (poly && !poly->vertices.empty()) {
            if (code == 10) poly->vertices.back().first = std::stod(v);
            if (code == 20) poly->vertices.back().second = std::stod(v);
            continue;
        }
        if (!out.empty()) out.back().groups.push_back({code, v});
    }
    return out;
}

// Point symbol 1: a stroke from (-10, 0) to (10, 0) and a circle of radius 5 units.
PointSymbolLibrary testPointSymbols() {
    return BuildPointSymbolLibrary(
        {{EncodeStrokeWord(10, -2000), EncodeStrokeWord(0, 2000), EncodeStrokeWord(21, 10), EncodeStrokeWord(99, 0)}});
}

// Line symbol 1: dashes of 2 mm with 1 mm gaps, 0.3 mm wide; line symbol 2: an
// unbroken stroke and a tick of 1 mm every 5 mm.
LineSymbolLibrary testLineSymbols() {
    // Line-symbol text parsed as if read from test.line. A failed parse is reported with the
    // parser's message.
    const char* text =
        "test\n2\n3\n"
        "1 dashed\nCycle 2 -1\nLineW 0.3\n\n"
        "2 ticked\nCycle\nLineW 0.1\nCycle 5\nLineW 0.1\nLineH 1\nBlock 1\n\n";
    std::string error;
    auto lib = ParseLineSymbols(text, "test.line", error);
    EXPECT_TRUE(lib) << error;
    return *lib;
}

std::unique_ptr<VectorStore> symbolSheet() {
    StoreEnvironment env;
    env.rasterWidth = 2540;  // 254 dpi: 10 pixels per millimetre
    env.rasterHeight = 2540;
    env.rasterResolution = 254;
    auto store = std::make_unique<VectorStore>(env);
    store->environment().currentPointSymbol = 1;
    store->AddPoint(1000, 1000, AttributeBlock::defaults(1, 0x0000FF), 900);  // turned 90 degrees
    for (int16_t symbol : {1, 2, 0}) {
        // y is 700, 900 and 500 for symbols 1, 2 and 0, so the lines never overlap.
        const float y = 500.0f + 200.0f * symbol;
        const RecordOffset off = addLine(*store, {{100, y}, {400, y}}, AttributeBlock::defaults(2, 0x00FF00));
        store->lineAt(off)->setSymbolNumber(symbol);
    }
    return store;
}

std::string exportSymbolized(VectorStore& store, const ExportSymbols& symbols, bool symbolized, const TempDir& dir) {
    ExportOptions options;
    options.symbolizedDisplay = symbolized;
    options.symbols = symbols;
    ExportResult r;
    // No answers are given; the symbol libraries only take effect when symbolizedDisplay is set.
    runExport(store, ExportMode::Dxf, dir, "s.dxf", ExportAnswers{}, options, r);
    EXPECT_EQ(r.code, 0);
    return r.bytes;
}

TEST(SymbolizedDxf, PointSymbolBecomesStrokesOnLayer0InColour255) {
    const PointSymbolLibrary points = testPointSymbols();
    const LineSymbolLibrary lines = testLineSymbols();
    auto store = symbolSheet();
    TempDir dir;
    const auto ents = entitiesOf(exportSymbolized(*store, {&points, &lines}, true, dir));
    std::vector<const Entity*> strokes, circles;
    for (const auto& e : ents) {
        if (e.type == "LINE") strokes.push_back(&e);
        // Only circles in colour 255 are counted, i.e. those drawn for the point symbol.
        if (e.type == "CIRCLE" && e.value(62) == "255") circles.push_back(&e);
        EXPECT_NE(e.type, "POINT");
    }
    ASSERT_EQ(strokes.size(), 1u);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(strokes[0]->value(8), "0");
    EXPECT_EQ(strokes[0]->value(62), "255");
    // One stroke unit (0.1 mm) is 0.1 output units (mm, size factor 1): the stroke
    // runs 2 units across the anchor (100, 153.9), turned by 90 degrees.
    EXPECT_NEAR(std::stod(strokes[0]->value(10)), 100.0, 1e-3);
    // Anchor y 153.9 = (2540 - 1 - 1000) / 10 mm. The stroke's ±10 units become ±1 mm, vertical
    // after the 90-degree turn.
    EXPECT_NEAR(std::stod(strokes[0]->value(20)), 153.9 - 1.0, 1e-3);
    EXPECT_NEAR(std::stod(strokes[0]->value(11)), 100.0, 1e-3);
    EXPECT_NEAR(std::stod(strokes[0]->value(21)), 153.9 + 1.0, 1e-3);
    // Radius 5 units × 0.1 mm = 0.5.
    EXPECT_NEAR(std::stod(circles[0]->value(40)), 0.5, 1e-3);
}

TEST(SymbolizedDxf, DashedLineSymbolCutsTheLineIntoItsCycle) {
    const PointSymbolLibrary points = testPointSymbols();
    const LineSymbolLibrary lines = testLineSymbols();
    auto store = symbolSheet();
    TempDir dir;
    const auto ents = entitiesOf(exportSymbolized(*store, {&points, &lines}, true, dir));
    // Output units are millimetres (254 dpi, 1:1) and one stroke unit is 0.1 mm. The
    // dashed line is 30 mm long: dashes of 2 mm every 3 mm, 0.3 mm wide, on layer 0
    // in the line's green.
    std::vector<const Entity*> dashes;
    for (const auto& e : ents)
        if (e.type == "POLYLINE" && e.value(40) == "0.300000") dashes.push_back(&e);
    // 300 pixels is 30 mm; one dash per 3 mm cycle gives 10.
    ASSERT_EQ(dashes.size(), 10u);
    for (const Entity* d : dashes) {
        EXPECT_EQ(d->value(8), "0");
        // DXF colour index 3 is green, matching the line's 0x00FF00.
        EXPECT_EQ(d->value(62), "3");
        ASSERT_EQ(d->vertices.size(), 2u);
        EXPECT_NEAR(d->vertices[1].first - d->vertices[0].first, 2.0, 1e-3);
    }
}

TEST(SymbolizedDxf, TickedLineSymbolKeepsItsStrokeAndAddsMarks) {
    const PointSymbolLibrary points = testPointSymbols();
    const LineSymbolLibrary lines = testLineSymbols();
    auto store = symbolSheet();
    TempDir dir;
    const auto ents = entitiesOf(exportSymbolized(*store, {&points, &lines}, true, dir));
    int strokes = 0, ticks = 0;
    for (const auto& e : ents) {
        if (e.type != "POLYLINE" || e.value(40) != "0.100000") continue;
        ASSERT_EQ(e.vertices.size(), 2u);
        const double dx = e.vertices[1].first - e.vertices[0].first, dy = e.vertices[1].second - e.vertices[0].second;
        if (std::fabs(dx) > 29) ++strokes;                                           // the 30 mm centre stroke
        if (std::fabs(dx) < 1e-6 && std::fabs(std::fabs(dy) - 1.0) < 1e-3) ++ticks;  // 1 mm ticks
    }
    EXPECT_EQ(strokes, 1);
    EXPECT_EQ(ticks, 7);  // every 5 mm along 30 mm: at 0, 5, ..., 30
}

TEST(SymbolizedDxf, PlainOutputWithoutTheOptionOrForUnknownSymbols) {
    const PointSymbolLibrary points = testPointSymbols();
    const LineSymbolLibrary lines = testLineSymbols();
    for (bool symbolized : {false, true}) {
        auto store = symbolSheet();
        // Symbol numbers the libraries do not have.
        for (auto off = store->firstRecord(); off; off = store->nextRecord(*off)) {
            if (auto l = store->lineAt(*off)) l->setSymbolNumber(9);
            if (auto p = store->pointAt(*off)) PointRecord(p->bytes()).setSymbolNumber(207);
        }
        TempDir dir;
        std::map<std::string, int> kinds;
        for (const auto& e : entitiesOf(exportSymbolized(*store, {&points, &lines}, symbolized, dir))) ++kinds[e.type];
        EXPECT_EQ(kinds, (std::map<std::string, int>{{"POINT", 1}, {"POLYLINE", 3}})) << symbolized;
    }
}

TEST(SymbolizedDxf, ShippedLibrariesGiveAFileEzdxfAccepts) {
    ScriptedOperator op;
    const ConfigPaths paths = ConfigPaths::InDirectory(std::string(KESTRIK_SOURCE_DIR) + "/data");
    auto points = LoadPointSymbols(paths, op);
    auto lines = LoadLineSymbols(paths, 1, op);
    ASSERT_TRUE(points && lines);
    auto store = symbolSheet();
    for (auto off = store->firstRecord(); off; off = store->nextRecord(*off))
        if (auto l = store->lineAt(*off)) l->setSymbolNumber(static_cast<int16_t>(l->symbolNumber() + 2));
    TempDir dir;
    exportSymbolized(*store, {&*points, &*lines}, true, dir);
    std::string out;
    // The export above runs even without ezdxf, so it is exercised before the skip.
    if (!std::filesystem::exists("/usr/bin/python3") || runCommand("/usr/bin/python3 -c 'import ezdxf'", out) != 0)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    ASSERT_EQ(runCommand("/usr/bin/python3 -c \"import ezdxf,sys; d = ezdxf.readfile(sys.argv[1]); "
                         "print(len(d.audit().errors))\" '" +
                             dir.file("s.dxf") + "'",
                         out),
              0)
        << out;
    // The script prints only the audit's error count, which must be zero.
    EXPECT_EQ(out, "0\n");
}

}  // namespace
}  // namespace kestrik::testing
