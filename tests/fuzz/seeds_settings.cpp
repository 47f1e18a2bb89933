// Writes a seed corpus for fuzz_settings with our own writers: settings blocks, layer
// tables and profile texts.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/layer_table.h"
#include "base/profile.h"
#include "base/settings.h"

namespace {

// Accepts any byte container with data() and size(), which covers what the toBytes methods return.
template <typename Bytes>
std::string asString(const Bytes& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

bool put(const std::filesystem::path& dir, const char* name, const std::string& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state after the write tells whether opening or writing failed.
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    kestrik::Settings defaults;
    kestrik::Settings edited;
    // These values break the rules fuzz_settings checks after loading (crossingTreatment at least
    // 0, backgroundValue at least 150), so loading this seed has to bring them back into range.
    edited.crossingTreatment = -1;
    edited.backgroundValue = 100;
    edited.mapScale = 6;
    edited.curvatureFactor = 0.8f;

    kestrik::LayerTable layers = kestrik::LayerTable::Defaults(true);
    // A name made of non-ASCII bytes, so the layer reader and buttonLabel see bytes outside plain
    // text.
    layers.entry(1)->setNameBytes("\xB5\xC8\xB8\xDF\xCF\xDF");
    layers.entry(2)->visible = 0;

    // The && chain stops at the first failed write, and the exit status is 1 in that case.
    bool ok = put(dir, "settings_default", asString(defaults.toBytes())) &&
              put(dir, "settings_edited", asString(edited.toBytes())) &&
              put(dir, "settings_short", asString(defaults.toBytes()).substr(0, 30)) &&
              put(dir, "layers", asString(layers.toBytes())) &&
              put(dir, "profile",
                  kestrik::SetProfileValue("[Window]\nMax=1\n", kestrik::kLastOpenedSection, kestrik::kLastOpenedKey,
                                           "/sheets/a.tif"));
    return ok ? 0 : 1;
}
