// Tool modes whose work lives beside the view rather than below it (contour elevations,
// post-processing, interchange formats). Their click, drag and rubber-band logic is a
// view tool that calls a hook for the work; the hooks are filled here, where both sides
// can be reached, so the view never includes a folder of its own floor.
#pragma once

namespace kestrik {

class ToolSet;
struct CommandHost;

// Adds (or completes) the tool modes that need the document's work. Called once by
// the front end after the tool set and the command host exist.
void AddAppTools(ToolSet& tools, CommandHost& host);

}  // namespace kestrik
