/*
 * Binarization commands and the tool hooks behind them. The menu handlers check the raster's depth
 * and offer conversion to 8 bits where needed. They then run a clustering, neural, combined,
 * gray-threshold or local-threshold method and store the outcome in the raster document's
 * binaryResult, separate from the raster's pixels. Training samples and the network live in one
 * BinarizeSession that every command shares: sampling-tool clicks add to it through AddSampleAt,
 * and training, import and export read or replace it. The binary clean-up commands change the
 * 1-bit raster itself and then refresh the view. InstallBinarizeTools connects the tools'
 * callbacks to these functions once the tool set exists.
 */
#include "app/binarize_commands.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "app/command_registry.h"
#include "base/message_text.h"
#include "raster/adaptive_threshold.h"
#include "raster/background_removal.h"
#include "raster/binarize_methods.h"
#include "raster/convert_to_8bit.h"
#include "raster/hole_filling.h"
#include "raster/raster_document.h"
#include "raster/spot_removal.h"
#include "symbols/symbol_text.h"
#include "view/colour_sample_tool.h"
#include "view/raster_edit_tools.h"
#include "view/tool_set.h"

namespace kestrik {

// One session per program run, created on first use. Nothing in this file empties it except the
// two clear-samples commands.
BinarizeSession& TheBinarizeSession() {
    static BinarizeSession session;
    return session;
}

namespace {

// Also shown by the weight export when no network exists yet.
constexpr const char* kNoSamples = "无训练样本!";
constexpr const char* kSampleFilter = " (*.spl)| *.spl";
constexpr const char* kWeightFilter = " (*.wgt)| *.wgt";

// Gives the raster as a mutable image through the raster document; HasRaster is the enable
// predicate of most commands below.
RasterImage* Raster(CommandHost& h) { return h.doc.rasterDocument().rasterHandle(); }
bool HasRaster(const CommandHost& h) { return h.doc.raster() != nullptr; }

// After the raster's pixels or depth changed as a whole.
void RasterReplaced(CommandHost& h, bool depthChanged) {
    // A depth change reinitialises the raster with the blue-on-black scheme and calls
    // sheetChanged, which also refreshes the scroll range and reduced copies. An edit that keeps
    // the depth only repaints.
    if (depthChanged) initialiseRaster(h.doc.rasterDocument(), Document::kRasterBlueOnBlack);
    h.doc.RasterChanged(false);
    if (depthChanged)
        h.sheetChanged();
    else
        h.redraw();
}

// "转换为8位影像" on the open raster; false when nothing was converted.
bool ConvertTo8Bit(CommandHost& h) {
    RasterImage* r = Raster(h);
    // With no raster, or one that is already 8-bit, there is nothing to do and the caller gets
    // false.
    if (!r || r->bitsPerPixel() == 8) return false;
    std::string error;
    EightBitReport rep;
    {
        // The wait cursor is scoped so that it is gone before any message box or refresh.
        WaitCursor wait(h.op);
        if (!convertTo8Bit(*r, EightBitMode::Auto, error, &rep)) {
            h.op.message(error, MessageIcon::Error);
            return false;
        }
    }
    RasterReplaced(h, true);
    // Status pane 3 shows the colour count, with 无损 added when the report says the conversion lost
    // nothing.
    h.op.setStatus(3, std::string("8位影像: ") + std::to_string(rep.colours) + (rep.lossless ? " 色 (无损)" : " 色"));
    return true;
}

// An 8-bit raster for binarization: a 24- or 4-bit raster is offered the conversion.
bool Ensure8Bit(CommandHost& h) {
    RasterImage* r = Raster(h);
    if (!r) return false;
    const uint32_t bits = r->bitsPerPixel();
    // An 8-bit raster passes at once. A 24- or 4-bit raster passes only if the operator agrees and
    // the conversion succeeds. Any other depth, such as 1 bit, is refused with a warning.
    if (bits == 8) return true;
    if (bits == 24 || bits == 4) {
        const std::string question =
            std::string(MessageText(MessageId::ShouldBeGrayOr256IndexRaster)) + "\n转换为8位影像?";
        if (h.op.askYesNo(question)) return ConvertTo8Bit(h);
        return false;
    }
    h.op.message(MessageText(MessageId::ShouldBeGrayOr256IndexRaster), MessageIcon::Warning);
    return false;
}

bool PaletteIsColour(CommandHost& h) { return h.doc.rasterDocument().paletteIsColour; }

// Incrementing resultRevision lets anything that compares revisions see a new result, even one of
// the same size.
void ShowResult(CommandHost& h, BinarizationResult&& result) {
    RasterDocument& rd = h.doc.rasterDocument();
    rd.binaryResult = std::move(result);
    ++rd.resultRevision;
    h.redraw();
}

// With no result this does nothing, not even a repaint.
void ClearResult(CommandHost& h) {
    RasterDocument& rd = h.doc.rasterDocument();
    if (rd.binaryResult.empty()) return;
    rd.binaryResult.clear();
    ++rd.resultRevision;
    h.redraw();
}

// The network is created on first training and then retrained in place with all current samples.
// Returns false only when there are no samples.
bool Train(CommandHost& h) {
    BinarizeSession& s = TheBinarizeSession();
    if (s.samples.empty()) {
        h.op.message(kNoSamples, MessageIcon::Warning);
        return false;
    }
    if (!s.network) s.network.emplace();
    TrainingReport rep;
    {
        WaitCursor wait(h.op);
        s.network->train(s.samples, PaletteIsColour(h), rep);
    }
    h.op.message(trainingReportText(rep));
    return true;
}

// Checks run in order: 8 bits, the gray method on a colour palette, samples present, network
// trained. Every failure returns before the stored result is touched.
void RunMethod(CommandHost& h, BinarizeMethod method) {
    if (!Ensure8Bit(h)) return;
    BinarizeSession& s = TheBinarizeSession();
    const bool network = method == BinarizeMethod::Network || method == BinarizeMethod::Combined;
    if (method == BinarizeMethod::GrayThreshold && PaletteIsColour(h)) {
        h.op.message(MessageText(MessageId::ShouldBeGrayRaster), MessageIcon::Warning);
        return;
    }
    // With no samples, only the neural method with an existing network (for example, imported
    // weights) may run. The other methods switch to the sampling tool instead.
    if (s.samples.empty() && !(method == BinarizeMethod::Network && s.network)) {
        if (method == BinarizeMethod::Network) {
            h.op.message(kNoSamples, MessageIcon::Warning);
            return;
        }
        h.op.message(MessageText(MessageId::ClickMouseLeftButtonSelectObject));
        if (h.toolSet) h.toolSet->choose(kToolColourSample);
        return;
    }
    // The network and combined methods train on first use; if training fails, the run stops.
    if (network && !s.network && !Train(h)) return;
    h.op.message(MessageText(MessageId::RedDotBeBinaryResult));
    RasterDocument& rd = h.doc.rasterDocument();
    // The network pointer is null for the methods that do not use it.
    BinarizeInput in{Raster(h), &rd.colourTables, rd.paletteIsColour, &s.samples, network ? &*s.network : nullptr};
    BinarizationResult result;
    std::string error;
    {
        WaitCursor wait(h.op);
        if (!runBinarizeMethod(method, in, result, error)) {
            h.op.message(error, MessageIcon::Warning);
            return;
        }
    }
    ShowResult(h, std::move(result));
}

void AutoBinarize(CommandHost& h) {
    RasterImage* r = Raster(h);
    if (!r) return;
    AutoBinarizeOptions o;
    // Both prompts must be answered and must parse as numbers, or nothing happens. The window's
    // default comes from AutoBinarizeOptions, and k defaults to 0.2.
    const auto window = h.op.prompt(kAutoWindowPrompt, std::to_string(o.window));
    if (!window) return;
    const auto k = h.op.prompt(kAutoKPrompt, "0.2");
    if (!k) return;
    const auto w = symbol_text::parseReal(*window);
    const auto kv = symbol_text::parseReal(*k);
    if (!w || !kv) return;
    // The window is truncated to a whole number, so 15.9 gives 15. Any range check is left to
    // binarizeAuto, whose error is shown.
    o.window = static_cast<int>(*w);
    o.k = *kv;
    BinarizationResult result;
    std::string error;
    {
        WaitCursor wait(h.op);
        const bool ok = binarizeAuto(*r, o, result, error, [&h](int p) { h.op.progress("Binarizing: ", p); });
        if (!ok) {
            h.op.message(error, MessageIcon::Warning);
            return;
        }
    }
    h.op.message(MessageText(MessageId::RedDotBeBinaryResult));
    ShowResult(h, std::move(result));
}

void SaveBinaryResult(CommandHost& h) {
    RasterDocument& rd = h.doc.rasterDocument();
    if (rd.binaryResult.empty()) return;
    FileChoice choice;
    choice.save = true;
    choice.title = "保存二值化结果";
    choice.filter = "(*.BMP)|*.bmp||";
    choice.defaultExtension = "bmp";
    const auto path = h.op.chooseFile(choice);
    if (!path) return;
    std::string error;
    const RasterImage* r = h.doc.raster();
    // The resolution written is the raster's horizontal dpi, or 0 when no raster is open.
    if (!saveBinaryResult(rd.binaryResult, r ? r->xDpi() : 0, *path, error)) {
        // The result stays, so the operator can try another place.
        h.op.message(error, MessageIcon::Error);
        return;
    }
    // Only a successful save clears the result and its overlay.
    ClearResult(h);
}

void AddSampleAt(CommandHost& h, int x, int y, int cls) {
    RasterImage* r = Raster(h);
    if (!r) return;
    // A 24- or 4-bit raster gets the same conversion offer as the commands; any other depth is
    // refused.
    if (r->bitsPerPixel() != 8) {
        if (r->bitsPerPixel() == 24 || r->bitsPerPixel() == 4) {
            if (!Ensure8Bit(h)) return;
            // Fetched again so that the sample is taken from the raster as it stands after the
            // conversion.
            r = Raster(h);
        } else {
            h.op.message(MessageText(MessageId::MustBe256IndexMap), MessageIcon::Warning);
            return;
        }
    }
    RasterDocument& rd = h.doc.rasterDocument();
    Sample s;
    // A click off the raster takes nothing.
    if (!sampleAt(*r, rd.colourTables, rd.paletteIsColour, x, y, cls, s)) return;
    BinarizeSession& session = TheBinarizeSession();
    // A sample the list declines adds no point, which keeps points parallel to samples.
    if (!session.samples.add(s)) return;
    session.points.push_back({x, y, cls});
    h.redraw();
}

std::string SampleReadout(CommandHost& h, int x, int y) {
    const RasterImage* r = h.doc.raster();
    // The text "256" is returned when there is no reading: no raster, a raster that is not 8-bit,
    // or a position off the image.
    if (!r || r->bitsPerPixel() != 8 || x < 0 || y < 0 || x >= r->width() || y >= r->height()) return "256";
    const RasterDocument& rd = h.doc.rasterDocument();
    const uint32_t p = r->pixel(x, y);
    const auto& t = rd.colourTables;
    const int lum = mapLuminance(r->colour(p));
    const double d = clusterDistance(TheBinarizeSession().samples, rd.paletteIsColour, t.intensity[p],
                                     t.redMinusBlue[p], t.redExcess[p]);
    // Blends the distance to the sample clusters with luminance. For example, d = 100 and lum = 50
    // give trunc(70 + 15) = 85, shown as "85  50". A distance of exactly 0 shows 0.
    const long v = d == 0.0 ? 0 : static_cast<long>(std::trunc(0.7 * d + 0.3 * lum));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld  %d", v, lum);
    return buf;
}

// The file dialog of the sample, weight and background commands.
std::optional<std::string> ChooseFile(CommandHost& h, bool save, const char* title, const char* filter,
                                      const char* extension) {
    FileChoice c;
    c.save = save;
    c.title = title;
    c.filter = filter;
    c.defaultExtension = extension;
    return h.op.chooseFile(c);
}

void ImportSamples(CommandHost& h) {
    const auto path = ChooseFile(h, false, "导入训练样本(采样点)文件", kSampleFilter, "spl");
    if (!path) return;
    BinarizeSession& s = TheBinarizeSession();
    std::string error;
    // On a read error the message is shown and the points are left as they were.
    if (!readSampleFile(*path, s.samples, error)) {
        h.op.message(error, MessageIcon::Warning);
        return;
    }
    // Gray samples carry their place; colour samples do not.
    s.points.clear();
    const RasterImage* r = h.doc.raster();
    const bool gray = r && !h.doc.rasterDocument().paletteIsColour;
    // Points are rebuilt from every sample so that they stay parallel. Gray samples hold their
    // pixel in feature x and y, with y counted from the bottom: on a 1000-row raster, featureY 0
    // becomes row 999. Colour samples get (-1, -1).
    for (const Sample& x : s.samples.samples())
        s.points.push_back(gray ? SamplePoint{static_cast<int>(x.featureX),
                                              r->height() - 1 - static_cast<int>(x.featureY), x.sampleClass}
                                : SamplePoint{-1, -1, x.sampleClass});
    h.redraw();
}

void ExportSamples(CommandHost& h) {
    BinarizeSession& s = TheBinarizeSession();
    if (s.samples.empty()) {
        h.op.message(kNoSamples, MessageIcon::Warning);
        return;
    }
    const auto path = ChooseFile(h, true, "导出训练样本(采样点)文件", kSampleFilter, "spl");
    if (!path) return;
    std::string error;
    if (!writeSampleFile(*path, s.samples, error)) h.op.message(error, MessageIcon::Error);
}

void ImportWeights(CommandHost& h) {
    const auto path = ChooseFile(h, false, "导入已训练好的权值文件", kWeightFilter, "wgt");
    if (!path) return;
    BinarizeSession& s = TheBinarizeSession();
    // Reads into a copy that starts from any existing network, so a failed read leaves the current
    // network untouched.
    BinarizeNetwork net = s.network ? *s.network : BinarizeNetwork();
    std::string error;
    if (!readWeightFile(*path, net, error)) {
        h.op.message(error, MessageIcon::Warning);
        return;
    }
    s.network = net;
}

void ExportWeights(CommandHost& h) {
    BinarizeSession& s = TheBinarizeSession();
    if (!s.network) {
        // With no network there is nothing to write, and the no-samples text is reused.
        h.op.message(kNoSamples, MessageIcon::Warning);
        return;
    }
    const auto path = ChooseFile(h, true, "导出已训练好的权值文件", kWeightFilter, "wgt");
    if (!path) return;
    std::string error;
    if (!writeWeightFile(*path, *s.network, error)) h.op.message(error, MessageIcon::Error);
}

bool BinaryRaster(CommandHost& h, MessageId refusal) {
    const RasterImage* r = h.doc.raster();
    // Only a 1-bit raster passes; the caller chooses which refusal text is shown.
    if (r && r->bitsPerPixel() == 1) return true;
    h.op.message(MessageText(refusal), MessageIcon::Warning);
    return false;
}

void FillHoles(CommandHost& h) {
    if (!BinaryRaster(h, MessageId::MustBeBinaryRaster)) return;
    const auto answer = h.op.prompt(MessageText(MessageId::HoleSize), "3");
    if (!answer) return;
    const auto v = symbol_text::parseReal(*answer);
    // Sizes above 0 and up to 99 are accepted and truncated, so 2.9 passes 2. Anything else,
    // including a cancelled prompt, does nothing.
    if (!v || !(*v > 0 && *v <= 99)) return;
    {
        WaitCursor wait(h.op);
        fillHoles(Raster(h)->bitPlane(), static_cast<int>(*v), [&h](int p) { h.op.progress("Filling hole: ", p); });
    }
    RasterReplaced(h, false);
}

void DeleteSpotsIn(CommandHost& h, const SheetRect& rect) {
    RasterImage* r = Raster(h);
    if (!r || r->bitsPerPixel() != 1) return;
    // The spot size is measured inside the chosen rectangle; a size of 0 or below, or kMaxSpotSize
    // and above, does nothing.
    const int size = measureSpot(r->bitPlane(), rect.left, rect.top, rect.right, rect.bottom);
    if (size <= 0 || size >= kMaxSpotSize) return;
    {
        WaitCursor wait(h.op);
        // The whole bit plane is passed together with the measured size plus 2, so a measured 5
        // passes 7.
        eraseSpots(r->bitPlane(), size + 2, [&h](int p) { h.op.progress("Eraseing spot: ", p); });
    }
    RasterReplaced(h, false);
}

void DeleteBackground(CommandHost& h) {
    if (!BinaryRaster(h, MessageId::MustBeBinaryMap)) return;
    const auto path = ChooseFile(h, false, "细化影像去背景", "Thin Image Files(*.thn) | *.thn|", "thn");
    if (!path) return;
    std::string error;
    int64_t removed = 0;
    {
        WaitCursor wait(h.op);
        // removed receives the count shown afterwards in status pane 3.
        if (!removeBackgroundFromThinFile(Raster(h)->bitPlane(), *path, error, &removed)) {
            h.op.message(error, MessageIcon::Error);
            return;
        }
    }
    h.op.setStatus(3, "去背景: " + std::to_string(removed));
}

}  // namespace

void AddBinarizeCommands(CommandRegistry& registry) {
    // Commands added through this lambda are enabled only while a raster is open. Those added
    // straight to the registry have no predicate and are always enabled.
    auto add = [&registry](int id, std::function<void(CommandHost&)> run) {
        registry.add(id, CommandHandler{std::move(run), HasRaster});
    };
    add(cmd::kClusterBinarize, [](CommandHost& h) { RunMethod(h, BinarizeMethod::Clustering); });
    add(cmd::kNeuralBinarize, [](CommandHost& h) { RunMethod(h, BinarizeMethod::Network); });
    add(cmd::kCombinedBinarize, [](CommandHost& h) { RunMethod(h, BinarizeMethod::Combined); });
    add(cmd::kGrayBinarize, [](CommandHost& h) { RunMethod(h, BinarizeMethod::GrayThreshold); });
    add(cmd::kAutoBinarize, AutoBinarize);
    add(cmd::kConvertTo8Bit, [](CommandHost& h) { ConvertTo8Bit(h); });
    add(cmd::kSampleTool, [](CommandHost& h) {
        if (Ensure8Bit(h) && h.toolSet) h.toolSet->choose(kToolColourSample);
    });
    registry.add(cmd::kClearSamples, [](CommandHost& h) {
        TheBinarizeSession().clear();
        ClearResult(h);
        h.redraw();
    });
    registry.add(cmd::kClearLastSample, [](CommandHost& h) {
        BinarizeSession& s = TheBinarizeSession();
        if (s.samples.empty()) return;
        // Only the newest sample goes.
        s.samples.removeLast();
        if (!s.points.empty()) s.points.pop_back();
        // Once the last sample is gone, the result built from the samples is cleared as well.
        if (s.samples.empty()) ClearResult(h);
        h.redraw();
    });
    registry.add(cmd::kTrainNetwork, [](CommandHost& h) { Train(h); });
    registry.add(cmd::kImportWeights, ImportWeights);
    registry.add(cmd::kExportWeights, ExportWeights);
    registry.add(cmd::kImportSamples, ImportSamples);
    registry.add(cmd::kExportSamples, ExportSamples);
    add(cmd::kSaveBinaryResult, SaveBinaryResult);
    add(cmd::kFillHoles, FillHoles);
    add(cmd::kDeleteSpots, [](CommandHost& h) {
        // Only checks the raster and switches to the rectangle tool; the erasing happens in
        // DeleteSpotsIn once a rectangle is chosen.
        if (!BinaryRaster(h, MessageId::ShouldBeBinaryRasterLower)) return;
        h.op.message(MessageText(MessageId::DragLeftButtonSelectSpotRegion));
        if (h.toolSet) h.toolSet->choose(kToolSpotRegion);
    });
    add(cmd::kDeleteBackground, DeleteBackground);
}

void InstallBinarizeTools(ToolSet& tools, CommandHost& host) {
    // The callbacks keep this address, so the host must outlive the tools.
    CommandHost* h = &host;
    // dynamic_cast skips a tool that is absent or of another type, leaving its hooks unset.
    if (auto* t = dynamic_cast<ColourSampleTool*>(tools.tool(kToolColourSample))) {
        t->addSample = [h](int x, int y, int cls) { AddSampleAt(*h, x, y, cls); };
        t->readout = [h](int x, int y) { return SampleReadout(*h, x, y); };
    }
    if (auto* t = dynamic_cast<SpotRegionTool*>(tools.tool(kToolSpotRegion)))
        t->regionChosen = [h](const SheetRect& r) { DeleteSpotsIn(*h, r); };
    // The eraser and the pen get copies of the same hooks. They ask for the current raster on each
    // use, and report each edited pixel rectangle to the raster document before a repaint.
    RasterToolHooks hooks;
    hooks.raster = [h]() -> RasterImage* { return Raster(*h); };
    hooks.pixelsEdited = [h](const PixelRect& r) {
        h->doc.rasterDocument().pixelsEdited(r);
        h->redraw();
    };
    if (auto* t = dynamic_cast<RasterEraserTool*>(tools.tool(kToolRasterEraser))) t->hooks = hooks;
    if (auto* t = dynamic_cast<RasterPenTool*>(tools.tool(kToolRasterPen))) t->hooks = hooks;
}

}  // namespace kestrik
