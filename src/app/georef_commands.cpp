/*
 * Registers the georeferencing commands, each pairing a handler with an enable check that needs a
 * vector store and, for sheet-number locating and the registration solve, a raster as well. Most
 * handlers first fetch the locating tool mode through LocatingTool, which brings it up to the open
 * sheet. They then work on that tool's point table, grid, frame edges or registration parameters
 * and redraw. Click-driven commands set the table's mode and make the locating tool current.
 * Results that belong to the sheet go into the store's header or file, and the store is then
 * marked modified.
 */
#include "app/georef_commands.h"

#include <cstdio>
#include <string>

#include "base/message_text.h"
#include "georef/atomic_file.h"
#include "georef/check_points.h"
#include "georef/locating_commands.h"
#include "georef/locating_grid.h"
#include "georef/registration.h"
#include "georef/sheet_number.h"
#include "georef/store_locating.h"
#include "georef/trans_coordinate.h"
#include "vector/vec_error.h"
#include "vector/vector_store.h"
#include "view/locating_mode_tool.h"
#include "view/tool_set.h"

namespace kestrik {

namespace {

using namespace georef_cmd;

// The locating tool mode, brought up to the open sheet; null without tool modes.
LocatingModeTool* LocatingTool(CommandHost& h) {
    // Without a tool set there are no tool modes; handlers that need the tool stop at their null
    // check, while OpenMatched and RestoreControlPoints carry on without it.
    if (!h.toolSet) return nullptr;
    LocatingModeTool* t = LocatingModeOf(*h.toolSet);
    // Synced on every fetch, so each handler reads tool state that matches the sheet now open.
    if (t) t->syncWithSheet();
    return t;
}

// Makes the locating tool current; false when it cannot be chosen (no store).
bool SelectLocatingTool(CommandHost& h) { return h.toolSet && h.toolSet->choose(kToolLocate); }

bool HasStore(const CommandHost& h) { return h.doc.store() != nullptr; }
// Used by sheet-number locating and the registration solve, which need both the raster and its
// vector store.
bool HasRasterAndStore(const CommandHost& h) { return h.doc.store() && h.doc.raster(); }

// Reports only the store's own error code; NoError shows nothing.
void ReportStoreError(Operator& op, const VectorStore& s) {
    if (s.error() != VecErrorCode::NoError) op.message(vecErrorText(s.error()), MessageIcon::Error);
}

// ---- the map parameter dialog ----

constexpr const char* kCornerNames[4] = {"西北角", "东北角", "东南角", "西南角"};
// Text of the label field shown under the coordinate format choice.
constexpr const char* kUnitDms = "单位：经纬度(度.分秒)";


// The map parameter dialog as a form, with its initial values. With "标准图幅" checked
// the sheet number is entered; otherwise the four corners are typed, as longitudes and
// latitudes in D.MMSS ("经纬度") projected about the central meridian, or directly as
// Gauss-Krüger coordinates in metres ("高斯－克吕格投影").
Form MapParameterForm() {
    using K = FormField::Kind;
    Form f;
    f.title = "地图参数";
    // Default "1" checks the box, so ReadMapParameters takes the sheet-number path unless the
    // operator unchecks it.
    f.fields.push_back(MakeFormField(K::Check, "standardSheet", "标准图幅", "1"));
    f.fields.push_back(MakeFormField(K::Text, "sheetNumber", "1.输入图幅号", ""));
    // ReadMapParameters compares the chosen index with kSystem1954 and treats any other choice as
    // kSystem1980.
    f.fields.push_back(
        MakeFormField(K::Radio, "coordinateSystem", "2.坐标系：", "1", {kCoordinateSystemNames[0], kCoordinateSystemNames[1]}));
    f.fields.push_back(MakeFormField(K::Real, "scaleDenominator", "3.比例尺        1:", "0"));
    // Index 0 reads the lon/lat fields and 1 reads the x/y fields; ReadMapParameters ignores the
    // other set.
    f.fields.push_back(MakeFormField(K::Radio, "format", "坐标格式", "0", {"经纬度", "高斯－克吕格投影"}));
    f.fields.push_back(MakeFormField(K::Real, "centralMeridian", "中央经线(度分秒)", "111"));
    f.fields.push_back(MakeFormField(K::Label, "unit", kUnitDms, ""));
    // Names lon0..lon3 and lat0..lat3 follow kCornerNames order and are looked up by these exact
    // strings.
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        f.fields.push_back(MakeFormField(K::Real, "lon" + n, std::string(kCornerNames[i]) + " 经度", "111"));
        f.fields.push_back(MakeFormField(K::Real, "lat" + n, std::string(kCornerNames[i]) + " 纬度", "30"));
    }
    // Names x0..x3 and y0..y3, in the same corner order as the longitude fields.
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        f.fields.push_back(MakeFormField(K::Real, "x" + n, std::string(kCornerNames[i]) + " X(东)", "0"));
        f.fields.push_back(MakeFormField(K::Real, "y" + n, std::string(kCornerNames[i]) + " Y(北)", "0"));
    }
    return f;
}

