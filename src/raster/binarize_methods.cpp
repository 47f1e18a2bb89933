/*
 * Binarizes 8-bit rasters from the operator's samples in three ways. One clusters palette colours
 * around object samples; another uses a trained network's decision per palette entry, alone or
 * combined with the clustering; the third is a gray threshold interpolated between sample points.
 * The first two build a 256-entry ink table once and apply it to every pixel through applyLut. The
 * gray threshold recomputes per-column limits every 8 rows from the two nearest samples.
 * runBinarizeMethod checks the raster and inputs, resets the result and dispatches, and every path
 * marks ink through markInkRow into an all-background plane.
 */
#include "raster/binarize_methods.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrik {

// True as soon as one palette entry is not gray; empty rasters and depths above 8 bits have no
// palette and give false.
bool hasColourPalette(const RasterImage& raster) {
    if (raster.empty() || raster.bitsPerPixel() > 8) return false;
    for (uint32_t i = 0; i < raster.colourCount(); ++i)
        if (!raster.colour(i).isGray()) return true;
    return false;
}

double clusterDistance(const SampleList& samples, bool paletteIsColour, double intensity, double redMinusBlue,
                       double redExcess) {
    // Stays 99999 when no sample is of the object class.
    double best = 99999.0;
    for (const Sample& s : samples.samples()) {
        if (s.sampleClass != kSampleObject) continue;
        const ColourFeatures f = colourFeaturesOf(s, paletteIsColour);
        double p[3] = {std::fabs(f.intensity - intensity), std::fabs(f.redMinusBlue - redMinusBlue),
                       std::fabs(f.redExcess - redExcess)};
        // The largest difference comes first and takes the largest weight: differences 10, 3 and 1
        // give 9.23 + 1.242 + 0.318 = 10.79.
        std::sort(p, p + 3, [](double a, double b) { return a > b; });
        const double d = 0.923 * p[0] + 0.414 * p[1] + 0.318 * p[2];
        // A distance of 5 or less to any object sample counts as on it and ends the search.
        if (d <= 5.0) return 0.0;
        best = std::min(best, d);
    }
    return best;
}

std::array<int32_t, 256> clusterValues(const RasterImage& raster, const ColourFeatureTables& t,
                                       const SampleList& samples, bool paletteIsColour) {
    std::array<int32_t, 256> v{};
    const uint32_t n = std::min<uint32_t>(raster.colourCount(), 256);
    for (uint32_t p = 0; p < 256; ++p) {
        // Indexes past a short colour table show as black.
        const Rgb c = p < n ? raster.colour(p) : Rgb{};
        const double d = clusterDistance(samples, paletteIsColour, t.intensity[p], t.redMinusBlue[p], t.redExcess[p]);
        // 0 on a sample; otherwise 70 % distance plus 30 % luminance, truncated, so d = 20 on
        // luminance 100 gives 44.
        v[p] = d == 0.0 ? 0 : static_cast<int32_t>(std::trunc(0.7 * d + 0.3 * mapLuminance(c)));
    }
    return v;
}

namespace {

// Ink where lut[pixel] is set, for stored rows r0..r1-1 and columns x0..x1-1.
void applyLut(const RasterImage& raster, const std::array<uint8_t, 256>& lut, BitPlane out, int32_t r0, int32_t r1,
              int32_t x0, int32_t x1) {
    // Entries outside x0..x1 stay zero and are never written, so those columns remain background
    // in every row.
    std::vector<uint8_t> ink(static_cast<size_t>(out.width), 0);
    for (int32_t r = r0; r < r1; ++r) {
        const uint8_t* src = raster.storedRow(r);
        // Pixel bytes index the table directly, which needs 8 bits per pixel.
        for (int32_t x = x0; x < x1; ++x) ink[static_cast<size_t>(x)] = lut[src[x]];
        markInkRow(ink.data(), out.width, out.storedRow(r));
    }
}

std::array<uint8_t, 256> grayLevels(const RasterImage& raster) {
    std::array<uint8_t, 256> g{};
    const uint32_t n = std::min<uint32_t>(raster.colourCount(), 256);
    // Entries past the colour count stay 0.
    for (uint32_t p = 0; p < n; ++p) g[p] = static_cast<uint8_t>(mapLuminance(raster.colour(p)));
    return g;
}

// Thresholds of one stored row at columns 0, 16, 32, ... plus a copy of the last.
void rowThresholds(const SampleList& samples, int32_t row, int32_t width, std::vector<double>& T) {
    // One threshold per 16-column block, taken at the block's left column.
    const int32_t blocks = (width + 15) / 16;
    T.assign(static_cast<size_t>(blocks) + 1, 0.0);
    for (int32_t k = 0; k < blocks; ++k) {
        const double x = 16.0 * k;
        double value;
        // Needs at least one sample; runBinarizeMethod refuses an empty list before this is
        // reached.
        if (samples.count() == 1) {
            value = samples[0].featureZ;
        } else {
            double d1 = 9999999.0, d2 = 9999999.0;
            int s1 = 0, s2 = 0;
            for (int i = 0; i < samples.count(); ++i) {
                const double dx = samples[i].featureX - x, dy = samples[i].featureY - row;
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d < d1) {
                    d2 = d1;
                    s2 = s1;
                    d1 = d;
                    s1 = i;
                } else if (d < d2) {
                    // A sample between the nearest and the second nearest is the new
                    // second: without this the second could stay unset.
                    d2 = d;
                    s2 = i;
                }
            }
            // An inverse-distance blend of the two nearest featureZ values, the nearer weighted
            // more. d1 = 2, z1 = 100, d2 = 6, z2 = 140 give (600 + 280) / 8 = 110. When both
            // samples sit on the point itself, the nearest sample's value is taken.
            value = d1 + d2 == 0.0 ? samples[s1].featureZ
                                   : (d2 * samples[s1].featureZ + d1 * samples[s2].featureZ) / (d1 + d2);
        }
        T[static_cast<size_t>(k)] = value;
    }
    // The extra entry lets the last block interpolate towards k + 1 without a bound check.
    T[static_cast<size_t>(blocks)] = T[static_cast<size_t>(blocks) - 1];
}

