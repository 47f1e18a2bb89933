// The automatic vectorization as the CLI runs it, shared by `vectorize` and
// `digitize`: the settings dialog answered from the settings, the run, the save of
// the vector file, and the figures of the summary line.
#pragma once

#include <string>

#include "raster/raster_image.h"
#include "vectorize/vectorize_settings.h"

namespace kestrik::cli {

class CliOperator;

struct VectorizeSummary {
    long lines = 0, points = 0;
    size_t nodes = 0;
};

// Vectorizes the 1-bit `image` (rows as loaded; its padding is cleared) into the
// vector file `outPath` and saves it. `rasterPath` names the thin file when
// `saveThin`; with region mode 0 the vector file is written new, otherwise it is
// opened and added to. Errors go to standard error prefixed with `command`; false
// then.
bool VectorizeToFile(RasterImage& image, const std::string& rasterPath, const VectorizeSettings& settings,
                     bool hasSelection, bool saveThin, const std::string& outPath, CliOperator& op, const char* command,
                     VectorizeSummary& summary);

}  // namespace kestrik::cli