// One OK of the dialog: the sheet it describes, or nullopt after telling the operator
// why (the dialog then stays open).
std::optional<SheetEntry> ReadMapParameters(Form& form, Operator& op) {
    // find is dereferenced unchecked, so every name read here must match one built in
    // MapParameterForm; the scale is read first because both paths use it.
    const double scale = form.find("scaleDenominator")->realValue();
    if (form.find("standardSheet")->checked()) {
        // Each message from enterSheetNumber is shown as a warning; an empty entry keeps the
        // dialog open.
        SheetEntryResult r = enterSheetNumber(form.find("sheetNumber")->value, scale);
        for (const std::string& m : r.messages) op.message(m, MessageIcon::Warning);
        // The sheet-number field is emptied when asked, so the reopened dialog starts without the
        // rejected number.
        if (r.clearNumberField) form.find("sheetNumber")->value.clear();
        return r.entry;
    }
    SheetEntry e;
    e.coordinateSystem = form.find("coordinateSystem")->intValue() == kSystem1954 ? kSystem1954 : kSystem1980;
    e.scaleDenominator = scale;
    std::array<GeoPoint, 4> corners{};
    if (form.find("format")->intValue() == 0) {
        std::array<double, 4> lon{}, lat{};
        for (size_t i = 0; i < 4; ++i) {
            lon[i] = form.find("lon" + std::to_string(i))->realValue();
            lat[i] = form.find("lat" + std::to_string(i))->realValue();
        }
        // Corners typed in D.MMSS are projected about the central meridian; on failure its message
        // is shown and nullopt reopens the dialog.
        auto projected = projectManualCorners(lon, lat, form.find("centralMeridian")->realValue(), e.coordinateSystem);
        if (!projected) {
            op.message(projected.message, MessageIcon::Warning);
            return std::nullopt;
        }
        corners = *projected.value;
    } else {
        // Gauss-Krüger input is taken as the corners directly, with no projection.
        for (size_t i = 0; i < 4; ++i) {
            corners[i] = {form.find("x" + std::to_string(i))->realValue(),
                          form.find("y" + std::to_string(i))->realValue()};
        }
    }
    e.frame.corners = corners;
    return e;
}

// ---- Locate menu ----

void LocateBySheetNumber(CommandHost& h) {
    VectorStore* s = h.doc.store();
    LocatingModeTool* t = LocatingTool(h);
    if (!s || !h.doc.raster() || !t) return;
    Form form = MapParameterForm();
    std::optional<SheetEntry> entry;
    // A cancelled form ends the command; a rejected OK reopens the same form with the operator's
    // values kept.
    while (!entry) {
        if (!h.op.fillForm(form)) return;
        entry = ReadMapParameters(form, h.op);
    }
    const SheetLocatingNext next = startSheetNumberLocating(*entry, t->location(), t->table(), t->frameEdges(), h.op);
    // Only the corners' map coordinates change in the header here.
    writeSheetLocation(t->location(), s->header().bytes().data());
    s->setModified(true);
    // The tool becomes current only when the corners still have to be clicked.
    if (next == SheetLocatingNext::ClickCorners) SelectLocatingTool(h);
    h.redraw();
}

void DrawFrame(CommandHost& h) {
    VectorStore* s = h.doc.store();
    LocatingModeTool* t = LocatingTool(h);
    if (!s || !t) return;
    // The frame is drawn into the store only after confirmation.
    if (!h.op.askYesNo("绘制梯形图廓线?")) return;
    drawSheetFrame(*s, t->frameEdges(), h.op);
    h.redraw();
}

void Locate(CommandHost& h) {
    LocatingModeTool* t = LocatingTool(h);
    // Locating starts only when the tool exists and can be chosen.
    if (!t || !SelectLocatingTool(h)) return;
    startLocating(t->table(), t->location());
    h.redraw();
}

void TransCoordinate(CommandHost& h) {
    LocatingModeTool* t = LocatingTool(h);
    if (!t || !h.doc.store()) return;
    t->transCoordinate();
    h.redraw();
}

void ClearLocating(CommandHost& h) {
    VectorStore* s = h.doc.store();
    LocatingModeTool* t = LocatingTool(h);
    if (!s || !t) return;
    // Resync after clearing, so the tool's state follows the store it was cleared from.
    clearLocatingPointsOnStore(*s, t->table(), &t->grid(), &t->frameEdges(), h.op);
    t->syncWithSheet();
    h.redraw();
}

