/*
 * Runs a vector export to a file. runExportCommand asks for DXF layer naming when needed and for a
 * target path. exportToFile asks for the export frame, opens the outputs atomically, and writes
 * any format header. It then lets the writer from makeWriter take the export walk, and commits the
 * outputs only if the walk succeeds. The frame offsets are copied into the store's output
 * settings, and the same frame feeds the CoordinateMapping the writer uses.
 */
#include "formats/export_to_file.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "base/message_text.h"
#include "base/operator.h"
#include "formats/coordinate_mapping.h"
#include "formats/dxf_writer.h"
#include "formats/e00_writer.h"
#include "formats/export_walk.h"
#include "formats/mif_writer.h"
#include "formats/text_export_writer.h"
#include "formats/text_output.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

// Any text whose start parses as a finite number is accepted, so "12abc" reads as 12. Empty text,
// "abc", inf and nan set ok to false and give 0.
double parseReal(const std::string& s, bool& ok) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    ok = end != s.c_str() && std::isfinite(v);
    return ok ? v : 0.0;
}

// Fills `frame` from the export-frame dialog; false on Cancel or an unreadable value.
bool askExportFrame(Operator& op, bool located, ExportFrame& frame) {
    frame = ExportFrame{};
    bool ok = true;
    // For a located sheet, only the elevation offset is asked.
    if (located) {
        const auto v = op.prompt(kElevationOffsetLabel, "0");
        if (!v) return false;
        frame.elevationOffset = parseReal(*v, ok);
        return ok;
    }
    Form form;
    form.title = "输入:";
    form.fields = {
        {FormField::Kind::Real, "offsetX", "X偏移量:", "0", {}, true},
        {FormField::Kind::Real, "offsetY", "Y偏移量:", "0", {}, true},
        {FormField::Kind::Real, "scaleDenominator", "比例因子: 1:", "1.0", {}, true},
        {FormField::Kind::Real, "elevationOffset", kElevationOffsetLabel, "0", {}, true},
    };
    if (!op.fillForm(form)) return false;
    bool a = true, b = true, c = true, d = true;
    frame.offsetX = parseReal(form.find("offsetX")->value, a);
    frame.offsetY = parseReal(form.find("offsetY")->value, b);
    const double denominator = parseReal(form.find("scaleDenominator")->value, c);
    frame.elevationOffset = parseReal(form.find("elevationOffset")->value, d);
    // A single unreadable field rejects the whole form.
    if (!(a && b && c && d)) return false;
    // The operator enters the denominator: 500 gives exportScale 0.002, and zero or a negative
    // value keeps the default of 1.
    if (denominator > 0) frame.exportScale = static_cast<float>(1.0 / denominator);
    return true;
}

std::unique_ptr<ExportWriter> makeWriter(ExportMode mode, TextOutput& out, TextOutput& mid,
                                         const CoordinateMapping& mapping, const ExportOptions& options) {
    switch (mode) {
        case ExportMode::Dxf:
            return std::make_unique<DxfWriter>(out, mapping, options);
        case ExportMode::E00Single:
            return std::make_unique<E00Writer>(out, mapping, options, false);
        case ExportMode::E00Double:
            return std::make_unique<E00Writer>(out, mapping, options, true);
        case ExportMode::Mif:
            return std::make_unique<MifWriter>(out, mid, mapping);
        // Dat, BoundaryPoints, CheckPoints and Szt share the text writer, which is told the mode.
        default:
            return std::make_unique<TextExportWriter>(out, mapping, mode);
    }
}

}  // namespace

