/*
 * Runs the contour menu commands (line and point elevation checks, elevation colours, showing
 * elevations while moving, the sheet quality report) and the click and drag elevation assignment
 * of the line attribute tool. Each command reads its values from the operator through h.op forms
 * and prompts, keeps them in the document's ContourCheckState and runs its work under a wait
 * cursor. The line and point checks are given ShowContradiction as their callback, which moves the
 * view to a reported pair, marks it on the canvas and asks whether to go on. AddContourCommands
 * registers the handlers with HasStore as their enabling test. InstallContourTool keeps the host's
 * address in the tool's callbacks, so the host must outlive that tool.
 */
#include "app/contour_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/canvas.h"
#include "base/message_text.h"
#include "base/text_encoding.h"
#include "contour/contour_assign.h"
#include "contour/contour_colour.h"
#include "contour/sheet_quality.h"
#include "raster/raster_image.h"
#include "symbols/symbol_text.h"
#include "vector/vector_store.h"
#include "view/edit_tools.h"
#include "view/tool_set.h"

namespace kestrik {

namespace {

using namespace contour_cmd;

constexpr uint32_t kCyan = 0xFFFF00;  // 0x00BBGGRR
constexpr uint32_t kRed = 0x0000FF;

// Used both inside handlers and as the enabling test of every registered command, so these
// commands stay disabled while no vector store is loaded.
bool HasStore(const CommandHost& h) { return h.doc.store() != nullptr; }

// %g gives the shortest form for the prompt defaults, e.g. 10.0 becomes "10" and 0.5 stays "0.5";
// values with more than six significant digits are rounded.
std::string Number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// A positive finite number typed by the operator, or nullopt.
std::optional<double> PositiveNumber(const std::string& text) {
    const auto v = symbol_text::parseReal(text);
    // !(*v > 0) also turns away NaN, because any comparison with NaN is false.
    if (!v || !(*v > 0)) return std::nullopt;
    return v;
}

// Scrolls the view so that sheet point (x, y) is in the middle of the window.
void CentreView(Viewport& v, double x, double y) {
    // The scale is sheet units per client pixel. For example, width 800, scale 2 and x = 1000 give
    // an origin x of 1000 - 400 * 2 = 200. The origin is clamped at 0, so a point near the top
    // left is not centred.
    const double s = v.scale();
    v.setOrigin(static_cast<int>(std::max(0.0, x - v.clientWidth() / 2.0 * s)),
                static_cast<int>(std::max(0.0, y - v.clientHeight() / 2.0 * s)));
}

// Brings the sheet point into view (centring on it when it is outside) and has the
// view painted again; what is drawn on the canvas afterwards shows over it until the
// next repaint.
void ShowPlace(CommandHost& h, double x, double y) {
    ToolContext& t = h.tools;
    if (t.view) {
        const SheetRect r = t.view->visibleRect();
        // The test is half open, so a point exactly on the right or bottom edge counts as outside
        // and is centred.
        if (!(x >= r.left && x < r.right && y >= r.top && y < r.bottom)) {
            CentreView(*t.view, x, y);
            t.syncView();
        }
    }
    // The tool context's own change callback is preferred; the host's redraw is the fallback when
    // none is set.
    if (t.viewChanged)
        t.viewChanged();
    else
        h.redraw();
}

// half is the arm length in client pixels on each side of p, so half = 15 gives a cross 30 pixels
// wide.
void DrawCross(Canvas& c, CanvasPoint p, double half, const Pen& pen) {
    c.line({p.x - half, p.y}, {p.x + half, p.y}, pen);
    c.line({p.x, p.y - half}, {p.x, p.y + half}, pen);
}

// Needs t.view to be non-null; every caller checks it first.
CanvasPoint ClientOf(const ToolContext& t, VecPoint p) { return {t.view->clientX(p.x), t.view->clientY(p.y)}; }

// The question whether the sheet has a second interval and, on yes, its value (a
// cancelled prompt keeps the first interval). False, after `refused`, for a value
// that is not a positive number.
bool AskSecondInterval(CommandHost& h, MessageId question, MessageId label, MessageId refused) {
    // Callers set secondInterval equal to the first interval just before this, so accepting the
    // default keeps a single interval. Answering no also returns true with the value unchanged.
    ContourCheckState& st = h.doc.contourCheck();
    if (!h.op.askYesNo(MessageText(question))) return true;
    const auto typed = h.op.prompt(MessageText(label), Number(st.secondInterval));
    if (!typed) return true;
    const auto second = PositiveNumber(*typed);
    if (!second) {
        h.op.message(MessageText(refused), MessageIcon::Warning);
        return false;
    }
    st.secondInterval = *second;
    return true;
}

// ---- the line check

void RunLine(CommandHost& h) {
    VectorStore* s = h.doc.store();
    if (!s) return;
    // No reset happens here, so the check resumes from the progress kept in ContourCheckState. The
    // wait cursor's scope closes before the finish message is shown.
    CheckEnd end;
    {
        WaitCursor wait(h.op);
        end = RunLineCheck(*s, h.doc.contourCheck(),
                           [&h](const Contradiction& c) { return ShowContradiction(h, c); });
    }
    // Only a finished run is announced; any other end value (such as the operator quitting at a
    // contradiction) returns silently.
    if (end == CheckEnd::Finished) h.op.message(MessageText(MessageId::FinishCheckContour));
}

void StartLineCheck(CommandHost& h) {
    if (!HasStore(h)) return;
    ContourCheckState& st = h.doc.contourCheck();
    Form f;
    f.title = "Please Input:";
    f.fields.push_back(
        MakeFormField(FormField::Kind::Real, "interval", std::string(MessageText(MessageId::ContourDistM)), Number(st.contourInterval)));
    f.fields.push_back(MakeFormField(FormField::Kind::Integer, "step", std::string(MessageText(MessageId::StepPixel)),
                                     std::to_string(st.checkStep)));
    if (!h.op.fillForm(f)) return;
    // The step is parsed as a real number, so "2.7" is accepted and truncated to 2. f.find is not
    // checked for null because both fields were added above.
    const auto interval = symbol_text::parseReal(f.find("interval")->value);
    const auto step = symbol_text::parseReal(f.find("step")->value);
    if (!interval || !step) {
        h.op.message(MessageText(MessageId::InputValueError), MessageIcon::Warning);
        return;
    }
    // A step of 0 would examine one scan line for ever; a negative interval matches
    // no pair of contours.
    if (*interval == 0 || std::trunc(*step) <= 0) {
        h.op.message(MessageText(MessageId::ValueIsZero), MessageIcon::Warning);
        return;
    }
    // The 1e6 cap keeps the truncated step inside int range for the cast below.
    if (*interval < 0 || *step > 1e6) {
        h.op.message(MessageText(MessageId::InputValueError), MessageIcon::Warning);
        return;
    }
    st.contourInterval = *interval;
    st.secondInterval = *interval;
    st.checkStep = static_cast<int>(std::trunc(*step));
    if (!AskSecondInterval(h, MessageId::HaveSecondContourDist, MessageId::SecondContourDist,
                           MessageId::InputValueError))
        return;
    // Reached only after every value is accepted. A refused second interval returns before it,
    // although the interval and step have already been stored.
    st.resetLineCheck();
    RunLine(h);
}

void ContinueLineCheck(CommandHost& h) {
    if (!HasStore(h)) return;
    ContourCheckState& st = h.doc.contourCheck();
    const auto typed = h.op.prompt(MessageText(MessageId::StepPixel), std::to_string(st.checkStep));
    if (!typed) return;
    const auto step = symbol_text::parseReal(*typed);
    // Unlike StartLineCheck, a bad or cancelled step is dropped without a message.
    if (!step || std::trunc(*step) <= 0 || *step > 1e6) return;
    st.checkStep = static_cast<int>(std::trunc(*step));
    RunLine(h);
}

// ---- the point check

void RunPoints(CommandHost& h) {
    VectorStore* s = h.doc.store();
    if (!s) return;
    CheckEnd end;
    {
        WaitCursor wait(h.op);
        end = RunPointCheck(*s, h.doc.contourCheck(),
                            [&h](const Contradiction& c) { return ShowContradiction(h, c); });
    }
    // Same pattern as RunLine. It is also registered directly as the continue command, so
    // continuing the point check asks nothing.
    if (end == CheckEnd::Finished) h.op.message(MessageText(MessageId::FinishCheck));
}

void StartPointCheck(CommandHost& h) {
    if (!HasStore(h)) return;
    ContourCheckState& st = h.doc.contourCheck();
    const auto typed = h.op.prompt(MessageText(MessageId::ContourDistM), Number(st.contourInterval));
    if (!typed) return;
    // Zero, negative and unparsable values all get the ContourDistIsZero warning.
    const auto interval = PositiveNumber(*typed);
    if (!interval) {
        h.op.message(MessageText(MessageId::ContourDistIsZero), MessageIcon::Warning);
        return;
    }
    st.contourInterval = *interval;
    st.secondInterval = *interval;
    if (!AskSecondInterval(h, MessageId::HaveSecondContourDistNoDot, MessageId::SecondContourDistNoDot,
                           MessageId::ContourDistIsZero))
        return;
    st.resetPointCheck();
    RunPoints(h);
}

// ---- elevation colours

void ContourColours(CommandHost& h) {
    VectorStore* s = h.doc.store();
    if (!s) return;
    using K = FormField::Kind;
    const std::string layer = std::to_string(h.doc.environment().currentLayer);
    Form f;
    f.title = "Please Input:";
    // The interval default is a fixed 10.0, not the check state's interval, and both layer fields
    // start at the current layer.
    f.fields.push_back(MakeFormField(K::Real, "interval", "等高距(m)：", "10.0"));
    f.fields.push_back(MakeFormField(K::Label, "indexTitle", "计曲线", ""));
    f.fields.push_back(MakeFormField(K::Text, "indexUserId", "UserID", ""));
    f.fields.push_back(MakeFormField(K::Integer, "indexLayer", "层号", layer));
    f.fields.push_back(MakeFormField(K::Check, "changeIndex", "改变计曲线的UserID和层号", "1"));
    f.fields.push_back(MakeFormField(K::Label, "intermediateTitle", "首曲线", ""));
    f.fields.push_back(MakeFormField(K::Text, "intermediateUserId", "UserID", ""));
    f.fields.push_back(MakeFormField(K::Integer, "intermediateLayer", "层号", layer));
    f.fields.push_back(MakeFormField(K::Check, "changeIntermediate", "改变首曲线的UserID和层号", "1"));
    // The colour table the lines take.
    f.fields.push_back(MakeFormField(K::Label, "colours",
                                     "颜色: 计曲线 红; 首曲线 绿, 黄, 青, 灰 (由低到高); 不在等高距上 白", ""));
    if (!h.op.fillForm(f)) return;
    ContourColourOptions o;
    const auto interval = PositiveNumber(f.find("interval")->value);
    // An interval is also refused when ContourClass returns a negative result for elevation 0 with
    // it.
    if (!interval || ContourClass(0, *interval) < 0) {
        h.op.message(MessageText(MessageId::ContourDistIsZero), MessageIcon::Warning);
        return;
    }
    o.interval = *interval;
    o.changeIndex = f.find("changeIndex")->checked();
    o.changeIntermediate = f.find("changeIntermediate")->checked();
    // Layers must be integers in 0..254. An invalid layer matters only when its change box is
    // ticked; otherwise 0 is stored and not used for a change.
    const auto indexLayer = symbol_text::parseInteger(f.find("indexLayer")->value, 0, 254);
    const auto intermediateLayer = symbol_text::parseInteger(f.find("intermediateLayer")->value, 0, 254);
    if ((o.changeIndex && !indexLayer) || (o.changeIntermediate && !intermediateLayer)) {
        h.op.message(MessageText(MessageId::LayerNoErrorRange), MessageIcon::Warning);
        return;
    }
    o.indexLayer = static_cast<int>(indexLayer.value_or(0));
    o.intermediateLayer = static_cast<int>(intermediateLayer.value_or(0));
    // The 20 limit applies to the GB2312 bytes, so about ten Chinese characters at two bytes each
    // fit.
    o.indexUserId = utf8ToGb2312(f.find("indexUserId")->value);
    o.intermediateUserId = utf8ToGb2312(f.find("intermediateUserId")->value);
    if (o.indexUserId.size() > 20 || o.intermediateUserId.size() > 20) {
        h.op.message(MessageText(MessageId::InputValueError), MessageIcon::Warning);
        return;
    }
    {
        WaitCursor wait(h.op);
        SetContourColours(*s, o);
    }
    h.redraw();
}

// ---- showing elevations while the mouse moves

LineAttributeTool* LineTool(CommandHost& h) {
    // Null when there is no tool set or the tool under that id is not a LineAttributeTool.
    if (!h.toolSet) return nullptr;
    return dynamic_cast<LineAttributeTool*>(h.toolSet->tool(kToolLineAttribute));
}

void ShowElevationWhileMoving(CommandHost& h) {
    LineAttributeTool* t = LineTool(h);
    // The question is asked even without the tool. On yes, the line attribute tool also becomes
    // the current tool.
    const bool on = h.op.askYesNo(MessageText(MessageId::ShowLineContour));
    if (t) t->showElevationWhileMoving = on;
    if (on && h.toolSet) h.toolSet->choose(kToolLineAttribute);
}

// ---- the sheet quality report

std::string Describe(const QualityItem& it) {
    // Text longer than the 256-byte buffer is cut off by snprintf. Coordinates are printed rounded
    // to whole units.
    char buf[256];
    switch (it.kind) {
        case QualityIssue::LineContradiction:
        case QualityIssue::PointContradiction:
            std::snprintf(buf, sizeof buf, "%s: %g  %g at (%.0f, %.0f) and (%.0f, %.0f)", QualityIssueName(it.kind),
                          it.elevation, it.otherElevation, double{it.at.x}, double{it.at.y}, double{it.other.x},
                          double{it.other.y});
            break;
        case QualityIssue::ShortLine:
            std::snprintf(buf, sizeof buf, "%s: %.1f px at (%.0f, %.0f)", QualityIssueName(it.kind), it.length,
                          double{it.at.x}, double{it.at.y});
            break;
        case QualityIssue::UncoveredInk:
            std::snprintf(buf, sizeof buf, "%s: %zu px around (%.0f, %.0f)", QualityIssueName(it.kind), it.count,
                          double{it.at.x}, double{it.at.y});
            break;
        default:
            std::snprintf(buf, sizeof buf, "%s at (%.0f, %.0f)", QualityIssueName(it.kind), double{it.at.x},
                          double{it.at.y});
            break;
    }
    return buf;
}

void SheetQuality(CommandHost& h) {
    VectorStore* s = h.doc.store();
    if (!s) return;
    ContourCheckState& st = h.doc.contourCheck();
    Form f;
    f.title = "图幅质量检查";
    f.fields.push_back(MakeFormField(FormField::Kind::Real, "interval", std::string(MessageText(MessageId::ContourDistM)),
                                     Number(st.contourInterval)));
    f.fields.push_back(MakeFormField(FormField::Kind::Real, "second", std::string(MessageText(MessageId::SecondContourDist)),
                                     Number(st.secondInterval)));
    if (!h.op.fillForm(f)) return;
    const auto interval = PositiveNumber(f.find("interval")->value);
    const auto second = PositiveNumber(f.find("second")->value);
    if (!interval || !second) {
        h.op.message(MessageText(MessageId::ContourDistIsZero), MessageIcon::Warning);
        return;
    }
    SheetQualityOptions o;
    o.contourInterval = *interval;
    o.secondInterval = *second;
    o.checkStep = st.checkStep;
    BitPlane plane;
    // Only a 1-bit raster supplies a bit plane; otherwise plane.bits stays null and the check gets
    // no plane.
    if (h.doc.raster() && h.doc.raster()->bitsPerPixel() == 1) plane = h.doc.rasterImage().bitPlane();
    SheetQualityReport report;
    {
        WaitCursor wait(h.op);
        report = CheckSheetQuality(*s, plane.bits ? &plane : nullptr, o);
    }
    // The verdict first; then the places one by one, each centred in the view.
    Form summary;
    summary.title = "图幅质量";
    summary.fields.push_back(MakeFormField(FormField::Kind::Label, "verdict", report.verdict(), ""));
    // With no items, the verdict is shown in a plain message and the summary form is skipped.
    if (report.items.empty()) {
        h.op.message(report.verdict());
        return;
    }
    SetFormButtons(summary, "逐个查看", "关闭");
    if (!h.op.fillForm(summary)) return;
    for (size_t i = 0; i < report.items.size(); ++i) {
        const QualityItem& it = report.items[i];
        ToolContext& t = h.tools;
        if (t.view) {
            // Centring first means every item is centred even when it is already visible;
            // ShowPlace then finds it inside and only asks for a repaint.
            CentreView(*t.view, it.at.x, it.at.y);
            t.syncView();
        }
        ShowPlace(h, it.at.x, it.at.y);
        // Each place gets a red cross. A contradiction also gets a cyan dotted line to its other
        // place and a second cross there.
        if (t.canvas && t.view) {
            const Pen pen{kRed, 1, PenStyle::Solid};
            DrawCross(*t.canvas, ClientOf(t, it.at), 15, pen);
            if (it.kind == QualityIssue::LineContradiction || it.kind == QualityIssue::PointContradiction) {
                t.canvas->line(ClientOf(t, it.at), ClientOf(t, it.other), Pen{kCyan, 1, PenStyle::Dot});
                DrawCross(*t.canvas, ClientOf(t, it.other), 15, pen);
            }
        }
        Form step;
        step.title = "图幅质量 " + std::to_string(i + 1) + "/" + std::to_string(report.items.size());
        step.fields.push_back(MakeFormField(FormField::Kind::Label, "item", Describe(it), ""));
        // The last item's button reads finish. Closing any step form ends the walk through the
        // items.
        SetFormButtons(step, i + 1 < report.items.size() ? "下一个" : "完成", "关闭");
        if (!h.op.fillForm(step)) break;
    }
}

}  // namespace

// Returns the operator's answer: true for continue, false for quit. The running check receives
// this as the callback's result. The view is centred only when the first point lies outside it,
// and the two elevations are written 10 pixels below and right of the first point.
bool ShowContradiction(CommandHost& h, const Contradiction& c) {
    ShowPlace(h, c.first.x, c.first.y);
    ToolContext& t = h.tools;
    if (t.canvas && t.view) {
        const CanvasPoint a = ClientOf(t, c.first), b = ClientOf(t, c.second);
        char buf[96];
        std::snprintf(buf, sizeof buf, "%g  %g", c.firstElevation, c.secondElevation);
        t.canvas->text({a.x + 10, a.y + 10}, buf, kCyan, 14, 0);
        const Pen dotted{kCyan, 1, PenStyle::Dot};
        t.canvas->line(a, b, dotted);
        DrawCross(*t.canvas, a, 15, dotted);
        DrawCross(*t.canvas, b, 15, dotted);
    }
    Form f;
    f.title = "Value Error";
    SetFormButtons(f, "继续", "退出");
    return h.op.fillForm(f);
}

void ContourAssignClick(CommandHost& h, RecordOffset line) {
    VectorStore* s = h.doc.store();
    if (!s) return;
    AttributeState& a = h.tools.attributes;
    // AssignToLine returns the changed records. When it returns none, the elevation is not
    // advanced.
    const auto changed = AssignToLine(*s, line, a.line, s->environment().currentLineSymbol);
    if (changed.empty()) return;
    if (a.line.hasElevation()) a.line.elevation += a.increment;
    h.redraw();
}

void ContourAssignDrag(CommandHost& h, double x0, double y0, double x1, double y1) {
    VectorStore* s = h.doc.store();
    if (!s) return;
    AttributeState& a = h.tools.attributes;
    CrossingList list;
    // list is passed in for AssignAlongSegment to fill with the crossings it finds.
    const DragAssignment r =
        AssignAlongSegment(*s, x0, y0, x1, y1, a.line, a.increment, s->environment().currentLineSymbol, list);
    switch (r.outcome) {
        case DragAssignment::Outcome::TooManyCrossings:
            return;  // nothing assigned
        case DragAssignment::Outcome::SameContourTwice: {
            // This outcome relies on places holding at least one crossing. Every place gets a
            // small red cross with 4-pixel arms before the warning.
            ShowPlace(h, r.places[0].at.x, r.places[0].at.y);
            ToolContext& t = h.tools;
            if (t.canvas && t.view)
                for (const DragCrossing& p : r.places) DrawCross(*t.canvas, ClientOf(t, p.at), 4, Pen{kRed, 1, PenStyle::Solid});
            h.op.message(MessageText(MessageId::SameLineIsAssignedDifferentContour), MessageIcon::Warning);
            return;
        }
        case DragAssignment::Outcome::Assigned:
            break;
    }
    h.redraw();
    // The message text is itself a printf format that takes one long, the number of lines crossed.
    // That is why the non-literal format warning is silenced around the call.
    const std::string fmt(MessageText(MessageId::LinesBeAssignedContour));
    char buf[128];
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    std::snprintf(buf, sizeof buf, fmt.c_str(), static_cast<long>(r.crossed));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    h.op.message(buf);
}

void InstallContourTool(ToolSet& tools, CommandHost& host) {
    // Returns without wiring anything when the tool is missing or of another type; clicks and
    // drags then do no assignment here.
    auto* t = dynamic_cast<LineAttributeTool*>(tools.tool(kToolLineAttribute));
    if (!t) return;
    CommandHost* h = &host;
    t->assignClick = [h](RecordOffset line) { ContourAssignClick(*h, line); };
    t->assignDrag = [h](double x0, double y0, double x1, double y1) { ContourAssignDrag(*h, x0, y0, x1, y1); };
}

void AddContourCommands(CommandRegistry& r) {
    // Wraps plain function pointers so that every handler shares HasStore as its enabling test.
    auto add = [&r](int id, void (*fn)(CommandHost&)) { r.add(id, CommandHandler{fn, HasStore}); };
    add(kStartLineCheck, StartLineCheck);
    add(kContinueLineCheck, ContinueLineCheck);
    add(kStartPointCheck, StartPointCheck);
    add(kContinuePointCheck, RunPoints);
    add(kContourColours, ContourColours);
    add(kShowElevationWhileMoving, ShowElevationWhileMoving);
    add(kSheetQuality, SheetQuality);
}

}  // namespace kestrik