void SetScale(CommandHost& h) {
    VectorStore* s = h.doc.store();
    if (!s) return;
    // The current factor is offered as the default; a cancel keeps it unchanged.
    if (auto v = askExportScale(h.op, s->output().scaleFactor)) s->output().scaleFactor = *v;
}

// ---- File menu ----

void OpenMatched(CommandHost& h) {
    VectorStore* s = h.doc.store();
    LocatingModeTool* t = LocatingTool(h);
    if (!s) return;
    auto back = openMatchedVectorFile(*s, h.doc.currentPath(), h.op);
    // With no result the overlay and tool stay as they were.
    if (!back) return;
    ReportStoreError(h.op, *s);
    // The overlay keeps the matched file's path and the four transforms from its registration
    // parameters.
    MatchedOverlay& m = h.doc.display().matched;
    m.on = true;
    m.vectorPath = s->vectorPath();
    m.toUserX = back->params.ToUserX;
    m.toUserY = back->params.ToUserY;
    m.toPixelX = back->params.ToPixelX;
    m.toPixelY = back->params.ToPixelY;
    // Without a tool mode only the overlay is set.
    if (t) {
        t->registration().params = back->params;
        t->sheetReplaced();
    }
    h.sheetChanged();
}

void OpenGrid(CommandHost& h) {
    LocatingModeTool* t = LocatingTool(h);
    if (!h.doc.store() || !t) return;
    const GridLoadResult r =
        loadLocatingGrid(gridFileName(h.doc.currentPath()), t->grid(), h.doc.sheetWidth(), h.doc.sheetHeight());
    // A message comes back only when something is worth telling; an empty one is silent.
    if (!r.message.empty()) h.op.message(r.message, MessageIcon::Warning);
}

// ---- check points (Vector and Registration menus) ----

void SelectCheckPointMode(CommandHost& h, uint32_t mode) {
    LocatingModeTool* t = LocatingTool(h);
    if (!t || !SelectLocatingTool(h)) return;
    selectCheckPointMode(t->table(), mode);
    h.redraw();
}

void CheckPointReport(CommandHost& h) {
    VectorStore* s = h.doc.store();
    LocatingModeTool* t = LocatingTool(h);
    if (!s || !t) return;
    writeCheckPointReport(h.doc.currentPath(), sheetLocationOf(*s), t->table(), h.op);
}

// ---- Registration menu ----

void SelectControlPoints(CommandHost& h) {
    LocatingModeTool* t = LocatingTool(h);
    if (!t || !SelectLocatingTool(h)) return;
    // Only the mode changes: the table is kept, and control points are drawn without
    // a point symbol.
    t->table().locateMode = kControlPoints;
    h.doc.environment().currentPointSymbol = 0;
    // Both the document's and the store's environment are reset, so either one read later gives no
    // point symbol.
    if (VectorStore* s = h.doc.store()) s->environment().currentPointSymbol = 0;
}

void RestoreControlPoints(CommandHost& h) {
    VectorStore* s = h.doc.store();
    LocatingModeTool* t = LocatingTool(h);
    // Needs the document path to name its vector file; the tool is optional here.
    if (!s || h.doc.currentPath().empty()) return;
    // The document's own vector file, whatever the store holds now (a matched file,
    // or unsaved edits).
    const std::string path = replaceLastThree(h.doc.currentPath(), "vec");
    // The path is set before Reopen; modified is cleared after, since the store now matches its
    // file.
    s->setVectorPath(path);
    s->Reopen(path, &h.op);
    ReportStoreError(h.op, *s);
    s->setModified(false);
    // The matched overlay is switched off because the store holds the document's own file again.
    h.doc.display().matched.on = false;
    if (t) t->sheetReplaced();
    h.sheetChanged();
}

void SolveRegistration(CommandHost& h) {
    VectorStore* s = h.doc.store();
    LocatingModeTool* t = LocatingTool(h);
    if (!s || !h.doc.raster() || !t) return;
    const SheetLocation sheet = sheetLocationOf(*s);
    Operator& op = h.op;
    // The two callback fields start empty and are filled below.
    RegistrationSolveContext ctx{op, t->registration(), sheet, h.doc.currentPath(), {}, {}};
    // Captures op by reference, so the callback is valid only during solveRegistration.
    ctx.loadMatched = [&op](const std::string& path) { return loadMatchedControlPoints(path, op); };
    // The control points are point records of the raster's vector file: saving that
    // file keeps them for Restore Control Points and for the next solve.
    ctx.saveControlPointFile = [s, &op] {
        // The wait cursor lasts only for the save itself.
        WaitCursor wait(op);
        s->Save();
        ReportStoreError(op, *s);
    };
    solveRegistration(ctx, controlPointsOf(*s));
    h.redraw();
}

