/*
 * Builds and keeps one open sheet: the settings and layer table are read at construction, OpenPath
 * loads a raster (or a vector file alone) and then opens the matching vector store, and
 * syncEnvironment copies settings, layers and raster size into the store's environment. Any change
 * to the raster goes through RasterChanged, which bumps the revision counter and, on a size
 * change, resizes the vector header and rebuilds the store index. The vectorization settings pass
 * to and from the settings block through one shared field list. Symbol libraries are loaded lazily
 * and exposed as pointers into the document's own optionals.
 */
#include "app/document.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "base/message_text.h"
#include "base/profile.h"
#include "raster/raster_codec.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

constexpr std::string_view kOpenFilter =
    "(影像文件)|*.*|(*.BMP)|*.bmp|(*.PCX)|*.pcx|(*.TIF)|*.tif|(*.TIFF)|*.tiff|(*.JPG)|*.jpg|(*.JPEG)|*.JPEG|"
    "(*.GIF)|*.gif|(*.PNG)|*.png|(*.ICO)|*.ico|(*.TGA)|*.tga|(*.WBMP)|*.wbmp|(*.WMF)|*.WMF|(*.EMF)|*.emf|"
    "(*.VEC)|*.vec||";

// Shown for an extension that is not in the list.
std::string_view PleaseOpenRasterText() {
    return MessageLanguage() == Language::Chinese ? "请打开影像文件" : "Please open a raster file.";
}

constexpr const char* kRasterExtensions[] = {"bmp", "jpg", "jpeg", "gif",  "png", "ico", "tiff",
                                             "tif", "tga", "pcx",  "wbmp", "wmf", "emf"};

// Does nothing for NoError, so callers may pass any store result without checking it first.
void ReportStoreError(Operator& op, VecErrorCode code) {
    if (code == VecErrorCode::NoError) return;
    op.message(std::string(kVecErrorTitle) + "\n" + std::string(vecErrorText(code)), MessageIcon::Error);
}

}  // namespace

