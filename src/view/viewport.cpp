/*
 * Implements the Viewport coordinate model: sheet and client sizes, the scale and the scroll
 * origin, conversions between client and sheet points, and the zoom commands built on them. zoomIn
 * and zoomOut take the sheet point under the cursor before changing the scale, then centre on it
 * through centreOn, which truncates and clamps the origin. toggleWholeSheet saves scale and origin
 * before fitting the whole sheet and restores them on the next call, capping the scale in both
 * directions. syncTo hands the result to the output state.
 */
#include "view/viewport.h"

#include <algorithm>
#include <cmath>

#include "vector/vector_store.h"

namespace kestrik {

void Viewport::setSheetSize(int width, int height, bool binaryRaster) {
    m_sheetW = std::max(0, width);
    m_sheetH = std::max(0, height);
    m_binary = binaryRaster;
    // The origin is re-clamped so that it stays inside a sheet that may have shrunk.
    setOrigin(m_originX, m_originY);
}

void Viewport::setClientSize(int width, int height) {
    // At least 1, so that fitScale and toggleWholeSheet never divide by zero.
    m_clientW = std::max(1, width);
    m_clientH = std::max(1, height);
}

void Viewport::setOrigin(int x, int y) {
    // For an empty sheet the upper bound is 0, so the origin becomes 0.
    m_originX = std::clamp(x, 0, std::max(0, m_sheetW - 1));
    m_originY = std::clamp(y, 0, std::max(0, m_sheetH - 1));
}

void Viewport::reset() {
    m_scale = 1.0f;
    m_originX = 0;
    m_originY = 0;
    m_whole = false;
}

double Viewport::sheetX(double cx) const {
    double x = cx * m_scale + m_originX;
    // The half-pixel shift applies only when magnifying. For example, at scale 0.5 with origin 10,
    // client x 7 gives 3.5 + 10 - 0.5 = 13.
    return m_scale < 1.0f ? x - 0.5 : x;
}

double Viewport::sheetY(double cy) const {
    double y = cy * m_scale + m_originY;
    return m_scale < 1.0f ? y - 0.5 : y;
}

double Viewport::clientX(double x) const { return (x - m_originX) / m_scale; }
double Viewport::clientY(double y) const { return (y - m_originY) / m_scale; }

SheetRect Viewport::visibleRect() const {
    SheetRect r;
    r.left = m_originX;
    r.top = m_originY;
    // The far edge is rounded up and limited to the sheet. For example, origin 100, client 300 and
    // scale 2 give 700, or W if the sheet is narrower.
    r.right = std::min(m_sheetW, static_cast<int>(std::ceil(m_originX + m_clientW * static_cast<double>(m_scale))));
    r.bottom = std::min(m_sheetH, static_cast<int>(std::ceil(m_originY + m_clientH * static_cast<double>(m_scale))));
    return r;
}

bool Viewport::clientBeyondSheet() const {
    return m_originX + m_clientW * static_cast<double>(m_scale) > m_sheetW ||
           m_originY + m_clientH * static_cast<double>(m_scale) > m_sheetH;
}

void Viewport::centreOn(double px, double py) {
    // Truncate, then limit to the sheet; never below 0.
    const double ox = std::max(0.0, px - (m_clientW / 2) * static_cast<double>(m_scale));
    const double oy = std::max(0.0, py - (m_clientH / 2) * static_cast<double>(m_scale));
    const double limX = std::max(0, m_sheetW - 1);
    const double limY = std::max(0, m_sheetH - 1);
    m_originX = static_cast<int>(std::min(std::trunc(ox), limX));
    m_originY = static_cast<int>(std::min(std::trunc(oy), limY));
}

bool Viewport::zoomIn(double cx, double cy) {
    // At the minimum scale the call changes nothing. Halving below the minimum is held at
    // kMinScale by the max.
    if (m_scale == kMinScale) return false;
    const double px = sheetX(cx);
    const double py = sheetY(cy);
    m_scale = std::max(kMinScale, m_scale / 2);
    centreOn(px, py);
    return true;
}

int Viewport::fitScale() const {
    const double fx = static_cast<double>(m_sheetW) / m_clientW;
    const double fy = static_cast<double>(m_sheetH) / m_clientH;
    return static_cast<int>(std::trunc(std::max(fx, fy)));
}

bool Viewport::zoomOut(double cx, double cy) {
    // A zoom-out step is allowed while the scale is at most twice the fit scale. With fit 3, scale
    // 4 may step to 8, but scale 8 is refused because 6 < 8. A sheet smaller than the client has
    // fit 0, so every step is refused.
    if (2.0 * fitScale() < m_scale) return false;
    const double px = sheetX(cx);
    const double py = sheetY(cy);
    m_scale *= 2;
    centreOn(px, py);
    return true;
}

bool Viewport::oneToOne(double cx, double cy) {
    // Scale 0.5, then one zoom-out step around the cursor. A sheet smaller than the
    // client refuses that step (its fit scale is 0); it still ends at 1:1.
    m_scale = 0.5f;
    if (!zoomOut(cx, cy)) {
        m_scale = 1.0f;
        // When the step is refused, the origin is re-clamped at 1:1 without centring.
        setOrigin(m_originX, m_originY);
    }
    m_whole = false;
    return true;
}

void Viewport::capWholeScale() {
    // Binary rasters may be reduced further. For example, a 9000 x 3000 sheet in a 400 x 300
    // client fits at 22.5, which is capped to 22 for a binary raster and to 15 otherwise.
    const float cap = m_binary ? kMaxWholeScaleBinary : kMaxWholeScale;
    if (m_scale > cap) m_scale = cap;
}

void Viewport::toggleWholeSheet() {
    if (!m_whole) {
        m_savedScale = m_scale;
        m_savedX = m_originX;
        m_savedY = m_originY;
        const float fx = static_cast<float>(m_sheetW) / static_cast<float>(m_clientW);
        const float fy = static_cast<float>(m_sheetH) / static_cast<float>(m_clientH);
        // kMinScale keeps a tiny sheet from being magnified past the limit. A 10 x 10 sheet in a
        // 1000-pixel client would give 0.01, which becomes 0.0625.
        m_scale = std::max({fx, fy, kMinScale});
        m_originX = 0;
        m_originY = 0;
        m_whole = true;
    } else {
        m_scale = m_savedScale;
        m_originX = m_savedX;
        m_originY = m_savedY;
        m_whole = false;
    }
    // The cap also applies to a restored saved scale.
    capWholeScale();
}

// For example, a 1000-pixel-wide sheet at scale 0.0625 scrolls over 16000 screen pixels.
int Viewport::extentWidth() const { return static_cast<int>(std::ceil(m_sheetW / static_cast<double>(m_scale))); }
int Viewport::extentHeight() const { return static_cast<int>(std::ceil(m_sheetH / static_cast<double>(m_scale))); }

void Viewport::syncTo(OutputState& out) const {
    out.zoom = m_scale;
    out.displayOriginX = m_originX;
    out.displayOriginY = m_originY;
}

}  // namespace kestrik
