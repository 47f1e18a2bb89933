// The locating tool mode (32782): left clicks place or edit locating points (from the
// fourth on the transformation is recomputed), check points or registration control
// points, depending on the table's LocateMode; right clicks delete or edit the point
// under the cursor. The click logic is LocateTool's.
//
// This mode object is also where the sheet's locating state lives for the whole run,
// so that the tool's clicks and the Locate and Registration menu commands see the same
// data: the locating point table (with the mode), the header's locating data, the
// locating grid, the trapezoid frame edges of the last sheet-number locating, the
// registration parameters of the last solve and the check-point display switch. The
// grid is kept here rather than in the document because everything that switches it
// on or off (grid file, Trans. Coordinate, Clear Locating Point) works on this state.
#pragma once

#include <memory>
#include <string>

#include "georef/locating_grid.h"
#include "georef/locating_point_table.h"
#include "georef/registration.h"
#include "georef/sheet_location.h"
#include "georef/trans_coordinate.h"
#include "view/tool.h"

namespace kestrik {

class LocateTool;
class ToolSet;

class LocatingModeTool : public Tool {
public:
    explicit LocatingModeTool(ToolContext& ctx);
    ~LocatingModeTool() override;

    // Choosing the mode keeps the table and its LocateMode; only a newly opened sheet
    // reloads them (see syncWithSheet).
    void start() override;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    // Draws the check points while the check-point display is on.
    void drawRubberBand(Canvas& canvas) override;
    ToolCursor cursor() const override { return ToolCursor::Cross; }

    // Brings the state up to the open sheet: the header's locating data is read again;
    // when the store (or its file) changed since the last call, the table is filled
    // from the file as opening a sheet fills it (LocateMode kept) and the grid and the
    // frame edges of the previous sheet are dropped.
    void syncWithSheet();
    // The store's contents were replaced (a file opened or reopened, possibly the same
    // one): the next syncWithSheet reloads the table. The grid belongs to the previous
    // sheet and stops mapping at once (the read-out and the exports use it unsynced).
    void sheetReplaced() {
        m_sheetStore = nullptr;
        m_grid = LocatingGrid{};
    }

    LocatingPointTable& table() { return m_table; }
    const LocatingPointTable& table() const { return m_table; }
    // The header's locating data as last read or written.
    SheetLocation& location() { return m_location; }
    LocatingGrid& grid() { return m_grid; }
    const LocatingGrid& grid() const { return m_grid; }
    SheetFrameEdges& frameEdges() { return m_edges; }
    RegistrationState& registration() { return m_registration; }

    // Writes location() into the store's header (and, with more than 4 points, the
    // table into the locating blocks saved after it).
    void writeBack();
    // Trans. Coordinate on the table; a computed transformation is written back.
    TransCoordinateResult transCoordinate();

    // The running number offered for the next control point (0 when the tool is created).
    int runningPointNumber() const;

    // The view's check-point display (switched by Show Check Points).
    bool showCheckPoints = false;

private:
    void ensureTool();

    LocatingPointTable m_table;
    SheetLocation m_location;
    LocatingGrid m_grid;
    SheetFrameEdges m_edges;
    RegistrationState m_registration;
    std::unique_ptr<LocateTool> m_tool;
    const VectorStore* m_sheetStore = nullptr;
    std::string m_sheetPath;
};

// The locating tool mode of a tool set; null when the set has none.
LocatingModeTool* LocatingModeOf(const ToolSet& tools);

}  // namespace kestrik
