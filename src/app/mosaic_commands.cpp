/*
 * Registers the Raster menu's tile statistics, mosaic and mosaic control-point commands, and
 * implements MosaicSheets, which joins a second raster sheet into the open one. MosaicSheets loads
 * the second image and the vector file beside it. It fits a transform from the two stores' control
 * points and builds the combined image. Only after every step succeeds does it swap that image in
 * and update the store's header size, sheet location and record coordinates. Each failure shows an
 * error and returns an outcome whose done stays false.
 */
#include "app/mosaic_commands.h"

#include <filesystem>
#include <memory>

#include "app/command_registry.h"
#include "app/georef_commands.h"
#include "base/message_text.h"
#include "georef/mosaic_fit.h"
#include "georef/store_locating.h"
#include "raster/raster_codec.h"
#include "raster/raster_document.h"
#include "raster/tile_statistics.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"
#include "vector/vector_translate.h"

namespace kestrik {

namespace {

// Every failure in this file is shown with the error icon.
void Tell(Operator& op, MessageId id) { op.message(MessageText(id), MessageIcon::Error); }

// "Please set gap:" — the four gaps, the tile directory and the output name.
void GetRgb(CommandHost& host) {
    Form form;
    form.title = "Please set gap:";
    form.fields = {MakeFormField(FormField::Kind::Integer, "left", "Left gap:", "0"),
                   MakeFormField(FormField::Kind::Integer, "right", "Right gap:", "0"),
                   MakeFormField(FormField::Kind::Integer, "top", "Top gap:", "0"),
                   MakeFormField(FormField::Kind::Integer, "bottom", "Bottom gap:", "0"),
                   MakeFormField(FormField::Kind::Text, "directory", "Directory:", ""),
                   MakeFormField(FormField::Kind::Text, "output", "Output file:", "output")};
    // A cancel ends the command before anything is read.
    if (!host.op.fillForm(form)) return;
    TileBatchOptions o;
    // Gaps are stored in left, right, top, bottom order.
    o.gaps = {form.find("left")->intValue(), form.find("right")->intValue(), form.find("top")->intValue(),
              form.find("bottom")->intValue()};
    o.directory = form.find("directory")->value;
    o.outputName = form.find("output")->value;
    // An empty directory or output name is refused before any tile is read.
    if (o.directory.empty() || o.outputName.empty()) {
        host.op.message(MessageText(MessageId::InputValueError), MessageIcon::Error);
        return;
    }
    // Tiles are read into images of their own: the open sheet stays as it was.
    runTileStatistics(o, host.op);
}

void Mosaic(CommandHost& host) {
    const RasterImage* raster = host.doc.raster();
    VectorStore* store = host.doc.store();
    if (!raster || !store) return;
    // 4-bit rasters are refused before any dialog; MosaicSheets checks again because it can also
    // be called on its own.
    if (raster->bitsPerPixel() == 4) {
        Tell(host.op, MessageId::CantJoin16ColorRaster);
        return;
    }
    Form form;
    form.title = "拼图类型:";
    std::vector<std::string> labels(kMosaicJoinTypeLabels.begin(), kMosaicJoinTypeLabels.end());
    form.fields = {MakeFormField(FormField::Kind::Radio, "joinType", "拼图类型:", "0", labels),
                   MakeFormField(FormField::Kind::Text, "second", "从文件拼接到当前影像中.", "")};
    if (!host.op.fillForm(form)) return;
    const int joinType = form.find("joinType")->intValue();
    std::string second = form.find("second")->value;
    // An empty text field falls back to a file dialog; cancelling it ends the command.
    if (second.empty()) {
        FileChoice choice;
        choice.title = "请输入从文件名";
        choice.filter =
            "Raster files (*.bmp;*.tif;*.tiff;*.png;*.jpg;*.jpeg;*.gif;*.pcx;*.tga)|*.bmp;*.tif;*.tiff;"
            "*.png;*.jpg;*.jpeg;*.gif;*.pcx;*.tga|(*.BMP)|*.bmp|(*.PCX)|*.pcx||";
        const std::optional<std::string> chosen = host.op.chooseFile(choice);
        if (!chosen) return;
        second = *chosen;
    }
    // An out-of-range join type ends the command silently, after the file has already been chosen.
    if (joinType < 0 || joinType >= kMosaicJoinTypeCount) return;
    MosaicOutcome outcome;
    {
        WaitCursor wait(host.op);
        // The wait cursor covers only the mosaic, not the dialogs.
        outcome = MosaicSheets(host.doc.rasterImage(), *store, second, joinType, host.op);
    }
    // A failed mosaic has already reported itself, and the document is left as it was.
    if (!outcome.done) return;
    // The raster and sheet are announced as changed only after a completed mosaic.
    host.doc.RasterChanged(true);
    host.sheetChanged();
}

// Numbered control points for a mosaic are point records like the registration's;
// the locating tool's control-point mode places them.
void MosaicControlPoints(CommandHost& host) { CoreCommands().run(georef_cmd::kSelectControlPoints, host); }

}  // namespace

MosaicOutcome MosaicSheets(RasterImage& current, VectorStore& currentStore, const std::string& secondPath, int joinType,
                           Operator& op) {
    MosaicOutcome outcome;
    // An empty current image returns not done, with no message.
    if (current.empty()) return outcome;
    if (current.bitsPerPixel() == 4) {
        Tell(op, MessageId::CantJoin16ColorRaster);
        return outcome;
    }
    RasterImage second;
    ImageFormatCode format{};
    std::string error;
    if (!rasterFormatForPath(secondPath, format) || !loadImage(secondPath, format, second, error)) {
        Tell(op, MessageId::LoadSecondRasterError);
        return outcome;
    }
    if (second.bitsPerPixel() != current.bitsPerPixel()) {
        Tell(op, MessageId::TwoRastersAreNotSameType);
        return outcome;
    }
    // The second sheet's vectors go into a store of their own: the current one, with
    // its unsaved edits, is not touched.
    const std::string secondVector = replaceExtension3(secondPath, "vec");
    std::error_code ec;
    // replaceExtension3 swaps the last three characters, so "a.bmp" gives "a.vec"; paths shorter
    // than four characters are refused.
    if (secondPath.size() < 4 || !std::filesystem::is_regular_file(secondVector, ec)) {
        Tell(op, MessageId::LoadSecondRasterLocateFileError);
        return outcome;
    }
    // The second store is sized from the second image, not from the open sheet.
    StoreEnvironment env;
    env.rasterWidth = static_cast<uint32_t>(second.width());
    env.rasterHeight = static_cast<uint32_t>(second.height());
    std::unique_ptr<VectorStore> secondStore = VectorStore::Create(env, secondVector, nullptr);
    if (!secondStore || secondStore->error() != VecErrorCode::NoError) {
        Tell(op, MessageId::LoadSecondRasterLocateFileError);
        return outcome;
    }

    // The current sheet's control points come first, matching the forward/inverse pair used below.
    const MosaicFit fit = fitMosaic(controlPointsOf(currentStore), controlPointsOf(*secondStore));
    switch (fit.status) {
        case MosaicFitStatus::Done:
            break;
        // Too few points and a singular fit share one message.
        case MosaicFitStatus::TooFewPoints:
        case MosaicFitStatus::Singular:
            Tell(op, MessageId::ControlPointFewerThan4);
            return outcome;
        case MosaicFitStatus::PointError:
            Tell(op, MessageId::ControlPointError);
            return outcome;
    }
    // The frame comes from the second sheet's own location and pixel size.
    const MosaicFrame frame = mosaicFrameOf(sheetLocationOf(*secondStore), second.width(), second.height());
    RasterImage combined;
    // The result goes into a separate image, so a failure leaves the current raster untouched.
    const MosaicResult built = buildMosaic(current, second, fit.forward, fit.inverse, frame, joinType, combined);
    switch (built.status) {
        case MosaicStatus::Done:
            break;
        case MosaicStatus::Colour16:
            Tell(op, MessageId::CantJoin16ColorRaster);
            return outcome;
        case MosaicStatus::NotSameType:
            Tell(op, MessageId::TwoRastersAreNotSameType);
            return outcome;
        case MosaicStatus::NoMemory:
        case MosaicStatus::Unsupported:
            Tell(op, MessageId::NoMemoryJoinRaster);
            return outcome;
    }

    // Only now, with the combined raster complete, is anything of the sheet changed.
    current.swap(combined);
    VectorFileHeader& h = currentStore.header();
    // The header takes the combined size so it matches the swapped-in raster.
    h.setWidth(static_cast<uint32_t>(current.width()));
    h.setHeight(static_cast<uint32_t>(current.height()));
    currentStore.environment().rasterWidth = static_cast<uint32_t>(current.width());
    currentStore.environment().rasterHeight = static_cast<uint32_t>(current.height());
    // A nonzero offset shifts the sheet location and every record by the same amount, so the
    // vectors stay on the image.
    if (built.offsetX != 0 || built.offsetY != 0) {
        SheetLocation location = readSheetLocation(h.bytes().data());
        shiftSheetLocation(location, built.offsetX, built.offsetY);
        writeSheetLocation(location, h.bytes().data());
        TranslateRecords(currentStore, static_cast<float>(built.offsetX), static_cast<float>(built.offsetY));
    } else {
        // With no offset the records keep their coordinates, and only the index is rebuilt.
        currentStore.RebuildIndex();
    }
    currentStore.setModified(true);
    outcome.done = true;
    outcome.offsetX = built.offsetX;
    outcome.offsetY = built.offsetY;
    // The outcome reports the offsets and the control-point pairs used by the fit.
    outcome.pairs = fit.pairs;
    return outcome;
}

void AddMosaicCommands(CommandRegistry& r) {
    auto hasSheet = [](const CommandHost& host) { return host.doc.raster() != nullptr && host.doc.store() != nullptr; };
    // GetRgb reads no document state, so no sheet check is given.
    r.add(cmd::kTileStatistics, CommandHandler{GetRgb, {}});
    r.add(cmd::kMosaic, CommandHandler{Mosaic, hasSheet});
    r.add(cmd::kMosaicControlPoints,
          CommandHandler{MosaicControlPoints, [](const CommandHost& host) { return host.doc.store() != nullptr; }});
}

}  // namespace kestrik
