// The locating tool: clicks that place, edit and delete locating points, check points
// and registration control points, depending on the table's LocateMode. Runs against
// Operator and Canvas only, so it works the same in the workstation and in tests.
#pragma once

#include <functional>

#include "base/operator.h"
#include "georef/locating_point_table.h"
#include "georef/sheet_location.h"
#include "base/canvas.h"

namespace kestrik {

class LocateTool {
public:
    // sheetToScreen maps a sheet pixel position to the window (device pixels); the
    // hit test for existing points is made there, within 2 screen pixels.
    using SheetToScreen = std::function<CanvasPoint(double x, double y)>;

    LocateTool(LocatingPointTable& table, const SheetLocation& header, Operator& op, Canvas& canvas,
               SheetToScreen sheetToScreen);

    // Runs Trans. Coordinate (from the fourth locating point on).
    std::function<void()> transCoordinate;
    // Adds a registration control point with its number at a sheet position and saves
    // the vector file (LocateMode 3).
    std::function<void(int number, double x, double y)> addControlPoint;

    // A left click at `screen` (window) that is `sheet` in raster pixels.
    void leftClick(CanvasPoint screen, double sheetX, double sheetY);
    // A right click: delete or edit the point under the cursor.
    void rightClick(CanvasPoint screen);

    // The running number offered for the next control point.
    int runningPointNumber() const { return m_runningNumber; }

    // Cross colours (0x00BBGGRR).
    static constexpr uint32_t kRed = 0x000000FF;
    static constexpr uint32_t kYellow = 0x0000FFFF;
    static constexpr uint32_t kBlack = 0x00000000;

private:
    int hitPoint(CanvasPoint screen) const;
    bool askCoordinates(GeoPoint& value);
    void addPoint(double x, double y);
    void drawCross(double sheetX, double sheetY, int halfLength, uint32_t colour);

    LocatingPointTable& m_table;
    const SheetLocation& m_header;
    Operator& m_op;
    Canvas& m_canvas;
    SheetToScreen m_toScreen;
    int m_runningNumber = 0;
};

}  // namespace kestrik
