// Raster display at every scale.
//
// A binary sheet reduced for display must keep its thin line work: plain
// nearest-pixel sampling at scale 8 shows one column in eight and loses almost every
// one-pixel line. The display therefore keeps a pyramid of reduced copies, each half
// the size of the one below, in which a pixel is ink when any pixel of its 2 x 2 block
// is ink. A paint picks the first level at least as coarse as the view scale and
// stretches that level's visible rectangle (a factor between 0.5 and 1) to the
// client, so no ink pixel of the level is skipped. Levels are built once, on first
// use, and kept until the raster changes, so panning costs only the visible part.
//
// Rasters of other depths (4-, 8- and 24-bit) get reduced copies of their own, each
// pixel the average colour of its 2 x 2 block, so that a whole-sheet view samples a
// copy of about the client's size instead of the full sheet; a paint picks the finest
// level no coarser than the view scale (a copy is never magnified). On a 14,000 x
// 10,000 sheet at whole-sheet scale (1920 x 1080 client) the workstation's Qt canvas,
// which copies the source rectangle it is given, took 0.4 s (8-bit) and 1.1-1.8 s
// (24-bit) per paint from the full image and takes 5-10 ms from the copies; the first
// paint builds them in 0.3 s and 0.8 s. The pixel canvas of bench_view samples only
// the client's pixels and gains less (10.3 -> 8.6 ms, 10.7 -> 8.7 ms).
#pragma once

#include <cstdint>
#include <vector>

#include "raster/bit_plane.h"
#include "base/canvas.h"
#include "view/viewport.h"

namespace kestrik {

class RasterImage;

// Owns the bytes of a 1-bit plane in the stored layout (rows bottom-up, 4-byte
// aligned, bit 0 ink). Padding bits past the width are background.
struct OwnedBitPlane {
    std::vector<uint8_t> bytes;
    BitPlane plane;
    void allocate(int32_t width, int32_t height);  // all background
};

// Halves `src` in both axes (rounding up) keeping ink: output pixel (x, y) is ink when
// any of source pixels (2x..2x+1, 2y..2y+1) inside the source is ink. Works on whole
// bytes through a 256-entry table.
void ReduceBinaryByTwo(const BitPlane& src, OwnedBitPlane& dst);
// The plain per-pixel form of the same reduction (kept as the reference).
void ReduceBinaryByTwoReference(const BitPlane& src, OwnedBitPlane& dst);

class BinaryPyramid {
public:
    static constexpr int kMaxLevels = 8;  // down to 1/256, past the largest whole-sheet scale
    // The plane is viewed, not copied; call reset() when its pixels change.
    void setSource(const BitPlane& plane);
    void reset();
    // Level 0 is the source; level k is reduced 2^k times. Built on first request.
    const BitPlane& level(int k);
    // The source pixels left <= x < right, top <= y < bottom (image rows) changed:
    // the built levels are recomputed over just that part.
    void update(int left, int top, int right, int bottom);
    int builtLevels() const { return static_cast<int>(m_levels.size()); }
    const uint8_t* builtBits(int k) const {
        return k >= 1 && k <= builtLevels() ? m_levels[static_cast<size_t>(k - 1)].plane.bits : nullptr;
    }

private:
    BitPlane m_source;
    std::vector<OwnedBitPlane> m_levels;  // m_levels[i] is level i + 1
};

// The level a view scale draws from: the smallest k with 2^k >= scale (0 for s <= 1).
int PyramidLevelFor(float scale);

// One reduced copy of a colour or gray raster, in the stored layout (rows bottom-up,
// each padded to 4 bytes): 24-bit blue, green, red, or 8-bit indexes of a gray ramp.
struct OwnedColourLevel {
    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
    int stride = 0;
    int bitsPerPixel = 24;
};

// Halves `src` (4-, 8- or 24-bit; 8-bit when `grayRamp` says that index i is gray i)
// in both axes, rounding up: each output pixel is the rounded average of the pixels
// of its 2 x 2 block that lie inside the source. A gray-ramp source stays 8-bit (its
// indexes are averaged), every other source becomes 24-bit through its palette.
void ReduceColourByTwo(const CanvasBitmap& src, bool grayRamp, OwnedColourLevel& dst);
// Recomputes the output pixels x0 <= x < x1, y0 <= y < y1 of an existing `dst`.
void ReduceColourRect(const CanvasBitmap& src, bool grayRamp, OwnedColourLevel& dst, int x0, int y0, int x1, int y1);

class ColourPyramid {
public:
    static constexpr int kMaxLevels = 8;
    // The bitmap is viewed, not copied; call reset() when its pixels change.
    void setSource(const CanvasBitmap& source, bool grayRamp);
    void reset();
    // Level 0 is the source; level k is reduced 2^k times. Built on first request.
    CanvasBitmap level(int k);
    // As BinaryPyramid::update.
    void update(int left, int top, int right, int bottom);
    int builtLevels() const { return static_cast<int>(m_levels.size()); }
    const uint8_t* builtBits(int k) const {
        return k >= 1 && k <= builtLevels() ? m_levels[static_cast<size_t>(k - 1)].bytes.data() : nullptr;
    }

private:
    CanvasBitmap m_source;
    bool m_grayRamp = false;
    std::vector<OwnedColourLevel> m_levels;  // m_levels[i] is level i + 1
};

// The level a colour view draws from: the largest k with 2^k <= scale (0 for s < 2).
int ColourLevelFor(float scale);

// What the painter needs of a raster: draws the visible part of it.
class RasterDisplay {
public:
    // `image` may be null (no raster). Keeps a pointer; call rasterChanged() after
    // any edit of its pixels.
    void setRaster(const RasterImage* image);
    void rasterChanged();
    // Only the pixels left <= x < right, top <= y < bottom changed (a hand edit): the
    // reduced copies are refreshed over that part instead of being rebuilt.
    void pixelsChanged(int left, int top, int right, int bottom);
    const RasterImage* raster() const { return m_image; }
    bool binary() const { return m_binary; }
    int width() const;
    int height() const;
    // Draws the raster part inside the view's visible rectangle. `binaryColours`, when
    // given, replaces the two colours of a 1-bit raster ([0] ink, [1] background) for
    // this drawing only; the raster's own colour table is left as the file has it.
    void draw(Canvas& canvas, const Viewport& view, const uint32_t* binaryColours = nullptr);
    // Reduced copies built so far, and the pixels of level k (null when not built).
    int builtLevels() const { return m_binary ? m_pyramid.builtLevels() : m_colour.builtLevels(); }
    const uint8_t* levelBits(int k) const { return m_binary ? m_pyramid.builtBits(k) : m_colour.builtBits(k); }

private:
    const RasterImage* m_image = nullptr;
    bool m_binary = false;
    BinaryPyramid m_pyramid;
    ColourPyramid m_colour;
    std::vector<uint32_t> m_palette;
};

}  // namespace kestrik
