// kestrik-cli info for raster sheets: kind, size, resolution, palette summary and the
// share of ink. The info command hands raster files (by extension) to this function.
#pragma once

#include <string>
#include <vector>

namespace kestrik::cli {

// args: SHEET. Prints the summary on standard output; returns the exit status.
int infoRaster(const std::vector<std::string>& args);

}  // namespace kestrik::cli
