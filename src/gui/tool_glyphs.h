// The glyphs of the tracing, drawing and editing tools and of the automatic
// vectorization command, drawn in a 24 x 24 pixel icon.
#pragma once

class QPainter;

namespace kestrik {

// Draws the glyph of `id`; false (nothing drawn) for an id without one.
bool DrawToolGlyph(QPainter& p, int id);

}  // namespace kestrik
