// "Fill hole in binary map": background regions enclosed by ink (4-connected) of at
// most `limit` pixels become ink, then one-pixel slits between ink are closed (three
// passes): a background pixel with ink above and below, or left and right, is drawn
// and the slit is followed along its length.
#pragma once

#include <cstdint>
#include <functional>

#include "raster/bit_plane.h"

namespace kestrik {

// Fills holes up to `limit` pixels; larger background regions are restored exactly and
// not examined again. Returns the number of pixels filled (holes and slits).
int64_t fillHoles(BitPlane plane, int limit, const std::function<void(int percent)>& progress = {});
// One pass of slit filling over the whole sheet; returns the pixels drawn.
int64_t fillSlits(BitPlane plane, const std::function<void(int percent)>& progress = {});

}  // namespace kestrik
