/*
 * Applies the scan preset over given settings. It turns on gap closing, glyph removal and dash
 * assembly, fills a zero character size with 15 and keeps every other value. Only the scan name is
 * recognised.
 */
#include "vectorize/vectorize_presets.h"

namespace kestrik {

namespace {
constexpr int16_t kScanCharSize = 15;
}

VectorizeSettings scanPresetSettings(VectorizeSettings base) {
    base.closeContourGaps = true;
    base.removeGlyphShapes = true;
    base.assembleDashes = true;
    if (base.charSize == 0) base.charSize = kScanCharSize;
    return base;
}

bool applyVectorizePreset(std::string_view name, VectorizeSettings& s) {
    if (name == kScanPresetName) {
        s = scanPresetSettings(s);
        return true;
    }
    return false;
}

}  // namespace kestrik
