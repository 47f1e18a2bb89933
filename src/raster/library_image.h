// The image library object: one decoded raster with its codecs and whole-image
// operations. The document keeps exactly one for the open sheet and edits its pixel
// block in place; a save writes the block as it then stands, every edit included.
#pragma once

#include <string>
#include <vector>

#include "raster/raster_codec.h"
#include "raster/raster_image.h"
#include "raster/raster_ops.h"

namespace kestrik {

class LibraryImage {
public:
    LibraryImage() = default;
    // Decodes `path` with the codec `code` selects; isValid() tells whether it worked
    // and lastError() why not.
    LibraryImage(const std::string& path, ImageFormatCode code, const DecodeLimits& limits = {});
    // A new image of the given size and depth (1-bit: all background).
    LibraryImage(int32_t width, int32_t height, uint32_t bitsPerPixel);

    bool isValid() const { return !m_image.empty(); }
    const std::string& lastError() const { return m_error; }

    // The pixel block (information header, colour table, bottom-up rows).
    RasterImage& block() { return m_image; }
    const RasterImage& block() const { return m_image; }
    // Header + colour table + pixel rows, in bytes.
    size_t blockSize() const;
    int32_t width() const { return m_image.empty() ? 0 : m_image.width(); }
    int32_t height() const { return m_image.empty() ? 0 : m_image.height(); }
    uint32_t bitCount() const { return m_image.empty() ? 0 : m_image.bitsPerPixel(); }

    bool save(const std::string& path, ImageFormatCode code);

    bool rotate(double degrees) { return done(rotateDegrees(m_image, degrees), "Rotate"); }
    bool rotateLeft() { return done(kestrik::rotateLeft(m_image), "RotateLeft"); }
    bool rotateRight() { return done(kestrik::rotateRight(m_image), "RotateRight"); }
    bool mirror() { return done(kestrik::mirror(m_image), "Mirror"); }
    bool flip() { return done(kestrik::flip(m_image), "Flip"); }
    bool resample(int32_t width, int32_t height, int mode = 0) {
        return done(kestrik::resample(m_image, width, height, mode), "Resample");
    }
    bool crop(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        return done(kestrik::crop(m_image, left, top, right, bottom), "Crop");
    }
    bool dilate(int kernelSize) { return done(kestrik::dilate(m_image, kernelSize), "Dilate"); }
    bool erode(int kernelSize) { return done(kestrik::erode(m_image, kernelSize), "Erode"); }
    bool median(int kernelSize) { return done(kestrik::median(m_image, kernelSize), "Median"); }
    bool filter(const std::vector<int>& kernel, int kernelSize, int divisor, int offset) {
        return done(convolve(m_image, kernel, kernelSize, divisor, offset), "Filter");
    }
    bool light(int brightness, int contrast) { return done(kestrik::light(m_image, brightness, contrast), "Light"); }

private:
    bool done(bool ok, const char* what);

    RasterImage m_image;
    std::string m_error;
};

}  // namespace kestrik
