/*
 * Builds the settings dialog as a form, reads the answers back with range checks, and runs the
 * vectorization worker over the document's binary raster. The worker changes the document's own
 * pixel rows in place and writes them back from a backup taken before any change. In between, the
 * raster is thinned into a skeleton and tracked into lines in the vector store, and each later
 * step edits those lines. doc.thinBuffer holds a second skeleton only while a run needs it.
 * AutoVectorize calls vectorizeSettingsForm, then readVectorizeSettingsForm, then
 * RunVectorization, in that order.
 */
#include "vectorize/vectorization_driver.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/message_text.h"
#include "raster/thin_clean_skeleton.h"
#include "raster/thin_join_line_ends.h"
#include "raster/thin_passes.h"
#include "raster/thin_pinholes.h"
#include "raster/thin_trim_spurs.h"
#include "vector/vector_store.h"
#include "vectorize/contour_gap_closer.h"
#include "vectorize/crossing_joiner.h"
#include "vectorize/dash_assembler.h"
#include "vectorize/glyph_shape_filter.h"
#include "vectorize/skeleton_tracker.h"
#include "vectorize/vectorize_presets.h"

namespace kestrik {

namespace {

// The pass limit given to ThinPasses.
constexpr int kThinPassLimit = 11;

// %g gives the short form: 1.0 becomes "1" and 0.8 stays "0.8". It is used both for form values
// and for the bounds quoted in error text.
std::string realText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Copies only the settings fields that the thinning steps read.
ThinSettings thinSettingsOf(const VectorizeSettings& s) {
    ThinSettings t;
    t.regionMode = s.regionMode;
    t.mapType = s.mapType;
    t.spurLength = s.spurLength;
    t.selectionRect = s.selection;
    return t;
}

// Local mode: everything outside the selected rectangle becomes background, byte by
// byte (so the bytes that hold the rectangle's left and right edges stay whole).
void blankOutsideSelection(const BitPlane& raster, const SelectionRect& sel) {
    // Rows are stored bottom-up, so a selection y maps to row h-1-y; with h=100, y0=10 and y1=30,
    // rows 69 to 88 are kept. Columns are cut by whole bytes: x0=13 gives left=1, so byte 1
    // (pixels 8..15) stays. Every bound is clamped to the plane's rows and bytes.
    const int64_t h = raster.height;
    const int64_t rowLow = std::clamp<int64_t>(h - 1 - int64_t{sel.y1}, 0, h);
    const int64_t rowHigh = std::clamp<int64_t>(h - 1 - int64_t{sel.y0}, 0, h);
    const int64_t stride = raster.stride;
    const int64_t left = std::clamp<int64_t>(int64_t{sel.x0} / 8, 0, stride);
    const int64_t right = std::clamp<int64_t>(int64_t{sel.x1} / 8, 0, stride);
    for (int64_t r = 0; r < h; ++r) {
        uint8_t* row = raster.storedRow(static_cast<int32_t>(r));
        if (r < rowLow || r >= rowHigh) {
            // 0xFF is written as background.
            std::memset(row, 0xFF, static_cast<size_t>(stride));
            continue;
        }
        std::memset(row, 0xFF, static_cast<size_t>(left));
        if (right < stride) std::memset(row + right, 0xFF, static_cast<size_t>(stride - right));
    }
}

// Packs the two gap settings for CloseContourGaps.
void closeGaps(VectorStore& store, const VectorizeSettings& s) {
    GapCloseOptions o;
    o.fanDegrees = s.gapFanDegrees;
    o.distance = s.gapCloseDistance;
    CloseContourGaps(store, o);
}

}  // namespace

Form vectorizeSettingsForm(const VectorizeDocument* doc) {
    using K = FormField::Kind;
    VectorizeSettings s;  // the defaults of a fresh dialog
    s.maxGap = 16;
    s.maxShortLine = 10;
    s.crossingTreatment = 1;
    s.curveChange = 1.0;
    if (doc) {
        const double keep = s.curveChange;
        s = doc->settings;
        s.curveChange = keep;
        // Any stored regionMode is replaced, so mode 1 is never preset from a document.
        s.regionMode = doc->hasSelection ? 2 : 0;
    }
    Form f;
    f.title = "自动矢量化";
    // Each key here is one that readVectorizeSettingsForm looks up; the preset box always starts
    // unchecked.
    f.fields = {
        MakeFormField(K::Label, "groupRegion", "图纸范围", ""),
        MakeFormField(K::Radio, "regionMode", "", std::to_string(s.regionMode),
                      {"先删矢量,再全局矢量化", "不删除矢量,全局矢量化", "局部矢量化"}),
        MakeFormField(K::Label, "groupMapType", "图纸类型", ""),
        MakeFormField(K::Radio, "mapType", "", std::to_string(s.mapType), {"曲线", "密集曲线", "仿真曲线", "直线"}),
        MakeFormField(K::Radio, "crossingTreatment", "交叉线处理", std::to_string(s.crossingTreatment),
                      {"断开交叉线", "按惯性连接交叉线", "不交叉地连接交叉线", "保留交叉点,分段连接交叉线",
                       "保留交叉点,惯性连接交叉线"}),
        MakeFormField(K::Label, "groupXY", "XY 线, 角度", ""),
        MakeFormField(K::Check, "snapHorizontalVertical", "识别水平,垂直线", s.snapHorizontalVertical ? "1" : "0"),
        MakeFormField(K::Check, "snapRightAngles", "识别90度 角度", s.snapRightAngles ? "1" : "0"),
        MakeFormField(K::Label, "groupGaps", "断线和短线 字符(像素单位)", ""),
        MakeFormField(K::Integer, "maxGap", "连接断线的最大距离:", std::to_string(s.maxGap)),
        MakeFormField(K::Integer, "maxShortLine", "删除短线的最大长度:", std::to_string(s.maxShortLine)),
        MakeFormField(K::Integer, "charSize", "删除字符的长/宽度:", std::to_string(s.charSize)),
        MakeFormField(K::Integer, "spurLength", "删除毛刺的最大长度:(<40)", std::to_string(s.spurLength)),
        MakeFormField(K::Real, "curveChange", "曲线最大变化:(0.8--1)", realText(s.curveChange)),
        MakeFormField(K::Check, "saveThinned", "存细化影像(为交互跟踪)", "1"),
        // Steps for worn sheets and real scans (off in a fresh dialog); the preset
        // turns all three on.
        MakeFormField(K::Check, "preset", std::string(kScanPresetLabel), "0"),
        MakeFormField(K::Check, "closeContourGaps", "闭合等高线缺口", s.closeContourGaps ? "1" : "0"),
        MakeFormField(K::Real, "gapFanDegrees", "缺口扇形角(度):", realText(s.gapFanDegrees)),
        MakeFormField(K::Integer, "gapCloseDistance", "缺口最大距离:", std::to_string(s.gapCloseDistance)),
        MakeFormField(K::Check, "removeGlyphShapes", "按形状删除字符", s.removeGlyphShapes ? "1" : "0"),
        MakeFormField(K::Check, "assembleDashes", "连接虚线", s.assembleDashes ? "1" : "0"),
    };
    return f;
}

// Parses into a copy, so out is written only when every value passes. A failed read leaves out as
// it was, and a field missing from the form keeps its previous value.
bool readVectorizeSettingsForm(const Form& form, VectorizeSettings& out, bool& saveThinned, std::string& error) {
    VectorizeSettings s = out;
    // The whole text must parse and lie in lo..hi inclusive, so "12a", "" and, for maxGap, "101"
    // are rejected. Every range fits int16_t, so the cast keeps the value.
    auto integer = [&](const char* key, long lo, long hi, int16_t& dest) {
        const FormField* f = form.find(key);
        if (!f) return true;
        char* end = nullptr;
        const long v = std::strtol(f->value.c_str(), &end, 10);
        if (f->value.empty() || *end != '\0' || v < lo || v > hi) {
            error = "Please enter an integer between " + std::to_string(lo) + " and " + std::to_string(hi) + ".";
            return false;
        }
        dest = static_cast<int16_t>(v);
        return true;
    };
    // Keys are checked in this order and the first failure stops the read, so the error names only
    // that key's range.
    if (!integer("regionMode", 0, 2, s.regionMode) || !integer("mapType", 0, 3, s.mapType) ||
        !integer("crossingTreatment", 0, 4, s.crossingTreatment) || !integer("maxGap", 0, 100, s.maxGap) ||
        !integer("maxShortLine", -32768, 32767, s.maxShortLine) || !integer("charSize", -32768, 32767, s.charSize) ||
        !integer("spurLength", -32768, 32767, s.spurLength) || !integer("gapCloseDistance", 1, 100, s.gapCloseDistance))
        return false;
    auto real = [&](const char* key, double lo, double hi, double& dest) {
        const FormField* f = form.find(key);
        if (!f) return true;
        char* end = nullptr;
        const double v = std::strtod(f->value.c_str(), &end);
        // Written negated so that a parsed "nan" fails as well.
        if (f->value.empty() || *end != '\0' || !(v >= lo && v <= hi)) {
            error = "Please enter a number between " + realText(lo) + " and " + realText(hi) + ".";
            return false;
        }
        dest = v;
        return true;
    };
    if (!real("curveChange", 0.0, 2.0, s.curveChange) || !real("gapFanDegrees", 1.0, 89.0, s.gapFanDegrees))
        return false;
    if (const FormField* f = form.find("snapHorizontalVertical")) s.snapHorizontalVertical = f->checked() ? 1 : 0;
    if (const FormField* f = form.find("snapRightAngles")) s.snapRightAngles = f->checked() ? 1 : 0;
    if (const FormField* f = form.find("closeContourGaps")) s.closeContourGaps = f->checked();
    if (const FormField* f = form.find("removeGlyphShapes")) s.removeGlyphShapes = f->checked();
    if (const FormField* f = form.find("assembleDashes")) s.assembleDashes = f->checked();
    // The preset is read from its value "1" and applied after the boxes, so its result overrides
    // the values just read.
    if (const FormField* f = form.find("preset"); f && f->value == "1") s = scanPresetSettings(s);
    const FormField* save = form.find("saveThinned");
    // A missing save box means no thin file is written.
    saveThinned = save && save->checked();
    out = s;
    return true;
}

bool AutoVectorize(VectorizeDocument& doc, Operator& op) {
    if (!doc.raster.bits) {
        op.message(MessageText(MessageId::NoRaster), MessageIcon::Warning);
        return false;
    }
    if (doc.bitsPerPixel != 1) {
        op.message(MessageText(MessageId::ShouldBeBinaryRaster), MessageIcon::Warning);
        return false;
    }
    Form form = vectorizeSettingsForm(&doc);
    // chosen carries over between attempts, because a failed read leaves it unchanged.
    VectorizeSettings chosen = doc.settings;
    bool saveThinned = true;
    // The dialog stays open until its values are in range (a few attempts, so that
    // an answering machine cannot loop for ever).
    for (int attempt = 0;; ++attempt) {
        // A false from fillForm ends the command with nothing run.
        if (!op.fillForm(form)) return false;
        std::string error;
        if (readVectorizeSettingsForm(form, chosen, saveThinned, error)) break;
        op.message(error, MessageIcon::Warning);
        // After three failed reads (attempts 0, 1 and 2) the command gives up.
        if (attempt >= 2) return false;
    }
    // The selection rectangle is kept from the document, whatever the form returned.
    const SelectionRect selection = doc.settings.selection;
    doc.settings = chosen;
    doc.settings.selection = selection;
    // The chosen settings stay stored in the document even when there is no store.
    if (!doc.store) {
        op.message(kNoVectorLayerTextZh, MessageIcon::Error);
        return false;
    }
    {
        WaitCursor wait(op);
        if (doc.settings.regionMode == 0) doc.store->Clear();
        RunVectorization(doc, saveThinned, &op);
    }
    // The command returns true even when the store reports an error; false means only that nothing
    // ran.
    const VecErrorCode code = doc.store->error();
    if (code != VecErrorCode::NoError)
        op.message(std::string(kVecErrorTitle) + " " + std::string(vecErrorText(code)), MessageIcon::Error);
    return true;
}

void RunVectorization(VectorizeDocument& doc, bool saveThinned, Operator* op) {
    // Any of these conditions returns without a message.
    if (!doc.raster.bits || doc.busyFlag != 0 || !doc.store) return;
    VectorStore& store = *doc.store;
    StoreEnvironment& env = store.environment();
    // A layer number of 80 or more is reset to 0.
    if (env.currentLayer >= 80) env.currentLayer = 0;
    env.currentLineWidth = 0;

    // A copy of the plane descriptor; its bits are the document's pixels, which the steps below
    // change in place and which are written back from the backup at the end.
    const BitPlane raster = doc.raster;
    const size_t bytes = raster.byteSize();
    std::vector<uint8_t> backup;
    try {
        // Both buffers are allocated before any pixel changes, so a failed allocation leaves the
        // raster as it was.
        doc.thinBuffer.assign(bytes + 10, 0);
        backup.assign(raster.bits, raster.bits + bytes);
    } catch (const std::bad_alloc&) {
        doc.thinBuffer.clear();
        doc.thinBuffer.shrink_to_fit();
        return;  // a memory failure ends the run silently
    }
    VectorizeSettings& s = doc.settings;
    // Local mode needs both regionMode 2 and a selection; otherwise mode 2 is demoted to 0 for the
    // thinning and the tracking.
    const bool local = s.regionMode == 2 && doc.hasSelection;
    if (local) blankOutsideSelection(raster, s.selection);
    // Lettering goes from the working copy before thinning (the backup restores it).
    if (s.removeGlyphShapes && s.charSize > 0) RemoveGlyphShapes(raster, s.charSize);

    ThinSettings ts = thinSettingsOf(s);
    if (!local && ts.regionMode == 2) ts.regionMode = 0;
    FillPinholes(raster);
    // thinBuffer serves ThinPasses as workspace. It is then overwritten with the skeleton as it
    // stands after the passes, before the end joining, cleaning and spur trimming change the
    // raster rows further.
    ThinPasses(raster, std::span<uint8_t>(doc.thinBuffer.data(), doc.thinBuffer.size()), kThinPassLimit, ts, op);
    std::memcpy(doc.thinBuffer.data(), raster.bits, bytes);
    JoinLineEnds(raster, ts);
    CleanSkeleton(raster);
    TrimSpursAndOpenKnots(raster, ts);
    // Takes back the spur length as ts holds it after the thinning steps.
    s.spurLength = ts.spurLength;
    // The thin file gets the cleaned skeleton from the raster rows, not the thinBuffer copy.
    if (saveThinned) writeThinFile(thinFilePath(doc.rasterPath), raster, doc.rasterHeader);

    const BitPlane thinned{doc.thinBuffer.data(), raster.width, raster.height, raster.stride};
    VectorizeSettings trackSettings = s;
    if (!local && trackSettings.regionMode == 2) trackSettings.regionMode = 0;
    // The tracker reads both skeletons: the cleaned one in the raster rows and the earlier one in
    // thinBuffer.
    SkeletonTracker tracker(store, raster, thinned, trackSettings, op);
    tracker.TrackSkeleton();
    // Dashes are joined while they are still there: the crossing treatment deletes
    // short free lines and the character deletion small ones.
    if (s.assembleDashes) AssembleDashes(store, s.charSize);
    // Pieces of a broken line are joined before the character deletion too, so that
    // short pieces between gaps are not taken for characters.
    if (s.closeContourGaps) closeGaps(store, s);
    {
        CrossingJoiner joiner(store, trackSettings, op, raster, thinned, BitPlane{});
        // Map type 2 skips the crossing treatment here and, after the restore, the broken-line
        // joining and the short-line deletion; only gap closing still runs.
        if (s.mapType != 2) joiner.TreatCrossings();
        if (s.charSize != 0) joiner.DeleteCharacters();
    }
    doc.thinBuffer.clear();
    doc.thinBuffer.shrink_to_fit();
    // Writes the original pixels back, so the displayed raster is unchanged byte for byte.
    std::memcpy(raster.bits, backup.data(), bytes);
    backup.clear();

    if (s.mapType != 2) {
        // The raster rows hold the restored raster again: the joining measures ink
        // along the gaps in it.
        CrossingJoiner joiner(store, trackSettings, op, BitPlane{}, BitPlane{}, raster);
        // Joining needs a nonzero maxGap, a crossing treatment other than 0 or 3, and maxShortLine
        // above 2.
        if (s.maxGap != 0 && s.crossingTreatment != 0 && s.crossingTreatment != 3 && s.maxShortLine > 2)
            joiner.ConnectBrokenLines();
        // Gap closing can run twice: once before character deletion and again after the joining.
        if (s.closeContourGaps) closeGaps(store, s);
        if (s.maxShortLine > 1) joiner.DeleteShortLines(s.maxShortLine);
    } else if (s.closeContourGaps) {
        closeGaps(store, s);
    }
}

}  // namespace kestrik
