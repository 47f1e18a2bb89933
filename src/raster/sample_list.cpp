/*
 * Keeps training samples and moves them to and from a text file. sampleAt turns one pixel of an
 * 8-bit raster into a sample. For a gray palette its features are the pixel position and gray
 * level; for a colour palette there are three features from precomputed tables, each smoothed over
 * the pixel and its four neighbours. The file holds a count followed by one line per sample: three
 * features and a class. It is saved through replaceFileContents and read in full before the list
 * is replaced.
 */
#include "raster/sample_list.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "raster/replace_file.h"

namespace kestrik {

namespace {
constexpr const char* kNoSamples = "无训练样本!";
constexpr const char* kBadSamples = "训练样本不对!";
}  // namespace

bool SampleList::add(const Sample& s) {
    // The list holds at most kMaxSamples; extra samples are refused.
    if (count() >= kMaxSamples) return false;
    m_samples.push_back(s);
    return true;
}

void SampleList::removeLast() {
    if (!m_samples.empty()) m_samples.pop_back();
}

bool sampleAt(const RasterImage& raster, const ColourFeatureTables& t, bool paletteIsColour, int32_t x, int32_t y,
              int sampleClass, Sample& out) {
    if (raster.empty() || raster.bitsPerPixel() != 8) return false;
    const int32_t w = raster.width(), h = raster.height();
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    // x and y are checked in picture terms first; r then indexes stored rows, which run from the
    // bottom, so y = 0 is stored row h - 1.
    const int32_t r = h - 1 - y;  // stored row
    auto at = [&](int32_t px, int32_t pr) -> uint8_t {
        // A neighbour outside the raster is replaced by the centre pixel, so at x = 0 the centre
        // effectively weighs 0.7.
        if (px < 0 || pr < 0 || px >= w || pr >= h) return raster.storedRow(r)[x];
        return raster.storedRow(pr)[px];
    };
    const uint8_t k = at(x, r);
    out.sampleClass = sampleClass == kSampleObject ? kSampleObject : kSampleBackground;
    if (!paletteIsColour) {
        out.featureX = static_cast<float>(x);
        out.featureY = static_cast<float>(r);
        out.featureZ = static_cast<float>(raster.colour(k).r);  // the gray level, not the index
        return true;
    }
    const uint8_t n[4] = {at(x - 1, r), at(x + 1, r), at(x, r - 1), at(x, r + 1)};
    auto smooth = [&](const std::array<int16_t, 256>& f) {
        // The weights add up to 1.0 (0.6 + 4 * 0.1), so an area of uniform colour yields f[k]
        // unchanged.
        return static_cast<float>(0.6 * f[k] + 0.1 * (f[n[0]] + f[n[1]] + f[n[2]] + f[n[3]]));
    };
    out.featureX = smooth(t.intensity);
    out.featureY = smooth(t.redMinusBlue);
    out.featureZ = smooth(t.redExcess);
    return true;
}

ColourFeatures colourFeaturesOf(const Sample& s, bool paletteIsColour) {
    if (paletteIsColour) return {s.featureX, s.featureY, s.featureZ};
    // Gray samples reduce to their level; the stored position is not used as a colour feature.
    return {s.featureZ, 0.0, 0.0};
}

std::string formatSampleFile(const SampleList& list) {
    std::string text = std::to_string(list.count()) + "\n";
    char line[160];
    for (const Sample& s : list.samples()) {
        // Features and class are written with three decimals, matching what parseSampleFile reads
        // back.
        std::snprintf(line, sizeof line, "%.3f %.3f %.3f %.3f\n", static_cast<double>(s.featureX),
                      static_cast<double>(s.featureY), static_cast<double>(s.featureZ),
                      static_cast<double>(s.sampleClass));
        text += line;
    }
    return text;
}

bool parseSampleFile(const std::string& text, std::vector<Sample>& out, std::string& error) {
    std::istringstream in(text);
    long count = 0;
    // The count must lie in 1..kMaxSamples; any text after the counted lines is never read.
    if (!(in >> count) || count < 1 || count > kMaxSamples) {
        error = kBadSamples;
        return false;
    }
    std::vector<Sample> samples;
    for (long i = 0; i < count; ++i) {
        double v[4];
        for (double& d : v) {
            std::string word;
            if (!(in >> word)) {
                error = kBadSamples;
                return false;
            }
            char* end = nullptr;
            d = std::strtod(word.c_str(), &end);
            // Each field must parse as a whole word into a finite number no larger than 1e7 in
            // magnitude.
            if (end == word.c_str() || *end != '\0' || !std::isfinite(d) || std::fabs(d) > 1e7) {
                error = kBadSamples;
                return false;
            }
        }
        Sample s;
        s.featureX = static_cast<float>(v[0]);
        s.featureY = static_cast<float>(v[1]);
        s.featureZ = static_cast<float>(v[2]);
        // Class 0 means object; every other value means background.
        s.sampleClass = v[3] == 0.0 ? kSampleObject : kSampleBackground;
        samples.push_back(s);
    }
    // `out` is touched only after every line has parsed.
    out = std::move(samples);
    return true;
}

bool readSampleFile(const std::string& path, SampleList& list, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = kNoSamples;
        return false;
    }
    std::ostringstream buf;
    // A sample file is a few kilobytes; a huge file is not one.
    buf << f.rdbuf();
    const std::string text = buf.str();
    std::vector<Sample> samples;
    if (text.size() > (1u << 20) || !parseSampleFile(text, samples, error)) {
        // The size check sets no message, so the generic one is filled in.
        if (error.empty()) error = kBadSamples;
        return false;
    }
    list.assign(std::move(samples));
    return true;
}

bool writeSampleFile(const std::string& path, const SampleList& list, std::string& error) {
    if (list.empty()) {
        error = kNoSamples;
        return false;
    }
    std::string why;
    if (!replaceFileContents(path, formatSampleFile(list), why)) {
        // The reason from replaceFileContents is replaced by this single message naming the path.
        error = "Unable to open sample file for output:" + path;
        return false;
    }
    return true;
}

}  // namespace kestrik
