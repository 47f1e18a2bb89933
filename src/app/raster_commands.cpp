#include "app/raster_commands.h"

#include <optional>
#include <string>

#include "app/command_registry.h"
#include "raster/raster_document.h"
#include "raster/thin_commands.h"
#include "raster/thin_file.h"
#include "symbols/symbol_text.h"

namespace kestrik {

namespace {

constexpr bool kBlueOnBlack = Document::kRasterBlueOnBlack;

bool HasRaster(const CommandHost& host) { return host.doc.raster() != nullptr; }

// Tells the document and the view what a command did: a new size goes into the
// vector file header and resets the view's scroll range; changed pixels make the view
// drop its reduced copies and repaint.
void Report(CommandHost& host, const RasterChange& change) {
    if (!change.done) return;
    host.doc.RasterChanged(change.sizeChanged);
    if (change.sizeChanged)
        host.sheetChanged();
    else
        host.redraw();
}

void RunFixed(CommandHost& host, RasterCommand command) {
    if (!HasRaster(host)) return;
    RasterChange change;
    {
        WaitCursor wait(host.op);
        change = runRasterCommand(host.doc.rasterDocument(), command, kBlueOnBlack);
    }
    Report(host, change);
}

// A half turn: the left-right mirror followed by the top-bottom flip, exact for every
// depth and without resampling.
void RotateHalfTurn(CommandHost& host) {
    if (!HasRaster(host)) return;
    RasterChange change;
    {
        WaitCursor wait(host.op);
        RasterDocument& rd = host.doc.rasterDocument();
        change = runRasterCommand(rd, RasterCommand::MirrorLeftRight, kBlueOnBlack);
        if (change.done) {
            const RasterChange second = runRasterCommand(rd, RasterCommand::FlipTopBottom, kBlueOnBlack);
            change.sizeChanged = change.sizeChanged || second.sizeChanged;
        }
    }
    Report(host, change);
}

void RotateByAngle(CommandHost& host) {
    if (!HasRaster(host)) return;
    const std::optional<std::string> answer = host.op.prompt(kRotateAnglePrompt, "0");
    if (!answer) return;
    const std::optional<double> degrees = symbol_text::parseReal(*answer);
    if (!degrees) return;
    RasterChange change;
    {
        WaitCursor wait(host.op);
        change = rotateByAngle(host.doc.rasterDocument(), *degrees, kBlueOnBlack);
    }
    Report(host, change);
}

void Resample(CommandHost& host) {
    if (!HasRaster(host)) return;
    const std::optional<std::string> answer = host.op.prompt(kResamplePrompt, "1");
    if (!answer) return;
    const std::optional<double> factor = symbol_text::parseReal(*answer);
    if (!factor || *factor <= 0) return;
    RasterChange change;
    {
        WaitCursor wait(host.op);
        change = resampleByFactor(host.doc.rasterDocument(), *factor, kBlueOnBlack);
    }
    Report(host, change);
}

// "Decolor Raster": rasters of at most 8 bits per pixel; others are left alone.
void Invert(CommandHost& host) {
    RasterImage* raster = host.doc.rasterDocument().rasterHandle();
    if (!raster || !decolorRaster(*raster)) return;
    Report(host, {true, false});
}

// "Gray map add index color": 8-bit rasters only, others are left alone silently.
void GreyNormalise(CommandHost& host) {
    if (!HasRaster(host) || !grayMapAddIndexColor(host.doc.rasterDocument())) return;
    Report(host, {true, false});
}

// "Thin Raster": the raster itself becomes its skeleton, a copy of which stays in the
// document's skeleton buffer. The region mode and the spur length answered are kept
// in the settings block.
void Thin(CommandHost& host) {
    Document& doc = host.doc;
    ThinSettings s;
    std::optional<ThinRasterTarget> target = doc.thinTarget(s);
    if (!target) return;
    if (!thinRasterCommand(host.op, &*target, doc.rasterDocument().thinBuffer, s)) return;
    doc.settings().regionMode = s.regionMode;
    doc.settings().spurLength = s.spurLength;
    doc.RasterChanged(false, /*keepSkeleton=*/true);
    host.redraw();
}

// "Clip Raster": crops to the range chosen with the range tool (right and bottom
// exclusive there, inclusive here). Without a range nothing happens. The range is
// cleared afterwards: it described the old raster.
void Crop(CommandHost& host) {
    if (!HasRaster(host)) return;
    const SheetRect r = host.tools.selectionRect;
    if (r.empty()) return;
    const RasterChange change =
        clipRaster(host.doc.rasterDocument(), r.left, r.top, r.right - 1, r.bottom - 1, kBlueOnBlack);
    if (change.done) host.tools.selectionRect = SheetRect{};
    Report(host, change);
}

void RasterSaveAs(CommandHost& host) {
    if (!HasRaster(host)) return;
    FileChoice choice;
    choice.save = true;
    choice.title = "影像保存为";
    choice.filter = kRasterSaveFilter;
    choice.defaultName = host.doc.currentPath();
    const std::optional<std::string> path = host.op.chooseFile(choice);
    if (!path) return;
    WaitCursor wait(host.op);
    // The workstation's file dialog adds the chosen kind's extension to a bare name;
    // a name still without one (the "all files" kind) is refused by the save.
    saveRasterAs(host.doc.rasterDocument(), *path, 1, host.op);
}

// "Save Raster": writes the raster over the file it was opened from, in the format of
// that file's extension.
void SaveRaster(CommandHost& host) {
    if (!HasRaster(host) || host.doc.currentPath().empty()) return;
    WaitCursor wait(host.op);
    saveRasterAs(host.doc.rasterDocument(), host.doc.currentPath(), 1, host.op);
}

}  // namespace

void AddRasterCommands(CommandRegistry& registry) {
    auto add = [&registry](int id, std::function<void(CommandHost&)> run) {
        registry.add(id, CommandHandler{std::move(run), HasRaster});
    };
    auto fixed = [&add](int id, RasterCommand command) {
        add(id, [command](CommandHost& host) { RunFixed(host, command); });
    };
    fixed(cmd::kRotate90, RasterCommand::RotateRight);
    add(cmd::kRotate180, RotateHalfTurn);
    fixed(cmd::kRotate270, RasterCommand::RotateLeft);
    add(cmd::kRotateByAngle, RotateByAngle);
    fixed(cmd::kMirror, RasterCommand::MirrorLeftRight);
    fixed(cmd::kFlip, RasterCommand::FlipTopBottom);
    fixed(cmd::kDilate, RasterCommand::Dilate);
    fixed(cmd::kErode, RasterCommand::Erode);
    fixed(cmd::kMedian, RasterCommand::Median);
    fixed(cmd::kSharpen, RasterCommand::Sharpen);
    fixed(cmd::kContrast, RasterCommand::MoreContrast);
    fixed(cmd::kBrighten, RasterCommand::Brighter);
    fixed(cmd::kDarken, RasterCommand::Darker);
    fixed(cmd::kSmooth, RasterCommand::Smooth);
    fixed(cmd::kEdgeDetect, RasterCommand::EdgeDetect);
    add(cmd::kInvert, Invert);
    add(cmd::kThin, Thin);
    add(cmd::kResample, Resample);
    add(cmd::kGreyNormalise, GreyNormalise);
    add(cmd::kCrop, Crop);
    add(cmd::kRasterSaveAs, RasterSaveAs);
    add(cmd::kSaveRaster, SaveRaster);
}

}  // namespace kestrik
