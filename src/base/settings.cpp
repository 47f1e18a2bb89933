/*
 * Converts the 52-byte little-endian settings image to and from `Settings`, and moves it between
 * memory and kestrik.ini. `toBytes` and `fromBytes` put each field at a fixed offset through the
 * settings_io helpers, so both must keep the same offset table. `SettingsFromFileBytes` adds the
 * load-time corrections on top of `fromBytes`, and `LoadSettings` feeds it a bounded read of the
 * file. `SaveSettings` writes the same image through a temporary file. Whenever the file is
 * missing or short, the struct's member initializers supply the defaults.
 */
#include "base/settings.h"

#include <string>

#include "base/settings_io.h"

namespace kestrik {

using namespace settings_io;

// The eight i16 fields fill bytes 0..15, the eight i32 fields fill 16..47 and the float fills
// 48..51, which together make exactly kByteSize (52).
std::array<uint8_t, Settings::kByteSize> Settings::toBytes() const {
    std::array<uint8_t, kByteSize> b{};
    uint8_t* p = b.data();
    putI16(p + 0, regionMode);
    putI16(p + 2, mapType);
    putI16(p + 4, crossingTreatment);
    putI16(p + 6, maxGap);
    putI16(p + 8, maxShortLine);
    putI16(p + 10, charSize);
    putI16(p + 12, spurLength);
    putI16(p + 14, unassigned14);
    putI32(p + 16, snapHorizontalVertical);
    putI32(p + 20, snapRightAngles);
    putI32(p + 24, mapScale);
    putI32(p + 28, saveConfiguration);
    putI32(p + 32, autosaveEdits);
    putI32(p + 36, penSnapsToEnds);
    putI32(p + 40, backgroundValue);
    putI32(p + 44, blackBackground);
    // The float is stored as its raw 32-bit pattern, so it reads back bit for bit.
    putF32(p + 48, curvatureFactor);
    return b;
}

// Offsets mirror toBytes exactly; any field moved in one must move in the other.
Settings Settings::fromBytes(const std::array<uint8_t, kByteSize>& bytes) {
    const uint8_t* p = bytes.data();
    Settings s;
    s.regionMode = getI16(p + 0);
    s.mapType = getI16(p + 2);
    s.crossingTreatment = getI16(p + 4);
    s.maxGap = getI16(p + 6);
    s.maxShortLine = getI16(p + 8);
    s.charSize = getI16(p + 10);
    s.spurLength = getI16(p + 12);
    s.unassigned14 = getI16(p + 14);
    s.snapHorizontalVertical = getI32(p + 16);
    s.snapRightAngles = getI32(p + 20);
    s.mapScale = getI32(p + 24);
    s.saveConfiguration = getI32(p + 28);
    s.autosaveEdits = getI32(p + 32);
    s.penSnapsToEnds = getI32(p + 36);
    s.backgroundValue = getI32(p + 40);
    s.blackBackground = getI32(p + 44);
    s.curvatureFactor = getF32(p + 48);
    return s;
}

Settings SettingsFromFileBytes(std::string_view fileBytes) {
    // A file of 51 bytes or fewer yields only the defaults; no field is read from a partial image.
    if (fileBytes.size() < Settings::kByteSize) return Settings{};
    std::array<uint8_t, Settings::kByteSize> raw{};
    // Only the first 52 bytes are used; anything after them in the file is ignored.
    std::memcpy(raw.data(), fileBytes.data(), raw.size());
    Settings s = Settings::fromBytes(raw);
    // Only negative values are corrected; for example -1 becomes 1, while 7 stays 7.
    if (s.crossingTreatment < 0) s.crossingTreatment = 1;
    // For example a stored 100 becomes 245, while 150 is kept.
    if (s.backgroundValue < 150) s.backgroundValue = 245;
    return s;
}

Settings LoadSettings(const ConfigPaths& paths) {
    auto file = paths.find(kSettingsFileName);
    if (!file) return Settings{};
    // At most kByteSize bytes are read, however large the file is.
    auto bytes = readFilePrefix(*file, Settings::kByteSize);
    if (!bytes) return Settings{};
    return SettingsFromFileBytes(*bytes);
}

bool SaveSettings(const Settings& settings, const std::filesystem::path& settingsDir) {
    // An empty directory returns false before anything is written.
    if (settingsDir.empty()) return false;
    const auto bytes = settings.toBytes();
    return writeFileAtomically(settingsDir / std::filesystem::path(kSettingsFileName),
                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kestrik
