/*
 * Runs automatic vectorization on a raster image and saves the result as a vector file, for the
 * CLI commands. `VectorizeToFile` copies the raster and its settings into a `VectorizeDocument`
 * and opens a `VectorStore` for the output. It pre-answers every field of the vectorization dialog
 * through `CliOperator::setAnswer` so that `AutoVectorize` can run unattended, then saves the
 * store. It finally walks the store's records to fill `VectorizeSummary`. Every failure returns
 * false; store and save errors are reported on standard error, prefixed with the command name.
 */
#include "cli/cli_vectorize.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "cli/cli_operator.h"
#include "vector/vector_store.h"
#include "vectorize/vectorization_driver.h"

namespace kestrik::cli {

bool VectorizeToFile(RasterImage& image, const std::string& rasterPath, const VectorizeSettings& settings,
                     bool hasSelection, bool saveThin, const std::string& outPath, CliOperator& op, const char* command,
                     VectorizeSummary& summary) {
    VectorizeDocument doc;
    doc.settings = settings;
    doc.hasSelection = hasSelection;
    doc.rasterPath = rasterPath;
    // For 1-bit images the row padding is cleared before bitPlane() is read.
    if (image.bitsPerPixel() == 1) clearRowPadding(image);
    doc.bitsPerPixel = static_cast<int>(image.bitsPerPixel());
    doc.raster = image.bitPlane();
    if (doc.bitsPerPixel == 1) {
        // Only 1-bit images copy 40 bytes from the start of the header into `info` and 8 bytes
        // from headerSize() into `palette`.
        std::copy_n(image.header(), 40, doc.rasterHeader.info.begin());
        std::copy_n(image.header() + image.headerSize(), 8, doc.rasterHeader.palette.begin());
    }

    StoreEnvironment env;
    env.rasterWidth = static_cast<uint32_t>(image.width());
    env.rasterHeight = static_cast<uint32_t>(image.height());
    // A negative horizontal resolution is stored as 0 rather than wrapping in the uint16_t cast.
    env.rasterResolution = static_cast<uint16_t>(std::max(0, image.xDpi()));
    std::unique_ptr<VectorStore> store;
    // Region mode 0 builds a new in-memory store with the output path set; the other modes go
    // through VectorStore::Create, which is given the operator.
    if (settings.regionMode == 0) {
        store = std::make_unique<VectorStore>(env);
        store->setVectorPath(outPath);
    } else {
        store = VectorStore::Create(env, outPath, &op);
    }
    // For example a failed store is reported as "<command>: out.vec: <error text>".
    if (store->error() != VecErrorCode::NoError) {
        std::fprintf(stderr, "%s: %s: %s\n", command, outPath.c_str(),
                     std::string(vecErrorText(store->error())).c_str());
        return false;
    }
    doc.store = store.get();

    // The dialog's answers come from the settings.
    const VectorizeSettings& s = settings;
    // These answers must be set before AutoVectorize runs; they are keyed by the dialog's field
    // names.
    op.setAnswer("regionMode", std::to_string(s.regionMode));
    op.setAnswer("mapType", std::to_string(s.mapType));
    op.setAnswer("crossingTreatment", std::to_string(s.crossingTreatment));
    op.setAnswer("maxGap", std::to_string(s.maxGap));
    op.setAnswer("maxShortLine", std::to_string(s.maxShortLine));
    op.setAnswer("charSize", std::to_string(s.charSize));
    op.setAnswer("spurLength", std::to_string(s.spurLength));
    op.setAnswer("snapHorizontalVertical", s.snapHorizontalVertical ? "1" : "0");
    char curve[32];
    // %.17g writes the double with enough digits to read back as the same value.
    std::snprintf(curve, sizeof curve, "%.17g", s.curveChange);
    op.setAnswer("curveChange", curve);
    op.setAnswer("saveThinned", saveThin ? "1" : "0");
    // A preset is already applied to the values above.
    op.setAnswer("preset", "0");
    op.setAnswer("closeContourGaps", s.closeContourGaps ? "1" : "0");
    op.setAnswer("gapFanDegrees", std::to_string(static_cast<int>(s.gapFanDegrees)));
    op.setAnswer("gapCloseDistance", std::to_string(s.gapCloseDistance));
    op.setAnswer("removeGlyphShapes", s.removeGlyphShapes ? "1" : "0");
    op.setAnswer("assembleDashes", s.assembleDashes ? "1" : "0");
    // A false from AutoVectorize is returned without a message of its own here.
    if (!AutoVectorize(doc, op)) return false;
    // Ends the progress line left on standard error.
    std::fputc('\n', stderr);
    // A store error raised during vectorization stops the run before anything is saved.
    if (store->error() != VecErrorCode::NoError) return false;
    const VecErrorCode saved = store->Save();
    if (saved != VecErrorCode::NoError) {
        std::fprintf(stderr, "%s: cannot save %s: %s\n", command, outPath.c_str(),
                     std::string(vecErrorText(saved)).c_str());
        return false;
    }
    std::set<uint16_t> nodes;
    // The summary is reset only once saving has succeeded; on an earlier failure the caller's
    // summary is left as it was.
    summary = {};
    for (auto off = store->firstRecord(); off; off = store->nextRecord(*off)) {
        auto line = store->lineAt(*off);
        // Records that give no line, or a line that is not live, are not counted.
        if (!line || !line->live()) continue;
        ++summary.lines;
        summary.points += line->usablePointCount();
        // The set counts each node once, and node 0 is skipped; for example two lines with end
        // nodes 5 and 5 and start nodes 0 and 3 give two nodes.
        if (line->startNode()) nodes.insert(line->startNode());
        if (line->endNode()) nodes.insert(line->endNode());
    }
    summary.nodes = nodes.size();
    return true;
}

}  // namespace kestrik::cli
