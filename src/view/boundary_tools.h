// The boundary tools: extend to boundary (32791, " 左键选边界线, 右键选延伸线") and cut
// at boundary (33006, " 左键选边界线, 右键选截断线"). The left button picks the
// boundary line, the right button the line to extend or cut (at its end nearer the
// click); the work is the hook's, filled by the application.
#pragma once

#include <functional>

#include "vector/line_record.h"
#include "vector/record_kind.h"
#include "view/tool.h"

namespace kestrik {

inline constexpr int kToolExtendToBoundary = 32791;
inline constexpr int kToolCutAtBoundary = 33006;

class BoundaryLineTool : public Tool {
public:
    using Tool::Tool;
    std::function<bool(RecordOffset boundary, RecordOffset line, VecPoint click)> apply;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void drawRubberBand(Canvas& canvas) override;
    RecordOffset boundary() const { return m_boundary; }

private:
    RecordOffset m_boundary = kNoRecord;
};

}  // namespace kestrik
