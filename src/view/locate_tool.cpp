/*
 * Handles clicks that place, edit and remove locating and check points in a LocatingPointTable,
 * whose pixelPoints and mapPoints arrays share indices 1 to count. leftClick acts according to the
 * table's locateMode. It asks through the Operator for map coordinates or point numbers and marks
 * points with crosses placed by the sheet-to-screen function. rightClick deletes or edits the
 * point under the cursor.
 */
#include "view/locate_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace kestrik {

namespace {

// Accepts a base-10 integer followed only by spaces or tabs, within ±1e9: "12 " gives 12, while
// "12a", "" and "2000000000" give nothing.
std::optional<long> parseInteger(const std::string& s) {
    const char* b = s.c_str();
    char* e = nullptr;
    long v = std::strtol(b, &e, 10);
    if (e == b) return std::nullopt;
    while (*e == ' ' || *e == '\t') ++e;
    if (*e != '\0' || v < -1000000000L || v > 1000000000L) return std::nullopt;
    return v;
}

}  // namespace

// Keeps references to the table, header, operator and canvas, which must outlive the tool.
LocateTool::LocateTool(LocatingPointTable& table, const SheetLocation& header, Operator& op, Canvas& canvas,
                       SheetToScreen sheetToScreen)
    : m_table(table), m_header(header), m_op(op), m_canvas(canvas), m_toScreen(std::move(sheetToScreen)) {}

void LocateTool::drawCross(double sheetX, double sheetY, int halfLength, uint32_t colour) {
    const CanvasPoint c = m_toScreen(sheetX, sheetY);
    const Pen pen{colour, 1, PenStyle::Solid};
    // The strokes are clipped at the window's top-left edge.
    m_canvas.line({std::max(0.0, c.x - halfLength), c.y}, {c.x + halfLength, c.y}, pen);
    m_canvas.line({c.x, std::max(0.0, c.y - halfLength)}, {c.x, c.y + halfLength}, pen);
}

int LocateTool::hitPoint(CanvasPoint screen) const {
    // Index 0 is unused. The first point within 2 screen pixels on both axes wins, and 0 means no
    // hit.
    for (int i = 1; i <= m_table.count; ++i) {
        const GeoPoint& p = m_table.pixelPoints[static_cast<size_t>(i)];
        const CanvasPoint s = m_toScreen(p.x, p.y);
        if (std::fabs(s.x - screen.x) <= 2.0 && std::fabs(s.y - screen.y) <= 2.0) return i;
    }
    return 0;
}

bool LocateTool::askCoordinates(GeoPoint& value) {
    Form form;
    form.title = "Please input:";
    form.fields.push_back({FormField::Kind::Real, "x", "X (东方向):", std::to_string(value.x), {}, true});
    form.fields.push_back({FormField::Kind::Real, "y", "Y (北方向):", std::to_string(value.y), {}, true});
    // A cancelled form returns false and leaves value as it was.
    if (!m_op.fillForm(form)) return false;
    value = {form.find("x")->realValue(), form.find("y")->realValue()};
    return true;
}

void LocateTool::addPoint(double x, double y) {
    ++m_table.count;
    m_table.pixelPoints[static_cast<size_t>(m_table.count)] = {x, y};
    drawCross(x, y, 10, kRed);
    // Each locating point from the fourth on recomputes the transformation; check
    // points entered the same way leave the sheet's transformation alone.
    if (m_table.count >= 4 && !m_table.checkPointEntry && transCoordinate) transCoordinate();
}

void LocateTool::leftClick(CanvasPoint screen, double x, double y) {
    switch (m_table.locateMode) {
    case kLocatePoints: {
        if (m_table.full()) return;
        // With preset corners, no map coordinates are asked for.
        if (m_table.presetCorners) {
            addPoint(x, y);
            return;
        }
        const int hit = hitPoint(screen);
        GeoPoint value = hit ? m_table.mapPoints[static_cast<size_t>(hit)] : GeoPoint{};
        if (!askCoordinates(value)) return;
        if (hit) {
            m_table.mapPoints[static_cast<size_t>(hit)] = value;
            return;
        }
        // The new map value is written at count + 1 before addPoint raises count, so both arrays
        // use one index: with count 2 it goes to mapPoints[3], and addPoint fills pixelPoints[3].
        m_table.mapPoints[static_cast<size_t>(m_table.count) + 1] = value;
        addPoint(x, y);
        return;
    }
    case kSheetNumberCorners:
        if (m_table.count >= 4) {
            m_op.message("已有4个定点,\n只有清除定点后, 方可开始重新定点!", MessageIcon::Warning);
            return;
        }
        // The first corner click reloads the table from the sheet header.
        if (m_table.count == 0) m_table.reloadFromHeader(m_header, true);
        addPoint(x, y);
        return;
    case kMapCheckPoints:
        if (m_table.full()) return;
        ++m_table.count;
        m_table.pixelPoints[static_cast<size_t>(m_table.count)] = {x, y};
        // Map check points start with a zero map value and do not call transCoordinate.
        m_table.mapPoints[static_cast<size_t>(m_table.count)] = {};
        drawCross(x, y, 14, kRed);
        return;
    case kRasterCheckPoints: {
        if (m_table.full()) return;
        auto answer = m_op.prompt("请输入点号: ", "1");
        if (!answer) return;
        auto k = parseInteger(*answer);
        if (!k || *k < 1 || *k > m_table.count) return;
        GeoPoint& second = m_table.mapPoints[static_cast<size_t>(*k)];
        // The point's previous raster position is crossed in black unless both of its coordinates
        // are 0 or less.
        if (!(second.x <= 0.0 && second.y <= 0.0)) drawCross(second.x, second.y, 14, kBlack);
        second = {x, y};
        drawCross(x, y, 14, kYellow);
        return;
    }
    case kControlPoints: {
        auto answer = m_op.prompt("请输入点号: ", std::to_string(m_runningNumber));
        if (!answer) return;
        auto k = parseInteger(*answer);
        if (!k) return;
        m_runningNumber = static_cast<int>(*k);
        if (addControlPoint) addControlPoint(m_runningNumber, x, y);
        // The next suggested number follows the one entered: entering 7 calls addControlPoint with
        // 7 and offers 8 next time.
        ++m_runningNumber;
        return;
    }
    default:
        return;  // grid-node modes have no click behaviour here
    }
}

void LocateTool::rightClick(CanvasPoint screen) {
    const uint32_t mode = m_table.locateMode;
    if (mode != kLocatePoints && mode != kSheetNumberCorners && mode != kRasterCheckPoints && mode != kMapCheckPoints)
        return;
    const int hit = hitPoint(screen);
    if (!hit) return;
    if (m_op.askYesNo("Yes---Delete point\nNo---Edit point")) {
        const GeoPoint p = m_table.pixelPoints[static_cast<size_t>(hit)];
        drawCross(p.x, p.y, 14, kBlack);
        m_table.removePoint(hit);
        return;
    }
    GeoPoint value = m_table.mapPoints[static_cast<size_t>(hit)];
    if (askCoordinates(value)) m_table.mapPoints[static_cast<size_t>(hit)] = value;
}

}  // namespace kestrik
