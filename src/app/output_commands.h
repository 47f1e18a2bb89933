// The File and Vector menu commands that write or show the sheet in other ways:
// raster and vector save as (32948), output overlay (32836), overlay vector file
// (32928, a second vector file drawn read-only over the sheet), show single line
// (32954) and current vector attach to (32870).
#pragma once

namespace kestrik {

class CommandRegistry;
class VectorStore;

void AddOutputCommands(CommandRegistry& registry);

// The vector file opened by "overlay vector file", drawn over the sheet by the front
// end after the sheet's own vectors; null when none. It is never edited or saved.
const VectorStore* OverlayVectorStore();
void CloseOverlayVectorStore();

}  // namespace kestrik
