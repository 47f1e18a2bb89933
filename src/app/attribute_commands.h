// The attribute and text commands of the menus: the text form (32831, F9), colour
// attribute (32847, F5), line type and width (32853), map type (32879) and the layer
// transformation (32982).
#pragma once

namespace kestrik {

class CommandRegistry;

void AddAttributeCommands(CommandRegistry& registry);

}  // namespace kestrik
