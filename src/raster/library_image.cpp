/*
 * Wraps one RasterImage together with the text of its last error; loading, creation, saving and
 * every whole-image operation report failure through m_error.
 */
#include "raster/library_image.h"

namespace kestrik {

LibraryImage::LibraryImage(const std::string& path, ImageFormatCode code, const DecodeLimits& limits) {
    // A failed load empties the image so that isValid() gives false.
    if (!loadImage(path, code, m_image, m_error, limits)) m_image.clear();
}

LibraryImage::LibraryImage(int32_t width, int32_t height, uint32_t bitsPerPixel) {
    m_image.create(width, height, bitsPerPixel, &m_error);
}

size_t LibraryImage::blockSize() const {
    if (m_image.empty()) return 0;
    return dib::pixelOffset(m_image.header()) + m_image.pixelBytes();
}

bool LibraryImage::save(const std::string& path, ImageFormatCode code) {
    if (m_image.empty()) {
        m_error = "No image to save";
        return false;
    }
    return saveImage(m_image, path, code, m_error);
}

// On success m_error keeps any earlier text.
bool LibraryImage::done(bool ok, const char* what) {
    if (!ok) m_error = std::string(what) + ": not possible on this image";
    return ok;
}

}  // namespace kestrik
