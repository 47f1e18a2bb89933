// kestrik-cli digitize SCAN [options]: the whole job for a user with a scan, in one
// command: binarize it with the automatic local threshold (a sheet that is already
// binary is taken as it is), erase specks and fill pinholes, vectorize, delete the
// short lines left over, and export. The vectors go beside the scan (its path with
// the last three characters replaced by vec, or -o), so opening the scan in the
// workstation shows them over it. Progress goes to standard error; one summary line
// (or one JSON object with --json) ends the run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_operator.h"
#include "cli/cli_vectorize.h"
#include "formats/export_to_file.h"
#include "postproc/vector_cleanup.h"
#include "raster/adaptive_threshold.h"
#include "raster/binarization_result.h"
#include "raster/hole_filling.h"
#include "raster/raster_codec.h"
#include "raster/raster_document.h"
#include "raster/spot_removal.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"
#include "vectorize/vectorize_presets.h"

namespace kestrik::cli {

namespace {

// What --preset scan adds to the vectorization preset of the same name.
constexpr double kScanPresetK = 0.45;   // local threshold: ink must stand out more
constexpr int kScanPresetGap = 12;      // broken lines joined across this many pixels
constexpr int kScanPresetEndScope = 3;  // clusters of free ends tied within this scope

long parseLong(const std::string& text, long lo, long hi, const char* what) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < lo || v > hi)
        throw std::runtime_error(std::string(what) + " wants a whole number from " + std::to_string(lo) + " to " +
                                 std::to_string(hi) + ", not " + text);
    return v;
}

void stage(bool quiet, const char* text) {
    if (!quiet) std::fprintf(stderr, "digitize: %s\n", text);
}

