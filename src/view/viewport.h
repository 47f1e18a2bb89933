// The view's coordinate model: which sheet pixels the window shows and how large.
//
// Scale s is sheet pixels per screen pixel (s < 1 magnifies, s > 1 reduces), never
// below 0.0625. The scroll origin is the sheet pixel shown at the client's top-left
// corner. Sheet coordinates are pixels with y counted from the top row.
#pragma once

#include <cstdint>

namespace kestrik {

struct OutputState;

struct SheetRect {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
    bool empty() const { return right <= left || bottom <= top; }
};

class Viewport {
public:
    static constexpr float kMinScale = 0.0625f;
    static constexpr float kMaxWholeScale = 15.0f;
    static constexpr float kMaxWholeScaleBinary = 22.0f;

    // Sheet size: the larger of raster and vector header per axis.
    void setSheetSize(int width, int height, bool binaryRaster);
    void setClientSize(int width, int height);
    int sheetWidth() const { return m_sheetW; }
    int sheetHeight() const { return m_sheetH; }
    int clientWidth() const { return m_clientW; }
    int clientHeight() const { return m_clientH; }

    float scale() const { return m_scale; }
    int originX() const { return m_originX; }
    int originY() const { return m_originY; }
    bool wholeSheet() const { return m_whole; }
    // Sets the scroll origin, kept within 0..W-1 and 0..H-1.
    void setOrigin(int x, int y);
    void setScale(float s) { m_scale = s < kMinScale ? kMinScale : s; }
    // Back to 1:1 at the top-left corner, toggle off (a newly opened sheet).
    void reset();

    // Client point to sheet point: client x s + origin, minus 0.5 when magnifying.
    double sheetX(double clientX) const;
    double sheetY(double clientY) const;
    // Sheet point to client point (the inverse, used for drawing).
    double clientX(double sheetX) const;
    double clientY(double sheetY) const;

    // The sheet rectangle the client shows, clipped to the sheet.
    SheetRect visibleRect() const;
    // True when the client area reaches beyond the sheet.
    bool clientBeyondSheet() const;

    // Zoom commands around the client point (cx, cy). False when nothing changed.
    bool zoomIn(double cx, double cy);
    bool zoomOut(double cx, double cy);
    bool oneToOne(double cx, double cy);
    void toggleWholeSheet();
    // The fit scale of the zoom-out limit: trunc(max(W / client width, H / client height)).
    int fitScale() const;

    // Scroll extent in screen pixels (the sheet at the current scale).
    int extentWidth() const;
    int extentHeight() const;

    // Copies scale and origin into the store's display state, which tools convert through.
    void syncTo(OutputState& out) const;

private:
    void centreOn(double px, double py);
    void capWholeScale();

    int m_sheetW = 0;
    int m_sheetH = 0;
    bool m_binary = false;
    int m_clientW = 1;
    int m_clientH = 1;
    float m_scale = 1.0f;
    int m_originX = 0;
    int m_originY = 0;
    bool m_whole = false;
    float m_savedScale = 1.0f;
    int m_savedX = 0;
    int m_savedY = 0;
};

}  // namespace kestrik
