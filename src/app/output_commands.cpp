/*
 * Implements the output commands and registers them. Each handler checks for the document's raster
 * or vector store, asks the operator through file choices or forms, and then writes files or draws
 * on the canvas. The overlay vector store lives in one process-wide slot: OverlayVectorFile fills
 * or empties it, and OverlayVectorStore and CloseOverlayVectorStore expose it. Long writes run
 * under a wait cursor that is held until the handler returns. Every vector error reaches the
 * operator through ReportVecError.
 */
#include "app/output_commands.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/command_registry.h"
#include "raster/raster_document.h"
#include "raster/thin_file.h"
#include "vector/vec_error.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"
#include "view/edit_action.h"
#include "view/overlay_render.h"
#include "view/tool_set.h"

namespace kestrik {

namespace fs = std::filesystem;

namespace {

using K = FormField::Kind;

constexpr const char* kVecFilter = "Vector files (*.vec)|*.vec|All files (*.*)|*.*";
constexpr const char* kOverlayFilter = "PNG (*.png)|*.png|TIFF (*.tif)|*.tif;*.tiff";

// The slot is a function-local static, so it exists from its first use until the program exits;
// assigning a new overlay destroys the previous one.
std::unique_ptr<VectorStore>& Overlay() {
    static std::unique_ptr<VectorStore> overlay;
    return overlay;
}

bool HasStore(const CommandHost& host) { return host.doc.store() != nullptr; }
// Enables overlay output when either a raster or a vector store is open; RenderOverlay is then
// handed whichever of the two pointers may be null.
bool HasSheet(const CommandHost& host) { return host.doc.raster() != nullptr || host.doc.store() != nullptr; }

void ReportVecError(Operator& op, VecErrorCode code) {
    op.message("Vector error!\n" + std::string(vecErrorText(code)), MessageIcon::Error);
}

// Raster and vector save as: the raster under a new name, and the vectors beside it
// under the same base name (.vec and its index).
void RasterVectorSaveAs(CommandHost& host) {
    if (!host.doc.raster()) return;
    FileChoice choice;
    choice.save = true;
    choice.title = "影像与矢量保存为";
    choice.filter = kRasterSaveFilter;
    choice.defaultName = host.doc.currentPath();
    const auto path = host.op.chooseFile(choice);
    if (!path) return;
    // Refuses a name shorter than four characters or one with no dot anywhere in the path, before
    // any file is written.
    if (path->size() < 4 || path->find('.') == std::string::npos) {
        host.op.message("Give the raster file a name with its extension.", MessageIcon::Warning);
        return;
    }
    WaitCursor wait(host.op);
    // The vectors are saved only after the raster save succeeds; a vector failure is reported, but
    // the raster already written is left as it is.
    if (!saveRasterAs(host.doc.rasterDocument(), *path, 1, host.op)) return;
    if (const VectorStore* store = host.doc.store()) {
        const VecErrorCode code = SaveVectorAndIndex(*store, replaceExtension3(*path, "vec"));
        if (code != VecErrorCode::NoError) ReportVecError(host.op, code);
    }
}

// Output overlay: the current view or the whole sheet, raster with the vectors over
// it, as a PNG or TIFF image.
void OutputOverlay(CommandHost& host) {
    Form f;
    f.title = "影像与矢量叠加输出";
    f.fields.push_back(MakeFormField(K::Radio, "extent", "范围:", "0", {"当前视图", "整幅图"}));
    f.fields.push_back(MakeFormField(K::Real, "scale", "输出比例 (像素/图像像素):", "1"));
    if (!host.op.fillForm(f)) return;
    OverlayRequest request;
    request.scale = f.find("scale")->realValue();
    // Choosing the whole sheet (choice 1), or having no view, leaves the request's region at its
    // default.
    if (f.find("extent")->intValue() == 0 && host.tools.view) {
        request.region = host.tools.view->visibleRect();
        // The view's own magnification, unless the operator asked for another.
        if (f.find("scale")->value == "1") request.scale = 1.0 / host.tools.view->scale();
    }
    FileChoice choice;
    choice.save = true;
    choice.title = "影像与矢量叠加输出";
    choice.filter = kOverlayFilter;
    choice.defaultExtension = "png";
    const auto path = host.op.chooseFile(choice);
    if (!path) return;
    WaitCursor wait(host.op);
    std::string error;
    const auto canvas =
        RenderOverlay(host.doc.raster(), host.doc.store(), host.doc.display(), host.doc.symbols(), request, error);
    // Either failure shows the text that RenderOverlay or SaveOverlayImage put into error.
    if (!canvas || !SaveOverlayImage(*canvas, *path, error)) host.op.message(error, MessageIcon::Error);
}

// Overlay vector file: another vector file drawn over the sheet, read-only. Choosing
// none (cancel) removes the overlay.
void OverlayVectorFile(CommandHost& host) {
    FileChoice choice;
    choice.title = "叠加矢量文件";
    choice.filter = kVecFilter;
    const auto path = host.op.chooseFile(choice);
    if (!path) {
        // Redraws only when an overlay was actually removed.
        if (Overlay()) {
            Overlay().reset();
            host.redraw();
        }
        return;
    }
    StoreEnvironment env = host.doc.environment();
    auto store = VectorStore::Create(env, *path, &host.op);
    // On a read error the new store is dropped and any previous overlay stays in the slot.
    if (store->error() != VecErrorCode::NoError) {
        ReportVecError(host.op, store->error());
        return;
    }
    store->setOpenedReadOnly(true);
    Overlay() = std::move(store);
    host.redraw();
}

// Show single line: the chain of the line picked last is drawn alone until the next
// redraw.
void ShowSingleLine(CommandHost& host) {
    VectorStore* store = host.doc.store();
    ToolContext& t = host.tools;
    if (!store || !t.canvas || !t.view) return;
    // The pick must name a record of kind 1 that exists in the store and is still live; lineAt is
    // called once for each of the last two tests.
    if (t.pick.target == kNoRecord || t.pick.targetKind != 1 || !store->lineAt(t.pick.target) ||
        !store->lineAt(t.pick.target)->live()) {
        host.op.message("Pick a line first (for example with the select tool).", MessageIcon::Information);
        return;
    }
    // Paints the whole client area in the background colour, black or white according to the
    // display setting, so that only what the following action draws remains visible.
    t.canvas->polygon({{0, 0},
                       {double(t.view->clientWidth()), 0},
                       {double(t.view->clientWidth()), double(t.view->clientHeight())},
                       {0, double(t.view->clientHeight())}},
                      Pen{0, 1, PenStyle::Solid}, host.doc.display().backgroundBlack ? 0x000000 : 0xFFFFFF,
                      FillStyle::Solid);
    AttributeBlock unused;
    EditContext e = t.editContext();
    ApplyAction(e, 213, unused, 0, 0);
}

// Current vector attach to: the vectors (and the thinned raster, when there is one)
// copied beside another raster, under its base name, so that they open with it.
void AttachTo(CommandHost& host) {
    const VectorStore* store = host.doc.store();
    if (!store) return;
    FileChoice choice;
    choice.title = "当前矢量和细化影像依附到";
    choice.filter = kRasterSaveFilter;
    const auto path = host.op.chooseFile(choice);
    if (!path) return;
    if (path->size() < 4) {
        host.op.message("Choose a raster file.", MessageIcon::Warning);
        return;
    }
    const std::string vec = replaceExtension3(*path, "vec");
    std::error_code ec;
    // Asks before replacing an existing file, unless that file is the store's own vector file; an
    // error reported by exists counts as no file.
    if (fs::exists(vec, ec) && vec != store->vectorPath() && !host.op.askYesNo(vec + " exists. Replace it?")) return;
    WaitCursor wait(host.op);
    const VecErrorCode code = SaveVectorAndIndex(*store, vec);
    if (code != VecErrorCode::NoError) {
        ReportVecError(host.op, code);
        return;
    }
    const std::string thin = thinFilePath(host.doc.currentPath());
    // The thinned raster is looked for beside the current raster, so nothing is copied when the
    // document has no path.
    if (!host.doc.currentPath().empty() && fs::exists(thin, ec)) {
        const std::string target = thinFilePath(*path);
        const std::string temp = target + ".tmp";
        // Copying under a temporary name and then renaming leaves any existing target intact if
        // the copy fails; if either step fails, the temporary file is removed.
        fs::copy_file(thin, temp, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(temp, target, ec);
        if (ec) {
            fs::remove(temp, ec);
            host.op.message("The thinned raster could not be copied to " + target + ".", MessageIcon::Error);
        }
    }
}

}  // namespace

const VectorStore* OverlayVectorStore() { return Overlay().get(); }
void CloseOverlayVectorStore() { Overlay().reset(); }

void AddOutputCommands(CommandRegistry& r) {
    // Each handler pairs its run function with an enable test; overlay vector file is given an
    // empty test.
    r.add(32948, CommandHandler{RasterVectorSaveAs, [](const CommandHost& h) { return h.doc.raster() != nullptr; }});
    r.add(32836, CommandHandler{OutputOverlay, HasSheet});
    r.add(32928, CommandHandler{OverlayVectorFile, {}});
    r.add(32954, CommandHandler{ShowSingleLine, HasStore});
    r.add(32870, CommandHandler{AttachTo, HasStore});
}

}  // namespace kestrik