int runDigitize(const std::vector<std::string>& words) {
    static const std::map<std::string, std::pair<ExportMode, const char*>> kExports = {
        {"dxf", {ExportMode::Dxf, "dxf"}}, {"e00", {ExportMode::E00Single, "e00"}}, {"mif", {ExportMode::Mif, "mif"}}};
    Args args(words);
    VectorizeSettings settings;
    settings.spurLength = 15;
    bool scanPreset = false;
    if (const std::string* p = args.option("--preset")) {
        if (!applyVectorizePreset(*p, settings)) throw std::runtime_error("unknown preset " + *p + " (known: scan)");
        scanPreset = *p == "scan";
    }
    if (const std::string* v = args.option("--map-type"))
        settings.mapType = static_cast<int16_t>(parseLong(*v, 0, 3, "--map-type"));
    if (const std::string* v = args.option("--char-size"))
        settings.charSize = static_cast<int16_t>(parseLong(*v, 0, 32767, "--char-size"));
    AutoBinarizeOptions binarize;
    // Old and real scans carry paper texture, stains and faint hatching that a lenient
    // local threshold keeps as ink: the scan preset asks the ink to stand out more.
    if (scanPreset) binarize.k = kScanPresetK;
    if (const std::string* v = args.option("--window"))
        binarize.window = static_cast<int>(parseLong(*v, 3, 1001, "--window"));
    if (const std::string* v = args.option("--k")) {
        char* end = nullptr;
        binarize.k = std::strtod(v->c_str(), &end);
        if (v->empty() || *end != '\0' || !(binarize.k >= 0 && binarize.k <= 1))
            throw std::runtime_error("--k wants a number from 0 to 1, not " + *v);
    }
    const std::string* spotOption = args.option("--spots");
    const std::string* holeOption = args.option("--holes");
    const int spots = static_cast<int>(parseLong(spotOption ? *spotOption : "4", 0, 1000000, "--spots"));
    const int holes = static_cast<int>(parseLong(holeOption ? *holeOption : "4", 0, 1000000, "--holes"));
    std::string outPath;
    if (const std::string* v = args.option("-o")) outPath = *v;
    std::string binaryPath;
    if (const std::string* v = args.option("--save-binary")) binaryPath = *v;
    const std::vector<std::string> exports = args.options("--export");
    for (const auto& e : exports)
        if (!kExports.count(e)) throw std::runtime_error("--export takes dxf, e00 or mif, not " + e);
    const bool json = args.flag("--json");
    const auto pos = args.positionals();
    if (pos.size() != 1) throw std::runtime_error("give exactly one scan");
    const std::string& scanPath = pos[0];
    if (scanPath.size() < 4) throw std::runtime_error("the scan's path is too short to name the vector file");
    if (outPath.empty()) outPath = replaceExtension3(scanPath, "vec");
    if (outPath.size() < 4) throw std::runtime_error("-o: the vector file's name is too short");

    const auto t0 = std::chrono::steady_clock::now();
    ImageFormatCode format{};
    RasterImage scan;
    std::string error;
    if (!rasterFormatForPath(scanPath, format) || !loadImage(scanPath, format, scan, error)) {
        std::fprintf(stderr, "kestrik-cli digitize: %s: %s\n", scanPath.c_str(),
                     error.empty() ? "not a raster file name" : error.c_str());
        return 1;
    }

    // 1. A binary sheet.
    RasterImage sheet;
    if (scan.bitsPerPixel() == 1) {
        sheet.swap(scan);
    } else {
        stage(json, "binarizing (local threshold)");
        BinarizationResult result;
        if (!binarizeAuto(scan, binarize, result, error)) {
            std::fprintf(stderr, "kestrik-cli digitize: %s\n", error.c_str());
            return 1;
        }
        sheet = resultAsRaster(result, scan.xDpi());
        scan.clear();
    }
    // 2. Specks and pinholes.
    stage(json, "cleaning the raster");
    const int64_t erased = spots ? eraseSpots(sheet.bitPlane(), spots) : 0;
    const int64_t filled = holes ? fillHoles(sheet.bitPlane(), holes) : 0;
    if (!binaryPath.empty()) {
        ImageFormatCode binaryFormat{};
        if (!rasterFormatForPath(binaryPath, binaryFormat) || !saveImage(sheet, binaryPath, binaryFormat, error)) {
            std::fprintf(stderr, "kestrik-cli digitize: %s: %s\n", binaryPath.c_str(),
                         error.empty() ? "not a raster file name" : error.c_str());
            return 1;
        }
    }
    // 3. Vectors.
    stage(json, "vectorizing");
    CliOperator op;
    op.setQuiet(json);
    VectorizeSummary vectors;
    if (!VectorizeToFile(sheet, scanPath, settings, false, false, outPath, op, "kestrik-cli digitize", vectors))
        return 1;
    // 4. Short lines the joining left over, then the exports.
    stage(json, "cleaning up and exporting");
    StoreEnvironment env;
    env.rasterWidth = static_cast<uint32_t>(sheet.width());
    env.rasterHeight = static_cast<uint32_t>(sheet.height());
    env.rasterResolution = static_cast<uint16_t>(std::max(0, sheet.xDpi()));
    std::unique_ptr<VectorStore> store = VectorStore::Create(env, outPath, &op);
    if (store->error() != VecErrorCode::NoError) {
        std::fprintf(stderr, "kestrik-cli digitize: %s: %s\n", outPath.c_str(),
                     std::string(vecErrorText(store->error())).c_str());
        return 1;
    }
    CleanupCounts cleaned;
    if (scanPreset) {
        // Join what the wear broke, drop the fragments of lettering and hatching that
        // are shorter than four characters, and tie clusters of loose ends.
        ConnectBrokenLinesPass(*store, settings, kScanPresetGap, sheet.bitPlane(), &op);
        cleaned = DeleteShortLinesPass(*store, settings, std::max(1, 4 * static_cast<int>(settings.charSize)));
        JoinEndPoints(*store, kScanPresetEndScope);
    } else if (settings.maxShortLine > 0) {
        cleaned = DeleteShortLinesPass(*store, settings, settings.maxShortLine);
    }
    if (store->Save() != VecErrorCode::NoError) {
        std::fprintf(stderr, "kestrik-cli digitize: cannot save %s\n", outPath.c_str());
        return 1;
    }
    std::vector<std::string> written;
    for (const auto& e : exports) {
        const auto& [mode, ext] = kExports.at(e);
        const std::string path = replaceExtension3(outPath, ext);
        if (exportToFile(*store, op, path, mode, ExportOptions{}) != 0) {
            std::fprintf(stderr, "kestrik-cli digitize: cannot write %s\n", path.c_str());
            return 1;
        }
        written.push_back(path);
    }
    const long lines = CountLiveLines(*store);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (json) {
        std::string list = "[";
        for (size_t i = 0; i < written.size(); ++i) list += (i ? ", " : "") + jsonString(written[i]);
        list += "]";
        std::fputs(JsonObject()
                       .str("scan", scanPath)
                       .str("file", outPath)
                       .integer("width", sheet.width())
                       .integer("height", sheet.height())
                       .integer("specksErased", erased)
                       .integer("holesFilled", filled)
                       .integer("lines", lines)
                       .integer("shortLinesDeleted", cleaned.linesDeleted)
                       .raw("exports", list)
                       .num("seconds", seconds)
                       .text()
                       .c_str(),
                   stdout);
    } else {
        std::fprintf(stderr, "%s: %ld lines (%ld short ones deleted), %lld speck pixels erased, %zu exports, %.2f s\n",
                     outPath.c_str(), lines, cleaned.linesDeleted, static_cast<long long>(erased), written.size(),
                     seconds);
    }
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("digitize",
                    "digitize SCAN [--preset scan] [-o OUT.vec] [--export dxf|e00|mif ...] [--window N] [--k K] "
                    "[--spots N] [--holes N] [--map-type 0-3] [--char-size N] [--save-binary SHEET.bmp] [--json]",
                    "a scan to vectors in one run: local-threshold binarization (--window 41, --k 0.2), specks and "
                    "pinholes (--spots 4, --holes 4 pixels), vectorization, short lines deleted, and the exports "
                    "beside OUT\n"
                    "      --preset scan   for worn sheets and real scans: the vectorization preset \"scan\", a\n"
                    "                      stricter threshold (--k 0.45 unless given), then broken lines joined\n"
                    "                      across 12 px, lines shorter than four character sizes deleted and\n"
                    "                      clusters of free ends within 3 px tied",
                    runDigitize);

}  // namespace kestrik::cli
