#include "app/app_tools.h"

#include "app/command_registry.h"
#include "postproc/checked_join.h"
#include "postproc/crossing_tidy.h"
#include "postproc/line_merge.h"
#include "postproc/polygons.h"
#include "vector/vector_store.h"
#include "view/postproc_tools.h"
#include "view/tool_set.h"

namespace kestrik {

namespace {

// Post-processing: the polygon trace, the crossing tools and the line tools.
void AddPostprocTools(ToolSet& tools, CommandHost& host) {
    if (auto* t = dynamic_cast<PolygonTraceTool*>(tools.tool(kToolPolygonTrace))) {
        t->trace = [&host](VecPoint seed, bool store) {
            TracedOutline out;
            VectorStore* s = host.doc.store();
            if (!s) return out;
            PolygonOptions o;
            o.attributes = host.tools.attributes.line;
            const TracedRing r = TraceRingAt(*s, seed, store, o);
            out.closed = r.closed && r.seedInside;
            out.points = r.points;
            // An open walk is shown closed back to its start through the seed.
            if (!r.closed && !out.points.empty()) {
                out.points.push_back(out.points.front());
                out.points.push_back(seed);
            }
            return out;
        };
        t->assign = [&host](VecPoint at, const AttributeBlock& a) {
            VectorStore* s = host.doc.store();
            return s && AssignPolygonAttributes(*s, at, a) != kNoRecord;
        };
    }
    if (auto* t = dynamic_cast<TidyCrossingsTool*>(tools.tool(kToolTidyCrossings))) {
        t->tidy = [&host](VecPoint click, bool deleteFirst) {
            VectorStore* s = host.doc.store();
            if (!s) return false;
            return TidyCrossingAt(*s, host.doc.vectorizeSettings(), click, deleteFirst);
        };
    }
    if (auto* t = dynamic_cast<TidyStraightCrossingsTool*>(tools.tool(kToolTidyStraightCrossings))) {
        t->tidy = [&host](VecPoint click, bool clickIsCrossing) {
            VectorStore* s = host.doc.store();
            return s && TidyStraightCrossingAt(*s, click, clickIsCrossing);
        };
    }
    if (auto* t = dynamic_cast<MergeVectorsTool*>(tools.tool(kToolMergeVectors))) {
        t->append = [&host](RecordOffset line) {
            VectorStore* s = host.doc.store();
            return s && AppendLineToBuffer(*s, line);
        };
        t->store = [&host](const std::vector<RecordOffset>& merged, bool deleteMerged) {
            VectorStore* s = host.doc.store();
            if (!s) return false;
            return StoreMergedLine(*s, merged, deleteMerged, host.doc.joinChecks(), host.tools.attributes.line,
                                   &host.op) == CheckedJoinResult::Added;
        };
    }
    if (auto* t = dynamic_cast<JoinTwoSegmentsTool*>(tools.tool(kToolJoinTwoSegments))) {
        t->join = [&host](RecordOffset a, RecordOffset b) {
            VectorStore* s = host.doc.store();
            return s && JoinTwoLines(*s, a, b, host.doc.joinChecks(), &host.op) != CheckedJoinResult::StoreError;
        };
    }
}

}  // namespace

void AddAppTools(ToolSet& tools, CommandHost& host) {
    // Each area that needs a tool hook installs it here.
    AddPostprocTools(tools, host);
}

}  // namespace kestrik