// Only the file-name part is searched, so a dot in a directory is ignored: "/a/v1.2/map.TIF" gives
// "tif", "/a/v1.2/map" gives "", and "map." also gives "" because nothing follows the dot.
std::string LowerExtension(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return "";
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// The layer table is built for the background colour the settings choose, so the settings must be
// read first; syncEnvironment then pushes both into the environment.
Document::Document(ConfigPaths paths) : m_paths(std::move(paths)) {
    m_settings = LoadSettings(m_paths);
    m_layers = LoadLayerTable(m_paths, m_settings.backgroundIsBlack());
    m_display.backgroundBlack = m_settings.backgroundIsBlack();
    syncEnvironment();
}

Document::~Document() = default;

void Document::syncEnvironment() {
    const auto bytes = m_layers.toBytes();
    m_env.setLayerTable(bytes);
    m_env.autosaveEdits = m_settings.autosaveEdits;
    m_display.backgroundBlack = m_settings.backgroundIsBlack();
    // Without a raster the previous raster size and resolution stay in the environment; the
    // vector-only open clears them itself before calling here.
    if (const RasterImage* r = raster()) {
        m_env.rasterWidth = static_cast<uint32_t>(r->width());
        m_env.rasterHeight = static_cast<uint32_t>(r->height());
        // The horizontal DPI is clamped to 0..65535 so that it fits the 16-bit resolution field.
        m_env.rasterResolution = static_cast<uint16_t>(std::clamp(r->xDpi(), 0, 65535));
    }
    m_display.resolution = m_env.rasterResolution;
    // Only the listed fields are copied; the store's other environment fields are left as the
    // store set them.
    if (m_store) {
        StoreEnvironment& e = m_store->environment();
        // Keep the store's own drawing state (current symbol and width follow the tools).
        e.layers = m_env.layers;
        e.autosaveEdits = m_env.autosaveEdits;
        e.colourMask = m_env.colourMask;
        e.currentLayer = m_env.currentLayer;
        e.currentColour = m_env.currentColour;
    }
}

bool Document::modified() const { return m_store && m_store->modified(); }

const RasterImage* Document::raster() const {
    return m_raster.library && m_raster.library->isValid() ? &m_raster.library->block() : nullptr;
}

RasterImage& Document::rasterImage() {
    if (!m_raster.library) m_raster.library = std::make_unique<LibraryImage>();
    return m_raster.library->block();
}

void Document::RasterChanged(bool sizeChanged, bool keepSkeleton) {
    ++m_rasterRevision;
    // Swapping with an empty vector frees the skeleton's memory rather than only clearing it.
    if (!keepSkeleton) std::vector<uint8_t>().swap(m_raster.thinBuffer);
    const RasterImage* r = raster();
    if (!r) return;
    syncEnvironment();
    // Only a size change touches the store's environment size and the vector header; otherwise
    // syncEnvironment was enough.
    if (!sizeChanged || !m_store) return;
    // The header's size is the sheet the store indexes: the tile grid follows it, and
    // every record is registered again on the new grid.
    m_store->environment().rasterWidth = m_env.rasterWidth;
    m_store->environment().rasterHeight = m_env.rasterHeight;
    VectorFileHeader& h = m_store->header();
    const auto w = static_cast<uint32_t>(r->width()), ht = static_cast<uint32_t>(r->height());
    if (h.width() == w && h.height() == ht) return;  // a mirror or a half turn
    h.setWidth(w);
    h.setHeight(ht);
    m_store->RebuildIndex();
    m_store->setModified(true);  // the header changed: closing offers to save it
}

// Either source may be absent (0 or no store); the 64-bit maximum is capped at INT32_MAX before
// narrowing to int.
int Document::sheetWidth() const {
    const RasterImage* r = raster();
    int64_t w = r ? r->width() : 0;
    if (m_store) w = std::max<int64_t>(w, m_store->sheetWidth());
    return static_cast<int>(std::min<int64_t>(w, INT32_MAX));
}

int Document::sheetHeight() const {
    const RasterImage* r = raster();
    int64_t h = r ? r->height() : 0;
    if (m_store) h = std::max<int64_t>(h, m_store->sheetHeight());
    return static_cast<int>(std::min<int64_t>(h, INT32_MAX));
}

bool Document::binaryRaster() const {
    const RasterImage* r = raster();
    return r && r->bitsPerPixel() == 1;
}

OpenOutcome Document::OpenCommand(Operator& op) {
    // The open goes ahead whatever the answer and whatever the save's result.
    if (m_store && m_store->modified() && op.askYesNo(MessageText(MessageId::SaveVectorFile))) {
        SaveVectorCommand(op);
    }
    FileChoice choice;
    choice.title = "打开影像和矢量文件";
    choice.filter = std::string(kOpenFilter);
    choice.defaultName = !m_path.empty() ? m_path : LoadLastOpenedFile(m_paths.settingsDir);
    // The profile's placeholder value means no file was remembered, so the dialog opens without a
    // default name.
    if (choice.defaultName == kLastOpenedDefault) choice.defaultName.clear();
    const auto path = op.chooseFile(choice);
    if (!path) return OpenOutcome::Cancelled;
    return OpenPath(op, *path);
}

// The first sync lets the new store be created from the current environment; the second copies
// that environment into the new store's own. Clearing the modified flag means opening alone never
// prompts for a save. Always returns true.
bool Document::openStore(Operator& op, const std::string& vectorPath) {
    syncEnvironment();
    m_contourCheck = ContourCheckState{};  // a check never resumes on another sheet
    m_edgeMatch.second.reset();             // the new store holds no second sheet
    m_store = VectorStore::Create(m_env, vectorPath, &op);
    syncEnvironment();
    ReportStoreError(op, m_store->error());
    m_store->setModified(false);
    return true;
}

OpenOutcome Document::OpenPath(Operator& op, const std::string& path) {
    // The path is kept as typed: file names on this system are case-sensitive, so only
    // the extension is compared without regard to case.
    if (path.size() < 4) {
        op.message(MessageText(MessageId::LoadFileError), MessageIcon::Error);
        return OpenOutcome::Refused;
    }
    const std::string ext = LowerExtension(path);
    if (ext.empty()) {
        op.message(MessageText(MessageId::LoadFileError), MessageIcon::Error);
        return OpenOutcome::Refused;
    }
    const bool isRaster =
        std::find(std::begin(kRasterExtensions), std::end(kRasterExtensions), ext) != std::end(kRasterExtensions);
    // "thn" passes this check without being in the raster list; it goes on to formatForExtension
    // like the raster extensions.
    if (!isRaster && ext != "vec" && ext != "thn") {
        op.message(PleaseOpenRasterText(), MessageIcon::Warning);
        return OpenOutcome::Refused;
    }

    if (ext == "vec") {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            op.message(MessageText(MessageId::LoadRasterErrorVectorFile), MessageIcon::Error);
            return OpenOutcome::Refused;
        }
        // A vector file shorter than this header is refused without a message, and nothing of the
        // open sheet has been dropped yet.
        uint8_t header[272];
        const size_t got = std::fread(header, 1, sizeof header, f);
        std::fclose(f);
        if (got != sizeof header) return OpenOutcome::Refused;
        m_raster.drop();
        std::vector<uint8_t>().swap(m_raster.thinBuffer);
        ++m_rasterRevision;
        // The vector-only sheet has no raster, so the zero size stops syncEnvironment from
        // carrying over the old raster's size.
        m_env.rasterWidth = 0;
        m_env.rasterHeight = 0;
        m_path = path;
        openStore(op, path);
        return OpenOutcome::VectorOnly;
    }

    ImageFormatCode code{};
    if (!formatForExtension(ext, code)) {
        op.message(PleaseOpenRasterText(), MessageIcon::Warning);
        return OpenOutcome::Refused;
    }
    std::unique_ptr<LibraryImage> loaded;
    {
        WaitCursor wait(op);
        loaded = std::make_unique<LibraryImage>(path, code);
    }
    if (!loaded->isValid()) {
        op.message(MessageText(MessageId::LoadRasterError), MessageIcon::Error);
        return OpenOutcome::Refused;
    }
    // The new library image replaces the old one only once it has loaded, so a file
    // that cannot be read leaves the open sheet as it was.
    m_raster.drop();
    m_raster.library = std::move(loaded);
    initialiseRaster(m_raster, kRasterBlueOnBlack);
    std::vector<uint8_t>().swap(m_raster.thinBuffer);
    ++m_rasterRevision;
    m_path = path;
    if (rememberLastFile) SaveLastOpenedFile(m_paths.settingsDir, path);
    // The vector file sits beside the raster under the same base name and is opened after the
    // raster is in place, so the store's environment sees the new raster size.
    openStore(op, replaceExtension3(path, "vec"));
    LoadSymbolLibraries(op);
    return OpenOutcome::Raster;
}

