// The application's tool objects, one per available tool mode, created once and kept
// for the whole run, and the current tool.
#pragma once

#include <map>
#include <memory>

#include "view/tool.h"

namespace kestrik {

inline constexpr int kToolLocate = 32782;
inline constexpr int kToolVectorEraser = 32789;
inline constexpr int kToolVectorPen = 32790;
inline constexpr int kToolDelete = 32792;
inline constexpr int kToolPointAttribute = 32793;
inline constexpr int kToolLineAttribute = 32794;
inline constexpr int kToolRasterEraser = 32804;
inline constexpr int kToolRasterPen = 32805;
inline constexpr int kToolRange = 32823;
inline constexpr int kToolSelect = 32835;
inline constexpr int kToolPolygonTrace = 32905;
inline constexpr int kToolTidyCrossings = 32914;
inline constexpr int kToolSnapPointAttribute = 32927;
inline constexpr int kToolMoveSheet = 32965;
inline constexpr int kToolZoom = 32968;

class ToolSet {
public:
    explicit ToolSet(ToolContext& ctx);

    // Adds (or replaces) the tool object of a mode.
    void add(int id, std::unique_ptr<Tool> tool);
    // Makes mode `id` use the tool object of mode `existing` (two modes, one object).
    void share(int id, int existing) { m_shared[id] = existing; }
    bool has(int id) const { return tool(id) != nullptr; }
    Tool* tool(int id) const;

    // Makes the mode current and runs its start-up. Refused (false, nothing changed)
    // for an unknown mode and, while no store exists, for a tool that acts on vectors.
    bool choose(int id);
    int currentId() const { return m_currentId; }
    Tool* current() const { return m_current; }

private:
    ToolContext& m_ctx;
    std::map<int, std::unique_ptr<Tool>> m_tools;
    std::map<int, int> m_shared;
    int m_currentId = 0;
    Tool* m_current = nullptr;
};

}  // namespace kestrik
