// kestrik-cli info for raster sheets: kind, size, resolution, palette summary and the
// share of ink. The info command hands raster files (by extension) to this function.
#pragma once

#include <string>
#include <vector>

namespace kestrik::cli {

// Prints the summary of the raster sheet at `path` on standard output, as text or as
// one JSON object; returns the exit status.
int infoRaster(const std::string& path, bool json);

}  // namespace kestrik::cli
