#include "app/app_tools.h"

#include "app/command_registry.h"
#include "app/contour_commands.h"
#include "view/tool_set.h"

namespace kestrik {

void AddAppTools(ToolSet& tools, CommandHost& host) {
    // Each area that needs a tool hook installs it here.
    (void)tools;
    (void)host;

    // Contour elevations: the line-attribute tool's right button.
    InstallContourTool(tools, host);
}

}  // namespace kestrik
