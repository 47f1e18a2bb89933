// Every reporting command of kestrik-cli takes --json and then writes exactly one JSON
// object on standard output. Each report is handed to python3's json module, which
// must read it whole and find the fields a script would use. Run by ctest, which
// passes the program's path in KESTRIK_CLI; run directly, the tests are skipped.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/cli_runner.h"
#include "common/temp_dir.h"

namespace kestrik {
namespace {

using testing::Quoted;
using testing::TempDir;

std::pair<std::string, int> run(const std::string& args) { return testing::RunCli(args); }
std::string q(const std::string& s) { return Quoted(s); }

// Evaluates `check` (a python expression over the parsed object `o`) on `json`; the
// result of str(...) of the expression, or "INVALID: ..." when the text is not one
// JSON object.
std::string pythonCheck(const TempDir& dir, const std::string& json, const std::string& check) {
    const std::string in = dir.file("report.json");
    std::ofstream(in, std::ios::binary) << json;
    const std::string script = dir.file("check.py");
    std::ofstream(script) << "import json, sys\n"
                             "try:\n"
                             "    o = json.load(open(sys.argv[1]))\n"
                             "except Exception as e:\n"
                             "    print('INVALID: %s' % e); sys.exit(0)\n"
                             "if not isinstance(o, dict):\n"
                             "    print('INVALID: not an object'); sys.exit(0)\n"
                             "print(str("
                          << check << "))\n";
    std::string out;
    if (FILE* p = popen(("python3 " + q(script) + " " + q(in)).c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(CliJsonReports, EveryReportingCommandWritesOneObject) {
    if (!testing::HaveCli()) GTEST_SKIP() << "KESTRIK_CLI not set";
    if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not found";
    TempDir dir;
    const std::string sheet = dir.file("sheet.bmp");
    const std::string vec = dir.file("sheet.vec");
    ASSERT_EQ(run("generate-sheet " + q(sheet) + " --kind contour --size 700,500 --dpi 300").second, 0);
    const std::string points = dir.file("pts.txt");
    std::ofstream(points) << "1100,1900\n1200,1800\nnot a point\n";  // map metres: the sheet is located by then
    const std::string dxf = dir.file("in.dxf");
    std::ofstream(dxf) << "0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n0\n10\n2.0\n20\n3.0\n"
                          "0\nLINE\n8\n0\n10\n1.0\n20\n1.0\n11\n5.0\n21\n5.0\n0\nENDSEC\n0\nEOF\n";

    struct Case {
        const char* what;
        std::string args;
        std::string check;  // python expression over `o`
        std::string expected;
    };
    // In order: each step may use the files the earlier ones wrote.
    const Case cases[] = {
        {"raster info", "info " + q(sheet) + " --json",
         "(o['width'], o['height'], o['dpi'], o['bitsPerPixel'], 0 < o['inkSharePercent'] < 100)",
         "(700, 500, [300, 300], 1, True)"},
        {"vectorize", "vectorize " + q(sheet) + " --json", "(o['file'].endswith('sheet.vec'), o['lines'] > 10)",
         "(True, True)"},
        {"vector info", "info " + q(vec) + " --json", "o['file'].endswith('sheet.vec')", "True"},
        {"locate",
         "locate " + q(vec) +
             " --json --point 0,0=1000,2000 --point 700,0=1700,2000 --point 700,500=1700,1500"
             " --point 0,500=1000,1500",
         "(o['points'], len(o['toUserX']), len(o['toPixelY']))", "(4, 4, 4)"},
        {"transform", "transform " + q(vec) + " --json --to-map 350,250 --to-pixel 1000,2000",
         "([round(v, 6) + 0.0 for v in o['toMap'][0]['out']], [round(v, 6) + 0.0 for v in o['toPixel'][0]['out']], "
         "o['located'])",
         "([1350.0, 1750.0], [0.0, 0.0], True)"},
        {"import-points", "import-points " + q(points) + " " + q(vec) + " --json", "(o['added'], o['skipped'])",
         "(2, 1)"},
        {"import-dxf", "import-dxf " + q(dxf) + " " + q(dir.file("dxf.vec")) + " --lower-left 0,0 --scale 1000 --json",
         "(o['lines'], o['points'])", "(1, 1)"},
        {"sheet", "sheet J50 --json", "o['centralMeridian']", "117"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [out, rc] = run(c.args);
        ASSERT_EQ(rc, 0) << out;
        EXPECT_EQ(pythonCheck(dir, out, c.check), c.expected) << out;
    }
}

}  // namespace
}  // namespace kestrik
