// The tools of vector post-processing: polygon trace (32905), tidy crossings (32914),
// merge vectors (32924), tidy straight-line crossings (33004) and join two segments
// (33012). Each keeps its clicks, picking and rubber band here and hands the work to
// a hook that the application fills (the work lives with post-processing, beside the
// view). A tool whose hook is empty does nothing.
#pragma once

#include <functional>
#include <vector>

#include "vector/line_record.h"
#include "vector/record_kind.h"
#include "view/tool.h"

namespace kestrik {

inline constexpr int kToolMergeVectors = 32924;
inline constexpr int kToolTidyStraightCrossings = 33004;
inline constexpr int kToolJoinTwoSegments = 33012;

// A ring as the polygon trace shows it: red when it closed, green when it stayed open.
struct TracedOutline {
    bool closed = false;
    std::vector<VecPoint> points;
};

// "左键多边形跟踪, 右键多边形赋值": the left button traces the ring around the click and
// shows it (and stores it as a polygon when the option says so); the right button
// gives the current line attributes to the polygon under the click. Chosen a second
// time, the tool asks for its option.
class PolygonTraceTool : public Tool {
public:
    using Tool::Tool;
    std::function<TracedOutline(VecPoint seed, bool store)> trace;
    std::function<bool(VecPoint at, const AttributeBlock& attributes)> assign;
    bool storeTraced = false;

    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void start() override;
    void drawRubberBand(Canvas& canvas) override;
    ToolCursor cursor() const override { return ToolCursor::Cross; }
    const TracedOutline& lastOutline() const { return m_last; }

private:
    bool m_chosenBefore = false;
    TracedOutline m_last;
};

// "左键先删后整理交点, 右键整理交点": the right button tidies the crossing at the click;
// the left button first deletes the line nearest to the click.
class TidyCrossingsTool : public Tool {
public:
    using Tool::Tool;
    std::function<bool(VecPoint click, bool deleteFirst)> tidy;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::Cross; }

private:
    void run(int x, int y, bool deleteFirst);
};

// "整理直线交点: 左键是交点, 右键用直线求交点": the loose ends around the click meet at
// the click (left) or at the intersection of their lines (right).
class TidyStraightCrossingsTool : public Tool {
public:
    using Tool::Tool;
    std::function<bool(VecPoint click, bool clickIsCrossing)> tidy;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    ToolCursor cursor() const override { return ToolCursor::Cross; }

private:
    void run(int x, int y, bool clickIsCrossing);
};

// "合并矢量: 左键跟踪矢量线, 右键画线": the left button takes the picked line into the
// line being built, the right button adds a drawn point; Enter stores the line (the
// picked lines are deleted when the option says so); D, H or C store it closed. Chosen a second time, the tool
// asks for its option.
class MergeVectorsTool : public Tool {
public:
    using Tool::Tool;
    std::function<bool(RecordOffset line)> append;
    std::function<bool(const std::vector<RecordOffset>& merged, bool deleteMerged)> store;
    bool deleteMerged = true;

    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void start() override;
    bool finish(bool closed) override;
    void drawRubberBand(Canvas& canvas) override;
    const std::vector<RecordOffset>& merged() const { return m_merged; }

private:
    bool m_chosenBefore = false;
    std::vector<RecordOffset> m_merged;
};

// " 左键选第一线段, 右键选第二线段": the left button picks the first line, the right
// button the second, and the two are joined at their nearest ends.
class JoinTwoSegmentsTool : public Tool {
public:
    using Tool::Tool;
    std::function<bool(RecordOffset first, RecordOffset second)> join;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void drawRubberBand(Canvas& canvas) override;
    RecordOffset first() const { return m_first; }

private:
    RecordOffset m_first = kNoRecord;
};

}  // namespace kestrik
