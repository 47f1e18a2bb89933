// The thinning commands: "Thin Raster" and the ensure-thinned check the tracing tools
// make before they start. Both work on what the document hands them: its raster (or
// none), its skeleton buffer and its settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "raster/bit_plane.h"
#include "raster/thin_file.h"
#include "raster/thin_settings.h"

namespace kestrik {

class Operator;

// The document's raster as the thinning commands see it.
struct ThinRasterTarget {
    std::string path;          // the raster file; the thin file is named after it
    int bitsPerPixel = 0;      // only 1-bit rasters can be thinned
    BitPlane pixels;           // the pixel rows, rows bottom-up
    BitmapHeaderBytes header;  // copied to the head of the thin file
};

// The size of the document's skeleton buffer for a raster: its pixel rows + 10 bytes.
size_t thinBufferSize(const BitPlane& pixels);

// "Thin Raster": asks for the spur length (0..40, 15 proposed), then thins the raster
// itself with the whole-raster chain, keeps a copy of the skeleton in `thinBuffer`
// (reallocated every time) and offers to save it as the thin file. `thinBuffer` empty
// means the document has none. Returns true when the raster changed (repaint).
bool thinRasterCommand(Operator& op, const ThinRasterTarget* raster, std::vector<uint8_t>& thinBuffer,
                       ThinSettings& settings);

// Makes sure a skeleton is available in `thinBuffer`: the one already there, else the
// thin file beside the raster, else (when the operator agrees) a fresh one made with
// a spur length of 10 from a copy of the raster, saved without asking; the displayed
// raster is unchanged afterwards. Returns false when no skeleton is available.
// `repaint` is called after a fresh skeleton was made.
bool ensureThinned(Operator& op, const ThinRasterTarget* raster, std::vector<uint8_t>& thinBuffer,
                   ThinSettings& settings, const std::function<void()>& repaint = {});

}  // namespace kestrik
