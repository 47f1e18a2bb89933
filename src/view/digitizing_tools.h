// The tools that build a line in the store's PointBuffer and store it: the curve
// trace (32788 stops at crossings, 32898 runs on by inertia; one object), the dashed
// (33013), dotted (33014) and straight-line (33015) traces and the vector pen
// (32790). Also the vector eraser (32789) and the vertex tools (33007 delete segment,
// 33016 delete vertex, 33009 insert vertex, 33011 move vertex), which the same call
// adds to the tool set.
//
// The trace tools' left button traces on the skeleton, their right button appends a
// straight segment to the clicked point; a rubber band runs from the line's last
// point to the mouse. The view's keys finish the line (Enter open; D, H, C closed),
// mark its last point (B), delete the marked point (E) and take back the last piece
// (U).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "raster/bit_plane.h"
#include "vectorize/interactive_trace.h"
#include "view/tool.h"

namespace kestrik {

class ToolSet;

inline constexpr int kToolTrace = 32788;
inline constexpr int kToolInertialTrace = 32898;
inline constexpr int kToolDashedTrace = 33013;
inline constexpr int kToolDottedTrace = 33014;
inline constexpr int kToolStraightTrace = 33015;
inline constexpr int kToolDeleteSegment = 33007;
inline constexpr int kToolDeleteVertex = 33016;
inline constexpr int kToolInsertVertex = 33009;
inline constexpr int kToolMoveVertex = 33011;

// What the digitizing tools need of the document; the front end fills these.
struct DigitizingHooks {
    // True when the document has a raster (the traces do nothing without one).
    std::function<bool()> hasRaster;
    // Makes sure the skeleton is there (thinning it or loading its file as the operator
    // agrees) and returns it, rows bottom-up; nullopt when there is none.
    std::function<std::optional<BitPlane>()> skeleton;
    // The document's tracing settings (curvature factor, map type, crossing treatment).
    std::function<TraceSettings()> settings;
    // The vector pen's left button snaps to line ends.
    std::function<bool()> penSnapsToEnds;
    // Stores the line under construction (close: as a closed line). Empty: the plain
    // store, which refuses sheets that ask for attribute-checked joins.
    std::function<bool(bool close)> storeLine;
    // Whether the sheet pixel (x, y) is shown as raster ink (the eraser repaints it so).
    std::function<bool(double x, double y)> rasterInkAt;
};

// State shared by the digitizing tools and the view's keys.
struct DigitizingShared {
    DigitizingHooks hooks;
    DashState dashes;      // carries over between dashed and dotted traces
    int markedVertex = -1;  // the point marked with B, or -1
};

// Stores the PointBuffer as the current line: AddDigitizedLine with the current line
// attributes when the sheet's flag is above 1e-6, one edit counted for the automatic
// save. A sheet whose flag asks for attribute-checked joins (1e-6 or less) is refused
// with a message and the line stays in the buffer. False when nothing was stored.
bool StoreDigitizedLine(ToolContext& ctx, bool close);

// Base of the line-building tools: rubber band, finishing and the editing keys.
class DigitizingTool : public Tool {
public:
    DigitizingTool(ToolContext& ctx, std::shared_ptr<DigitizingShared> shared) : Tool(ctx), m_shared(std::move(shared)) {}

    void OnMouseMove(int x, int y) override;
    void drawRubberBand(Canvas& canvas) override;
    ToolCursor cursor() const override { return ToolCursor::Cross; }

    // Enter (open) and D, H, C (closed).
    bool finishLine(bool close);
    // E: removes the marked point (B) from the line and marks the new last point.
    bool deleteMarkedVertex();
    // U: takes back the last piece appended.
    bool undoPiece();

    DigitizingShared& shared() { return *m_shared; }

protected:
    // Client point to sheet pixel; false outside the sheet.
    bool toSheet(int x, int y, VecPoint& p) const;
    bool building() const;
    // After points were appended: the band starts again at the new end, which is
    // scrolled into sight.
    void appended(VecPoint end);
    // The trace tools' right button: a straight segment to the point (no snapping).
    void straightSegment(int x, int y);
    void noRoom();
    void redraw();
    // Draws the band from the line's last point to the mouse; false when there is none.
    bool bandLine(Canvas& canvas) const;

    std::shared_ptr<DigitizingShared> m_shared;
    int m_mouseX = 0, m_mouseY = 0;
    bool m_band = false;  // the rubber band is drawn on the canvas now
};

// The curve, straight, dashed and dotted traces.
class TraceTool : public DigitizingTool {
public:
    enum class Kind { Curve, Straight, Dashed, Dotted };
    TraceTool(ToolContext& ctx, std::shared_ptr<DigitizingShared> shared, Kind kind, const ToolSet* tools = nullptr)
        : DigitizingTool(ctx, std::move(shared)), m_kind(kind), m_tools(tools) {}
    void start() override;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override { straightSegment(x, y); }
    bool stopAtCrossings = true;  // the curve trace: 32788 stops, 32898 runs on

private:
    Kind m_kind;
    const ToolSet* m_tools;
};

// The vector pen: left button a point (snapping to line ends when the document asks
// for it), right button click a point snapped to a line end, which stores the line at
// once when it joins another line's end.
class VectorPenTool : public DigitizingTool {
public:
    using DigitizingTool::DigitizingTool;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;

private:
    void snapMarker(VecPoint at, uint32_t colour);
    int m_downX = 0, m_downY = 0;
};

// Adds every tool of this file and of the vector eraser and vertex tools, with one
// shared state, to `tools`.
void AddDigitizingTools(ToolSet& tools, ToolContext& ctx);
// The shared state of the digitizing tools in a tool set (null when they are absent).
DigitizingShared* DigitizingStateOf(const ToolSet& tools);

}  // namespace kestrik
