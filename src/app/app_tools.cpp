#include "app/app_tools.h"

#include "app/command_registry.h"
#include "app/document.h"
#include "raster/thin_commands.h"
#include "view/digitizing_tools.h"
#include "view/tool_set.h"

namespace kestrik {

namespace {

// The tracing tools reach the document's raster, skeleton and settings through
// these hooks.
void InstallDigitizingHooks(ToolSet& tools, CommandHost& host) {
    DigitizingShared* shared = DigitizingStateOf(tools);
    if (!shared) return;
    DigitizingHooks& h = shared->hooks;
    Document& doc = host.doc;
    h.hasRaster = [&doc] { return doc.raster() != nullptr; };
    h.skeleton = [&doc, &host]() -> std::optional<BitPlane> {
        RasterImage* raster = doc.rasterDocument().rasterHandle();
        ThinRasterTarget target;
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
        TraceSettings t;
        t.curvatureFactor = doc.settings().curvatureFactor;
        t.vectorize.mapType = doc.settings().mapType;
        t.vectorize.crossingTreatment = doc.settings().crossingTreatment;
        return t;
    };
    h.penSnapsToEnds = [&doc] { return doc.settings().penSnapsToEnds != 0; };
    h.rasterInkAt = [&doc](double x, double y) {
        const RasterImage* r = doc.raster();
        if (!r || r->bitsPerPixel() != 1 || x < 0 || y < 0 || x >= r->width() || y >= r->height()) return false;
        RasterImage* editable = doc.rasterDocument().rasterHandle();
        return editable && editable->bitPlane().isInk(static_cast<int32_t>(x), static_cast<int32_t>(y));
    };
}

}  // namespace

void AddAppTools(ToolSet& tools, CommandHost& host) {
    // Each area that needs a tool hook installs it here.
    // Interactive tracing, the vector pen and the vector eraser.
    InstallDigitizingHooks(tools, host);
}

}  // namespace kestrik
