// DXF import: the virtual sheet, each entity kind, the cuts and the failure paths.
#include "formats/dxf_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "vector/byte_access.h"
#include "vector/vector_store.h"

namespace kestrik::testing {
namespace {

// Each row gives the expected k and raster size for one scale and sheet size, with 0 for width and
// height selecting the default sheet. For scales 1000, 500 and 2000, k is 10000 / scale and each
// side is metres × k + 300, so 100 m × 5 + 300 = 800. For 5000, k is 1 and the sides equal the
// metre values with the fraction dropped (1234.9 gives 1234) and nothing added. The 500.5 row
// shows that k follows the exact scale, not its whole part.
TEST(DxfImportSheet, DerivesTheVirtualRasterFromScaleAndSize) {
    struct Case {
        double scale, w, h;
        double k;
        uint32_t width, height;
    };
    const Case cases[] = {
        {1000, 0, 0, 10, 5300, 5300},  // default 500 m sheet at 10 px per metre, + 300
        {500, 0, 0, 20, 5300, 5300},   // 250 m at 20 px per metre
        {2000, 100, 50, 5, 800, 550},
        {5000, 0, 0, 1, 2000, 2000},  // not a standard scale: k = 1, size in pixels = metres
        {5000, 1234.9, 700, 1, 1234, 700},
        {500.5, 0, 0, 10000 / 500.5, 250, 250},  // whole part 500 but not exactly 500
    };
    for (const Case& c : cases) {
        DxfImportSheet s;
        ASSERT_TRUE(dxfImportSheet(7, 8, c.scale, c.w, c.h, s)) << c.scale;
        EXPECT_DOUBLE_EQ(s.k, c.k) << c.scale;
        EXPECT_EQ(s.width, c.width) << c.scale;
        EXPECT_EQ(s.height, c.height) << c.scale;
    }
    // Rejected inputs are a zero or negative scale, a negative width, a width too large for the
    // raster (1e300), and a NaN width.
    DxfImportSheet s;
    EXPECT_FALSE(dxfImportSheet(0, 0, 0, 0, 0, s));
    EXPECT_FALSE(dxfImportSheet(0, 0, -500, 0, 0, s));
    EXPECT_FALSE(dxfImportSheet(0, 0, 1000, -100, 10, s));
    EXPECT_FALSE(dxfImportSheet(0, 0, 1000, 1e300, 10, s));
    EXPECT_FALSE(dxfImportSheet(0, 0, 1000, std::nan(""), 10, s));
}

// Holds the outcome of one importText call. code stays -1 until the import runs, and store is set
// only when the import returns 0.
struct Imported {
    int code = -1;
    ScriptedOperator op;
    DxfImportStats stats;
    std::unique_ptr<VectorStore> store;
};

// Imports `dxf` (LF line ends; written with CR LF when crlf) at 1:1000, lower-left
// (x0, y0) = (1000, 2000), default sheet: 5300 x 5300 pixels, 10 px per metre.
void importText(const std::string& dxf, Imported& r, bool crlf = false,
                std::vector<std::pair<std::string, std::string>> form = {
                    {"x0", "1000"}, {"y0", "2000"}, {"scale", "1000"}}) {
    // The temporary directory holds only this import's files, so the file count at the end sees
    // nothing else.
    TempDir dir;
    std::string bytes;
    // Each LF becomes CR LF when crlf is set. This lets every test text also serve as a
    // Windows-style file.
    for (char c : dxf) {
        if (c == '\n' && crlf) bytes += '\r';
        bytes += c;
    }
    writeFileBytes(dir.file("in.dxf"), bytes);
    // The form answers are queued before importDxf runs, because the import asks the operator for
    // x0, y0 and the scale.
    r.op.formAnswers.push_back(form);
    r.code = importDxf(dir.file("in.dxf"), dir.file("out.vec"), r.op, &r.stats);
    if (r.code == 0) {
        // On success the written file is reopened from disk, so the checks read what was stored
        // and not in-memory state.
        r.store = VectorStore::Create(StoreEnvironment{}, dir.file("out.vec"), nullptr);
        ASSERT_EQ(r.store->error(), VecErrorCode::NoError);
    } else {
        // A failed import must not leave a partial output file.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.vec")));
    }
    // Nothing but the input and the output is left beside them.
    size_t files = 0;
    // On success the directory holds 2 files (in.dxf and out.vec), on failure 1. So the importer
    // leaves no work files behind either way.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, r.code == 0 ? 2u : 1u);
}

// Walks the store from its first record in stored order and keeps the offsets of one kind. The
// tests index the result, so [0] is the first such record written.
std::vector<RecordOffset> recordsOf(const VectorStore& s, RecordKind kind) {
    std::vector<RecordOffset> out;
    for (auto off = s.firstRecord(); off; off = s.nextRecord(*off))
        if (s.kindAt(*off) == kind) out.push_back(*off);
    return out;
}

// A point on layer TREES, 10 m east and 20.5 m north of the sheet's lower-left corner.
const char* kPoint = "  0\nPOINT\n  8\nTREES\n 10\n1010.0\n 20\n2020.5\n 30\n0.0\n";

// With k = 10: x = (1010 − 1000) × 10 = 100, and y = 5299 − (2020.5 − 2000) × 10 = 5299 − 205, the
// row counting down from the top.
TEST(DxfImport, PointLandsOnTheVirtualRasterWithItsLayerAsDescriptor) {
    // The same text is imported once with LF and once with CR LF line ends, and both must give
    // identical records.
    for (bool crlf : {false, true}) {
        Imported r;
        importText(std::string(kPoint) + "  0\nPOINT\n  8\nX\n 10\n1000\n 20\n2000\n  0\nEOF\n", r, crlf);
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.store->header().resolution(), 254);
        EXPECT_EQ(r.store->header().locatePointCount(), 0);
        EXPECT_EQ(r.store->header().sheetFlag(), 1.0f);
        const auto pts = recordsOf(*r.store, RecordKind::Point);
        ASSERT_EQ(pts.size(), 2u);
        const auto p = r.store->pointAt(pts[0]);
        EXPECT_FLOAT_EQ(p->x(), 100);
        EXPECT_FLOAT_EQ(p->y(), 5299 - 205);
        EXPECT_EQ(p->attributes().descriptorText(), "TREES");
        EXPECT_EQ(p->attributes().colour, 0xFFFFFFu);
        EXPECT_EQ(p->attributes().elevation, 0.0);
        EXPECT_EQ(p->bytes()[77], 10);
        // The lower-left corner maps to pixel (0, height - 1).
        const auto q = r.store->pointAt(pts[1]);
        EXPECT_FLOAT_EQ(q->x(), 0);
        EXPECT_FLOAT_EQ(q->y(), 5299);
    }
}

// Group 70 = 1 marks the polyline closed. The four vertices become five points, the fifth a copy
// of the first, while the record's own closedFlag stays 0. The second vertex lies 2 m east, so its
// x is 2 × 10 = 20.
TEST(DxfImport, ClosedPolylineRepeatsItsFirstVertex) {
    Imported r;
    importText(
        "  0\nPOLYLINE\n  8\nROADS\n 66\n1\n 70\n1\n"
        "  0\nVERTEX\n  8\nROADS\n 10\n1001\n 20\n2001\n"
        "  0\nVERTEX\n  8\nROADS\n 10\n1002\n 20\n2001\n"
        "  0\nVERTEX\n  8\nROADS\n 10\n1002\n 20\n2002\n"
        "  0\nVERTEX\n  8\nROADS\n 10\n1001\n 20\n2002\n  0\nSEQEND\n  0\nEOF\n",
        r);
    ASSERT_EQ(r.code, 0);
    const auto lines = recordsOf(*r.store, RecordKind::Line);
    ASSERT_EQ(lines.size(), 1u);
    const auto l = r.store->lineAt(lines[0]);
    ASSERT_EQ(l->pointCount(), 5);
    EXPECT_EQ(l->capacity(), 5);
    EXPECT_EQ(l->point(4), l->point(0));
    EXPECT_EQ(l->closedFlag(), 0);
    EXPECT_EQ(l->attributes().colour, 255u);
    EXPECT_EQ(l->attributes().descriptorText(), "ROADS");
    EXPECT_FLOAT_EQ(l->point(1).x, 20);
}

// The third vertex (x = 999) lies 1 m left of the sheet. The line keeps only the two vertices
// before it and drops the fourth, which is back inside. The text has no EOF, so the end of the
// file also ends the polyline.
TEST(DxfImport, PolylineIsCutAtItsFirstVertexOutsideTheSheet) {
    Imported r;
    importText(
        "  0\nPOLYLINE\n  8\n0\n"
        "  0\nVERTEX\n  8\n0\n 10\n1001\n 20\n2001\n"
        "  0\nVERTEX\n  8\n0\n 10\n1002\n 20\n2001\n"
        "  0\nVERTEX\n  8\n0\n 10\n999\n 20\n2001\n"
        "  0\nVERTEX\n  8\n0\n 10\n1003\n 20\n2001\n  0\nSEQEND\n",
        r);
    ASSERT_EQ(r.code, 0);
    const auto lines = recordsOf(*r.store, RecordKind::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(r.store->lineAt(lines[0])->pointCount(), 2);
}

// The vertices run 400 per row, 0.1 m (1 px) apart, over 26 rows, all inside the sheet. Of the
// 10050 vertices exactly 10000 are kept, and the closed flag adds no repeated vertex after the
// cut. The cut is counted once in the stats.
TEST(DxfImport, PolylineLongerThanTheBufferIsCutAt10000Vertices) {
    std::string dxf = "  0\nPOLYLINE\n  8\n0\n 70\n1\n";
    for (int i = 0; i < 10050; ++i)
        dxf += "  0\nVERTEX\n  8\n0\n 10\n" + std::to_string(1000 + (i % 400) * 0.1) + "\n 20\n" +
               std::to_string(2000 + (i / 400) * 0.1) + "\n";
    dxf += "  0\nSEQEND\n";
    Imported r;
    importText(dxf, r);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.stats.polylinesCut, 1);
    const auto lines = recordsOf(*r.store, RecordKind::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(r.store->lineAt(lines[0])->pointCount(), 10000);
}

// LINE end (1003, 2004) maps to (30, 5299 − 40). TEXT height 1.5 m gives h = 15 px, and the box
// spans five characters of width h. CIRCLE radius 2 m gives 20 px. ARC radius 3 m gives 30 px
// around centre (300, 5299 − 300).
TEST(DxfImport, LineTextCircleAndArc) {
    Imported r;
    importText(
        "  0\nLINE\n  8\nL\n 10\n1001\n 20\n2001\n 30\n0\n 11\n1003\n 21\n2004\n"
        "  0\nTEXT\n  8\nT\n 10\n1010\n 20\n2010\n 30\n0\n 40\n1.5\n  1\nHello\n"
        "  0\nTEXT\n  8\nT\n 10\n1010\n 20\n2010\n 40\n0\n  1\nAB\n"
        "  0\nCIRCLE\n  8\nC\n 10\n1020\n 20\n2020\n 30\n0\n 40\n2\n"
        "  0\nARC\n  8\nA\n 10\n1030\n 20\n2030\n 30\n0\n 40\n3\n 50\n0\n 51\n90\n  0\nEOF\n",
        r);
    ASSERT_EQ(r.code, 0);
    const auto lines = recordsOf(*r.store, RecordKind::Line);
    ASSERT_EQ(lines.size(), 1u);
    const auto l = r.store->lineAt(lines[0]);
    EXPECT_FLOAT_EQ(l->point(1).x, 30);
    EXPECT_FLOAT_EQ(l->point(1).y, 5299 - 40);

    const auto texts = recordsOf(*r.store, RecordKind::Text);
    ASSERT_EQ(texts.size(), 2u);
    const auto t = r.store->objectAt(texts[0]);
    EXPECT_EQ(t->text(), "Hello");
    EXPECT_FLOAT_EQ(t->x1(), 100);
    EXPECT_FLOAT_EQ(t->y1(), 5299 - 100 - 15);         // py - h, h = 1.5 x 10
    EXPECT_FLOAT_EQ(t->x2(), 100 + 5 * 15);            // px + n h
    EXPECT_EQ(loadLE<int32_t>(t->font().data()), 15);  // font height 15 whatever the DXF says
    EXPECT_EQ(t->font()[23], 134);                     // GB 2312
    EXPECT_EQ(t->layer(), 1);
    // A text without height gets 2 x k.
    const auto t2 = r.store->objectAt(texts[1]);
    // "AB" with height 0 gets h = 2 × k = 20 px, so x2 = 100 + 2 × 20.
    EXPECT_FLOAT_EQ(t2->x2(), 100 + 2 * 20);

    const auto circles = recordsOf(*r.store, RecordKind::Circle);
    ASSERT_EQ(circles.size(), 1u);
    const auto c = r.store->objectAt(circles[0]);
    EXPECT_FLOAT_EQ(c->radius(), 20);
    // extra(0) is the centre x plus the radius, 200 + 20. The layer name C is stored as the
    // circle's text.
    EXPECT_FLOAT_EQ(c->extra(0), 200 + 20);
    EXPECT_EQ(c->text(), "C");

    const auto arcs = recordsOf(*r.store, RecordKind::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    const auto a = r.store->objectAt(arcs[0]);
    EXPECT_FLOAT_EQ(a->radius(), 30);
    // Start at 0 degrees (east), end at 90 degrees (north: up on the sheet).
    EXPECT_FLOAT_EQ(a->extra(0), 300 + 30);
    EXPECT_FLOAT_EQ(a->extra(1), 5299 - 300);
    // The end point is compared with a tolerance, since cos 90° computed in floating point is not
    // exactly 0.
    EXPECT_NEAR(a->extra(2), 300, 1e-3);
    EXPECT_FLOAT_EQ(a->extra(3), 5299 - 300 - 30);
}

// LWPOLYLINE and INSERT are not imported. The point lies 100 m left of x0, and the circle's y =
// 9000 lies far above the sheet's top at 2000 + 530 m, so the store ends up empty.
TEST(DxfImport, IgnoresOtherEntitiesAndDropsWhatLiesOutside) {
    Imported r;
    importText(
        "  0\nLWPOLYLINE\n  8\n0\n 90\n2\n 10\n1001\n 20\n2001\n 10\n1002\n 20\n2002\n"
        "  0\nINSERT\n  8\n0\n  2\nBLK\n 10\n1001\n 20\n2001\n"
        "  0\nPOINT\n  8\n0\n 10\n900\n 20\n2001\n"            // left of the sheet
        "  0\nCIRCLE\n  8\n0\n 10\n1001\n 20\n9000\n 40\n1\n"  // above it
        "  0\nEOF\n",
        r);
    ASSERT_EQ(r.code, 0);
    EXPECT_FALSE(r.store->firstRecord().has_value());
}

// Each input must still import with code 0 and produce no record. The inputs are cut off
// mid-entity, carry NaN or infinity or 1e300 coordinates, have a 5000-character code line, or hold
// binary bytes and a 300-digit number.
TEST(DxfImport, TruncatedOrHostileInputEndsCleanly) {
    const std::string cases[] = {
        "",
        "  0\nPOINT\n  8\n",                                 // cut inside an entity
        "  0\nPOLYLINE\n  8\n0\n  0\nVERTEX\n",              // cut inside a vertex
        "  0\nARC\n  8\n0\n 10\n1001\n 20\n2001\n 40\n1\n",  // no 50 group before the end
        "  0\nPOINT\n  8\n0\n 10\nnan\n 20\ninf\n",          // numbers a float cannot hold
        "  0\nPOINT\n  8\n0\n 10\n1e300\n 20\n2001\n",
        std::string(5000, 'A') + "\nPOINT\n",
        std::string("\0\xff\r\r\n", 5) + "LINE\n" + std::string(300, '9') + "\n",
    };
    for (const std::string& c : cases) {
        Imported r;
        importText(c, r);
        EXPECT_EQ(r.code, 0) << c.substr(0, 40);
        // Guards the dereference in case an input ever fails and leaves no store.
        if (r.store) {
            EXPECT_FALSE(r.store->firstRecord().has_value()) << c.substr(0, 40);
        }
    }
}

TEST(DxfImport, FailuresGiveTheirMessageAndLeaveNoFile) {
    {
        Imported r;
        // A scale of 0 in the form fails with code 1, and importText then also checks that no
        // out.vec exists.
        importText(kPoint, r, false, {{"scale", "0"}});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.op.saw("输入值错!"));
    }
    {
        TempDir dir;
        ScriptedOperator op;
        EXPECT_EQ(importDxf(dir.file("missing.dxf"), dir.file("out.vec"), op), 1);
        EXPECT_TRUE(op.saw("打开DXF文件错!"));
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.vec")));
    }
    {
        TempDir dir;
        writeFileBytes(dir.file("in.dxf"), kPoint);
        ScriptedOperator op;
        // The output path lies in a directory that does not exist, so opening the vector file
        // fails after the DXF has been read.
        EXPECT_EQ(importDxf(dir.file("in.dxf"), dir.file("no/out.vec"), op), 1);
        EXPECT_TRUE(op.saw("打开矢量文件错!"));
    }
    {
        // The command adds "Transform Error!".
        TempDir dir;
        ScriptedOperator op;
        // The command takes its input and output paths from the operator's file answers, in that
        // order.
        op.fileAnswers = {dir.file("missing.dxf"), dir.file("out.vec")};
        runDxfImportCommand(op);
        EXPECT_TRUE(op.saw(kTransformErrorText));
    }
}

}  // namespace
}  // namespace kestrik::testing
