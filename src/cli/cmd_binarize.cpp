// kestrik-cli binarize: a colour or gray scan to a binary sheet without the workstation.
//
//   --auto [--window N] [--k K]     the automatic local threshold (no samples needed)
//   --samples FILE.spl --method M   the sample methods 0..3 with a saved sample file
//   --sample X,Y=ink|paper ...      samples given by pixel (y from the top), repeatable
//   --weights FILE.wgt              a trained network for methods 1 and 2 (else trained
//                                   on the samples)
//
// A raster that is not 8-bit is converted to 8 bits first for the sample methods (the
// same conversion as "转换为8位影像"), so sample files taken in the workstation after
// that conversion apply unchanged.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "raster/adaptive_threshold.h"
#include "raster/binarize_methods.h"
#include "raster/convert_to_8bit.h"
#include "raster/raster_codec.h"
#include "raster/raster_document.h"

namespace kestrik::cli {
namespace {

// Accepts the number only when strtod consumes the whole text, so an empty string, "12abc" or "3 "
// throws a runtime_error naming the option in `what`.
double parseNumber(const std::string& text, const char* what) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') throw std::runtime_error(std::string("bad ") + what + ": " + text);
    return v;
}

// Picks the writer by the output extension: BMP goes through saveBinaryResult, and any other
// raster format first converts the result with resultAsRaster and then uses saveImage. An unknown
// extension or a Metafile is refused with `error` set.
bool saveResult(const BinarizationResult& result, int32_t dpi, const std::string& path, std::string& error) {
    ImageFormatCode code;
    if (!rasterFormatForPath(path, code) || code == ImageFormatCode::Metafile) {
        error = "cannot write a raster with this extension";
        return false;
    }
    if (code == ImageFormatCode::Bmp) return saveBinaryResult(result, dpi, path, error);
    return saveImage(resultAsRaster(result, dpi), path, code, error);
}

// Argument and processing errors are thrown as runtime_error. A scan that cannot be loaded or an
// output that cannot be saved is printed to stderr and gives status 1.
int runBinarize(const std::vector<std::string>& words) {
    Args args(words);
    const bool json = args.flag("--json");
    const bool autoMode = args.flag("--auto");
    const std::string* out = args.option("-o");
    const std::string* window = args.option("--window");
    const std::string* kValue = args.option("--k");
    const std::string* sampleFile = args.option("--samples");
    const std::string* methodText = args.option("--method");
    const std::string* weightFile = args.option("--weights");
    const std::vector<std::string> clicks = args.options("--sample");
    const std::vector<std::string> rest = args.positionals();
    if (rest.size() != 1 || !out) throw std::runtime_error("usage: binarize SCAN -o OUT.bmp (--auto | --samples FILE.spl | --sample X,Y=ink|paper ...)");
    // The comparison throws in both wrong cases. With --auto and a sample option, true == true
    // throws. With neither, false == false throws.
    if (autoMode == (sampleFile != nullptr || !clicks.empty()))
        throw std::runtime_error("give either --auto or samples (--samples FILE.spl or --sample X,Y=ink|paper)");

    ImageFormatCode code;
    if (!rasterFormatForPath(rest[0], code)) throw std::runtime_error(rest[0] + ": not a raster file name");
    RasterImage scan;
    std::string error;
    if (!loadImage(rest[0], code, scan, error)) {
        std::fprintf(stderr, "%s: %s\n", rest[0].c_str(), error.c_str());
        return 1;
    }
    BinarizationResult result;
    JsonObject report;
    report.str("input", rest[0]).str("output", *out);
    if (autoMode) {
        AutoBinarizeOptions o;
        if (window) o.window = static_cast<int>(parseNumber(*window, "window"));
        if (kValue) o.k = parseNumber(*kValue, "k");
        if (!binarizeAuto(scan, o, result, error)) throw std::runtime_error(error);
        // The reported window has its lowest bit set, so it is always odd: --window 24 is reported
        // as 25, and 25 stays 25.
        report.str("method", "auto").integer("window", o.window | 1).num("k", o.k);
    } else {
        // Without --method the sample path runs method 0.
        const int method = methodText ? static_cast<int>(parseNumber(*methodText, "method")) : 0;
        if (method < 0 || method > 3) throw std::runtime_error("--method must be 0, 1, 2 or 3");
        // The conversion must come before the feature tables and sampleAt, because both read the
        // scan's pixels.
        if (scan.bitsPerPixel() != 8) {
            EightBitReport rep;
            if (!convertTo8Bit(scan, EightBitMode::Auto, error, &rep)) throw std::runtime_error(error);
            report.boolean("converted_to_8bit", true).boolean("lossless", rep.lossless);
        }
        const bool colour = hasColourPalette(scan);
        const ColourFeatureTables tables = computeColourFeatureTables(scan);
        SampleList samples;
        // Samples from the file are loaded first, and each --sample is appended after them, so
        // both sources add up toward the same limit.
        if (sampleFile && !readSampleFile(*sampleFile, samples, error))
            throw std::runtime_error(*sampleFile + ": " + error);
        for (const std::string& c : clicks) {
            const size_t eq = c.find('=');
            double x = 0, y = 0;
            if (eq == std::string::npos || !parsePair(c.substr(0, eq), x, y))
                throw std::runtime_error("--sample needs X,Y=ink or X,Y=paper, not " + c);
            const std::string kind = c.substr(eq + 1);
            if (kind != "ink" && kind != "paper") throw std::runtime_error("--sample needs =ink or =paper, not " + c);
            Sample s;
            // The coordinates are truncated toward zero, so "12.7,3.9=ink" samples pixel (12, 3).
            // A point outside the raster throws instead of being clamped.
            if (!sampleAt(scan, tables, colour, static_cast<int32_t>(x), static_cast<int32_t>(y),
                          kind == "ink" ? kSampleObject : kSampleBackground, s))
                throw std::runtime_error("--sample " + c + " lies off the raster");
            // samples.add returning false is reported as the 100-sample limit.
            if (!samples.add(s)) throw std::runtime_error("at most 100 samples");
        }
        BinarizeNetwork network;
        // Only methods 1 and 2 use a network. A weights file is taken as it is. Otherwise the
        // network is trained on the collected samples, and a failed training throws.
        const bool needsNetwork = method == 1 || method == 2;
        if (needsNetwork) {
            if (weightFile) {
                if (!readWeightFile(*weightFile, network, error)) throw std::runtime_error(error);
            } else {
                TrainingReport rep;
                if (!network.train(samples, colour, rep)) throw std::runtime_error("无训练样本!");
                report.integer("training_epochs", rep.epochs).num("training_error", rep.maxError);
            }
        }
        // Methods 0 and 3 get a null network pointer.
        BinarizeInput in{&scan, &tables, colour, &samples, needsNetwork ? &network : nullptr};
        if (!runBinarizeMethod(static_cast<BinarizeMethod>(method), in, result, error)) throw std::runtime_error(error);
        report.integer("method", method).integer("samples", samples.count()).boolean("colour_palette", colour);
    }
    // Only the horizontal resolution of the scan is passed on as the output's dpi.
    if (!saveResult(result, scan.xDpi(), *out, error)) {
        std::fprintf(stderr, "%s: %s\n", out->c_str(), error.c_str());
        return 1;
    }
    const size_t ink = result.inkCount();
    report.integer("width", result.width).integer("height", result.height).integer("ink_pixels", static_cast<long long>(ink));
    // With --json the report is the only thing written to stdout. Otherwise a single summary line
    // is printed.
    if (json)
        std::fputs(report.text().c_str(), stdout);
    else
        std::printf("%s: %d x %d, %zu ink pixels\n", out->c_str(), result.width, result.height, ink);
    return 0;
}

}  // namespace

// Registers the command under "binarize" with its usage text and description, so runBinarize is
// reached through the CLI's command table.
KESTRIK_CLI_COMMAND("binarize",
                    "binarize SCAN -o OUT.bmp (--auto [--window N] [--k K] | --samples FILE.spl [--method 0-3] | "
                    "--sample X,Y=ink|paper ... [--method 0-3]) [--weights FILE.wgt] [--json]",
                    "turn a colour or gray scan into a binary sheet: automatic local threshold or the sample methods "
                    "(0 clustering, 1 network, 2 both, 3 gray threshold)",
                    runBinarize);

}  // namespace kestrik::cli