int exportToFile(VectorStore& store, Operator& op, const std::string& path, ExportMode mode,
                 const ExportOptions& options) {
    const uint8_t* headerBytes = store.header().bytes().data();
    ExportFrame frame;
    {
        // The georeference is read here only to choose which dialog to show.
        const SheetGeoref georef(headerBytes);
        if (!askExportFrame(op, georef.located(), frame)) return 1;
    }
    store.output().offsetX = frame.offsetX;
    store.output().offsetY = frame.offsetY;
    store.output().elevationOffset = frame.elevationOffset;

    TextOutput out, mid;
    if (!out.openAtomic(path)) return 1;
    if (mode == ExportMode::Mif) {
        // The MID path is the MIF path with its last character replaced by 'd', so map.mif becomes
        // map.mid.
        if (path.size() < 4) return 1;
        std::string midPath = path;
        midPath.back() = 'd';
        if (!mid.openAtomic(midPath)) return 1;
    }
    WaitCursor wait(op);

    int result = 0;
    bool walk = true;
    if (mode == ExportMode::BoundaryPoints || mode == ExportMode::CheckPoints) {
        const auto v = op.prompt(kSymbolCodeLabel, "0");
        if (!v) {
            walk = false;  // nothing written, and not a failure
        } else {
            bool ok = true;
            const double code = std::trunc(parseReal(*v, ok));
            // The code is truncated toward zero and must fit int16_t: 12.9 gives 12, and 40000
            // fails.
            if (!ok || code < INT16_MIN || code > INT16_MAX) return 1;
            frame.selectedSymbolCode = static_cast<int16_t>(code);
        }
    }
    // The mapping is built from the complete frame, including the symbol code just set.
    const CoordinateMapping mapping(headerBytes, frame, options.grid);
    if (walk) {
        if (mode == ExportMode::Mif) {
            MapPoint lo, hi;
            // The MIF bounds are corners 1 and 3 of a located frame, or else the scaled raster
            // extent shifted by the offsets.
            if (mapping.located()) {
                const auto P = mapping.georef().frameCornerMap();
                lo = P[0];
                hi = P[2];
            } else {
                const double s = mapping.pixelSize();
                lo = {frame.offsetX, frame.offsetY};
                hi = {mapping.imageWidth() * s + frame.offsetX, mapping.imageHeight() * s + frame.offsetY};
            }
            writeMifHeader(out, lo, hi);
        } else if (mode == ExportMode::Dxf) {
            writeDxfHeader(out, mapping.imageWidth(), mapping.imageHeight());
        }
        auto writer = makeWriter(mode, out, mid, mapping, options);
        result = exportVectors(store, *writer);
        // The DXF trailer is written only after a successful walk.
        if (result == 0 && mode == ExportMode::Dxf) writeDxfTrailer(out);
    }
    if (result != 0) return result;  // the outputs are removed, the targets untouched
    // This is also reached when the symbol-code prompt was cancelled. In that case the output is
    // committed without a walk, and the success message is shown.
    if (!out.commit()) return 1;
    if (mode == ExportMode::Mif && !mid.commit()) return 1;
    op.message(kVectorsExportedText);
    return 0;
}

// Returns the default extension and the file-dialog filter for a mode; a value outside the enum
// gets empty strings.
ExportFileKind exportFileKind(ExportMode mode) {
    switch (mode) {
        case ExportMode::Dxf:
            return {"dxf", "AutoCAD Files(*.dxf) | *.dxf|"};
        case ExportMode::E00Single:
        case ExportMode::E00Double:
            return {"e00", "ArcInfo Files(*.e00) | *.e00"};
        case ExportMode::Dat:
            return {"dat", " (*.dat)| *.dat"};
        case ExportMode::Mif:
            return {"mif", "MapInfo Files(*.mif) | *.mif"};
        case ExportMode::BoundaryPoints:
        case ExportMode::CheckPoints:
            return {"dot", " (*.dot)| *.dot"};
        case ExportMode::Szt:
            return {"szt", " (*.szt)| *.szt"};
    }
    return {"", ""};
}

void runExportCommand(VectorStore* store, Operator& op, ExportMode mode, ExportOptions& options) {
    if (!store) return;
    if (mode == ExportMode::Dxf) {
        Form form;
        form.title = "Dxf ";
        form.fields = {
            {FormField::Kind::Radio, "objects", "", "0", {"全部矢量", "已赋属性的矢量"}, true},
            {FormField::Kind::Radio, "layerName", "层名是：", "1", {"目标码 属性", "层号"}, true},
        };
        if (!op.fillForm(form)) return;
        // Only the layer-name choice is read, and its first option selects object codes. The
        // choice stays in options for later exports.
        options.dxfLayerFromCode = form.find("layerName")->intValue() == 0;
    }
    const ExportFileKind kind = exportFileKind(mode);
    FileChoice choice;
    choice.save = true;
    choice.title = std::string("Save ") + kind.extension;
    choice.filter = kind.filter;
    const auto path = op.chooseFile(choice);
    if (!path) return;
    if (exportToFile(*store, op, *path, mode, options) == 0) return;
    // E00 and MIF failures get their own message; every other mode gets the generic save error.
    MessageId failure = MessageId::SaveFileError;
    if (mode == ExportMode::E00Single || mode == ExportMode::E00Double) failure = MessageId::SaveE00FileError;
    if (mode == ExportMode::Mif) failure = MessageId::SaveMifFileError;
    op.message(MessageText(failure), MessageIcon::Error);
}

}  // namespace kestrik
