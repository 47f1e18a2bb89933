/*
 * Turns a raster of any depth into a 1-bit ink plane, either by Sauvola's local threshold or by
 * Otsu's single global threshold. luminanceTable and luminanceRow give one luminance byte per
 * pixel. Otsu takes them as a whole plane; sauvolaThreshold fetches them row by row through the
 * callback binarizeAuto builds. sauvolaThreshold keeps running column sums of luminance and of its
 * square over the window's rows, and slides a row sum along each row, so a pixel's mean and
 * variance cost the same whatever the window. Both binarizers reset the result to all background
 * first, because ink is only ever marked, never cleared.
 */
#include "raster/adaptive_threshold.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "raster/binarize_methods.h"

namespace kestrik {

// Fills d with stored row r, one byte per pixel. 24-bit pixels are weighted directly: the third
// byte by 30, the second by 59 and the first by 11, the sum divided by 100, so 255 in the third
// byte alone gives 76. Palette depths go through lut, and every depth other than 24, 8 or 4 is
// read as one bit per pixel, most significant bit first.
void luminanceRow(const RasterImage& scan, const std::array<uint8_t, 256>& lut, int32_t r, uint8_t* d) {
    const int32_t w = scan.width();
    const uint8_t* s = scan.storedRow(r);
    switch (scan.bitsPerPixel()) {
        case 24:
            for (int32_t x = 0; x < w; ++x, s += 3) d[x] = static_cast<uint8_t>((30u * s[2] + 59u * s[1] + 11u * s[0]) / 100u);
            break;
        case 8:
            for (int32_t x = 0; x < w; ++x) d[x] = lut[s[x]];
            break;
        case 4:
            // Two pixels per byte: even x takes the high nibble, odd x the low one.
            for (int32_t x = 0; x < w; ++x) d[x] = lut[x & 1 ? s[x >> 1] & 0x0F : s[x >> 1] >> 4];
            break;
        default:
            for (int32_t x = 0; x < w; ++x) d[x] = lut[(s[x >> 3] >> (7 - (x & 7))) & 1];
    }
}

// Entries stay 0 past the colour count and for depths above 8 bits, where luminanceRow does not
// use the table.
std::array<uint8_t, 256> luminanceTable(const RasterImage& scan) {
    std::array<uint8_t, 256> lut{};
    if (scan.bitsPerPixel() <= 8)
        for (uint32_t i = 0; i < std::min<uint32_t>(scan.colourCount(), 256); ++i)
            lut[i] = static_cast<uint8_t>(mapLuminance(scan.colour(i)));
    return lut;
}

// Holds the whole image, width x height bytes in stored row order; binarizeOtsu needs it for the
// histogram and again for the marking pass.
std::vector<uint8_t> luminancePlane(const RasterImage& scan) {
    const int32_t w = scan.width(), h = scan.height();
    std::vector<uint8_t> lum(static_cast<size_t>(w) * static_cast<size_t>(h));
    const auto lut = luminanceTable(scan);
    for (int32_t r = 0; r < h; ++r) luminanceRow(scan, lut, r, lum.data() + static_cast<size_t>(r) * static_cast<size_t>(w));
    return lum;
}

void sauvolaThreshold(int32_t w, int32_t h, const std::function<void(int32_t, uint8_t*)>& luminanceRow, int window,
                      double k, BitPlane out, const std::function<void(int)>& progress) {
    const int32_t half = window / 2;
    // The luminance of the rows in and next to the window, in a ring: row r lives in
    // slot r mod (window + 1), filled when the row enters the window.
    const int32_t ringRows = 2 * half + 2;
    // The ring has one slot more than the window. At row r, row r + half is added before row r -
    // half - 1 is subtracted, and the two are 2 half + 1 rows apart, so they never share a slot
    // and the leaving row's bytes are still there to subtract.
    std::vector<uint8_t> ring(static_cast<size_t>(ringRows) * static_cast<size_t>(w));
    auto slot = [&](int32_t r) { return ring.data() + static_cast<size_t>(r % ringRows) * static_cast<size_t>(w); };
    // Column sums over the rows of the window around the current row (a window of at
    // most 4001 rows keeps the sums of squares below 2^32).
    std::vector<uint32_t> colSum(static_cast<size_t>(w), 0);
    std::vector<uint32_t> colSq(static_cast<size_t>(w), 0);
    // With sign > 0 the row is fetched into its slot and added; with sign < 0 the bytes still in
    // the slot are subtracted, so each row is read from the raster only once.
    auto addRow = [&](int32_t r, int sign) {
        uint8_t* p = slot(r);
        if (sign > 0) luminanceRow(r, p);
        if (sign > 0)
            for (int32_t x = 0; x < w; ++x) colSum[x] += p[x], colSq[x] += uint32_t{p[x]} * p[x];
        else
            for (int32_t x = 0; x < w; ++x) colSum[x] -= p[x], colSq[x] -= uint32_t{p[x]} * p[x];
    };
    // Per column: the reciprocal of the window's width there (narrower near the edges).
    std::vector<float> invCols(static_cast<size_t>(w)), winSum(static_cast<size_t>(w)), winSq(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x)
        invCols[static_cast<size_t>(x)] = 1.0f / static_cast<float>(std::min(w - 1, x + half) - std::max(0, x - half) + 1);
    std::vector<uint8_t> ink(static_cast<size_t>(w));
    // Before row 0 the window holds rows 0..half, or fewer on a short raster. Each later row adds
    // at most one row at the bottom and drops at most one at the top, so at row r the sums cover
    // rows max(0, r - half)..min(h - 1, r + half), the count invRows uses.
    for (int32_t r = 0; r <= std::min(h - 1, half); ++r) addRow(r, +1);
    // Ink when v <= m (1 - k) + (m k / 128) s, i.e. d = v - m (1 - k) <= a s with
    // a = m k / 128 >= 0: ink when d <= 0, or when d^2 <= a^2 s^2. No square root and
    // no branch per pixel.
    const float oneMinusK = static_cast<float>(1.0 - k), kOverR = static_cast<float>(k / 128.0);
    int lastPercent = -1;
    for (int32_t r = 0; r < h; ++r) {
        if (r > 0) {
            if (r + half < h) addRow(r + half, +1);
            if (r - half - 1 >= 0) addRow(r - half - 1, -1);
        }
        const float invRows = 1.0f / static_cast<float>(std::min(h - 1, r + half) - std::max(0, r - half) + 1);
        // Window sums along the row, exact in integers, then kept as floats (a window's
        // sums are far below where float spacing would matter for the threshold).
        uint64_t ws = 0, wq = 0;
        // ws and wq start as the window of column 0; after storing column x the loop adds column x
        // + half + 1 and drops column x - half, which gives the window of x + 1.
        for (int32_t x = 0; x <= std::min(half, w - 1); ++x) ws += colSum[static_cast<size_t>(x)], wq += colSq[static_cast<size_t>(x)];
        for (int32_t x = 0; x < w; ++x) {
            winSum[static_cast<size_t>(x)] = static_cast<float>(ws);
            winSq[static_cast<size_t>(x)] = static_cast<float>(wq);
            if (x + half + 1 < w) ws += colSum[static_cast<size_t>(x + half + 1)], wq += colSq[static_cast<size_t>(x + half + 1)];
            if (x - half >= 0) ws -= colSum[static_cast<size_t>(x - half)], wq -= colSq[static_cast<size_t>(x - half)];
        }
        const uint8_t* p = slot(r);
        for (int32_t x = 0; x < w; ++x) {
            const float invN = invRows * invCols[static_cast<size_t>(x)];
            const float mean = winSum[static_cast<size_t>(x)] * invN;
            // The variance is the mean of squares minus the square of the mean. A slightly
            // negative value from float rounding leaves only the d <= 0 test able to mark ink.
            const float var = winSq[static_cast<size_t>(x)] * invN - mean * mean;
            const float d = static_cast<float>(p[x]) - mean * oneMinusK;
            const float a = mean * kOverR;
            // The bitwise | evaluates both tests without a branch. With m = 200, k = 0.2 and s = 0
            // the threshold is 160: v = 150 gives d = -10, ink; v = 170 gives d = 10 against a^2
            // s^2 = 0, background.
            ink[static_cast<size_t>(x)] = static_cast<uint8_t>((d <= 0.0f) | (d * d <= a * a * var));
        }
        markInkRow(ink.data(), w, out.storedRow(r));
        // Reports only when the integer percent r x 100 / h changes, computed in 64 bits; the last
        // row reports (h - 1) x 100 / h.
        if (progress && h > 0) {
            const int percent = static_cast<int>(static_cast<int64_t>(r) * 100 / h);
            if (percent != lastPercent) progress(lastPercent = percent);
        }
    }
}

bool binarizeAuto(const RasterImage& scan, const AutoBinarizeOptions& options, BinarizationResult& out,
                  std::string& error, const std::function<void(int)>& progress) {
    if (scan.empty()) {
        error = "No raster";
        return false;
    }
    // The upper bound keeps the column sums of squares within 32 bits.
    if (options.window < 3 || options.window > 4001) {
        error = "The window must be 3 to 4001 pixels";
        return false;
    }
    // Written as a negated range test so that a NaN k is refused too.
    if (!(options.k >= 0.0 && options.k <= 1.0)) {
        error = "k must lie between 0 and 1";
        return false;
    }
    // An even window becomes the next odd one (40 gives 41); 4000 gives 4001, still inside the
    // bound.
    const int window = options.window | 1;
    const auto lut = luminanceTable(scan);
    // Must come before the threshold: markInkRow only clears bits, so the plane has to start all
    // background.
    out.reset(scan.width(), scan.height());
    // The callback captures scan and lut by reference; both live until sauvolaThreshold returns.
    sauvolaThreshold(
        scan.width(), scan.height(), [&](int32_t r, uint8_t* row) { luminanceRow(scan, lut, r, row); }, window, options.k,
        out.plane(), progress);
    return true;
}

bool binarizeOtsu(const RasterImage& scan, BinarizationResult& out, std::string& error) {
    if (scan.empty()) {
        error = "No raster";
        return false;
    }
    const std::vector<uint8_t> lum = luminancePlane(scan);
    std::array<uint64_t, 256> hist{};
    for (uint8_t v : lum) ++hist[v];
    const double total = static_cast<double>(lum.size());
    double sumAll = 0;
    for (int i = 0; i < 256; ++i) sumAll += i * static_cast<double>(hist[static_cast<size_t>(i)]);
    // Sweeps t upward with a dark class of levels 0..t: wB and sumB are its pixel count and
    // luminance sum, and the rest form the light class.
    double sumB = 0, wB = 0, best = -1;
    // Stays 0 when every pixel has one luminance, because the first nonempty level empties the
    // light class and ends the loop. An all-255 scan then gets no ink and an all-0 scan is all
    // ink.
    int threshold = 0;
    for (int t = 0; t < 256; ++t) {
        wB += static_cast<double>(hist[static_cast<size_t>(t)]);
        // Leading empty levels leave the dark class empty; once the light class is empty, no later
        // t can split the pixels.
        if (wB == 0) continue;
        const double wF = total - wB;
        if (wF == 0) break;
        sumB += t * static_cast<double>(hist[static_cast<size_t>(t)]);
        const double mB = sumB / wB, mF = (sumAll - sumB) / wF;
        // Between-class variance without the division by total^2, which does not move its maximum;
        // the strict > keeps the lowest t of a tie.
        const double between = wB * wF * (mB - mF) * (mB - mF);
        if (between > best) best = between, threshold = t;
    }
    const int32_t w = scan.width(), h = scan.height();
    out.reset(w, h);
    BitPlane p = out.plane();
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* l = lum.data() + static_cast<size_t>(r) * static_cast<size_t>(w);
        uint8_t* dst = p.storedRow(r);
        for (int32_t x = 0; x < w; ++x)
            if (l[x] <= threshold) dst[x >> 3] = static_cast<uint8_t>(dst[x >> 3] & ~(0x80u >> (x & 7)));
    }
    return true;
}

}  // namespace kestrik
