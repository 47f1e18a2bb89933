#include "app/app_tools.h"

#include "app/binarize_commands.h"
#include "app/command_registry.h"
#include "view/tool_set.h"

namespace kestrik {

void AddAppTools(ToolSet& tools, CommandHost& host) {
    // Each area that needs a tool hook installs it here.
    // Binarization and raster editing: sampling, the spot rectangle, eraser and pen.
    InstallBinarizeTools(tools, host);
    (void)tools;
    (void)host;
}

}  // namespace kestrik
