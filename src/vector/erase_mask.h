// The vector eraser's mask and the cut of the lines under it.
//
// The mask has one bit per client (screen) pixel of the view, in rows of 32-bit
// words: pixel x of row y is bit 31 - (x mod 32) of word y x wordsPerRow + x / 32.
// The eraser tool sets bits where it rubbed out vector pixels; releasing the button
// cuts every line of the visible area where it crosses a marked pixel. Screen
// positions come from the store's display state: client = (sheet - origin) / zoom.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "vector/line_record.h"
#include "vector/record_kind.h"

namespace kestrik {

class VectorStore;

class EraseMask {
public:
    // Sizes the mask to the client area (cleared, inactive).
    void resize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }
    int wordsPerRow() const { return m_wordsPerRow; }

    bool active() const { return m_active; }
    // Clears every bit and makes the mask active (the first erased pixel does this).
    void activate();
    void deactivate() { m_active = false; }

    // Pixels outside the client area are never marked; setting them does nothing.
    void set(int x, int y);
    bool test(int x, int y) const;
    const std::vector<uint32_t>& words() const { return m_words; }

private:
    int m_width = 0;
    int m_height = 0;
    int m_wordsPerRow = 0;
    bool m_active = false;
    std::vector<uint32_t> m_words;
};

// The visible part of the sheet, in sheet pixels (right and bottom exclusive).
struct VisibleSheetRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct CutResult {
    int linesChanged = 0;  // lines cut, shortened or deleted
    int piecesAdded = 0;   // new records written for pieces
};

// The matched-overlay display: the store holds a matched vector file that the view
// draws through a transformation onto the raster. The eraser then looks at a line's
// positions in raster pixels and writes the points it adds back in store coordinates.
struct CutOverlay {
    std::function<VecPoint(VecPoint)> toRaster;  // store -> raster pixels
    std::function<VecPoint(VecPoint)> toStore;   // raster pixels -> store
};

// Cuts the lines under the mask, only while it is active. Every live, visible line of
// the tiles meeting `visible` is taken once (lines added by the cut are not cut
// again): a line of one point, or of two points within 0.01 of each other, is deleted
// (value 3); any other line loses the stretches that run over marked pixels. The
// surviving first stretch stays in the record; the others become new lines with the
// record's attributes and style; joins at ends that disappear are released. With
// `eraserSize` 1 a cut closes its own gap (the two new ends meet at the middle), so
// the line is split without losing anything. The mask is inactive afterwards.
// `visible` is in store coordinates; `overlay` (may be null) maps to the screen's raster.
CutResult CutLinesUnderMask(VectorStore& store, EraseMask& mask, const VisibleSheetRect& visible, int eraserSize,
                            const CutOverlay* overlay = nullptr);

}  // namespace kestrik
