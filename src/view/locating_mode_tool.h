// The locating tool mode (32782): left clicks place or edit locating points (from the
// fourth on the transformation is recomputed), right clicks delete or edit the point
// under the cursor. The click logic is LocateTool's; this mode keeps the sheet's
// locating point table and writes a computed transformation into the store's header,
// with the points in the locating blocks that are saved with the vector file.
#pragma once

#include <memory>

#include "georef/locating_point_table.h"
#include "georef/sheet_location.h"
#include "view/tool.h"

namespace kestrik {

class LocateTool;

class LocatingModeTool : public Tool {
public:
    explicit LocatingModeTool(ToolContext& ctx);
    ~LocatingModeTool() override;

    // Reloads the table and the transformation from the open sheet.
    void start() override;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::Cross; }

    const LocatingPointTable& table() const { return m_table; }

private:
    void ensureTool();
    void transCoordinate();
    void writeBack();

    LocatingPointTable m_table;
    SheetLocation m_location;
    std::unique_ptr<LocateTool> m_tool;
};

}  // namespace kestrik
