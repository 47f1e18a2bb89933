/*
 * Converts the layer table between its fixed 2560-byte file image and per-layer entries, and
 * answers visibility and editability for any layer number. It loads or saves that image through
 * ConfigPaths and the settings I/O helpers. Loading falls back to the defaults on a missing,
 * unreadable or short file; saving always writes into the settings directory.
 */
#include "base/layer_table.h"

#include <cstring>

#include "base/settings_io.h"

namespace kestrik {

using namespace settings_io;

std::string LayerEntry::nameBytes() const {
    std::size_t n = 0;
    while (n < name.size() && name[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(name.data()), n);
}

void LayerEntry::setNameBytes(std::string_view gb) {
    // Keep whole characters: a GB 2312 character is a lead byte 0xA1..0xFE and a
    // trail byte; anything else is one byte.
    std::size_t keep = 0;
    while (keep < gb.size()) {
        // A byte of 0xA1 or above is taken as a lead byte with its trail. For example, three such
        // characters (6 bytes) are all kept, while twelve (24 bytes) keep eleven (22 bytes), since
        // a twelfth would reach byte 24 and leave no room for the NUL.
        std::size_t len = static_cast<uint8_t>(gb[keep]) >= 0xA1 ? 2 : 1;
        if (gb[keep] == '\0' || keep + len > kNameBytes - 1 || keep + len > gb.size()) break;
        keep += len;
    }
    // Clearing first leaves every byte after the kept ones zero, so the stored name is
    // NUL-terminated and bytes of an earlier, longer name do not survive.
    name.fill(0);
    std::memcpy(name.data(), gb.data(), keep);
}

LayerTable LayerTable::Defaults(bool backgroundIsBlack) {
    LayerTable t;
    for (auto& e : t.m_entries) {
        e = LayerEntry{};
        e.colour = backgroundIsBlack ? 0x00FFFFFFu : 0u;
    }
    return t;
}

LayerTable LayerTable::FromBytes(const std::array<uint8_t, kByteSize>& bytes) {
    LayerTable t;
    for (int i = 0; i < kLayerCount; ++i) {
        const uint8_t* p = bytes.data() + static_cast<std::size_t>(i) * kRecordSize;
        LayerEntry& e = t.m_entries[static_cast<std::size_t>(i)];
        // The name is copied raw, with no search for a NUL, so a stored 24-byte name without one
        // reads back and writes out unchanged.
        std::memcpy(e.name.data(), p, LayerEntry::kNameBytes);
        e.colour = getU32(p + 24);
        e.takesLayerColour = p[28];
        e.visible = p[29];
        e.editable = p[30];
        e.unassigned31 = p[31];
    }
    return t;
}

std::array<uint8_t, LayerTable::kByteSize> LayerTable::toBytes() const {
    std::array<uint8_t, kByteSize> bytes{};
    for (int i = 0; i < kLayerCount; ++i) {
        uint8_t* p = bytes.data() + static_cast<std::size_t>(i) * kRecordSize;
        const LayerEntry& e = m_entries[static_cast<std::size_t>(i)];
        std::memcpy(p, e.name.data(), LayerEntry::kNameBytes);
        putU32(p + 24, e.colour);
        p[28] = e.takesLayerColour;
        p[29] = e.visible;
        p[30] = e.editable;
        p[31] = e.unassigned31;
    }
    return bytes;
}

LayerEntry* LayerTable::entry(int layer) {
    if (layer < 0 || layer >= kLayerCount) return nullptr;
    return &m_entries[static_cast<std::size_t>(layer)];
}

const LayerEntry* LayerTable::entry(int layer) const {
    if (layer < 0 || layer >= kLayerCount) return nullptr;
    return &m_entries[static_cast<std::size_t>(layer)];
}

bool LayerTable::isVisible(int layer) const {
    if (const LayerEntry* e = entry(layer)) return e->visible != 0;
    // Reached only for layers without an entry: for example, isVisible(100) is true, while
    // isVisible(255) and isVisible(-1) are false.
    return layer >= kLayerCount && layer <= 254;
}

bool LayerTable::isEditable(int layer) const {
    if (const LayerEntry* e = entry(layer)) return e->editable != 0;
    return layer >= kLayerCount && layer <= 254;
}

std::string LayerTable::buttonLabel(int layer) const {
    std::string s = std::to_string(layer);
    if (!isVisible(layer)) s += " *";
    return s;
}

LayerTable LayerTableFromFileBytes(std::string_view fileBytes, bool backgroundIsBlack) {
    if (fileBytes.size() < LayerTable::kByteSize) return LayerTable::Defaults(backgroundIsBlack);
    std::array<uint8_t, LayerTable::kByteSize> raw{};
    std::memcpy(raw.data(), fileBytes.data(), raw.size());
    return LayerTable::FromBytes(raw);
}

LayerTable LoadLayerTable(const ConfigPaths& paths, bool backgroundIsBlack) {
    auto file = paths.find(kLayerTableFileName);
    if (!file) return LayerTable::Defaults(backgroundIsBlack);
    auto bytes = readFilePrefix(*file, LayerTable::kByteSize);
    // An unreadable file is treated like a missing one.
    if (!bytes) return LayerTable::Defaults(backgroundIsBlack);
    return LayerTableFromFileBytes(*bytes, backgroundIsBlack);
}

bool SaveLayerTable(const LayerTable& table, const std::filesystem::path& settingsDir) {
    // Without a known home there is nowhere to save, so the caller gets false and nothing is
    // written.
    if (settingsDir.empty()) return false;
    const auto bytes = table.toBytes();
    return writeFileAtomically(settingsDir / std::filesystem::path(kLayerTableFileName),
                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kestrik
