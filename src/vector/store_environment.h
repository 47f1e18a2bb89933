// What the vector store needs to know of the document and the application: the
// current layer and drawing state, the layer table, the display colour filter, the
// text settings, the automatic-save interval and the raster's size. The document
// fills it and keeps it current (VectorStore::environment()); the store never reads
// globals.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "vector/object_record.h"

namespace kestrik {

inline constexpr int kTableLayers = 80;       // layers 0..79 are described by the layer table
inline constexpr uint8_t kHiddenLayer = 255;  // layers 80..254 are always visible
inline constexpr size_t kLayerRecordSize = 32;

// The 16 colours of the display colour filter (0x00BBGGRR), bit i of the colour
// mask belonging to entry i.
inline constexpr std::array<uint32_t, 16> kFilterColours = {0xFFFFFF, 0x000000, 0x808080, 0xC0C0C0, 0x000080, 0x0000FF,
                                                            0x008080, 0x00FFFF, 0x008000, 0x00FF00, 0x808000, 0xFFFF00,
                                                            0x800000, 0xFF0000, 0x800080, 0xFF00FF};

struct LayerProperties {
    uint32_t colour = 0xFFFFFF;
    bool takesLayerColour = true;  // new objects on the layer take its colour
    bool visible = true;
};

struct StoreEnvironment {
    // Current drawing state of the digitizing tools.
    uint8_t currentLayer = 0;
    uint32_t currentColour = 0xFFFFFF;  // the document's current default colour
    int16_t currentLineSymbol = 0;
    float currentLineWidth = 0;  // negative: pixels, scaled by the zoom factor when stored
    uint16_t currentPointSymbol = 0;
    // The current layer overrides the layer and colour taken over by a join.
    bool currentLayerOverridesJoin = false;

    // Layer table entries 0..79.
    std::array<LayerProperties, kTableLayers> layers{};
    // Copies colour (bytes 24..27), take-colour flag (28) and visibility (29) from the
    // 32-byte records of a layer table; a shorter span leaves the rest unchanged.
    void setLayerTable(std::span<const uint8_t> table);

    // Display colour filter: bit i set shows kFilterColours[i].
    uint16_t colourMask = 0xFFFF;

    // Text settings and colour copied into new texts (and the settings into circles
    // and arcs).
    TextStyle textStyle{};
    uint32_t textColour = 0;

    // Automatic save after this many edits; 0 never.
    int32_t autosaveEdits = 0;

    // The raster: size and resolution for a new vector file header.
    uint32_t rasterWidth = 0;
    uint32_t rasterHeight = 0;
    uint16_t rasterResolution = 0;

    // Colour of a layer for default attributes: its table colour when below 80, else
    // the current colour.
    uint32_t layerColour(uint8_t layer) const;
    // Colour a record takes when it is moved to `layer` with its colour: the table
    // colour when the layer is below 80 and takes the layer colour, else the current
    // colour.
    uint32_t movedColour(uint8_t layer) const;
};

}  // namespace kestrik
