// The Vector menu's 交互式矢量化 ("Trance Line", 32827): interactive vectorization is
// tracing along the skeleton, so the command chooses the trace tool.
#pragma once

namespace kestrik {

class CommandRegistry;

namespace cmd {
inline constexpr int kInteractiveVectorizing = 32827;
}  // namespace cmd

void AddTraceCommands(CommandRegistry& registry);

}  // namespace kestrik
