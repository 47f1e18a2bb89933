/*
 * Connects the document to the interactive tools. AddAppTools looks up tools in a ToolSet by id
 * and casts them, then fills their callback members with lambdas. A tool the set lacks, or one of
 * another type, is skipped. The lambdas keep references to the CommandHost or its document, so
 * they are valid only while those live. The store-based hooks fetch the document's current vector
 * store on every call and return false or an empty result when there is none.
 */
#include "app/app_tools.h"

#include "postproc/boundary_edit.h"
#include "view/boundary_tools.h"

#include "app/binarize_commands.h"
#include "app/command_registry.h"
#include "app/document.h"
#include "raster/thin_commands.h"
#include "view/digitizing_tools.h"
#include "postproc/checked_join.h"
#include "postproc/crossing_tidy.h"
#include "postproc/line_merge.h"
#include "postproc/polygons.h"
#include "vector/vector_store.h"
#include "view/postproc_tools.h"
#include "app/contour_commands.h"
#include "view/tool_set.h"

namespace kestrik {

namespace {

// The tracing tools reach the document's raster, skeleton and settings through
// these hooks.
void InstallDigitizingHooks(ToolSet& tools, CommandHost& host) {
    DigitizingShared* shared = DigitizingStateOf(tools);
    // Without digitizing state, none of the tracing hooks are installed.
    if (!shared) return;
    DigitizingHooks& h = shared->hooks;
    Document& doc = host.doc;
    h.hasRaster = [&doc] { return doc.raster() != nullptr; };
    // Thins the editable raster on demand into the document's thinBuffer, asking for a redraw
    // while it works. It returns nullopt if thinning fails, if there is no editable raster, or if
    // the buffer is smaller than the raster plane. The plane it returns points into thinBuffer's
    // storage.
    h.skeleton = [&doc, &host]() -> std::optional<BitPlane> {
        RasterImage* raster = doc.rasterDocument().rasterHandle();
        ThinRasterTarget target;
        // Stays null when no editable raster exists. The hook then reaches the raster check after
        // ensureThinned and returns nullopt.
        ThinRasterTarget* targetPtr = nullptr;
        if (raster) {
            target.path = doc.currentPath();
            target.bitsPerPixel = static_cast<int>(raster->bitsPerPixel());
            target.pixels = raster->bitPlane();
            target.header = oneBitBitmapHeader(raster->width(), raster->height());
            targetPtr = &target;
        }
        std::vector<uint8_t>& buffer = doc.rasterDocument().thinBuffer;
        ThinSettings s;
        s.mapType = doc.settings().mapType;
        if (!ensureThinned(host.op, targetPtr, buffer, s, [&host] { host.redraw(); })) return std::nullopt;
        if (!raster || buffer.size() < target.pixels.byteSize()) return std::nullopt;
        return BitPlane{buffer.data(), target.pixels.width, target.pixels.height, target.pixels.stride};
    };
    h.settings = [&doc] {
        // Only these three settings come from the document; every other trace setting keeps its
        // default.
        TraceSettings t;
        t.curvatureFactor = doc.settings().curvatureFactor;
        t.vectorize.mapType = doc.settings().mapType;
        t.vectorize.crossingTreatment = doc.settings().crossingTreatment;
        return t;
    };
    h.penSnapsToEnds = [&doc] { return doc.settings().penSnapsToEnds != 0; };
    h.rasterInkAt = [&doc](double x, double y) {
        const RasterImage* r = doc.raster();
        // Bounds are checked on the doubles before truncation, so x = −0.5 is rejected instead of
        // truncating to column 0. Non-1-bit rasters never report ink.
        if (!r || r->bitsPerPixel() != 1 || x < 0 || y < 0 || x >= r->width() || y >= r->height()) return false;
        RasterImage* editable = doc.rasterDocument().rasterHandle();
        return editable && editable->bitPlane().isInk(static_cast<int32_t>(x), static_cast<int32_t>(y));
    };
    // Enter stores the line; once a second sheet has been joined to this one, through
    // the attribute-checked join of the edge matching.
    h.storeLine = [&host](bool close) {
        VectorStore* s = host.doc.store();
        if (!s) return false;
        // Until a second sheet is joined, lines go through StoreDigitizedLine with the close flag.
        // Afterwards they go through the checked join, which receives no close flag.
        if (!SecondSheetJoined(*s)) return StoreDigitizedLine(host.tools, close);
        const CheckedJoinResult r = AddCheckedDigitizedLine(*s, host.doc.joinChecks(), host.tools.attributes.line, &host.op);
        // pieceStart is reset after every checked attempt, whether or not the line was added. The
        // autosave tick follows only an Added result.
        s->tracker().pieceStart = 0;
        if (r != CheckedJoinResult::Added) return false;
        s->AutosaveTick();
        return true;
    };
}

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
            // The outline counts as closed only if the ring closed and the seed lies inside it.
            out.closed = r.closed && r.seedInside;
            out.points = r.points;
            // An open walk is shown closed back to its start through the seed.
            if (!r.closed && !out.points.empty()) {
                // A walk A, B, C becomes A, B, C, A, seed.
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
            // Any result other than StoreError counts as success here. The merge store above
            // requires Added.
            return s && JoinTwoLines(*s, a, b, host.doc.joinChecks(), &host.op) != CheckedJoinResult::StoreError;
        };
    }
}

}  // namespace

// Each of the two boundary lambdas captures its own `extend` by value, so the extend tool and the
// cut tool keep their own behaviour.
void AddAppTools(ToolSet& tools, CommandHost& host) {
    // Each area that needs a tool hook installs it here.
    // Edge matching: the two boundary tools.
    for (const bool extend : {true, false})
        if (auto* t = dynamic_cast<BoundaryLineTool*>(tools.tool(extend ? kToolExtendToBoundary : kToolCutAtBoundary)))
            t->apply = [&host, extend](RecordOffset boundary, RecordOffset line, VecPoint click) {
                VectorStore* s = host.doc.store();
                if (!s) return false;
                return extend ? ExtendToBoundary(*s, boundary, line, click) : CutAtBoundary(*s, boundary, line, click);
            };
    // Interactive tracing, the vector pen and the vector eraser.
    InstallDigitizingHooks(tools, host);
    AddPostprocTools(tools, host);
    // Binarization and raster editing: sampling, the spot rectangle, eraser and pen.
    InstallBinarizeTools(tools, host);
    // Contour elevations: the line-attribute tool's right button.
    InstallContourTool(tools, host);
}

}  // namespace kestrik
