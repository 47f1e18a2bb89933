// The sheet painter: raster underneath, then the vector objects of the store, then
// the line under construction. Only the tiles (640 x 400 sheet pixels) that meet the
// visible rectangle are walked. Used by the Qt view on its back buffer and by
// anything that renders a sheet without a window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/canvas.h"
#include "view/viewport.h"

namespace kestrik {

class VectorStore;
class RasterDisplay;
struct SymbolNameTable;
class PointSymbolLibrary;
struct LineSymbolLibrary;

// The symbol libraries of symbolized display (any may be null: that kind is then
// drawn plain).
struct SymbolSet {
    const SymbolNameTable* names = nullptr;
    const PointSymbolLibrary* points = nullptr;
    const LineSymbolLibrary* lines = nullptr;
};

// The matched-overlay display: the store holds a matched vector file in its own
// coordinates over the raster of the document. A record at (X, Y) of the matched file
// is drawn at the raster pixel (toPixelX(X, Y), toPixelY(X, Y)); the tiles walked are
// those of the bounding box of the visible rectangle's corners taken to the matched
// file with toUserX, toUserY. Each set is (coefficient of x, of y, constant), the
// registration parameters of the last solve as its report gives them back.
struct MatchedOverlay {
    bool on = false;
    // The matched file; the overlay applies only while the store still holds it.
    std::string vectorPath;
    std::array<double, 3> toUserX{}, toUserY{};    // raster pixel -> matched file
    std::array<double, 3> toPixelX{}, toPixelY{};  // matched file -> raster pixel

    void toMatched(double& x, double& y) const;
    void toRaster(double& x, double& y) const;
    // Length scale of toRaster (square root of its determinant), for radii and heights.
    double rasterScale() const;
};

// The document's display switches.
struct DisplayOptions {
    bool showRaster = true;
    bool showVectors = true;
    bool symbolized = false;      // F7: line widths (and symbols where a library exists)
    int elevationMode = 0;        // point elevations and free ends: 0 off, 1, 2
    bool backgroundBlack = true;  // fill colour outside the sheet or without raster
    bool paletteColour = false;   // map line colours through the raster palette table
    int resolution = 0;           // scan resolution (dpi) for line widths in symbolized display
    // The attribute highlight list's choice: points of this code are drawn yellow.
    std::optional<int32_t> highlightCode;
    // Drawing for paper: over a 1-bit sheet, white records are drawn black.
    bool printing = false;
    MatchedOverlay matched;       // switched on by Open Matched Vector File
};

// Hatch of a closed line's fill by its closed kind.
FillStyle FillForClosedKind(uint8_t closedKind);

class SheetPainter {
public:
    // `store` and `raster` may be null.
    void paint(Canvas& canvas, const Viewport& view, const VectorStore* store, RasterDisplay* raster,
               const DisplayOptions& options);

    // Only the vectors of `store` over what the canvas holds (a second, read-only
    // vector file drawn over the sheet).
    void paintVectors(Canvas& canvas, const Viewport& view, const VectorStore& store, const DisplayOptions& options);

    // Drawing one line record in a colour (highlight, erase), whole, with the plain pen.
    static void drawWholeLine(Canvas& canvas, const Viewport& view, const VectorStore& store, int32_t record,
                              uint32_t colour, int width = 1);
    static void drawPointMark(Canvas& canvas, const Viewport& view, float x, float y, uint32_t colour, int size);

    // Palette colours of the raster (0x00BBGGRR), for the palette-colour option; empty
    // when the raster has none or is 1-bit.
    std::vector<uint32_t> rasterPalette;
    SymbolSet symbols;

private:
    void paintTile(Canvas& canvas, const Viewport& view, const VectorStore& store, const DisplayOptions& o, int col,
                   int row);
    void paintObjects(Canvas& canvas, const Viewport& view, const VectorStore& store, const DisplayOptions& o);
    void paintBuffer(Canvas& canvas, const Viewport& view, const VectorStore& store);
    uint32_t lineColour(uint32_t colour) const;
    uint32_t onPaper(uint32_t colour) const { return m_paper && colour == 0xFFFFFF ? 0x000000 : colour; }
    bool m_paper = false;  // printing over a 1-bit sheet
    // Store coordinates to the client, through the matched overlay while it applies.
    CanvasPoint toClient(const Viewport& view, float x, float y) const;
    const MatchedOverlay* m_overlay = nullptr;  // set for the duration of one paint
    std::vector<CanvasPoint> m_pts;             // reused between lines
    std::vector<int32_t> m_filled;              // closed lines already filled in this paint
    std::vector<int32_t> m_symbolized;          // lines already drawn whole as symbols
};

// The line colours of the palette-colour option: a colour whose nearest raster palette
// index is below 10 is shown as entry `index` of this table.
extern const uint32_t kPaletteLineColours[10];

}  // namespace kestrik
