// The binarization result shown over the raster: every ink pixel of the result plane
// red, as dots over the scan, and the sample points the operator clicked (object
// samples as red crosses, background samples as green ones). At reduced scales a
// screen pixel is red when any result pixel under it is ink (the result's own reduced
// copies), so thin lines stay visible on the whole sheet.
#pragma once

#include <cstdint>
#include <vector>

#include "base/canvas.h"
#include "raster/bit_plane.h"
#include "view/raster_display.h"
#include "view/viewport.h"

namespace kestrik {

struct SamplePoint {
    int x = 0;  // sheet pixel, y from the top
    int y = 0;
    int sampleClass = 0;
};

class BinarizationOverlay {
public:
    // The plane is viewed, not copied; a new `revision` drops the reduced copies.
    void setResult(const BitPlane& result, uint64_t revision);
    void clear();
    // Paints the result's ink red over what the canvas holds, then the sample points.
    void draw(Canvas& canvas, const Viewport& view, const std::vector<SamplePoint>& samples);

private:
    BitPlane m_result;
    uint64_t m_revision = ~0ull;
    BinaryPyramid m_pyramid;
    std::vector<uint8_t> m_composed;
};

}  // namespace kestrik
