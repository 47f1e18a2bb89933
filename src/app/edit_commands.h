// The Edit menu: undo (57643, Ctrl+Z) and redo (57644, Ctrl+Y) of vector edits.
#pragma once

namespace kestrik {

class CommandRegistry;

void AddEditCommands(CommandRegistry& registry);

}  // namespace kestrik
