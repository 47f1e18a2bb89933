// The binarization samples the operator clicks on a colour or gray map: left button
// on the line work to extract (class 0, object), right button on what is not wanted
// (class 1, background). At most 100 samples; the list lives for the whole session and
// survives loading another raster.
//
// What a sample holds depends on the raster it was taken from:
//   colour palette: featureX smoothed intensity, featureY smoothed red minus blue,
//                   featureZ smoothed red excess;
//   gray palette:   featureX the pixel column, featureY the stored row (counted from
//                   the bottom), featureZ the gray level of the pixel's colour entry.
//
// Sample files (*.spl) are text: the count on the first line, then one line per sample
// "featureX featureY featureZ class" with three decimals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/raster_document.h"

namespace kestrik {

constexpr int kMaxSamples = 100;
constexpr int kSampleObject = 0;
constexpr int kSampleBackground = 1;

struct Sample {
    float featureX = 0;
    float featureY = 0;
    float featureZ = 0;
    int sampleClass = kSampleObject;
};

class SampleList {
public:
    int count() const { return static_cast<int>(m_samples.size()); }
    bool empty() const { return m_samples.empty(); }
    const std::vector<Sample>& samples() const { return m_samples; }
    const Sample& operator[](int i) const { return m_samples[static_cast<size_t>(i)]; }
    // False (nothing added) when the list already holds kMaxSamples.
    bool add(const Sample& s);
    void clear() { m_samples.clear(); }
    // Removes the newest sample (nothing when empty).
    void removeLast();
    void assign(std::vector<Sample> samples) { m_samples = std::move(samples); }

private:
    std::vector<Sample> m_samples;
};

// The sample of a click at pixel (x, y), y from the top, on an 8-bit raster whose colour
// tables and kind are given. Colour palettes: each feature is 0.6 of the pixel's table
// value plus 0.1 of each of its four neighbours (a neighbour outside the raster counts
// as the pixel itself). Gray palettes: column, stored row and gray level. False for a
// point off the raster or a raster that is not 8-bit.
bool sampleAt(const RasterImage& raster, const ColourFeatureTables& tables, bool paletteIsColour, int32_t x,
              int32_t y, int sampleClass, Sample& out);

// The colour features (intensity, red minus blue, red excess) a sample stands for: the
// features themselves for a colour sample; for a gray sample its gray level with no
// colour (gray, 0, 0), which is what the tables hold for a gray entry.
struct ColourFeatures {
    double intensity = 0;
    double redMinusBlue = 0;
    double redExcess = 0;
};
ColourFeatures colourFeaturesOf(const Sample& s, bool paletteIsColour);

// Sample file text. Reading parses the whole text first and changes nothing on any
// fault: false with `error` "训练样本不对!" for a count outside 1..100 or a missing,
// unreadable or non-finite value.
std::string formatSampleFile(const SampleList& list);
bool parseSampleFile(const std::string& text, std::vector<Sample>& out, std::string& error);
// File forms: "无训练样本!" when the file cannot be opened for reading.
bool readSampleFile(const std::string& path, SampleList& list, std::string& error);
// Writes through a temporary file; "无训练样本!" for an empty list, else
// "Unable to open sample file for output:<path>" when the file cannot be written.
bool writeSampleFile(const std::string& path, const SampleList& list, std::string& error);

}  // namespace kestrik
