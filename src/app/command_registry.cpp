/*
 * Runs and enables menu commands by id, and builds the single registry of core commands on first
 * use.
 */
#include "app/command_registry.h"

#include "app/binarize_commands.h"
#include "app/contour_commands.h"
#include "app/edge_match_commands.h"
#include "app/georef_commands.h"
#include "app/raster_commands.h"
#include "app/file_commands.h"
#include "app/mosaic_commands.h"
#include "app/trace_commands.h"
#include "app/postproc_commands.h"
#include "app/edit_commands.h"
#include "vector/vector_store.h"
#include "app/attribute_commands.h"
#include "app/output_commands.h"

namespace kestrik {

// Returns false when the id is unknown or its handler has no run function. Otherwise the command
// runs and, if a vector store is open, its changes are committed as one undo step.
bool CommandRegistry::run(int id, CommandHost& host) const {
    auto it = m_handlers.find(id);
    if (it == m_handlers.end() || !it->second.run) return false;
    it->second.run(host);
    // A command is one step of the undo history.
    if (VectorStore* store = host.doc.store()) store->history().commitStep(*store);
    return true;
}

bool CommandRegistry::enabled(int id, const CommandHost& host) const {
    auto it = m_handlers.find(id);
    // An unknown id is disabled; a handler with no predicate is always enabled.
    if (it == m_handlers.end()) return false;
    return !it->second.enabled || it->second.enabled(host);
}

CommandRegistry& CoreCommands() {
    // Built once, on the first call. Because add overwrites by id, an area added later that
    // registers the same id replaces the earlier handler.
    static CommandRegistry registry = [] {
        CommandRegistry r;
        // Each area adds its commands here.
        AddGeorefCommands(r);
        AddRasterCommands(r);
        AddBinarizeCommands(r);
        AddFileCommands(r);
        AddMosaicCommands(r);
        AddTraceCommands(r);
        AddPostprocCommands(r);
        AddContourCommands(r);
        AddAttributeCommands(r);
        AddOutputCommands(r);
        AddEditCommands(r);
        AddEdgeMatchCommands(r);
        return r;
    }();
    return registry;
}

}  // namespace kestrik