void GrossError(CommandHost& h) {
    LocatingModeTool* t = LocatingTool(h);
    if (!h.doc.store() || !t) return;
    const RegistrationState& r = t->registration();
    // With no control points in the registration state there is nothing to show, so
    // NoParameterFile is shown instead.
    if (r.controlPointCount == 0) {
        h.op.message(MessageText(MessageId::NoParameterFile), MessageIcon::Warning);
        return;
    }
    // The gross-error candidate of the last solve, as its report gives it.
    char buf[96];
    // snprintf bounds the text to buf; for example index 3 with residual 0.5 gives the residual as
    // "0.5000" right-aligned in 13 columns.
    std::snprintf(buf, sizeof buf, "粗差点号= %d  粗差= %13.4f", static_cast<int>(r.params.largestIndex),
                  r.params.largestResidual);
    h.op.message(buf, MessageIcon::Information);
}

void RasterCheckPoints(CommandHost& h) {
    LocatingModeTool* t = LocatingTool(h);
    if (!t || !SelectLocatingTool(h)) return;
    // The table is kept: F11 attaches raster measurements to the check points placed
    // with F12 (points 1..count), which an emptied table would refuse.
    t->table().locateMode = kRasterCheckPoints;
    t->table().checkPointEntry = false;
}

void RegistrationError(CommandHost& h) {
    VectorStore* s = h.doc.store();
    LocatingModeTool* t = LocatingTool(h);
    if (!s || !t) return;
    writeRegistrationAccuracy(h.doc.currentPath(), sheetLocationOf(*s), t->table(), h.op);
}

void ClearCheckPoints(CommandHost& h) {
    LocatingModeTool* t = LocatingTool(h);
    if (!t) return;
    // Setting count to zero empties the table as far as its readers go; the entries themselves are
    // not cleared.
    t->table().count = 0;
    h.redraw();
}

void ShowCheckPoints(CommandHost& h) {
    VectorStore* s = h.doc.store();
    LocatingModeTool* t = LocatingTool(h);
    if (!s || !t) return;
    const SheetLocation sheet = sheetLocationOf(*s);
    if (!sheet.located()) {
        h.op.message(MessageText(MessageId::NoFramePoint), MessageIcon::Warning);
        return;
    }
    // Its result is ignored; the check points load whether or not the tool could be chosen.
    SelectLocatingTool(h);
    // Held false while the table is refilled, then set from whether the report loaded.
    t->showCheckPoints = false;
    t->showCheckPoints = loadCheckPointsFromReport(h.doc.currentPath(), sheet, t->table(), h.op);
    h.redraw();
}

}  // namespace

void AddGeorefCommands(CommandRegistry& r) {
    // Takes plain function pointers; the captureless lambdas below convert to them.
    auto add = [&r](int id, void (*run)(CommandHost&), bool (*enabled)(const CommandHost&)) {
        r.add(id, CommandHandler{run, enabled});
    };
    add(kLocateBySheetNumber, LocateBySheetNumber, HasRasterAndStore);
    add(kDrawSheetFrame, DrawFrame, HasStore);
    add(kLocate, Locate, HasStore);
    add(kTransCoordinate, TransCoordinate, HasStore);
    add(kClearLocatingPoints, ClearLocating, HasStore);
    add(kSetScale, SetScale, HasStore);
    add(kOpenMatchedVectorFile, OpenMatched, HasStore);
    add(kOpenLocatingGridFile, OpenGrid, HasStore);
    add(
        kSelectCheckPoints, [](CommandHost& h) { SelectCheckPointMode(h, kLocatePoints); }, HasStore);
    add(kCheckPointError, CheckPointReport, HasStore);
    add(kSelectControlPoints, SelectControlPoints, HasStore);
    add(kRestoreControlPoints, RestoreControlPoints, HasStore);
    add(kSolveRegistration, SolveRegistration, HasRasterAndStore);
    add(kGrossError, GrossError, HasStore);
    add(kSelectRasterCheckPoints, RasterCheckPoints, HasStore);
    add(
        kSelectMapCheckPoints, [](CommandHost& h) { SelectCheckPointMode(h, kMapCheckPoints); }, HasStore);
    add(kRegistrationError, RegistrationError, HasStore);
    add(kClearCheckPoints, ClearCheckPoints, HasStore);
    add(kShowCheckPoints, ShowCheckPoints, HasStore);
}

}  // namespace kestrik
