// Moving every record of a store by a whole offset in sheet pixels, for when the
// raster under the vectors grows at its left or top edge (a mosaic places the old
// sheet further right and down in the new one).
#pragma once

namespace kestrik {

class VectorStore;

// Adds (dx, dy) to every coordinate of every record — line points and label points,
// point positions, text reference points, circle and arc centres and their extra
// points (radii are kept) — rebuilds the tile index and marks the store modified.
// The sheet size in the header is the caller's to update before (the tile grid must
// cover the moved records). Deleted records move too, so a restore brings them back
// in place.
void TranslateRecords(VectorStore& store, float dx, float dy);

}  // namespace kestrik
