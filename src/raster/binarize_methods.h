// The four sample-guided binarization methods of an 8-bit raster. Each fills a
// BinarizationResult of the raster's size (all background first, then ink cleared).
//
//   Clustering (0): colour palettes: a pixel is ink when the cluster value of its
//       entry is at most 50 (close to an object sample and dark); gray palettes: when
//       its gray level is at most 50.
//   Network (1): inner pixels (not the outermost rows and columns) whose entry the
//       trained network accepts.
//   Combined (2): inner pixels whose cluster value is at most 43, or below 80 and
//       accepted by the network.
//   GrayThreshold (3), gray palettes only: a threshold interpolated between the
//       samples nearest to each place (samples hold column, stored row and gray level),
//       plus 10, computed every 16 columns and every 8 rows.
//
// Everything that depends only on the palette entry is computed once per entry, so a
// method costs one table look-up per pixel.
#pragma once

#include <array>
#include <string>

#include "raster/binarization_result.h"
#include "raster/binarize_network.h"
#include "raster/raster_document.h"
#include "raster/sample_list.h"

namespace kestrik {

enum class BinarizeMethod { Clustering = 0, Network = 1, Combined = 2, GrayThreshold = 3 };

// trunc(0.3 R + 0.59 G + 0.11 B), computed exactly.
inline int mapLuminance(Rgb c) { return (30 * c.r + 59 * c.g + 11 * c.b) / 100; }

// Whether an 8-bit raster's colour table has any entry that is not gray (red, green and
// blue not all equal): colour palettes sample colour features, gray ones positions.
bool hasColourPalette(const RasterImage& raster);

// The cluster distance of a colour with features f to the object samples: per sample
// the absolute feature differences sorted p1 >= p2 >= p3 give 0.923 p1 + 0.414 p2 +
// 0.318 p3; 0 when any sample gives at most 5, else the smallest, 99999 without object
// samples.
double clusterDistance(const SampleList& samples, bool paletteIsColour, double intensity, double redMinusBlue,
                       double redExcess);
// Cluster value of every palette entry: 0 at distance 0, else trunc(0.7 d + 0.3 lum).
std::array<int32_t, 256> clusterValues(const RasterImage& raster, const ColourFeatureTables& tables,
                                       const SampleList& samples, bool paletteIsColour);

struct BinarizeInput {
    const RasterImage* raster = nullptr;
    const ColourFeatureTables* tables = nullptr;
    bool paletteIsColour = false;
    const SampleList* samples = nullptr;
    BinarizeNetwork* network = nullptr;  // methods 1 and 2: a trained network
};

// False with `error` set for a raster that is not 8-bit ("Should be gray or 256 index
// raster."), the gray method on a colour palette ("Should be gray raster."), the gray
// method without samples and the network methods without a network ("无训练样本!").
bool runBinarizeMethod(BinarizeMethod method, const BinarizeInput& in, BinarizationResult& out, std::string& error);

}  // namespace kestrik
