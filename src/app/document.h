// The document: what one open sheet consists of — the raster, the vector store, the
// settings block and the layer table — and the open and save commands that tie a
// raster file to the vector file of the same base name.
//
// The vector file of a raster is its path with the last three characters replaced by
// "vec" (map.tif -> map.vec), created empty when it does not exist.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/config_paths.h"
#include "base/layer_table.h"
#include "base/operator.h"
#include "base/settings.h"
#include "contour/contour_check.h"
#include "formats/export_frame.h"
#include "postproc/checked_join.h"
#include "postproc/edge_match.h"
#include "raster/raster_document.h"
#include "raster/raster_image.h"
#include "raster/thin_commands.h"
#include "vector/store_environment.h"
#include "vectorize/vectorization_driver.h"
#include "view/sheet_painter.h"
#include "symbols/symbol_line_library.h"
#include "symbols/symbol_names.h"
#include "symbols/symbol_point_library.h"
#include "view/viewport.h"

namespace kestrik {

class VectorStore;

enum class OpenOutcome {
    Cancelled,   // the operator cancelled the file dialog
    Refused,     // path or extension refused, or the file could not be read (reported)
    VectorOnly,  // a vector file was opened without raster
    Raster,      // a raster and its vector file were opened
};

class Document {
public:
    // A binary raster keeps the colour table of its file (a save writes it back); the
    // view draws it blue on black under the black-background setting instead.
    static constexpr bool kRasterBlueOnBlack = false;

    // Reads the settings block and the layer table (defaults when absent).
    explicit Document(ConfigPaths paths);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The open command: offers to save modified vectors, asks for a file (starting at
    // the current path, else the last file of the profile) and opens it.
    OpenOutcome OpenCommand(Operator& op);
    // Opens a raster or vector file by its extension (any case): bmp, jpg, jpeg, gif,
    // png, ico, tiff, tif, tga, pcx, wbmp, wmf, emf load a raster and its vector file;
    // vec opens a vector file alone; thn loads a thinned raster kept as a bitmap.
    OpenOutcome OpenPath(Operator& op, const std::string& path);
    // Saves the vectors (wait cursor); reports a failure with the store's error text.
    // False when there is no store or the save failed.
    bool SaveVectorCommand(Operator& op);

    // Copies the settings, the layer table and the current drawing state into the
    // store's environment (after any of them changed).
    void syncEnvironment();

    const ConfigPaths& paths() const { return m_paths; }
    Settings& settings() { return m_settings; }
    LayerTable& layers() { return m_layers; }
    const LayerTable& layers() const { return m_layers; }
    DisplayOptions& display() { return m_display; }
    // The export options the export commands keep between runs of the session (the
    // DXF layer-name choice).
    ExportOptions& exportOptions() { return m_exportOptions; }
    // The join checks of the join attributes form (the checked join and the seam join
    // read them).
    JoinChecks& joinChecks() { return m_joinChecks; }
    // Clip margins and the loaded second sheet of the edge-matching commands; a newly
    // opened sheet starts without a second sheet.
    EdgeMatchState& edgeMatch() { return m_edgeMatch; }
    StoreEnvironment& environment() { return m_env; }
    // Intervals, step and resume places of the contour checks; a newly opened sheet
    // starts again from the defaults.
    ContourCheckState& contourCheck() { return m_contourCheck; }

    VectorStore* store() const { return m_store.get(); }
    // The raster's pixel block, or null when no raster is open.
    const RasterImage* raster() const;
    // The pixel block for editing; an empty image when no raster is open. Whoever
    // edits it calls RasterChanged afterwards.
    RasterImage& rasterImage();
    // The raster as the raster commands see it: the library image, its depth, row
    // length, display palette, size pair and skeleton buffer.
    RasterDocument& rasterDocument() { return m_raster; }
    const RasterDocument& rasterDocument() const { return m_raster; }
    // After a command changed the raster: the store's environment takes the raster's
    // size and resolution again, and when `sizeChanged` the vector file header takes
    // the new width and height (the tile grid is rebuilt for it). A skeleton kept from
    // the old pixels is dropped unless `keepSkeleton`. Bumps rasterRevision().
    void RasterChanged(bool sizeChanged, bool keepSkeleton = false);
    // Rises by one whenever the raster is replaced or its pixels change, so that a
    // view holding reduced copies of it knows when to drop them.
    uint64_t rasterRevision() const { return m_rasterRevision; }
    const std::string& currentPath() const { return m_path; }
    bool modified() const;

    // Sheet size: the larger of the raster's and the vector header's per axis.
    int sheetWidth() const;
    int sheetHeight() const;
    bool binaryRaster() const;

    // Auto Vectorizing: asks for the settings (the range chosen with the range tool,
    // when not empty, is offered as the local region) and vectorizes the binary raster
    // into the store. The settings answered are kept in the settings block. False when
    // nothing ran.
    bool AutoVectorizeCommand(Operator& op, const SheetRect& range);
    // The vectorization settings as the settings block holds them (the clean-up passes
    // run the vectorization's joining with them).
    VectorizeSettings vectorizeSettings();
    // The raster as the thinning commands take it (its path, depth, pixels and a 1-bit
    // header), and the thinning settings of the settings block; nullopt without a raster.
    std::optional<ThinRasterTarget> thinTarget(ThinSettings& settings);

    // Symbol libraries: the name table at start-up, the point library with the first
    // opened raster, the line library of the settings' map scale. Missing files are
    // reported through `op` by the loaders.
    void LoadSymbolNames(Operator& op);
    void LoadSymbolLibraries(Operator& op);
    SymbolSet symbols() const;

    // The profile entry is written when a raster is opened (false for tests that must
    // not touch the operator's profile).
    bool rememberLastFile = true;

private:
    bool openStore(Operator& op, const std::string& vectorPath);

    ConfigPaths m_paths;
    Settings m_settings;
    LayerTable m_layers;
    DisplayOptions m_display;
    ExportOptions m_exportOptions;
    JoinChecks m_joinChecks;
    EdgeMatchState m_edgeMatch;
    StoreEnvironment m_env;
    RasterDocument m_raster;
    uint64_t m_rasterRevision = 0;
    std::unique_ptr<VectorStore> m_store;
    std::string m_path;
    std::optional<SymbolNameTable> m_symbolNames;
    std::optional<PointSymbolLibrary> m_pointSymbols;
    std::optional<LineSymbolLibrary> m_lineSymbols;
    int32_t m_lineSymbolScale = -1;
    VectorizeDocument m_vectorize;  // kept between runs (its skeleton buffer)
    ContourCheckState m_contourCheck;
};

// The lower-cased extension of a path (after its last dot, when that dot is in the
// file name); "" when there is none.
std::string LowerExtension(const std::string& path);

}  // namespace kestrik
