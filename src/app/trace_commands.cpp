/*
 * Registers interactive vectorizing, which switches to the trace tool and is enabled only while a
 * vector store is open.
 */
#include "app/trace_commands.h"

#include "app/command_registry.h"
#include "view/digitizing_tools.h"
#include "view/tool_set.h"

namespace kestrik {

void AddTraceCommands(CommandRegistry& registry) {
    registry.add(cmd::kInteractiveVectorizing,
                 CommandHandler{[](CommandHost& h) {
                                    // Without a tool set, the command does nothing.
                                    if (h.toolSet) h.toolSet->choose(kToolTrace);
                                },
                                [](const CommandHost& h) { return h.doc.store() != nullptr; }});
}

}  // namespace kestrik
