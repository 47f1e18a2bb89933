// The "Auto Vectorizing" command and its worker: thin a copy of the binary raster,
// track the skeleton into lines, treat crossings, delete characters, restore the
// raster, join broken lines and delete short lines. The displayed raster is the same,
// byte for byte, before and after a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/operator.h"
#include "raster/bit_plane.h"
#include "raster/thin_file.h"
#include "vectorize/vectorize_settings.h"

namespace kestrik {

class VectorStore;

// What the vectorization needs of the document: its raster, settings, selection
// and vector store.
struct VectorizeDocument {
    BitPlane raster;        // the pixel rows (rows bottom-up); bits null: no raster
    int bitsPerPixel = 1;   // only 1-bit rasters are vectorized
    std::string rasterPath;  // the thin file is named after it
    BitmapHeaderBytes rasterHeader;  // copied into the thin file
    VectorizeSettings settings;
    bool hasSelection = false;  // settings.selection holds a selected rectangle
    VectorStore* store = nullptr;
    // The skeleton buffer (pixel rows + 10 bytes while a run needs it).
    std::vector<uint8_t> thinBuffer;
    // A nonzero flag makes the worker return at once; a new document resets it.
    int16_t busyFlag = 0;
};

// The settings dialog as a form. `fromDocument` fills it from the document's settings
// (all but curveChange), with the region preset to 2 when a rectangle is selected,
// else 0; otherwise it carries the defaults of a fresh dialog. The save-thinned box
// is always checked.
Form vectorizeSettingsForm(const VectorizeDocument* fromDocument);
// Reads the answered form back; false (with `error`) when a value is out of range.
bool readVectorizeSettingsForm(const Form& form, VectorizeSettings& s, bool& saveThinned, std::string& error);

// The command: checks the raster, asks for the settings, stores them in the document,
// clears the store when the region mode is 0, runs the worker and reports the store's
// error code. Returns false when nothing ran.
bool AutoVectorize(VectorizeDocument& doc, Operator& op);

// The worker, also usable without the dialog.
void RunVectorization(VectorizeDocument& doc, bool saveThinned, Operator* op);

}  // namespace kestrik
