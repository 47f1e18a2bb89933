/*
 * Registers undo and redo as two commands that share Step, each enabled only while the open
 * store's history has a step in that direction.
 */
#include "app/edit_commands.h"

#include "app/command_registry.h"
#include "vector/vector_store.h"

namespace kestrik {

namespace {

void Step(CommandHost& host, bool forward) {
    VectorStore* store = host.doc.store();
    if (!store) return;
    // forward chooses redo; a false result, such as an empty history, leaves the picks, autosave
    // and view untouched.
    const bool done = forward ? store->history().redo(*store) : store->history().undo(*store);
    if (!done) return;
    // Records came back or went: selections and picks may name records that changed.
    host.tools.pick.clear();
    store->AutosaveTick();
    host.redraw();
}

}  // namespace

void AddEditCommands(CommandRegistry& r) {
    r.add(57643,
          CommandHandler{[](CommandHost& h) { Step(h, false); },
                         [](const CommandHost& h) { return h.doc.store() && h.doc.store()->history().canUndo(); }});
    r.add(57644,
          CommandHandler{[](CommandHost& h) { Step(h, true); },
                         [](const CommandHost& h) { return h.doc.store() && h.doc.store()->history().canRedo(); }});
}

}  // namespace kestrik
