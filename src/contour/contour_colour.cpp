/*
 * Sorts contour elevations into six classes and colours line records by class. ContourClass turns
 * an elevation and an interval into a class, and ContourClassColour turns the class into a colour.
 * SetContourColours walks every line record in the store and writes the colour. For index or
 * intermediate classes whose option is set, it also writes a padded UserID and a layer. It marks
 * the store modified when at least one line was coloured.
 */
#include "contour/contour_colour.h"

#include <cmath>

#include "vector/vector_store.h"

namespace kestrik {

namespace {

// Elevations beyond this many centimetres are not sorted into classes (no map has
// them; the bound keeps the conversion to integers defined).
constexpr double kMaxCentimetres = 1e15;

// Indexed by class 0 to 5; the last entry is also returned for any class outside that range.
constexpr std::array<uint32_t, 6> kClassColours = {0x0000FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xC0C0C0, 0xFFFFFF};
constexpr size_t kUserIdWidth = 22;

}  // namespace

int ContourClass(double elevation, double interval) {
    const double dc = std::round(interval * 100.0);
    // The comparisons are written so that NaN fails them: a NaN interval returns -1, and a NaN or
    // out-of-bound elevation gives class 5.
    if (!(dc >= 1.0) || dc > kMaxCentimetres) return -1;
    const double hc = std::round(elevation * 100.0);
    if (!(std::fabs(hc) <= kMaxCentimetres)) return 5;
    const auto h = static_cast<long long>(hc), d = static_cast<long long>(dc);
    if (h % d != 0) return 5;
    // Example at interval 10: 150 m gives 15000 / 1000 = 15, class 0. -30 m gives -3 % 5 = -3,
    // then +5 and % 5 give class 2. 155 m leaves a remainder of 500, class 5.
    return static_cast<int>(((h / d) % 5 + 5) % 5);
}

uint32_t ContourClassColour(int k) { return k >= 0 && k < 6 ? kClassColours[static_cast<size_t>(k)] : 0xFFFFFF; }

size_t ContourColourResult::lines() const {
    size_t n = 0;
    for (size_t c : byClass) n += c;
    return n;
}

std::optional<ContourColourResult> SetContourColours(VectorStore& store, const ContourColourOptions& o) {
    // The -1 result depends only on the interval, so after this check every k in the loop lies in
    // 0..5 and indexes byClass within its bounds.
    if (ContourClass(0.0, o.interval) < 0) return std::nullopt;
    auto padded = [](std::string id) {
        if (id.size() < kUserIdWidth) id.append(kUserIdWidth - id.size(), ' ');
        return id;
    };
    const std::string indexId = padded(o.indexUserId), intermediateId = padded(o.intermediateUserId);
    ContourColourResult result;
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        auto line = store.lineAt(*off);
        if (!line || !line->live() || line->usablePointCount() < 2) continue;
        if (store.IsHidden(line->layer(), line->colour())) continue;
        AttributeBlock a = line->attributes();
        if (!a.hasElevation()) continue;
        const int k = ContourClass(a.elevation, o.interval);
        a.colour = ContourClassColour(k);
        if (k == 0 && o.changeIndex) {
            a.setDescriptor(indexId);
            a.layer = static_cast<uint8_t>(o.indexLayer);
        } else if (k >= 1 && k <= 4 && o.changeIntermediate) {
            a.setDescriptor(intermediateId);
            a.layer = static_cast<uint8_t>(o.intermediateLayer);
        }
        line->setAttributes(a);
        ++result.byClass[static_cast<size_t>(k)];
    }
    if (result.lines() > 0) store.setModified(true);
    return result;
}

}  // namespace kestrik
