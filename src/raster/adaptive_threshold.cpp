#include "raster/adaptive_threshold.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "raster/binarize_methods.h"

namespace kestrik {

std::vector<uint8_t> luminancePlane(const RasterImage& scan) {
    const int32_t w = scan.width(), h = scan.height();
    const uint32_t bits = scan.bitsPerPixel();
    std::vector<uint8_t> lum(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::array<uint8_t, 256> lut{};
    if (bits <= 8)
        for (uint32_t i = 0; i < std::min<uint32_t>(scan.colourCount(), 256); ++i)
            lut[i] = static_cast<uint8_t>(mapLuminance(scan.colour(i)));
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* s = scan.storedRow(r);
        uint8_t* d = lum.data() + static_cast<size_t>(r) * static_cast<size_t>(w);
        switch (bits) {
            case 24:
                for (int32_t x = 0; x < w; ++x, s += 3)
                    d[x] = static_cast<uint8_t>((30u * s[2] + 59u * s[1] + 11u * s[0]) / 100u);
                break;
            case 8:
                for (int32_t x = 0; x < w; ++x) d[x] = lut[s[x]];
                break;
            case 4:
                for (int32_t x = 0; x < w; ++x) d[x] = lut[x & 1 ? s[x >> 1] & 0x0F : s[x >> 1] >> 4];
                break;
            default:
                for (int32_t x = 0; x < w; ++x) d[x] = lut[(s[x >> 3] >> (7 - (x & 7))) & 1];
        }
    }
    return lum;
}

void sauvolaThreshold(const uint8_t* lum, int32_t w, int32_t h, int32_t stride, int window, double k, BitPlane out,
                      const std::function<void(int)>& progress) {
    const int32_t half = window / 2;
    // Column sums over the rows of the window around the current row.
    std::vector<uint32_t> colSum(static_cast<size_t>(w), 0);
    std::vector<uint32_t> colSq(static_cast<size_t>(w), 0);  // at most 255^2 * 65536 rows... kept per window only
    auto addRow = [&](int32_t r, int sign) {
        const uint8_t* p = lum + static_cast<size_t>(r) * static_cast<size_t>(stride);
        if (sign > 0)
            for (int32_t x = 0; x < w; ++x) colSum[x] += p[x], colSq[x] += uint32_t{p[x]} * p[x];
        else
            for (int32_t x = 0; x < w; ++x) colSum[x] -= p[x], colSq[x] -= uint32_t{p[x]} * p[x];
    };
    std::vector<uint64_t> prefSum(static_cast<size_t>(w) + 1), prefSq(static_cast<size_t>(w) + 1);
    for (int32_t r = 0; r <= std::min(h - 1, half); ++r) addRow(r, +1);
    const float kf = static_cast<float>(k);
    int lastPercent = -1;
    for (int32_t r = 0; r < h; ++r) {
        if (r > 0) {
            if (r + half < h) addRow(r + half, +1);
            if (r - half - 1 >= 0) addRow(r - half - 1, -1);
        }
        const int32_t rows = std::min(h - 1, r + half) - std::max(0, r - half) + 1;
        prefSum[0] = prefSq[0] = 0;
        for (int32_t x = 0; x < w; ++x) {
            prefSum[static_cast<size_t>(x) + 1] = prefSum[static_cast<size_t>(x)] + colSum[static_cast<size_t>(x)];
            prefSq[static_cast<size_t>(x) + 1] = prefSq[static_cast<size_t>(x)] + colSq[static_cast<size_t>(x)];
        }
        const uint8_t* p = lum + static_cast<size_t>(r) * static_cast<size_t>(stride);
        uint8_t* dst = out.storedRow(r);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t x0 = std::max(0, x - half), x1 = std::min(w - 1, x + half);
            const float n = static_cast<float>(rows * (x1 - x0 + 1));
            const float mean = static_cast<float>(prefSum[static_cast<size_t>(x1) + 1] - prefSum[static_cast<size_t>(x0)]) / n;
            const float v = static_cast<float>(p[x]);
            // With s <= 127.5 the threshold never exceeds the mean: brighter pixels are paper.
            if (v > mean) continue;
            const float sq = static_cast<float>(prefSq[static_cast<size_t>(x1) + 1] - prefSq[static_cast<size_t>(x0)]) / n;
            const float sd = std::sqrt(std::max(0.0f, sq - mean * mean));
            if (v <= mean * (1.0f + kf * (sd / 128.0f - 1.0f)))
                dst[x >> 3] = static_cast<uint8_t>(dst[x >> 3] & ~(0x80u >> (x & 7)));
        }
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
    if (options.window < 3 || options.window > 4001) {
        error = "The window must be 3 to 4001 pixels";
        return false;
    }
    if (!(options.k >= 0.0 && options.k <= 1.0)) {
        error = "k must lie between 0 and 1";
        return false;
    }
    const int window = options.window | 1;
    const std::vector<uint8_t> lum = luminancePlane(scan);
    out.reset(scan.width(), scan.height());
    sauvolaThreshold(lum.data(), scan.width(), scan.height(), scan.width(), window, options.k, out.plane(), progress);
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
    double sumB = 0, wB = 0, best = -1;
    int threshold = 0;
    for (int t = 0; t < 256; ++t) {
        wB += static_cast<double>(hist[static_cast<size_t>(t)]);
        if (wB == 0) continue;
        const double wF = total - wB;
        if (wF == 0) break;
        sumB += t * static_cast<double>(hist[static_cast<size_t>(t)]);
        const double mB = sumB / wB, mF = (sumAll - sumB) / wF;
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