void grayThreshold(const RasterImage& raster, const SampleList& samples, BitPlane out) {
    const int32_t w = raster.width(), h = raster.height();
    const std::array<uint8_t, 256> gray = grayLevels(raster);
    std::vector<double> T;
    // Limits kept within -1..255, so that they compare with bytes in 16 bits.
    std::vector<int16_t> limit(static_cast<size_t>(w));
    std::vector<uint8_t> ink(static_cast<size_t>(w));
    bool ramp = true;  // gray level = index: the comparison needs no table
    for (int i = 0; i < 256 && ramp; ++i) ramp = gray[static_cast<size_t>(i)] == i;
    // Stored row 0 is never visited and stays background.
    for (int32_t r = 1; r < h; ++r) {
        // Limits are rebuilt at row 1 and at every multiple of 8. Rows 1..7 use the thresholds of
        // row 8, or of row 1 on a raster under 11 rows, so the first two bands share one set.
        const bool recompute = r == 1 || (r >= 8 && r % 8 == 0);
        if (recompute) {
            rowThresholds(samples, r == 1 ? (h < 11 ? 1 : 8) : r, w, T);
            for (int32_t x = 0; x < w; ++x) {
                const int32_t k = x / 16, t = x - 16 * k;
                // Linear between the block's two thresholds, plus 10: T[k] = 100, T[k + 1] = 132
                // and t = 4 give (1200 + 528) / 16 + 10 = 118.
                const double tx = ((16 - t) * T[static_cast<size_t>(k)] + t * T[static_cast<size_t>(k) + 1]) / 16.0 + 10.0;
                // A limit of -1 marks nothing and 255 marks every level.
                limit[static_cast<size_t>(x)] = static_cast<int16_t>(std::clamp(std::trunc(tx), -1.0, 255.0));
            }
        }
        const uint8_t* src = raster.storedRow(r);
        uint8_t* dst = out.storedRow(r);
        if (ramp)
            for (int32_t x = 0; x < w; ++x) ink[static_cast<size_t>(x)] = static_cast<int16_t>(src[x]) <= limit[static_cast<size_t>(x)];
        else
            for (int32_t x = 0; x < w; ++x) ink[static_cast<size_t>(x)] = gray[src[x]] <= limit[static_cast<size_t>(x)];
        markInkRow(ink.data(), w, dst);
    }
}

}  // namespace

bool runBinarizeMethod(BinarizeMethod method, const BinarizeInput& in, BinarizationResult& out, std::string& error) {
    const RasterImage& raster = *in.raster;
    // Every method reads one byte per pixel.
    if (raster.empty() || raster.bitsPerPixel() != 8) {
        error = "Should be gray or 256 index raster.";
        return false;
    }
    const SampleList empty;
    // A null sample list is treated as empty.
    const SampleList& samples = in.samples ? *in.samples : empty;
    const int32_t w = raster.width(), h = raster.height();
    switch (method) {
        case BinarizeMethod::Clustering: {
            std::array<uint8_t, 256> lut{};
            if (in.paletteIsColour) {
                // Needs in.tables, as the network methods do.
                const auto v = clusterValues(raster, *in.tables, samples, true);
                // Ink at a cluster value of at most 50.
                for (int p = 0; p < 256; ++p) lut[static_cast<size_t>(p)] = v[static_cast<size_t>(p)] <= 50;
            } else {
                // The gray level of the entry, which is the index only for a ramp.
                const auto g = grayLevels(raster);
                for (int p = 0; p < 256; ++p) lut[static_cast<size_t>(p)] = g[static_cast<size_t>(p)] <= 50;
            }
            out.reset(w, h);
            applyLut(raster, lut, out.plane(), 0, h, 0, w);
            return true;
        }
        case BinarizeMethod::Network:
        case BinarizeMethod::Combined: {
            if (!in.network) {
                error = "无训练样本!";
                return false;
            }
            const auto v = clusterValues(raster, *in.tables, samples, in.paletteIsColour);
            std::array<uint8_t, 256> lut{};
            for (size_t p = 0; p < 256; ++p) {
                const ColourFeatureTables& t = *in.tables;
                const bool decision =
                    in.network->decide(BinarizeNetwork::inputsOf(t.intensity[p], t.redMinusBlue[p], t.redExcess[p]));
                // Combined: a value of 43 or below is ink whatever the network says, and 44 to 79
                // is ink only when the network says ink. So 60 with a yes is ink, without one it
                // is not, and nothing from 80 up is ink.
                lut[p] = method == BinarizeMethod::Network ? decision : (v[p] <= 43 || (v[p] < 80 && decision));
            }
            out.reset(w, h);
            // The one-pixel border is left as background.
            applyLut(raster, lut, out.plane(), 1, h - 1, 1, w - 1);
            return true;
        }
        case BinarizeMethod::GrayThreshold: {
            if (in.paletteIsColour) {
                error = "Should be gray raster.";
                return false;
            }
            if (samples.empty()) {
                error = "无训练样本!";
                return false;
            }
            out.reset(w, h);
            grayThreshold(raster, samples, out.plane());
            return true;
        }
    }
    // Reached only for a method value outside the enumeration; error is left untouched.
    return false;
}

}  // namespace kestrik
