// Our exports as other programs read them: ezdxf reads and audits the DXF files,
// GDAL's ogrinfo opens the DXF, both E00 precisions and the MIF/MID, and the DXF
// import reads our own DXF back into the same lines.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "export_run.h"
#include "export_sheet.h"
#include "formats/dxf_import.h"

namespace kestrik::testing {
namespace {

// Fixed interpreter path; the ezdxf tests skip when it is absent.
const char* kPython = "/usr/bin/python3";

// True only when the interpreter exists and `import ezdxf` exits with status 0.
bool haveEzdxf() {
    std::string out;
    return std::filesystem::exists(kPython) && runCommand(std::string(kPython) + " -c 'import ezdxf'", out) == 0;
}

// Every test exports with the same five answers, so numbers such as 1008.467 below mean the same
// thing in each format. workDirectoryBase keeps the export's work files inside the temp dir.
ExportResult exportTo(VectorStore& store, ExportMode mode, const TempDir& dir, const std::string& name,
                      bool layerFromCode = false) {
    ExportOptions options;
    options.dxfLayerFromCode = layerFromCode;
    options.workDirectoryBase = dir.path().string();
    ExportResult r;
    runExport(store, mode, dir, name, ExportAnswers{"1000", "2000", "1", "0", "0"}, options, r);
    return r;
}

// "Feature Count: N" of each layer that ogrinfo -so reports, by layer name.
std::map<std::string, int> ogrCounts(const std::string& path) {
    std::string out;
    // -ro opens read-only, -so prints only the summary and -al covers all layers. A non-zero exit
    // fails the test and shows ogrinfo's output.
    EXPECT_EQ(runCommand("ogrinfo -ro -so -al '" + path + "'", out), 0) << out;
    std::map<std::string, int> counts;
    std::regex layer("Layer name: (\\S+)"), count("Feature Count: (\\d+)");
    std::string current;
    std::istringstream in(out);
    std::string l;
    std::smatch m;
    while (std::getline(in, l)) {
        // A "Layer name" line comes before its "Feature Count" line, so each count is filed under
        // the last name seen. A count seen before any name goes under the empty string.
        if (std::regex_search(l, m, layer)) current = m[1];
        if (std::regex_search(l, m, count)) counts[current] = std::stoi(m[1]);
    }
    return counts;
}

std::string ogrDump(const std::string& path) {
    std::string out;
    // -q drops the summary and prints each feature with its geometry. The exit status is not
    // checked here; callers search the text instead.
    runCommand("ogrinfo -ro -al -q '" + path + "'", out);
    return out;
}

TEST(Ezdxf, ReadsAndAuditsEveryDxfVariantWithoutErrors) {
    if (!haveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    TempDir dir;
    std::string files;
    // Four files: unlocated or located, with layers by name or by code, each named by two letters
    // such as "uc.dxf".
    for (bool located : {false, true}) {
        for (bool byCode : {false, true}) {
            auto s = makeExportSheet(located);
            const std::string name = std::string(located ? "l" : "u") + (byCode ? "c" : "n") + ".dxf";
            ASSERT_EQ(exportTo(*s, ExportMode::Dxf, dir, name, byCode).code, 0);
            files += " '" + dir.file(name) + "'";
        }
    }
    // One interpreter for all four files: per file, the audit's error and fix counts
    // with the entity types, then the layer names.
    const std::string script =
        "import ezdxf,sys\n"
        "for f in sys.argv[1:]:\n"
        "    doc = ezdxf.readfile(f)\n"
        "    a = doc.audit()\n"
        "    kinds = sorted(e.dxftype() for e in doc.modelspace())\n"
        "    print(len(a.errors), len(a.fixes), ' '.join(kinds))\n"
        "    print(' '.join(sorted(set(e.dxf.layer for e in doc.modelspace()))))\n";
    std::string out;
    // The script goes inside double quotes, and each file path is appended in single quotes.
    ASSERT_EQ(runCommand(std::string(kPython) + " -c \"" + script + "\"" + files, out), 0) << out;
    std::istringstream in(out);
    // Expected layer lists in loop order, with byCode false then true for each located value. The
    // by-code files name layers after codes such as 1101 and 7101 instead of layer numbers.
    for (const char* layers : {"0 1 120 2 3 4", "0 1101 3 5 7101", "0 1 120 2 3 4", "0 1101 3 5 7101"}) {
        std::string counts, names;
        std::getline(in, counts);
        std::getline(in, names);
        // Zero audit errors and fixes, then the same ten entities in every file: five polylines,
        // two points, one text, a circle and an arc.
        EXPECT_EQ(counts, "0 0 ARC CIRCLE POINT POINT POLYLINE POLYLINE POLYLINE POLYLINE POLYLINE TEXT");
        EXPECT_EQ(names, layers);
    }
}

TEST(Ogrinfo, OpensTheDxfWithEveryFeatureAndItsCoordinates) {
    if (!haveProgram("ogrinfo")) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    TempDir dir;
    auto s = makeExportSheet();
    ASSERT_EQ(exportTo(*s, ExportMode::Dxf, dir, "s.dxf").code, 0);
    // ogrinfo puts every DXF entity in one layer named "entities"; 10 is the entity count of the
    // sheet.
    EXPECT_EQ(ogrCounts(dir.file("s.dxf")), (std::map<std::string, int>{{"entities", 10}}));
    const std::string dump = ogrDump(dir.file("s.dxf"));
    // The road's four joined points. For x, pixel 100 becomes 1000 + 100 × 25.4 / 300 = 1008.467,
    // and each point carries Z 9999.
    EXPECT_NE(dump.find("LINESTRING Z (1008.467 2059.182 9999,1025.4 2057.489 9999,1042.333 2050.715 9999,"
                        "1059.267 2045.635 9999)"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("POINT Z (1012.7 2042.249 12.5)"), std::string::npos);
}

TEST(Ogrinfo, OpensBothE00PrecisionsWithArcsLabelsAndText) {
    if (!haveProgram("ogrinfo")) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    for (ExportMode mode : {ExportMode::E00Single, ExportMode::E00Double}) {
        TempDir dir;
        auto s = makeExportSheet();
        ASSERT_EQ(exportTo(*s, mode, dir, "s.e00").code, 0);
        // Five arcs and two label points in both precisions; the text layer is expected only in
        // single precision.
        std::map<std::string, int> want = {{"ARC", 5}, {"LAB", 2}};
        if (mode == ExportMode::E00Single) want["TXT"] = 1;
        EXPECT_EQ(ogrCounts(dir.file("s.e00")), want);
        const std::string dump = ogrDump(dir.file("s.e00"));
        // The contour's attributes joined from SS.AAT, and its coordinates.
        EXPECT_NE(dump.find("CODE (Real) = 7101"), std::string::npos) << dump;
        EXPECT_NE(dump.find("ELEV (Real) = 12.5"), std::string::npos);
        EXPECT_NE(dump.find("ELEV2 (Real) = 120"), std::string::npos);  // the layer column
        // Extra digits and an optional blank are allowed because the two precisions print
        // different digit counts. 1050.8 is pixel 600: 1000 + 600 × 25.4 / 300.
        EXPECT_TRUE(std::regex_search(dump, std::regex("LINESTRING \\(1050\\.8\\d* 2025\\.31\\d* ?,1067\\.73")))
            << dump;
    }
}

TEST(Ogrinfo, OpensTheMifAndMidWithEveryObject) {
    if (!haveProgram("ogrinfo")) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    TempDir dir;
    auto s = makeExportSheet();
    ASSERT_EQ(exportTo(*s, ExportMode::Mif, dir, "s.mif").code, 0);
    // The MIF layer takes its name from the file, s.
    EXPECT_EQ(ogrCounts(dir.file("s.mif")), (std::map<std::string, int>{{"s", 10}}));
    const std::string dump = ogrDump(dir.file("s.mif"));
    // Reading the file must print no ERROR line.
    EXPECT_EQ(dump.find("ERROR"), std::string::npos) << dump;
    EXPECT_NE(dump.find("ObjectID (String) = 7101"), std::string::npos);
    EXPECT_NE(dump.find("POINT (1012.7 2042.249)"), std::string::npos) << dump;
}

TEST(DxfRoundTrip, ReimportingOurDxfGivesBackTheSameLines) {
    // A located sheet whose map units are metres at 10 pixels per metre, placed so that
    // a 1:1000 import with the lower-left corner (1000, 2000) and a 70 x 50 m sheet lands
    // on the same pixels: width 70 x 10 + 300 = 1000, height 50 x 10 + 300 = 800.
    auto s = makeExportSheet();
    VectorFileHeader& h = s->header();
    SheetTransform t;
    // User X = 1000 + 0.1 x and user Y = 2079.9 - 0.1 y, so the bottom row y = 799 lands on Y =
    // 2000. The pixel transforms below are the exact inverses, e.g. x = 10 X - 10000.
    t.toUserX = {0, 0.1, 0, 1000};
    t.toUserY = {0, 0, -0.1, 2000 + 79.9};
    t.toPixelX = {0, 10, 0, -10000};
    t.toPixelY = {0, 0, -10, 10 * (2000 + 79.9)};
    h.setSheetTransform(t);
    h.setLocatePointCount(4);
    TempDir dir;
    ASSERT_EQ(exportTo(*s, ExportMode::Dxf, dir, "s.dxf").code, 0);

    ScriptedOperator op;
    op.formAnswers.push_back(std::vector<std::pair<std::string, std::string>>{
        {"x0", "1000"}, {"y0", "2000"}, {"scale", "1000"}, {"width", "70"}, {"height", "50"}});
    ASSERT_EQ(importDxf(dir.file("s.dxf"), dir.file("back.vec"), op), 0);
    StoreEnvironment env;
    auto back = VectorStore::Create(env, dir.file("back.vec"), nullptr);
    ASSERT_EQ(back->error(), VecErrorCode::NoError);
    EXPECT_EQ(back->sheetWidth(), 1000u);
    EXPECT_EQ(back->sheetHeight(), 800u);

    std::vector<std::vector<VecPoint>> got;
    int points = 0, texts = 0, circles = 0, arcs = 0;
    // Lines are collected in store order with their points; the other kinds are only counted.
    for (auto off = back->firstRecord(); off; off = back->nextRecord(*off)) {
        switch (*back->kindAt(*off)) {
            case RecordKind::Line: {
                const auto l = back->lineAt(*off);
                std::vector<VecPoint> pts;
                for (size_t i = 0; i < l->pointCount(); ++i) pts.push_back(l->point(i));
                got.push_back(pts);
                break;
            }
            case RecordKind::Point:
                ++points;
                break;
            case RecordKind::Text:
                ++texts;
                break;
            case RecordKind::Circle:
                ++circles;
                break;
            case RecordKind::Arc:
                ++arcs;
                break;
        }
    }
    // The five visible lines in stored order: the road joined into one line, and the ring last as
    // the walk writes it. Hidden lines, filtered lines and the stub are absent.
    const std::vector<std::vector<VecPoint>> want = {
        {{100, 100}, {300, 120}, {500, 200}, {700, 260}},
        {{600, 500}, {800, 500}, {800, 700}, {600, 500}},
        {{900, 50}, {950, 90}},
        {{850, 600}, {950, 650}},
        {{200, 500}, {300, 450}, {400, 500}, {300, 600}, {200, 500}},
    };
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        ASSERT_EQ(got[k].size(), want[k].size()) << "line " << k;
        for (size_t i = 0; i < want[k].size(); ++i) {
            // A tolerance of 0.011 pixel allows for rounding of the decimals written in the DXF.
            EXPECT_NEAR(got[k][i].x, want[k][i].x, 0.011) << "line " << k << " point " << i;
            EXPECT_NEAR(got[k][i].y, want[k][i].y, 0.011) << "line " << k << " point " << i;
        }
    }
    EXPECT_EQ(points, 2);
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(circles, 1);
    EXPECT_EQ(arcs, 1);
}

}  // namespace
}  // namespace kestrik::testing
