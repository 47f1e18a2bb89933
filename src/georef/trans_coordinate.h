// Computing the sheet's locating transformation from the locating point table
// (the Trans. Coordinate command), clearing the locating points, and the export scale.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "base/operator.h"
#include "georef/locating_grid.h"
#include "georef/locating_point_table.h"
#include "georef/sheet_location.h"

namespace kestrik {

// The trapezoid frame edges of the last sheet-number locating, south, east, north,
// west. The map copy is kept, so converting again after a second locating starts from
// map coordinates rather than from already converted pixels.
struct SheetFrameEdges {
    std::array<std::vector<GeoPoint>, 4> map;
    std::array<std::vector<GeoPoint>, 4> pixel;
    bool hasPixels = false;

    bool empty() const { return map[0].empty() && map[1].empty() && map[2].empty() && map[3].empty(); }
    void clear() { *this = SheetFrameEdges{}; }
    // Recomputes the pixel lists from the map lists.
    void convertToPixels(const SheetLocation& transform);
};

// What Trans. Coordinate needs beyond the table and the transform. Callbacks may be
// empty; then that step is skipped.
struct TransCoordinateContext {
    LocatingPointTable& table;
    SheetLocation& transform;
    Operator& op;
    LocatingGrid* grid = nullptr;        // switched off by a successful computation
    SheetFrameEdges* frameEdges = nullptr;
    // Adds the pixel frame edges to the vector store and repaints (after "绘制梯形图廓线?").
    std::function<void()> drawSheetFrame;
    // Saves the vector file with the new header (after "Save vector trans.?").
    std::function<void()> saveVectorFile;
};

enum class TransCoordinateResult {
    Computed,         // the new transformation is in force
    TooFewPoints,     // "Locate first."
    NoFramePoints,    // "图廓点不对!"
    Singular,         // degenerate points: told, previous transformation kept
};

// Shown when the points admit no transformation; the previous one stays in force.
inline constexpr const char* kSingularLocatingMessage = "定点位置退化(方程奇异), 无法计算变换!\n原变换保持不变.";

TransCoordinateResult transCoordinate(TransCoordinateContext& ctx);

// Clear Locating Point: in LocateMode 0 and 7 the header's point count is set to 0
// (the sheet becomes unlocated); the table is cleared, the coordinate pane blanked,
// the grid and the frame edges freed. The caller deletes the layer-79 frame lines and
// repaints.
void clearLocatingPoints(LocatingPointTable& table, SheetLocation& transform, LocatingGrid* grid,
                         SheetFrameEdges* edges, Operator& op);

// Set scale: asks "比例尺 1:Scale"; 0 becomes 1.0. nullopt when cancelled or when
// the answer is not a number.
std::optional<float> askExportScale(Operator& op, float current);

}  // namespace kestrik
