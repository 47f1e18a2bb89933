/*
 * Starts the two locating commands. Plain locating puts the point table into LocateMode 0 and
 * reloads it from the header. Sheet-number locating copies the chosen sheet's corners and edges
 * into the header and edge state, then either waits for corner clicks or converts the edges to
 * pixels.
 */
#include "base/message_text.h"
#include "georef/locating_commands.h"

namespace kestrik {

void startLocating(LocatingPointTable& table, const SheetLocation& location) {
    table.locateMode = kLocatePoints;
    table.checkPointEntry = false;
    table.reloadFromHeader(location, false);
}

SheetLocatingNext startSheetNumberLocating(const SheetEntry& entry, SheetLocation& location,
                                           LocatingPointTable& table, SheetFrameEdges& edges, Operator& op) {
    for (size_t i = 0; i < 4; ++i) location.frameCornerMap[i] = entry.frame.corners[i];
    edges.clear();
    edges.map = entry.frame.edges;
    // The corners were copied into the header above, so the preset reload takes them as mapPoints
    // 1..4; pixel points and count stay as they were.
    if (table.count < 4) {
        op.message(MessageText(MessageId::PleaseLocation), MessageIcon::Information);
        table.locateMode = kSheetNumberCorners;
        table.checkPointEntry = false;
        table.reloadFromHeader(location, true);
        return SheetLocatingNext::ClickCorners;
    }
    bool complete = true;
    // A single empty edge list ends with Nothing, and the edges stay in map units.
    for (const auto& e : edges.map) complete = complete && !e.empty();
    if (!complete) return SheetLocatingNext::Nothing;
    edges.convertToPixels(location);
    return SheetLocatingNext::EdgesConverted;
}

}  // namespace kestrik
