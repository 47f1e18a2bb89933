// Undo and redo of edits to the vector store, step by step.
//
// The history keeps a shadow copy of the record block, the tile index and the header
// as they stood at the last step boundary. Closing a step (commitStep, called once
// per user action by the view and the command runner) compares the store with the
// shadow and keeps only what changed: the bytes before and after of every changed
// run inside the old used size, and the bytes appended behind it. So every edit path
// (tools, actions, commands) is covered without code at the place of the edit, and a
// step costs the records it changed, not the store. Undo writes the "before" bytes
// back and restores the used sizes; redo writes the "after" bytes.
//
// The history starts at the opening of the sheet, at every save the operator asks for
// (reset) and when the sheet's tile grid changes (a raster that changed size); the
// automatic save leaves it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrik {

class VectorStore;

class EditHistory {
public:
    // Forgets every step and takes the store as it stands as the new start.
    void reset(const VectorStore& store);
    // Closes the step of the changes since the last boundary. False when nothing
    // changed (no step is recorded). A new step drops the steps that were undone.
    bool commitStep(VectorStore& store);
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    size_t undoSteps() const { return m_undo.size(); }
    size_t redoSteps() const { return m_redo.size(); }
    // Undoes (redoes) one step; changes not yet closed in a step are closed first.
    bool undo(VectorStore& store);
    bool redo(VectorStore& store);
    // Bytes held by the steps (the shadow copies not counted).
    size_t stepBytes() const;

private:
    struct Run {
        size_t offset = 0;
        std::vector<uint8_t> before, after;
    };
    // One byte region (records, index or header) in one step.
    struct RegionChange {
        size_t usedBefore = 0, usedAfter = 0;
        std::vector<Run> runs;            // inside min(usedBefore, usedAfter)
        std::vector<uint8_t> tailBefore;  // [min, usedBefore) when the region shrank
        std::vector<uint8_t> tailAfter;   // [min, usedAfter) when it grew
        bool empty() const { return usedBefore == usedAfter && runs.empty(); }
    };
    struct Step {
        RegionChange records, index, header;
        int32_t nodesBefore = 0, nodesAfter = 0;
    };
    static RegionChange Diff(std::vector<uint8_t>& shadow, const uint8_t* now, size_t used);
    static void Apply(const RegionChange& c, bool forward, std::vector<uint8_t>& shadow);
    void write(VectorStore& store, const Step& s, bool forward);

    bool m_started = false;
    std::vector<uint8_t> m_records, m_index, m_header;
    int32_t m_nodes = 0;
    uint32_t m_columns = 0, m_rows = 0;
    std::vector<Step> m_undo, m_redo;
};

}  // namespace kestrik
