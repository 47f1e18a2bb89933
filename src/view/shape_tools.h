// The drawing tools of the second tool bar: choose angle (32806), text input (32830),
// add segment (32877), rectangle (32897), circle (32931), arc (32967) and edit text
// (32970). Each draws its rubber band with XOR lines while a button is held and
// writes what it is doing into status pane 1.
#pragma once

#include <string>
#include <vector>

#include "vector/line_record.h"
#include "view/tool.h"

namespace kestrik {

class ToolSet;

inline constexpr int kToolChooseDirection = 32786;
inline constexpr int kToolChooseAngle = 32806;
inline constexpr int kToolTextInput = 32830;
inline constexpr int kToolAddSegment = 32877;
inline constexpr int kToolRectangle = 32897;
inline constexpr int kToolCircle = 32931;
inline constexpr int kToolPointSymbolDirection = 32964;
inline constexpr int kToolArc = 32967;
inline constexpr int kToolEditText = 32970;

// A tool whose rubber band is a set of XOR segments in client coordinates: setting a
// new band erases the old one; after a repaint (which wipes it) the band is drawn again.
class RubberBandTool : public Tool {
public:
    using Tool::Tool;
    void drawRubberBand(Canvas& canvas) override;
    const std::vector<std::pair<CanvasPoint, CanvasPoint>>& band() const { return m_band; }

protected:
    void setBand(std::vector<std::pair<CanvasPoint, CanvasPoint>> band);
    void clearBand() { setBand({}); }
    void status(const std::string& text) const;
    void redraw() const;
    // Sheet pixel of a client point.
    VecPoint sheet(int x, int y) const;
    CanvasPoint client(double sx, double sy) const;
    // The band of a circle (48 chords) and of an arc (counter-clockwise on the screen).
    std::vector<std::pair<CanvasPoint, CanvasPoint>> circleBand(VecPoint c, double r) const;
    std::vector<std::pair<CanvasPoint, CanvasPoint>> arcBand(VecPoint c, double r, VecPoint from, VecPoint to) const;

private:
    void xorBand(Canvas& canvas) const;
    std::vector<std::pair<CanvasPoint, CanvasPoint>> m_band;
};

// Left drag: the angle from the press to the release point (degrees, counter-clockwise
// from east as seen on the screen); used by the text input for texts placed by a click.
class ChooseAngleTool : public RubberBandTool {
public:
    using RubberBandTool::RubberBandTool;
    void start() override;
    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::Cross; }
    bool hasAngle() const { return m_has; }
    double angle() const { return m_angle; }

private:
    VecPoint m_from{};
    bool m_has = false;
    double m_angle = 0;
};

// Left button: press at the text's first reference point; a click places the text at
// the chosen angle (horizontal when none), a drag sets its direction (the release
// point is the second reference point). The text is asked for. Right button: a drag
// sets the height of new texts to its length, a click asks for the height.
class TextInputTool : public RubberBandTool {
public:
    TextInputTool(ToolContext& ctx, const ChooseAngleTool* angle) : RubberBandTool(ctx), m_angle(angle) {}
    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::Cross; }

private:
    const ChooseAngleTool* m_angle;
    VecPoint m_from{};
};

// The height given to texts while the text settings have none.
inline constexpr double kDefaultTextHeight = 20.0;

// The height (sheet pixels) new texts get, kept in the store's current font.
double CurrentTextHeight(const VectorStore& store);
void SetCurrentTextHeight(VectorStore& store, double height);

// Stores `pts` as a line drawn by hand (current line attributes, symbol and width,
// joins of the digitizing tools), leaving the point buffer of a line under
// construction as it was. False when nothing was stored.
bool StoreDrawnLine(ToolContext& ctx, const std::vector<VecPoint>& pts, bool close);

// Left drag: a straight line segment from the press to the release point.
class AddSegmentTool : public RubberBandTool {
public:
    using RubberBandTool::RubberBandTool;
    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;

private:
    VecPoint m_from{};
};

// Left drag: a closed rectangular line with the press and release points as corners.
class RectangleTool : public RubberBandTool {
public:
    using RubberBandTool::RubberBandTool;
    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;

private:
    VecPoint m_from{};
};

// Left drag: a circle centred at the press point through the release point. Right
// button: the circle there takes the current line attributes.
class CircleTool : public RubberBandTool {
public:
    using RubberBandTool::RubberBandTool;
    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;

private:
    VecPoint m_centre{};
};

// Left drag from the centre to the start point, then a left click at the end point:
// the arc runs counter-clockwise on the screen from start to end. Right button: while
// an arc is under construction it is dropped, else the arc there takes the current
// line attributes.
class ArcTool : public RubberBandTool {
public:
    using RubberBandTool::RubberBandTool;
    void start() override;
    void OnLButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    int stage() const { return m_stage; }

private:
    int m_stage = 0;  // 0 idle, 1 dragging the radius, 2 waiting for the end point
    VecPoint m_centre{}, m_start{};
    double m_radius = 0;
};

// Left button: the text there is asked for again and replaced (an empty answer keeps it).
class EditTextTool : public RubberBandTool {
public:
    using RubberBandTool::RubberBandTool;
    void OnLButtonDown(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::Cross; }
};

// Creates the tools of this file and of object_tools.h in the tool set.
void AddShapeTools(ToolSet& tools, ToolContext& ctx);

}  // namespace kestrik
