/*
 * Reads the layer table into the environment and picks colours for layers, falling back to the
 * current colour outside the table.
 */
#include "vector/store_environment.h"

#include "vector/byte_access.h"

namespace kestrik {

void StoreEnvironment::setLayerTable(std::span<const uint8_t> table) {
    // Stops at layer 80 or at the first incomplete record; a 1,280-byte span fills layers 0..39
    // only.
    for (size_t i = 0; i < layers.size() && (i + 1) * kLayerRecordSize <= table.size(); ++i) {
        const uint8_t* r = table.data() + i * kLayerRecordSize;
        layers[i].colour = loadLE<uint32_t>(r + 24);
        layers[i].takesLayerColour = r[28] != 0;
        layers[i].visible = r[29] != 0;
    }
}

uint32_t StoreEnvironment::layerColour(uint8_t layer) const {
    return layer < kTableLayers ? layers[layer].colour : currentColour;
}

uint32_t StoreEnvironment::movedColour(uint8_t layer) const {
    return layer < kTableLayers && layers[layer].takesLayerColour ? layers[layer].colour : currentColour;
}

}  // namespace kestrik