namespace {
// The vectorization settings that live in the settings block, field by field.
template <typename F>
void ForEachVectorizeSetting(Settings& kept, VectorizeSettings& used, F f) {
    // One list serves both directions (settings into the run and answers back into the settings),
    // so a field added here is both passed in and kept.
    f(kept.regionMode, used.regionMode);
    f(kept.mapType, used.mapType);
    f(kept.crossingTreatment, used.crossingTreatment);
    f(kept.maxGap, used.maxGap);
    f(kept.maxShortLine, used.maxShortLine);
    f(kept.charSize, used.charSize);
    f(kept.spurLength, used.spurLength);
    f(kept.snapHorizontalVertical, used.snapHorizontalVertical);
    f(kept.snapRightAngles, used.snapRightAngles);
}
}  // namespace

// `settings` is filled only when a raster exists; with nullopt it is left untouched.
std::optional<ThinRasterTarget> Document::thinTarget(ThinSettings& settings) {
    RasterImage* raster = m_raster.rasterHandle();
    if (!raster) return std::nullopt;
    ThinRasterTarget target;
    target.path = m_path;
    target.bitsPerPixel = static_cast<int>(raster->bitsPerPixel());
    target.pixels = raster->bitPlane();
    target.header = oneBitBitmapHeader(raster->width(), raster->height());
    settings.regionMode = m_settings.regionMode;
    settings.mapType = m_settings.mapType;
    settings.spurLength = m_settings.spurLength;
    return target;
}

