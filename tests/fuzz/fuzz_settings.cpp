// Fuzzes the readers of the configuration stores: the settings block, the layer table
// and the profile text. The input is handed to each reader whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/layer_table.h"
#include "base/profile.h"
#include "base/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    kestrik::Settings s = kestrik::SettingsFromFileBytes(bytes);
    // The load rules hold for every input.
    if (s.crossingTreatment < 0 || s.backgroundValue < 150) std::abort();

    kestrik::LayerTable t = kestrik::LayerTableFromFileBytes(bytes, s.backgroundIsBlack());
    for (int layer = 0; layer < 256; ++layer) (void)t.buttonLabel(layer);
    if (kestrik::LayerTable::FromBytes(t.toBytes()) != t) std::abort();

    (void)kestrik::FindProfileValue(bytes, kestrik::kLastOpenedSection, kestrik::kLastOpenedKey);
    // Setting a value into any text reads back as that value.
    const std::string updated =
        kestrik::SetProfileValue(bytes, kestrik::kLastOpenedSection, kestrik::kLastOpenedKey, " /x y.tif");
    auto v = kestrik::FindProfileValue(updated, kestrik::kLastOpenedSection, kestrik::kLastOpenedKey);
    if (!v || *v != " /x y.tif") std::abort();
    return 0;
}
