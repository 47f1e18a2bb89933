/*
 * Implements the mouse tools that add vector shapes and text. A shared rubber-band base keeps a
 * list of client-space segments drawn in XOR. Each tool stores its press point in sheet
 * coordinates, reshapes the band on moves and, on release, checks drag length and sheet bounds
 * before adding to the vector store, ticking autosave and invalidating the view. The text tool
 * reads the angle held by the angle tool it is given and the current height kept in the store's
 * font description. Hand-drawn segments and rectangles go through the digitizing path with the
 * pen's point buffer saved around them, and AddShapeTools registers every tool, then the object
 * tools.
 */
#include "view/shape_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/canvas.h"
#include "base/operator.h"
#include "base/text_encoding.h"
#include "vector/object_edit.h"
#include "vector/object_record.h"
#include "vector/vector_store.h"
#include "view/digitizing_tools.h"
#include "view/object_tools.h"
#include "view/tool_set.h"

namespace kestrik {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Every use compares this with distances between sheet points, so it is in sheet units.
constexpr double kDragPixels = 3.0;  // a press and release closer than this is a click
// Search radius passed to FindObject when picking a circle, arc or text.
constexpr double kFindTolerance = 20.0;

// The output is cut at 95 characters; b is passed even when the format uses only one value.
std::string Format(const char* fmt, double a, double b = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// The y difference is negated so an upward drag is positive: a=(0,0), b=(1,-1) gives atan2(1,1) =
// 45 degrees.
double ScreenAngleDeg(VecPoint a, VecPoint b) { return std::atan2(-(b.y - a.y), b.x - a.x) * 180.0 / kPi; }

}  // namespace

// ---------------------------------------------------------------- rubber band

void RubberBandTool::xorBand(Canvas& canvas) const {
    // XOR drawing is its own inverse, so one call draws the band and a second call on the same
    // pixels erases it.
    for (const auto& [a, b] : m_band) canvas.xorLine(a, b);
}

void RubberBandTool::setBand(std::vector<std::pair<CanvasPoint, CanvasPoint>> band) {
    // The old band is erased before the new one is drawn, so only one band is ever on screen.
    if (m_ctx.canvas) xorBand(*m_ctx.canvas);
    m_band = std::move(band);
    if (m_ctx.canvas) xorBand(*m_ctx.canvas);
}

void RubberBandTool::drawRubberBand(Canvas& canvas) { xorBand(canvas); }

void RubberBandTool::status(const std::string& text) const {
    if (m_ctx.op) m_ctx.op->setStatus(1, text);
}

void RubberBandTool::redraw() const {
    if (m_ctx.invalidate) m_ctx.invalidate();
}

VecPoint RubberBandTool::sheet(int x, int y) const {
    return {static_cast<float>(m_ctx.sheetX(x)), static_cast<float>(m_ctx.sheetY(y))};
}

CanvasPoint RubberBandTool::client(double sx, double sy) const {
    if (!m_ctx.view) return {sx, sy};
    return {m_ctx.view->clientX(sx), m_ctx.view->clientY(sy)};
}

std::vector<std::pair<CanvasPoint, CanvasPoint>> RubberBandTool::circleBand(VecPoint c, double r) const {
    std::vector<std::pair<CanvasPoint, CanvasPoint>> out;
    // 48 chords of 7.5 degrees each; y uses minus sine, matching the upward-positive angle of
    // ScreenAngleDeg.
    constexpr int n = 48;
    for (int k = 0; k < n; ++k) {
        const double t0 = 2 * kPi * k / n, t1 = 2 * kPi * (k + 1) / n;
        out.push_back({client(c.x + r * std::cos(t0), c.y - r * std::sin(t0)),
                       client(c.x + r * std::cos(t1), c.y - r * std::sin(t1))});
    }
    return out;
}

std::vector<std::pair<CanvasPoint, CanvasPoint>> RubberBandTool::arcBand(VecPoint c, double r, VecPoint from,
                                                                         VecPoint to) const {
    const double a0 = std::atan2(-(from.y - c.y), from.x - c.x);
    double a1 = std::atan2(-(to.y - c.y), to.x - c.x);
    // The sweep always runs counter-clockwise on screen from `from` to `to`; equal angles give a
    // full turn.
    if (a1 <= a0) a1 += 2 * kPi;
    // About 12 chords per radian, kept between 2 and 96: a half turn of pi gives 37.
    const int n = std::clamp(static_cast<int>((a1 - a0) * 12), 2, 96);
    std::vector<std::pair<CanvasPoint, CanvasPoint>> out;
    for (int k = 0; k < n; ++k) {
        const double t0 = a0 + (a1 - a0) * k / n, t1 = a0 + (a1 - a0) * (k + 1) / n;
        out.push_back({client(c.x + r * std::cos(t0), c.y - r * std::sin(t0)),
                       client(c.x + r * std::cos(t1), c.y - r * std::sin(t1))});
    }
    return out;
}

// ---------------------------------------------------------------- choose angle

void ChooseAngleTool::start() {
    // Forgets any earlier choice, so the text tool falls back to its other cases until a new angle
    // is dragged.
    m_has = false;
    m_angle = 0;
    clearBand();
}

void ChooseAngleTool::OnLButtonDown(int x, int y) {
    m_from = sheet(x, y);
    status("Angle: drag to the direction");
}

void ChooseAngleTool::OnMouseMove(int x, int y) {
    if (!leftButtonDown) return;
    const VecPoint p = sheet(x, y);
    setBand({{client(m_from.x, m_from.y), client(p.x, p.y)}});
    status(Format("Angle %.1f", ScreenAngleDeg(m_from, p)));
}

void ChooseAngleTool::OnLButtonUp(int x, int y) {
    clearBand();
    const VecPoint p = sheet(x, y);
    // A drag shorter than kDragPixels leaves any earlier chosen angle in place.
    if (std::hypot(p.x - m_from.x, p.y - m_from.y) < kDragPixels) return;
    m_angle = ScreenAngleDeg(m_from, p);
    m_has = true;
    status(Format("Angle %.1f chosen", m_angle));
}

// ---------------------------------------------------------------- text input

double CurrentTextHeight(const VectorStore& store) {
    int32_t h = 0;
    // The height is the first 4 bytes of the font description, copied with memcpy because the byte
    // buffer need not be aligned for int32_t.
    std::memcpy(&h, store.environment().textStyle.font.data(), 4);
    return std::abs(static_cast<double>(h));
}

void SetCurrentTextHeight(VectorStore& store, double height) {
    // The first word of the font description is its height; negative means the height
    // of the characters themselves.
    const auto h = static_cast<int32_t>(-std::lround(std::clamp(height, 1.0, 4000.0)));
    std::memcpy(store.environment().textStyle.font.data(), &h, 4);
}

void TextInputTool::OnLButtonDown(int x, int y) {
    m_from = sheet(x, y);
    status("Text: click to place, drag to set its direction");
}

void TextInputTool::OnMouseMove(int x, int y) {
    if (!leftButtonDown && !rightButtonDown) return;
    const VecPoint p = sheet(x, y);
    setBand({{client(m_from.x, m_from.y), client(p.x, p.y)}});
    if (leftButtonDown)
        status(Format("Text angle %.1f", ScreenAngleDeg(m_from, p)));
    else
        status(Format("Text height %.1f", std::hypot(p.x - m_from.x, p.y - m_from.y)));
}

void TextInputTool::OnLButtonUp(int x, int y) {
    clearBand();
    if (!m_ctx.store || !m_ctx.op) return;
    VectorStore& s = *m_ctx.store;
    const VecPoint p = sheet(x, y);
    VecPoint second = m_from;
    // A drag gives the baseline direction directly; a click uses the chosen angle with the text
    // height as length, and otherwise the second point equals the first.
    if (std::hypot(p.x - m_from.x, p.y - m_from.y) >= kDragPixels) {
        second = p;
    } else if (m_angle && m_angle->hasAngle()) {
        const double a = m_angle->angle() * kPi / 180.0, len = std::max(1.0, CurrentTextHeight(s));
        // The y offset is subtracted because the angle counts upward as positive.
        second = {static_cast<float>(m_from.x + len * std::cos(a)), static_cast<float>(m_from.y - len * std::sin(a))};
    }
    // The text must start on the sheet; this is checked before prompting, so an off-sheet click
    // asks nothing.
    if (m_from.x < 0 || m_from.y < 0 || m_from.x > s.sheetWidth() || m_from.y > s.sheetHeight()) return;
    const auto text = m_ctx.op->prompt("Text:", "");
    if (!text) return;
    // Text settings never set up (no height yet): a readable height, and the colour of
    // the current line attributes rather than black, which vanishes on the black
    // background of the view.
    if (CurrentTextHeight(s) == 0) {
        SetCurrentTextHeight(s, kDefaultTextHeight);
        if (s.environment().textColour == 0) s.environment().textColour = m_ctx.attributes.line.colour;
    }
    // Text is stored in GB2312; the prompt returns UTF-8.
    s.AddText(m_from.x, m_from.y, utf8ToGb2312(*text), m_ctx.attributes.line, second.x, second.y);
    // When the store declines the text, nothing is autosaved or reported.
    if (s.lastAdded() == kNoRecord) return;
    s.AutosaveTick();
    status("Text stored");
    redraw();
}

void TextInputTool::OnRButtonDown(int x, int y) {
    m_from = sheet(x, y);
    status("Text height: drag its length, or click to type it");
}

void TextInputTool::OnRButtonUp(int x, int y) {
    clearBand();
    if (!m_ctx.store) return;
    const VecPoint p = sheet(x, y);
    // A right drag sets the height from its length; a shorter drag prompts with the current
    // height.
    double h = std::hypot(p.x - m_from.x, p.y - m_from.y);
    if (h < kDragPixels) {
        if (!m_ctx.op) return;
        const auto answer = m_ctx.op->prompt("Text height (pixels):", Format("%g", CurrentTextHeight(*m_ctx.store)));
        if (!answer) return;
        char* end = nullptr;
        h = std::strtod(answer->c_str(), &end);
        // Rejects input with no leading number, and !(h >= 1) also rejects NaN.
        if (end == answer->c_str() || !(h >= 1)) {
            m_ctx.op->message("The text height must be a number of at least 1.", MessageIcon::Warning);
            return;
        }
    }
    SetCurrentTextHeight(*m_ctx.store, h);
    status(Format("Text height %.0f", CurrentTextHeight(*m_ctx.store)));
}

// ---------------------------------------------------------------- lines drawn by hand

bool StoreDrawnLine(ToolContext& ctx, const std::vector<VecPoint>& pts, bool close) {
    if (!ctx.store || pts.size() < 2) return false;
    PointBuffer& b = ctx.store->pointBuffer();
    // A line under construction by the pen or the tracer stays where it was.
    const std::vector<VecPoint> kept(b.data(), b.data() + b.count());
    const JoinContext join = ctx.store->joinContext();
    const uint16_t pieceStart = ctx.store->tracker().pieceStart;
    // Cleared so the stored shape carries no join state from the line under construction.
    ctx.store->joinContext().clear();
    b.setCount(0);
    for (const VecPoint& p : pts) b.push(p);
    const bool stored = StoreDigitizedLine(ctx, close);
    b.setCount(0);
    for (const VecPoint& p : kept) b.push(p);
    ctx.store->joinContext() = join;
    ctx.store->tracker().pieceStart = pieceStart;
    return stored;
}

void AddSegmentTool::OnLButtonDown(int x, int y) {
    m_from = sheet(x, y);
    status("Segment: drag to its end");
}

void AddSegmentTool::OnMouseMove(int x, int y) {
    if (!leftButtonDown) return;
    const VecPoint p = sheet(x, y);
    setBand({{client(m_from.x, m_from.y), client(p.x, p.y)}});
    status(Format("Segment length %.1f", std::hypot(p.x - m_from.x, p.y - m_from.y)));
}

void AddSegmentTool::OnLButtonUp(int x, int y) {
    clearBand();
    const VecPoint p = sheet(x, y);
    // Segments shorter than one sheet unit are dropped.
    if (std::hypot(p.x - m_from.x, p.y - m_from.y) < 1.0) return;
    if (StoreDrawnLine(m_ctx, {m_from, p}, false)) {
        status("Segment stored");
        redraw();
    }
}

void RectangleTool::OnLButtonDown(int x, int y) {
    m_from = sheet(x, y);
    status("Rectangle: drag to the opposite corner");
}

void RectangleTool::OnMouseMove(int x, int y) {
    if (!leftButtonDown) return;
    const VecPoint p = sheet(x, y);
    const CanvasPoint a = client(m_from.x, m_from.y), b = client(p.x, m_from.y), c = client(p.x, p.y),
                      d = client(m_from.x, p.y);
    setBand({{a, b}, {b, c}, {c, d}, {d, a}});
    status(Format("Rectangle %.0f x %.0f", std::abs(p.x - m_from.x), std::abs(p.y - m_from.y)));
}

void RectangleTool::OnLButtonUp(int x, int y) {
    clearBand();
    const VecPoint p = sheet(x, y);
    // Both sides must be at least one unit, or the rectangle is dropped.
    if (std::abs(p.x - m_from.x) < 1.0f || std::abs(p.y - m_from.y) < 1.0f) return;
    // The four corners go clockwise from the press point, and close=true joins the last one back
    // to the first.
    if (StoreDrawnLine(m_ctx, {m_from, {p.x, m_from.y}, p, {m_from.x, p.y}}, true)) {
        status("Rectangle stored");
        redraw();
    }
}

// ---------------------------------------------------------------- circle and arc

namespace {

// Gives the nearest object of the requested kinds within the tolerance the current line attributes
// and marks the store modified; returns false when nothing is found.
bool GiveCurrentAttributes(ToolContext& ctx, double px, double py, int kinds) {
    if (!ctx.store) return false;
    const auto hit = FindObject(*ctx.store, px, py, kFindTolerance, kinds);
    if (!hit) return false;
    ctx.store->objectAt(hit->record)->setAttributes(ctx.attributes.line);
    ctx.store->setModified(true);
    ctx.store->AutosaveTick();
    if (ctx.invalidate) ctx.invalidate();
    return true;
}

}  // namespace

void CircleTool::OnLButtonDown(int x, int y) {
    m_centre = sheet(x, y);
    status("Circle: drag to its radius");
}

void CircleTool::OnMouseMove(int x, int y) {
    if (!leftButtonDown) return;
    const VecPoint p = sheet(x, y);
    const double r = std::hypot(p.x - m_centre.x, p.y - m_centre.y);
    setBand(circleBand(m_centre, r));
    status(Format("Circle radius %.1f", r));
}

void CircleTool::OnLButtonUp(int x, int y) {
    clearBand();
    if (!m_ctx.store) return;
    VectorStore& s = *m_ctx.store;
    const VecPoint p = sheet(x, y);
    const double r = std::hypot(p.x - m_centre.x, p.y - m_centre.y);
    // A radius under 1 or a centre off the sheet stores nothing.
    if (r < 1.0 || m_centre.x < 0 || m_centre.y < 0 || m_centre.x > s.sheetWidth() || m_centre.y > s.sheetHeight())
        return;
    s.AddCircle(m_centre.x, m_centre.y, m_ctx.attributes.line, static_cast<float>(r));
    if (s.lastAdded() == kNoRecord) return;
    s.AutosaveTick();
    status("Circle stored");
    redraw();
}

void CircleTool::OnRButtonDown(int x, int y) {
    if (GiveCurrentAttributes(m_ctx, m_ctx.sheetX(x), m_ctx.sheetY(y), kFindCircle)) status("Circle attributes set");
}

void ArcTool::start() {
    m_stage = 0;
    clearBand();
}

void ArcTool::OnLButtonDown(int x, int y) {
    // The press that ends the arc is ignored, so the arc is finished on release.
    if (m_stage == 2) return;  // the end point is taken on release
    m_centre = sheet(x, y);
    m_stage = 1;
    status("Arc: drag from the centre to the start point");
}

void ArcTool::OnMouseMove(int x, int y) {
    const VecPoint p = sheet(x, y);
    if (m_stage == 1 && leftButtonDown) {
        const double r = std::hypot(p.x - m_centre.x, p.y - m_centre.y);
        auto band = circleBand(m_centre, r);
        // Adds a radius line from the centre to the cursor so the start point shows.
        band.push_back({client(m_centre.x, m_centre.y), client(p.x, p.y)});
        setBand(std::move(band));
        status(Format("Arc radius %.1f", r));
    } else if (m_stage == 2) {
        setBand(arcBand(m_centre, m_radius, m_start, p));
        status("Arc: click its end point (right button drops it)");
    }
}

void ArcTool::OnLButtonUp(int x, int y) {
    if (!m_ctx.store) return;
    VectorStore& s = *m_ctx.store;
    const VecPoint p = sheet(x, y);
    if (m_stage == 1) {
        clearBand();
        m_radius = std::hypot(p.x - m_centre.x, p.y - m_centre.y);
        // A failed first stage resets to stage 0, so the next press starts a new arc.
        if (m_radius < 1.0 || m_centre.x < 0 || m_centre.y < 0 || m_centre.x > s.sheetWidth() ||
            m_centre.y > s.sheetHeight()) {
            m_stage = 0;
            return;
        }
        m_start = p;
        m_stage = 2;
        status("Arc: click its end point (right button drops it)");
        return;
    }
    if (m_stage != 2) return;
    clearBand();
    m_stage = 0;
    // The end point is taken on the circle in the direction of the click.
    const double d = std::hypot(p.x - m_centre.x, p.y - m_centre.y);
    // Projects the click onto the circle: centre (0,0), radius 10 and a click at (3,4) give d 5
    // and an end at (6,8); a click on the centre is dropped.
    if (d < 1e-6) return;
    const VecPoint end{static_cast<float>(m_centre.x + (p.x - m_centre.x) * m_radius / d),
                       static_cast<float>(m_centre.y + (p.y - m_centre.y) * m_radius / d)};
    s.AddArc(m_centre.x, m_centre.y, m_ctx.attributes.line, static_cast<float>(m_radius), m_start.x, m_start.y, end.x,
             end.y);
    if (s.lastAdded() == kNoRecord) return;
    s.AutosaveTick();
    status("Arc stored");
    redraw();
}

void ArcTool::OnRButtonDown(int x, int y) {
    // While an arc is in progress the right button cancels it; only in stage 0 does it give
    // attributes to an arc.
    if (m_stage != 0) {
        m_stage = 0;
        clearBand();
        status("Arc dropped");
        return;
    }
    if (GiveCurrentAttributes(m_ctx, m_ctx.sheetX(x), m_ctx.sheetY(y), kFindArc)) status("Arc attributes set");
}

// ---------------------------------------------------------------- edit text

void EditTextTool::OnLButtonDown(int x, int y) {
    if (!m_ctx.store || !m_ctx.op) return;
    VectorStore& s = *m_ctx.store;
    const auto hit = FindObject(s, m_ctx.sheetX(x), m_ctx.sheetY(y), kFindTolerance, kFindText);
    if (!hit) {
        status("No text here");
        return;
    }
    // Stored text is GB2312 and is shown for editing as UTF-8.
    const std::string old = gb2312ToUtf8(s.objectAt(hit->record)->text());
    const auto text = m_ctx.op->prompt("Text:", old);
    if (!text) return;
    std::string gb = utf8ToGb2312(*text);
    while (!gb.empty() && gb.back() == ' ') gb.pop_back();
    if (gb.empty() || *text == old) return;
    s.objectAt(hit->record)->setText(gb);
    s.setModified(true);
    s.AutosaveTick();
    status("Text changed");
    redraw();
}

// ---------------------------------------------------------------- the tool set

void AddShapeTools(ToolSet& tools, ToolContext& ctx) {
    auto angle = std::make_unique<ChooseAngleTool>(ctx);
    // The raw pointer is taken before ownership moves to the tool set, so the text tool can read
    // the chosen angle.
    const ChooseAngleTool* angleTool = angle.get();
    tools.add(kToolChooseAngle, std::move(angle));
    tools.add(kToolTextInput, std::make_unique<TextInputTool>(ctx, angleTool));
    tools.add(kToolAddSegment, std::make_unique<AddSegmentTool>(ctx));
    tools.add(kToolRectangle, std::make_unique<RectangleTool>(ctx));
    tools.add(kToolCircle, std::make_unique<CircleTool>(ctx));
    tools.add(kToolArc, std::make_unique<ArcTool>(ctx));
    tools.add(kToolEditText, std::make_unique<EditTextTool>(ctx));
    // The object tools are registered after the shape tools, into the same set.
    AddObjectTools(tools, ctx);
}

}  // namespace kestrik