VectorizeSettings Document::vectorizeSettings() {
    VectorizeSettings s;
    ForEachVectorizeSetting(m_settings, s, [](auto& kept, auto& used) { used = kept; });
    return s;
}

bool Document::AutoVectorizeCommand(Operator& op, const SheetRect& range) {
    VectorizeDocument& v = m_vectorize;
    if (RasterImage* r = m_raster.rasterHandle(); !r) {
        v.raster = BitPlane{};
    } else {
        v.raster = r->bitPlane();
        v.bitsPerPixel = static_cast<int>(r->bitsPerPixel());
        v.rasterHeader = oneBitBitmapHeader(r->width(), r->height());
    }
    v.rasterPath = m_path;
    v.store = m_store.get();
    VectorizeSettings& s = v.settings;
    ForEachVectorizeSetting(m_settings, s, [](auto& kept, auto& used) { used = kept; });
    // An empty range means the whole sheet; otherwise its corners are passed as unsigned sheet
    // coordinates.
    v.hasSelection = !range.empty();
    if (v.hasSelection)
        s.selection = {static_cast<uint32_t>(range.left), static_cast<uint32_t>(range.top),
                       static_cast<uint32_t>(range.right), static_cast<uint32_t>(range.bottom)};
    const bool ran = AutoVectorize(v, op);
    // The run cleans the skeleton's line ends on the raster rows themselves.
    if (ran) ++m_rasterRevision;
    // The answers of the settings dialog are kept, whether or not the run went ahead.
    ForEachVectorizeSetting(m_settings, s, [](auto& kept, auto& used) { kept = used; });
    return ran;
}

void Document::LoadSymbolNames(Operator& op) {
    // Loaded once per document; later calls do nothing.
    if (!m_symbolNames) m_symbolNames = kestrik::LoadSymbolNames(m_paths, op);
}

void Document::LoadSymbolLibraries(Operator& op) {
    if (!m_pointSymbols) m_pointSymbols = LoadPointSymbols(m_paths, op);
    // The initial scale of -1 forces the first load; afterwards the line library is read again
    // only when the map scale setting changes.
    if (m_lineSymbolScale != m_settings.mapScale) {
        m_lineSymbols = LoadLineSymbols(m_paths, m_settings.mapScale, op);
        m_lineSymbolScale = m_settings.mapScale;
    }
}

// The pointers refer to the document's own libraries, so they are null for a library not yet
// loaded and stay valid only while the document lives and that library is not reloaded.
SymbolSet Document::symbols() const {
    SymbolSet s;
    s.names = m_symbolNames ? &*m_symbolNames : nullptr;
    s.points = m_pointSymbols ? &*m_pointSymbols : nullptr;
    s.lines = m_lineSymbols ? &*m_lineSymbols : nullptr;
    return s;
}

bool Document::SaveVectorCommand(Operator& op) {
    if (!m_store) return false;
    VecErrorCode r;
    {
        WaitCursor wait(op);
        r = m_store->Save();
    }
    ReportStoreError(op, r);
    // The operator's save is the new start of the undo history.
    if (r == VecErrorCode::NoError) m_store->history().reset(*m_store);
    return r == VecErrorCode::NoError;
}

}  // namespace kestrik
