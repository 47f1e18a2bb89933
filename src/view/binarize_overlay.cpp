/*
 * Paints the binarization plane over the canvas by composing a bottom-up 24-bit bitmap from a
 * pyramid level chosen by the view scale, then marks the sample points. setResult and clear keep
 * the viewed plane and its reduced copies in step.
 */
#include "view/binarize_overlay.h"

#include <algorithm>
#include <cmath>

namespace kestrik {

void BinarizationOverlay::setResult(const BitPlane& result, uint64_t revision) {
    // The same revision with the same bits keeps the existing pyramid.
    if (revision == m_revision && result.bits == m_result.bits) return;
    m_revision = revision;
    m_result = result;
    m_pyramid.setSource(result);
}

void BinarizationOverlay::clear() {
    m_result = BitPlane{};
    m_revision = ~0ull;
    m_pyramid.setSource(BitPlane{});
}

void BinarizationOverlay::draw(Canvas& canvas, const Viewport& view, const std::vector<SamplePoint>& samples) {
    const int cw = view.clientWidth(), ch = view.clientHeight();
    if (m_result.bits && m_result.width > 0 && cw > 0 && ch > 0) {
        // Level k is 2^k times smaller: at k = 2, sheet x 13.7 maps to level column floor(13.7 /
        // 4) = 3.
        const int k = PyramidLevelFor(view.scale());
        const BitPlane& level = m_pyramid.level(k);
        const double f = static_cast<double>(1 << k);
        // Level column of every client column, -1 off the result.
        std::vector<int> column(static_cast<size_t>(cw));
        for (int cx = 0; cx < cw; ++cx) {
            const double sx = std::floor(view.sheetX(cx + 0.5) / f);
            column[static_cast<size_t>(cx)] = sx >= 0 && sx < level.width ? static_cast<int>(sx) : -1;
        }
        // Rows are padded to four bytes, so a 5-pixel row needs 15 bytes and gets a stride of 16.
        const int stride = ((cw * 24 + 31) / 32) * 4;
        m_composed.assign(static_cast<size_t>(stride) * static_cast<size_t>(ch), 0);
        bool any = false;
        for (int cy = 0; cy < ch; ++cy) {
            const double sy = std::floor(view.sheetY(cy + 0.5) / f);
            // Bottom-up storage: client row 0 fills the last bitmap row.
            uint8_t* out = m_composed.data() + static_cast<size_t>(ch - 1 - cy) * static_cast<size_t>(stride);
            const bool rowOn = sy >= 0 && sy < level.height;
            const uint8_t* row = rowOn ? level.imageRow(static_cast<int32_t>(sy)) : nullptr;
            for (int cx = 0; cx < cw; ++cx) {
                const int lx = column[static_cast<size_t>(cx)];
                uint32_t c;
                // Bits run most significant first and 0 means ink, so level column 10 is bit 5 of
                // byte 1.
                if (row && lx >= 0 && ((row[lx >> 3] >> (7 - (lx & 7))) & 1) == 0) {
                    c = 0x0000FF;  // red
                    any = true;
                } else {
                    c = canvas.pixel(cx, cy);
                }
                // The colour is written high byte first, so 0x0000FF puts 0xFF in the pixel's
                // third byte.
                out[3 * cx] = static_cast<uint8_t>(c >> 16);
                out[3 * cx + 1] = static_cast<uint8_t>(c >> 8);
                out[3 * cx + 2] = static_cast<uint8_t>(c);
            }
        }
        // When no ink is in view, the canvas is left untouched.
        if (any) {
            CanvasBitmap bmp{m_composed.data(), cw, ch, 24, stride, nullptr};
            canvas.blit(bmp, 0, 0, cw, ch, 0, 0, cw, ch);
        }
    }
    for (const SamplePoint& s : samples) {
        if (s.x < 0 || s.y < 0) continue;  // a sample without a known place
        const CanvasPoint at{view.clientX(s.x + 0.5), view.clientY(s.y + 0.5)};
        // Crosses up to 8 pixels outside the client area are still drawn, so one on the edge shows
        // in part.
        if (at.x < -8 || at.y < -8 || at.x > cw + 8 || at.y > ch + 8) continue;
        canvas.marker(at, MarkerShape::Cross, 7, Pen{s.sampleClass == 0 ? 0x0000FFu : 0x00C000u, 2, PenStyle::Solid});
    }
}

}  // namespace kestrik
