// Menu commands that run in the core: each area of the program adds its handlers to
// one registry, and the front end runs a command by its id through it. A handler gets
// the open document, the operator and the tool context, and tells the front end what
// to refresh through the host's callbacks (the core knows no windows).
#pragma once

#include <functional>
#include <map>

#include "app/document.h"
#include "base/operator.h"
#include "view/tool.h"

namespace kestrik {

class ToolSet;

// What a command may use and ask of the front end.
struct CommandHost {
    Document& doc;
    Operator& op;
    ToolContext& tools;
    ToolSet* toolSet = nullptr;  // null in tests that need no tool modes

    // Records changed: repaint.
    std::function<void()> redraw = [] {};
    // The raster or the store was replaced or changed size: scroll range, reduced
    // copies and repaint.
    std::function<void()> sheetChanged = [] {};
    // Settings that pick the symbol libraries changed.
    std::function<void()> symbolsChanged = [] {};
    // The layer table changed (lists, colours).
    std::function<void()> layersChanged = [] {};
};

struct CommandHandler {
    std::function<void(CommandHost&)> run;
    // Whether the command can run now (menu entry enabled); always when empty.
    std::function<bool(const CommandHost&)> enabled;
};

class CommandRegistry {
public:
    void add(int id, CommandHandler handler) { m_handlers[id] = std::move(handler); }
    void add(int id, std::function<void(CommandHost&)> run) { m_handlers[id] = CommandHandler{std::move(run), {}}; }
    bool has(int id) const { return m_handlers.count(id) != 0; }
    // False when no handler is registered for `id`.
    bool run(int id, CommandHost& host) const;
    bool enabled(int id, const CommandHost& host) const;
    const std::map<int, CommandHandler>& handlers() const { return m_handlers; }

private:
    std::map<int, CommandHandler> m_handlers;
};

// Every core command of the program.
CommandRegistry& CoreCommands();

}  // namespace kestrik
