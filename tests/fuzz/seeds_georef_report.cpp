// Seeds for fuzz_georef_report: a registration report followed by check points, as
// our own report writers produce them, and a few sheet numbers.
#include <cstdio>
#include <fstream>
#include <string>

#include "georef/check_points.h"
#include "georef/registration.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_seeds_georef_report DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    using namespace kestrik;
    ControlPointPairs pairs;
    // Five numbered pairs whose matched coordinates vary with i and with the parity of i, so the
    // fit has distinct points to work with.
    for (int i = 0; i < 5; ++i) {
        pairs.raster.push_back({i + 1, 100.0 * i, 50.0 * (i % 2) + 10 * i, 0});
        pairs.matched.push_back({i + 1, 3.0 * i + 7, 2.0 * (i % 2) + 0.4 * i, 1.5 * i});
    }
    auto params = fitRegistration(pairs);
    // If no registration can be fitted the program ends with 1 and writes nothing.
    if (!params) return 1;
    SheetLocation sheet;
    RegistrationParameters out;
    // The report is formatted before the sheet is given any locate points or transform.
    const std::string report = formatRegistrationReport({*params, pairs, sheet, "sheet.tif", 12}, out);
    std::ofstream(dir + "/report.txt", std::ios::binary) << report;

    // The same report with check points appended by the accuracy command.
    sheet.locatePointCount = 4;
    sheet.transform.toUserX = {0, 2, 0, 20};
    sheet.transform.toUserY = {0, 0, -2, 200};
    LocatingPointTable table;
    table.count = 2;
    // Both tables are filled from index 1, with count 2 matching the two entries set.
    table.pixelPoints[1] = {10, 20};
    table.mapPoints[1] = {11, 21};
    table.pixelPoints[2] = {30, 40};
    table.mapPoints[2] = {31, 39};
    // Declines every question and form and returns no file or text, so writing the accuracy report
    // needs no input.
    struct Quiet : Operator {
        void message(std::string_view, MessageIcon) override {}
        bool askYesNo(std::string_view) override { return false; }
        std::optional<std::string> prompt(std::string_view, std::string_view) override { return std::nullopt; }
        bool fillForm(Form&) override { return false; }
        std::optional<std::string> chooseFile(const FileChoice&) override { return std::nullopt; }
        void setStatus(int, std::string_view) override {}
        void setWaitCursor(bool) override {}
    } op;
    // check.txt gets the plain report before writeRegistrationAccuracy is called for check.tif,
    // and a failure there returns 1.
    std::ofstream(dir + "/check.txt", std::ios::binary) << report;
    if (!writeRegistrationAccuracy(dir + "/check.tif", sheet, table, op)) return 1;
    // Each sheet number goes into its own .num file named after it, in three different layouts.
    for (const char* n : {"J50E001001", "10-50-144-64", "10-50-1-A-B"})
        std::ofstream(dir + "/" + std::string(n) + ".num", std::ios::binary) << n;
    return 0;
}
