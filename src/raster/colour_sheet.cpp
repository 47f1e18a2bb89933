/*
 * Builds true-colour test sheets from 1-bit ink masks in which bit 0 marks ink.
 * generateColourSheet takes its masks from two synthetic sheets and from water lines drawn from a
 * hash, then clears each mask wherever a later ink covers it. printBinarySheet copies one existing
 * plane instead. Both pass their options through check first and then call print. print paints the
 * masks into a 24-bit raster in list order, adds shading and per-pixel grain, and can blur the
 * result.
 */
#include "raster/colour_sheet.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "raster/synthetic_sheet.h"

namespace kestrik {

namespace {

// This is the SplitMix64 step. It turns consecutive inputs into well-spread values, so each river
// and each pixel gets its own numbers from a seed and an index.
uint64_t mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Winding water lines across the sheet, 2 or 3 pixels wide.
std::vector<uint8_t> waterLines(int32_t w, int32_t h, uint64_t seed) {
    const int32_t stride = BitPlane::strideFor(w);
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * static_cast<size_t>(h), 0xFF);
    const BitPlane p{bits.data(), w, h, stride};
    // There is one river per two million pixels, plus two. A 2000 x 1500 sheet gets 3 rivers.
    const int rivers = std::max(2, static_cast<int>(static_cast<int64_t>(w) * h / 2000000) + 2);
    for (int k = 0; k < rivers; ++k) {
        const uint64_t r = mix(seed * 131 + static_cast<uint64_t>(k));
        // Each parameter uses different bits of r. The centre lies at 15% to 85% of the height,
        // the amplitude is 3% to 8% of the height, the wavelength is 30% to 70% of the width, and
        // the stroke is 2 or 3 pixels.
        const double base = h * (0.15 + 0.7 * static_cast<double>(r % 1000) / 1000.0);
        const double amp = h * (0.03 + 0.05 * static_cast<double>((r >> 10) % 100) / 100.0);
        const double wave = 2.0 * 3.14159265358979 / (w * (0.3 + 0.4 * static_cast<double>((r >> 20) % 100) / 100.0));
        const double phase = static_cast<double>((r >> 30) % 628) / 100.0;
        const int width = 2 + static_cast<int>((r >> 40) % 2);
        double prevY = base + amp * std::sin(phase);
        for (int32_t x = 0; x < w; ++x) {
            const double y = base + amp * std::sin(wave * x + phase) + 0.3 * amp * std::sin(3.1 * wave * x + 1.7 * phase);
            // Cover the vertical run between neighbouring columns so steep parts stay joined.
            const int32_t ya = static_cast<int32_t>(std::floor(std::min(prevY, y))), yb = static_cast<int32_t>(std::floor(std::max(prevY, y)));
            // The run reaches from the higher to the lower position, is stretched by the stroke
            // width, and is painted across as many columns; contains drops pixels outside the
            // sheet.
            for (int32_t yy = ya; yy <= yb + width - 1; ++yy)
                for (int32_t dx = 0; dx < width; ++dx)
                    if (p.contains(x + dx, yy)) p.setInk(x + dx, yy, true);
            prevY = y;
        }
    }
    return bits;
}

}  // namespace

namespace {
void print(ColourSheet& sheet, const ColourSheetOptions& o);
void check(const ColourSheetOptions& o) {
    if (o.width <= 0 || o.height <= 0 || o.width > 65536 || o.height > 65536)
        throw std::invalid_argument("sheet size must be 1 .. 65536 pixels a side");
    // The test is written negated so that a NaN shade is refused as well.
    if (!(o.shade >= 0.0 && o.shade <= 0.8)) throw std::invalid_argument("shade must lie between 0 and 0.8");
}
}  // namespace

ColourSheet printBinarySheet(const BitPlane& plane, const ColourSheetOptions& options) {
    ColourSheetOptions o = options;
    o.width = plane.width;
    o.height = plane.height;
    check(o);
    ColourSheet sheet;
    // The whole stored plane is copied, padding included, so the mask keeps the row layout that
    // print indexes.
    std::vector<uint8_t> bits(plane.bits, plane.bits + plane.byteSize());
    sheet.inks.push_back({"brown", {110, 60, 25}, std::move(bits)});
    print(sheet, o);
    return sheet;
}

ColourSheet generateColourSheet(const ColourSheetOptions& o) {
    check(o);
    const int32_t w = o.width, h = o.height;
    SyntheticSheetOptions so;
    so.width = w;
    so.height = h;
    so.seed = o.seed;
    so.kind = SheetKind::Contour;
    SyntheticSheet contours = generateSyntheticSheet(so);
    so.seed = o.seed + 1;
    so.kind = SheetKind::Parcel;
    SyntheticSheet parcels = generateSyntheticSheet(so);

    ColourSheet sheet;
    sheet.inks.push_back({"brown", {150, 80, 30}, std::move(contours.bits)});
    sheet.inks.push_back({"blue", {40, 90, 200}, waterLines(w, h, o.seed)});
    sheet.inks.push_back({"black", {35, 30, 30}, std::move(parcels.bits)});
    // Each truth mask keeps only where its ink is on top.
    for (size_t i = 0; i + 1 < sheet.inks.size(); ++i)
        for (size_t j = i + 1; j < sheet.inks.size(); ++j)
            for (size_t b = 0; b < sheet.inks[i].truth.size(); ++b)
                sheet.inks[i].truth[b] = static_cast<uint8_t>(sheet.inks[i].truth[b] | static_cast<uint8_t>(~sheet.inks[j].truth[b]));
    print(sheet, o);
    return sheet;
}

