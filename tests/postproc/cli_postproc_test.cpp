// kestrik-cli clean and polygons end to end, and GDAL's view of the polygons: every
// polygon valid, and the count and total area that GDAL's own polygon builder makes
// of the same lines.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "common/temp_dir.h"
#include "postproc/parcel_fixture.h"
#include "postproc/polygons.h"
#include "postproc/vector_cleanup.h"
#include "vector/vector_store.h"

namespace kestrik {
namespace {

// Returns the path held in KESTRIK_CLI, or an empty string when the variable is unset; REQUIRE_CLI
// skips the test on an empty path.
std::string cli() {
    const char* p = std::getenv("KESTRIK_CLI");
    return p ? p : "";
}

// Runs a shell command; standard output in `out`, standard error in `err`.
int run(const std::string& command, std::string& out, std::string* err = nullptr, const std::string& errFile = "") {
    out.clear();
    // Without errFile, standard error is thrown away so only standard output reaches `out`. With
    // errFile, standard error goes to that file, quoted so the shell keeps it as one word, and is
    // read back after the command ends.
    const std::string redirect = errFile.empty() ? " 2>/dev/null" : " 2>'" + errFile + "'";
    std::FILE* p = popen((command + redirect).c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the command and returns its wait status, which is decoded on the last line.
    const int status = pclose(p);
    // Standard error is read back only when both a string and a file name are given. If the file
    // cannot be opened, `err` is left empty.
    if (err && !errFile.empty()) {
        std::FILE* f = std::fopen(errFile.c_str(), "rb");
        err->clear();
        while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) err->append(buf, n);
        if (f) std::fclose(f);
    }
    // Gives the exit code only for a normal exit. A command ended by a signal gives -1, the same
    // as a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Finds the first `"key": number` with exactly one space after the colon. For `"polygons_added":
// 10` it gives 10.0. A missing key gives NaN, so any EXPECT_EQ against it fails.
double jsonNumberOf(const std::string& json, const std::string& key) {
    std::smatch m;
    const std::regex re("\"" + key + "\": (-?[0-9.eE+-]+)");
    if (!std::regex_search(json, m, re)) return NAN;
    return std::stod(m[1]);
}

// Builds the small sheet with the parcel lines and saves it under `name` in `dir`. A failed save
// is only recorded as a failure, and the path is returned either way.
std::string saveParcelSheet(const testing::TempDir& dir, const std::string& name) {
    VectorStore store(testing::smallSheet());
    testing::addParcelSheet(store);
    store.setVectorPath(dir.file(name));
    EXPECT_EQ(store.Save(), VecErrorCode::NoError);
    return dir.file(name);
}

// Expands to a bare if-statement, so it must be used as a statement at the top of a test body.
#define REQUIRE_CLI() \
    if (cli().empty() || !std::filesystem::exists(cli())) GTEST_SKIP() << "KESTRIK_CLI is not set (run through ctest)"

TEST(CliPolygons, ParcelSheetGivesTheTruthParcelsAndASecondRunAddsNothing) {
    REQUIRE_CLI();
    testing::TempDir dir;
    const std::string vec = saveParcelSheet(dir, "p.vec");
    std::string out;
    // Builds the polygons onto layer 90 with code 7 and writes them to q.vec. The parcel sheet
    // must give exactly 10.
    ASSERT_EQ(run(cli() + " polygons " + vec + " --overlay-points --build --layer 90 --code 7 -o " + dir.file("q.vec") + " --json", out), 0) << out;
    EXPECT_EQ(jsonNumberOf(out, "polygons_added"), 10) << out;
    // A second build over its own output must find every face already stored and add none.
    ASSERT_EQ(run(cli() + " polygons " + dir.file("q.vec") + " --build --json", out), 0) << out;
    EXPECT_EQ(jsonNumberOf(out, "polygons_added"), 0) << out;
    auto store = VectorStore::Create(StoreEnvironment{}, dir.file("q.vec"), nullptr);
    int polygons = 0;
    // Counts only polygon records. Every one of them must carry the layer and code passed on the
    // first run.
    for (auto off = store->firstRecord(); off; off = store->nextRecord(*off)) {
        auto l = store->lineAt(*off);
        if (!l || !IsPolygonRecord(*l)) continue;
        ++polygons;
        EXPECT_EQ(l->layer(), 90);
        EXPECT_EQ(l->attributes().code, 7);
    }
    EXPECT_EQ(polygons, 10);
    ASSERT_EQ(run(cli() + " polygons " + dir.file("q.vec") + " --boundary-points vertices --json", out), 0);
    EXPECT_GT(jsonNumberOf(out, "boundary_points_added"), 0);
    // Adding boundary points twice must be idempotent: the first run adds some, the second adds
    // none.
    ASSERT_EQ(run(cli() + " polygons " + dir.file("q.vec") + " --boundary-points vertices --json", out), 0);
    EXPECT_EQ(jsonNumberOf(out, "boundary_points_added"), 0);
}

TEST(CliClean, RefusesValuesOutOfRangeWithTheFormsMessage) {
    REQUIRE_CLI();
    testing::TempDir dir;
    const std::string vec = saveParcelSheet(dir, "p.vec");
    // Each value is outside its option's range or not a number. Each must end with exit code 2 and
    // the message on standard error.
    const char* bad[] = {"--delete-short 70000", "--delete-short 0", "--connect-gap -3", "--delete-chars abc",
                         "--join-ends 101", "--join-ends 0"};
    for (const char* b : bad) {
        std::string out, err;
        EXPECT_EQ(run(cli() + " clean " + vec + " " + b, out, &err, dir.file("err.txt")), 2) << b;
        EXPECT_NE(err.find("Input value error."), std::string::npos) << b << ": " << err;
    }
    std::string out;
    // Giving both of these options is refused with exit code 2 as well. Standard error is not
    // checked here.
    EXPECT_EQ(run(cli() + " clean " + vec + " --connect-gap 5 --connect-zero", out), 2);
}

TEST(CliClean, GeneratedContourSheetIsCleanAfterwards) {
    REQUIRE_CLI();
    testing::TempDir dir;
    std::string out;
    ASSERT_EQ(run(cli() + " generate-sheet " + dir.file("c.bmp") + " --kind contour --size 1600,1200 --seed 5 --noise", out), 0);
    // Vectorizing writes c.vec beside c.bmp, which the clean step below reads.
    ASSERT_EQ(run(cli() + " vectorize " + dir.file("c.bmp") + " --max-short-line 2 --max-gap 0 --json", out), 0) << out;
    ASSERT_EQ(run(cli() + " clean " + dir.file("c.vec") + " --raster " + dir.file("c.bmp") +
                      " --connect-gap 12 --delete-short 20 --straighten -o " + dir.file("d.vec") + " --json",
                  out),
              0)
        << out;
    // Cleaning may tie free ends but must never add any.
    EXPECT_LE(jsonNumberOf(out, "free_ends_after"), jsonNumberOf(out, "free_ends_before")) << out;
    EXPECT_GT(jsonNumberOf(out, "short_lines_deleted"), 0) << out;
    auto store = VectorStore::Create(StoreEnvironment{}, dir.file("d.vec"), nullptr);
    ASSERT_EQ(store->error(), VecErrorCode::NoError);
    for (auto off = store->firstRecord(); off; off = store->nextRecord(*off)) {
        auto l = store->lineAt(*off);
        // Checks only live lines with both ends free and fewer than 8 points. Their length is the
        // sum of |dx| + |dy|, which is never less than the straight length. A line from (0,0) to
        // (12,12) counts 24, not about 17, so this check is lenient.
        if (!l || !l->live() || l->startNode() || l->endNode() || l->usablePointCount() >= 8) continue;
        double len = 0;
        for (int i = 1; i < l->usablePointCount(); ++i)
            len += std::fabs(l->x(i) - l->x(i - 1)) + std::fabs(l->y(i) - l->y(i - 1));
        // The limit is the --delete-short value of 20, less 1 for rounding.
        EXPECT_GE(len, 20 - 1) << "a free short line survived at offset " << *off;
    }
    // validate returns an error only when the tile index disagrees with the record block, so an
    // empty result means the index matches.
    EXPECT_FALSE(store->tileIndex().validate(store->recordBlock()).has_value());
    // Straightening already-straightened lines must remove nothing.
    ASSERT_EQ(run(cli() + " clean " + dir.file("d.vec") + " --straighten --json", out), 0);
    EXPECT_EQ(jsonNumberOf(out, "vertices_removed"), 0) << out;
    ASSERT_EQ(run(cli() + " info " + dir.file("d.vec"), out), 0);
    EXPECT_NE(out.find("problems      none"), std::string::npos) << out;
}

// GDAL: polygons exported to MIF (as closed polylines on their own layer) are made
// into polygons and checked; the other lines are noded and polygonized by GDAL.
struct GdalView {
    // The "our" fields come from the layer-90 closed polylines. The "their" fields come from GDAL
    // polygonizing all the other lines.
    long ours = -1, valid = -1, theirs = -1;
    double ourArea = NAN, theirArea = NAN;
};

// `command -v` exits 0 only when ogrinfo is found on PATH.
bool haveOgrinfo() {
    std::string out;
    return run("command -v ogrinfo", out) == 0;
}

GdalView gdalView(const std::string& mif, const std::string& layer) {
    GdalView v;
    std::string out;
    // For the layer-90 features, counts them, sums ST_IsValid of the polygon closed from each one,
    // and sums their areas.
    run("ogrinfo -ro -q '" + mif + "' -dialect SQLite -sql \"SELECT COUNT(*) AS n, SUM(ST_IsValid(MakePolygon(geometry))) AS valid, SUM(ST_Area(MakePolygon(geometry))) AS area FROM " +
            layer + " WHERE TRIM(LayerNo)='90'\"",
        out);
    // ogrinfo prints fields as `n (Integer) = 10`. This rewrite turns that into `"n": 10` so that
    // jsonNumberOf can read it.
    v.ours = static_cast<long>(jsonNumberOf(std::regex_replace(out, std::regex(R"((\w+) \((?:Integer|Real)\) = )"), "\"$1\": "), "n"));
    const std::string a = std::regex_replace(out, std::regex(R"((\w+) \((?:Integer|Real)\) = )"), "\"$1\": ");
    v.valid = static_cast<long>(jsonNumberOf(a, "valid"));
    v.ourArea = jsonNumberOf(a, "area");
    // ST_Union of the non-polygon lines nodes them where they cross. ST_Polygonize then builds
    // GDAL's faces, giving their count and total area.
    run("ogrinfo -ro -q '" + mif + "' -dialect SQLite -sql \"SELECT ST_NumGeometries(ST_Polygonize(geometry)) AS n, ST_Area(ST_Polygonize(geometry)) AS area FROM (SELECT ST_Union(geometry) AS geometry FROM " +
            layer + " WHERE TRIM(LayerNo)<>'90')\"",
        out);
    const std::string b = std::regex_replace(out, std::regex(R"((\w+) \((?:Integer|Real)\) = )"), "\"$1\": ");
    v.theirs = static_cast<long>(jsonNumberOf(b, "n"));
    v.theirArea = jsonNumberOf(b, "area");
    return v;
}

TEST(GdalCrossCheck, PolygonsAreValidAndAgreeWithGdalsPolygonize) {
    REQUIRE_CLI();
    if (!haveOgrinfo()) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
    testing::TempDir dir;
    const std::string vec = saveParcelSheet(dir, "p.vec");
    std::string out;
    // Same build as the first test but without --code, since only geometry is compared.
    ASSERT_EQ(run(cli() + " polygons " + vec + " --overlay-points --build --layer 90 -o " + dir.file("q.vec"), out), 0);
    ASSERT_EQ(run(cli() + " export " + dir.file("q.vec") + " --format mif -o " + dir.file("q.mif"), out), 0);
    // The MIF layer takes its name from the file stem, "q".
    const GdalView v = gdalView(dir.file("q.mif"), "q");
    EXPECT_EQ(v.ours, 10);
    EXPECT_EQ(v.valid, v.ours);
    EXPECT_EQ(v.theirs, v.ours);
    // Areas must agree to one part in a million of GDAL's area.
    EXPECT_NEAR(v.ourArea, v.theirArea, 1e-6 * v.theirArea);
    // Without this check, two zero areas would also pass the comparison above.
    EXPECT_GT(v.ourArea, 0.0);
}


// The raster route: a generated parcel sheet vectorized as a straight-line map,
// cleaned, tied and noded, then built. Every face GDAL finds in the same lines --
// islands, slivers, faces with spurs and bridges in them -- is one of our polygons
// (by its outer ring), and we store nothing else.
TEST(GdalCrossCheck, RasterRoutePolygonsAreTheFacesGdalFinds) {
    REQUIRE_CLI();
    std::string out;
    // The face script needs the osgeo.ogr module as well as ogrinfo.
    if (!haveOgrinfo() || run("/usr/bin/python3 -c 'import osgeo.ogr'", out) != 0)
        GTEST_SKIP() << "GDAL or its python module is not installed";
    testing::TempDir dir;
    const std::string sheet = dir.file("s.bmp");
    ASSERT_EQ(run(cli() + " generate-sheet " + sheet + " --kind parcel --size 4000,3000 --seed 11", out), 0);
    ASSERT_EQ(run(cli() + " vectorize " + sheet + " --map-type 3 --json", out), 0) << out;
    ASSERT_EQ(run(cli() + " clean " + dir.file("s.vec") + " --raster " + sheet +
                      " --map-type 3 --connect-gap 20 --delete-short 16 --straighten --join-ends 3 -o " +
                      dir.file("c.vec") + " --json",
                  out),
              0)
        << out;
    // Splitting at crossings nodes the lines into n.vec, and the build reads n.vec rather than
    // c.vec.
    ASSERT_EQ(run(cli() + " polygons " + dir.file("c.vec") + " --overlay-points --split-crossings -o " + dir.file("n.vec") +
                      " --json",
                  out),
              0)
        << out;
    ASSERT_EQ(run(cli() + " polygons " + dir.file("n.vec") + " --build --layer 90 -o " + dir.file("b.vec") + " --json", out),
              0)
        << out;
    // The number of polygons the build reports; it is compared below with what the script counts
    // in b.mif.
    const long added = static_cast<long>(jsonNumberOf(out, "polygons_added"));
    // n.mif holds the noded lines for GDAL and b.mif holds our polygons. The script receives both
    // files and the polygon layer 90.
    ASSERT_EQ(run(cli() + " export " + dir.file("n.vec") + " --format mif -o " + dir.file("n.mif"), out), 0);
    ASSERT_EQ(run(cli() + " export " + dir.file("b.vec") + " --format mif -o " + dir.file("b.mif"), out), 0);
    const std::string script = std::string(KESTRIK_SOURCE_DIR) + "/tests/postproc/gdal_faces.py";
    ASSERT_EQ(run("/usr/bin/python3 '" + script + "' '" + dir.file("n.mif") + "' '" + dir.file("b.mif") + "' 90", out), 0)
        << out;
    const double faces = jsonNumberOf(out, "faces");
    EXPECT_GT(faces, 50) << out;
    EXPECT_GT(jsonNumberOf(out, "faces_with_holes"), 0) << out;  // islands are part of the check
    // Together with the two checks below, this makes our polygons and GDAL's faces match one to
    // one: the same count, and every face matched.
    EXPECT_EQ(jsonNumberOf(out, "polygons"), added) << out;
    EXPECT_EQ(jsonNumberOf(out, "matched"), faces) << out;
    EXPECT_EQ(jsonNumberOf(out, "polygons"), faces) << out;
    EXPECT_EQ(jsonNumberOf(out, "invalid"), 0) << out;
    // ST_Polygonize of the SQLite dialect: each of its faces is one of ours.
    EXPECT_GT(jsonNumberOf(out, "sql_faces"), 0) << out;
    // Every face from the SQLite dialect's ST_Polygonize must also be matched.
    EXPECT_EQ(jsonNumberOf(out, "sql_matched"), jsonNumberOf(out, "sql_faces")) << out;
}

}  // namespace
}  // namespace kestrik
