// The layer table: names, colours and flags of layers 0..79, kept in `layer.cfg` in the
// settings directory as 80 records of 32 bytes (2560 bytes, no header):
//
//   bytes 0..23  layer name, GB 2312, NUL-terminated when shorter than 24 bytes
//   bytes 24..27 colour 0x00BBGGRR, little-endian
//   byte 28      new objects on this layer take the layer colour (0/1)
//   byte 29      layer visible (0/1)
//   byte 30      layer editable (0/1)
//   byte 31      not assigned, kept as read
//
// Layers 80..254 have no entry and are always visible; layer 255 is always hidden.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/config_paths.h"

namespace kestrik {

inline constexpr std::string_view kLayerTableFileName = "layer.cfg";

struct LayerEntry {
    static constexpr std::size_t kNameBytes = 24;

    std::array<uint8_t, kNameBytes> name{};  // raw GB 2312 bytes
    uint32_t colour = 0;
    uint8_t takesLayerColour = 1;
    uint8_t visible = 1;
    uint8_t editable = 1;
    uint8_t unassigned31 = 0;

    // The name's bytes up to the first NUL (all 24 when a stored name has none).
    std::string nameBytes() const;
    // Stores a GB 2312 name, cut at a character boundary to leave room for the NUL.
    void setNameBytes(std::string_view gb);

    bool operator==(const LayerEntry&) const = default;
};

class LayerTable {
public:
    static constexpr int kLayerCount = 80;
    static constexpr std::size_t kRecordSize = 32;
    static constexpr std::size_t kByteSize = kLayerCount * kRecordSize;

    // Every layer visible, editable and taking the layer colour, unnamed, coloured white
    // on a black background and black on a white one.
    static LayerTable Defaults(bool backgroundIsBlack);
    // Reads a stored image of exactly kByteSize bytes.
    static LayerTable FromBytes(const std::array<uint8_t, kByteSize>& bytes);
    std::array<uint8_t, kByteSize> toBytes() const;

    // The entry of layer 0..79; null for layers without one.
    LayerEntry* entry(int layer);
    const LayerEntry* entry(int layer) const;

    // Visibility and editability of any layer number 0..255 (others: false).
    bool isVisible(int layer) const;
    bool isEditable(int layer) const;

    // The text of a layer's button in the layer dialog: "%d" when visible, "%d *" when hidden.
    std::string buttonLabel(int layer) const;

    bool operator==(const LayerTable&) const = default;

private:
    std::array<LayerEntry, kLayerCount> m_entries{};
};

// The table a file's contents give: the defaults when the file is shorter than 2560
// bytes, else its first 2560 bytes.
LayerTable LayerTableFromFileBytes(std::string_view fileBytes, bool backgroundIsBlack);

// Reads layer.cfg from the settings directory, else from the data directories; a
// missing or short file gives the defaults, and nothing is reported.
LayerTable LoadLayerTable(const ConfigPaths& paths, bool backgroundIsBlack);

// Writes layer.cfg in `settingsDir` through a temporary file; false on failure (the
// previous file then stands).
bool SaveLayerTable(const LayerTable& table, const std::filesystem::path& settingsDir);

}  // namespace kestrik