namespace {

void print(ColourSheet& sheet, const ColourSheetOptions& o) {
    const int32_t w = o.width, h = o.height, stride = BitPlane::strideFor(w);
    // Padding bits stay background.
    for (ColourSheetInk& ink : sheet.inks)
        for (int32_t r = 0; r < h; ++r)
            for (int32_t x = w; x < stride * 8; ++x)
                ink.truth[static_cast<size_t>(r) * static_cast<size_t>(stride) + static_cast<size_t>(x >> 3)] |=
                    static_cast<uint8_t>(0x80u >> (x & 7));

    if (!sheet.image.create(w, h, 24)) throw std::invalid_argument("sheet too large");
    sheet.image.setDpi(300, 300);
    const Rgb paper{246, 241, 226};
    std::vector<float> light(static_cast<size_t>(w));
    // The light falls in a straight line from 1 at the left edge to 1 - shade at the right. With w
    // = 2001 and shade 0.5, column 1000 gets 0.75. max(1, w - 1) prevents a division by zero on a
    // sheet one pixel wide.
    for (int32_t x = 0; x < w; ++x) light[static_cast<size_t>(x)] = static_cast<float>(1.0 - o.shade * x / std::max(1, w - 1));
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* d = sheet.image.storedRow(r);
        const size_t rowOff = static_cast<size_t>(r) * static_cast<size_t>(stride);
        for (int32_t x = 0; x < w; ++x, d += 3) {
            Rgb c = paper;
            // A later ink overwrites the colour, so the drawing order matches the stacking of the
            // masks.
            for (const ColourSheetInk& ink : sheet.inks)
                if (((ink.truth[rowOff + static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1) == 0) c = ink.colour;
            const uint64_t n = mix((static_cast<uint64_t>(r) << 32) ^ static_cast<uint64_t>(x) ^ (o.seed << 48));
            // The grain is spread evenly over -texture .. texture; texture 6 gives n % 13 - 6.
            const int grain = o.texture > 0 ? static_cast<int>(n % static_cast<uint64_t>(2 * o.texture + 1)) - o.texture : 0;
            const float l = light[static_cast<size_t>(x)];
            // Pixels are stored as blue, green, red. Each channel is scaled by the light, offset
            // by the grain and clamped to a byte.
            d[0] = static_cast<uint8_t>(std::clamp(static_cast<int>(c.b * l) + grain, 0, 255));
            d[1] = static_cast<uint8_t>(std::clamp(static_cast<int>(c.g * l) + grain, 0, 255));
            d[2] = static_cast<uint8_t>(std::clamp(static_cast<int>(c.r * l) + grain, 0, 255));
        }
    }
    if (o.blur && w >= 3 && h >= 3) {
        // Separable 1-2-1 blur: rows in place, then columns with a rolling copy of the
        // previous original row.
        const size_t rb = sheet.image.rowBytes();
        std::vector<uint8_t> tmp(rb);
        // Each row is copied to tmp first, so every output reads unblurred neighbours. The first
        // and last columns are left as they are. For 100, 200, 100 the result is (100 + 400 + 100
        // + 2) / 4 = 150.
        for (int32_t r = 0; r < h; ++r) {
            uint8_t* d = sheet.image.storedRow(r);
            std::copy(d, d + rb, tmp.begin());
            for (int32_t x = 1; x < w - 1; ++x)
                for (int c = 0; c < 3; ++c)
                    d[3 * x + c] = static_cast<uint8_t>((tmp[3 * (x - 1) + c] + 2 * tmp[3 * x + c] + tmp[3 * (x + 1) + c] + 2) / 4);
        }
        // prev keeps row r - 1 as it was before the column pass, because that row has already been
        // overwritten. next is still unchanged, so it is read straight from the raster. The top
        // and bottom rows are not blurred.
        std::vector<uint8_t> prev(sheet.image.storedRow(0), sheet.image.storedRow(0) + rb), cur(rb);
        for (int32_t r = 1; r < h - 1; ++r) {
            uint8_t* d = sheet.image.storedRow(r);
            const uint8_t* next = sheet.image.storedRow(r + 1);
            std::copy(d, d + rb, cur.begin());
            for (size_t i = 0; i < static_cast<size_t>(w) * 3; ++i)
                d[i] = static_cast<uint8_t>((prev[i] + 2 * cur[i] + next[i] + 2) / 4);
            prev.swap(cur);
        }
    }
}

}  // namespace

}  // namespace kestrik
