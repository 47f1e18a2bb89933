// The vector store: every vector object of the open sheet.
//
// Records (lines, point symbols, texts, circles, arcs) live one after another in the
// RecordBlock, a range reserved once and committed in steps, so a RecordOffset stays
// valid for the life of the sheet. The TileIndex lists, for every 640 x 400 tile,
// the records that touch it. New lines are built in the PointBuffer and appended.
// Coordinates are sheet pixels as f32: x the column, y the row from the top.
//
// Errors are sticky: once the error code is nonzero, every append returns it without
// doing anything until Reopen or ClearError.
//
// The operations the rest of the system calls by name keep their given names
// (AddTrackedLine, IsHidden, EndIsShared, ...); accessors are in lower camel case.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vector/attribute_block.h"
#include "vector/edit_history.h"
#include "vector/georef_blocks.h"
#include "vector/line_record.h"
#include "vector/object_record.h"
#include "vector/point_buffer.h"
#include "vector/point_record.h"
#include "vector/record_block.h"
#include "vector/record_kind.h"
#include "vector/store_environment.h"
#include "vector/tile_index.h"
#include "vector/vec_error.h"
#include "vector/vector_file_header.h"

namespace kestrik {

class Operator;

// Join context of the digitizing tools: the records the new line's start and end
// meet, and whether that end of the new line meets the record's last point (true)
// or its first point (false).
struct JoinContext {
    RecordOffset startRecord = kNoRecord;
    bool startMeetsEnd = false;
    RecordOffset endRecord = kNoRecord;
    bool endMeetsEnd = false;
    void clear() { *this = JoinContext{}; }
};

// Display and output state kept with the store.
struct OutputState {
    float zoom = 1.0f;         // sheet pixels per screen pixel as the view last set it
    float scaleFactor = 1.0f;  // set by the scale command; exports and scaled tracking
    double offsetX = 0;        // added by the exports
    double offsetY = 0;
    double elevationOffset = 0;
    int32_t displayOriginX = 0;  // sheet pixel at the view's top-left corner
    int32_t displayOriginY = 0;
};

// Working words of the tracker and the tracing tools, kept with the store because
// they span several calls.
struct TrackerWords {
    uint16_t pieceStart = 0;
    uint16_t chainStartNode = 0;
    uint16_t chainEndNode = 0;
    int32_t inertialJoin = 0;
    int32_t joiningMode = 0;
    const uint8_t* rowBuffers[2] = {nullptr, nullptr};
    uint32_t rowBytes = 0;
};

// Line style taken by AddLineFromArray.
struct LineStyle {
    int16_t symbolNumber = 0;
    uint8_t closedFlag = 0;
    float lineWidth = 0;
};

// ChangeLayer operations.
enum class LayerOperation : int {
    Move = 1,
    Delete = 2,
    Restore = 3,
    MoveFreeOpenLines = 4,
    MoveAttributedAreas = 5,
    MoveUnattributed = 6,
    MoveUnattributedAreas = 7,
};

class VectorStore {
public:
    // Allocates the point arrays and reserves the two regions (failure: code 8),
    // commits the first 2,048,000 bytes of the record block and builds an empty
    // index for the raster's size. No file is read.
    explicit VectorStore(const StoreEnvironment& env = {});
    ~VectorStore();
    VectorStore(const VectorStore&) = delete;
    VectorStore& operator=(const VectorStore&) = delete;

    // The store of a sheet: constructs it, then opens the vector file and its index
    // file (the vector path with its last three characters replaced by "idx"). Any
    // failure is left in the error code; the store still exists. `op` receives the
    // read-only notice and may be null.
    static std::unique_ptr<VectorStore> Create(const StoreEnvironment& env, const std::string& vectorPath,
                                               Operator* op);
    // Clears both point arrays, resets the error code and opens again.
    VecErrorCode Reopen(const std::string& vectorPath, Operator* op);
    // Empties the store: releases both regions, commits 2,048,000 bytes of the record
    // block, used size 0, an empty index for the header's sheet size.
    void Clear();

    // ---- adding records (each returns the sticky code; 0 also when nothing was
    // added because the input was refused; lastAdded() tells which) ----

    // The PointBuffer, traced from the thinned raster in bottom-up row order: each y
    // is stored as (h - 1) - y. Default attributes, plain line. Clears the buffer.
    VecErrorCode AddTrackedLine(uint16_t startNode, uint16_t endNode);
    // As AddTrackedLine, then both coordinates times scaleFactor, dropping points
    // within 1.0 of the previous kept point in both axes.
    VecErrorCode AddTrackedLineScaled(uint16_t startNode, uint16_t endNode);
    // The PointBuffer as drawn by the interactive tools, with the join context.
    VecErrorCode AddDigitizedLine(bool close, uint8_t closedKind, const AttributeBlock& attributes);
    // Points first..last-1 of `points`; startNode 0.
    VecErrorCode AddLineFromArray(const VecPoint* points, int first, int last, uint16_t endNode,
                                  const AttributeBlock& attributes, const LineStyle& style);
    // Points startIndex..end-1 of `points` (end is a count): default attributes on
    // layer 0 in white, both nodes 0; sets startIndex to -1 when a line was added.
    // A start index outside 0..end-1 adds nothing.
    VecErrorCode AddPlainLine(const VecPoint* points, int& startIndex, int end);
    // A point symbol at (x, y) with the current point symbol; refused (0) outside
    // 0..w, 0..h. Drawing the new point is the caller's business.
    VecErrorCode AddPoint(float x, float y, const AttributeBlock& attributes, uint16_t angle);
    // A text (GB 2312; trailing blanks trimmed, empty refused, cut to 41 bytes) with
    // the document's text settings, font and text colour.
    VecErrorCode AddText(float x1, float y1, const std::string& text, const AttributeBlock& attributes, float x2,
                         float y2);
    VecErrorCode AddCircle(float cx, float cy, const AttributeBlock& attributes, float radius);
    VecErrorCode AddArc(float cx, float cy, const AttributeBlock& attributes, float radius, float x1, float y1,
                        float x2, float y2);
    // The record the last append wrote, or kNoRecord when it added nothing.
    RecordOffset lastAdded() const { return m_lastAdded; }

    // Undo and redo of the edits since the sheet was opened or saved by the operator.
    EditHistory& history() { return m_history; }

    // ---- tile index ----
    // Column -1, row 0 addresses slot 0 (texts, circles, arcs).
    void TileAdd(int column, int row, RecordOffset record, uint32_t second);
    void TileRemove(int column, int row, RecordOffset record, uint32_t second);
    // Adds (add = true) or removes the line's entries for every tile touched by its
    // points k..count-1, walking each segment in steps of one pixel in 1/64-pixel
    // fixed point. count is limited to the line's usable point count.
    void RegisterLine(RecordOffset line, int k, bool add, int count);
    // Registers a whole new line with the exact corner test (as every append does).
    void RegisterNewLine(RecordOffset line);
    // A fresh index from the records; false when it could not be built (code 8).
    bool RebuildIndex();

    // ---- editing ----
    void ReverseLine(RecordOffset line);
    // Reverses the chain of lines that continues from `line` at its end (atEnd) or
    // its start; `line` itself is reversed first.
    void ReverseChain(RecordOffset line, bool atEnd);
    // Applies `op` to every record on layer `from`. The caller refreshes the view.
    void ChangeLayer(uint8_t from, uint8_t to, LayerOperation op, bool takeLayerColour);

    // ---- queries ----
    bool IsHidden(const AttributeBlock& a) const { return IsHidden(a.layer, a.colour); }
    bool IsHidden(uint8_t layer, uint32_t colour) const;
    // Hidden test of any record by its bytes.
    bool IsHiddenRecord(RecordOffset record) const;
    static bool IsUnattributed(const AttributeBlock& a);
    // In the tile of (x, y), another live visible line starts or ends exactly there.
    bool EndIsShared(float x, float y, RecordOffset line) const;

    // Counts one edit; saves vector and index file when the count reaches the
    // document's interval. Returns the save's code (0 when no save ran).
    VecErrorCode AutosaveTick();
    // Saves the vector file and then the index file to the store's paths, resets the
    // autosave counter and clears the modified flag (when both succeeded).
    VecErrorCode Save();
    // While set, Save (and so the autosave) writes through this instead of writing
    // the whole store to its path: edge matching keeps a second sheet's records in
    // the store that must never end up in this sheet's file.
    void setSaveOverride(std::function<VecErrorCode()> save) { m_saveOverride = std::move(save); }
    bool hasSaveOverride() const { return static_cast<bool>(m_saveOverride); }

    // Node numbers for a new line: s = nodeCounter, e = s + 1; the counter rises by 2
    // and restarts at 1 above 32,000.
    std::pair<uint16_t, uint16_t> DrawNodePair();
    // One node number: the counter's value, which then rises by 1 (restarting at 1
    // above 32,000).
    uint16_t DrawNode();
    int32_t nodeCounter() const { return m_nodeCounter; }
    void setNodeCounter(int32_t n) { m_nodeCounter = n; }

    // ---- records ----
    // Walk in storage order (stops at an unknown kind byte or a record that does not
    // fit the used block).
    std::optional<RecordOffset> firstRecord() const { return m_records.first(); }
    std::optional<RecordOffset> nextRecord(RecordOffset off) const { return m_records.next(off); }
    // Kind byte of a record (the offset must be inside the used block).
    std::optional<RecordKind> kindAt(RecordOffset off) const;
    // Typed views; nullopt when no whole record of that kind starts there.
    std::optional<LineRecord> lineAt(RecordOffset off);
    std::optional<ConstLineRecord> lineAt(RecordOffset off) const;
    std::optional<PointRecord> pointAt(RecordOffset off);
    std::optional<ConstPointRecord> pointAt(RecordOffset off) const;
    std::optional<ObjectRecord> objectAt(RecordOffset off);
    std::optional<ConstObjectRecord> objectAt(RecordOffset off) const;
    // deleted byte of any record kind (lines and points at 73, objects at 115).
    uint8_t deletedOf(RecordOffset off) const;
    void setDeletedOf(RecordOffset off, uint8_t d);

    RecordBlock& recordBlock() { return m_records; }
    const RecordBlock& recordBlock() const { return m_records; }
    TileIndex& tileIndex() { return m_index; }
    const TileIndex& tileIndex() const { return m_index; }
    size_t usedSize() const { return m_records.used(); }
    uint32_t tileColumns() const { return m_index.tileColumns(); }
    uint32_t tileRows() const { return m_index.tileRows(); }

    // ---- buffers and state ----
    PointBuffer& pointBuffer() { return m_buffer; }
    const PointBuffer& pointBuffer() const { return m_buffer; }
    PointBuffer& workArray() { return m_work; }
    JoinContext& joinContext() { return m_join; }
    OutputState& output() { return m_output; }
    const OutputState& output() const { return m_output; }
    TrackerWords& tracker() { return m_tracker; }
    StoreEnvironment& environment() { return m_env; }
    const StoreEnvironment& environment() const { return m_env; }

    VectorFileHeader& header() { return m_header; }
    const VectorFileHeader& header() const { return m_header; }
    SheetTransform sheetTransform() const { return m_header.sheetTransform(); }
    void setSheetTransform(const SheetTransform& t) { m_header.setSheetTransform(t); }
    // Sheet size used by the index and by range checks: the header's width and height.
    uint32_t sheetWidth() const { return m_header.width(); }
    uint32_t sheetHeight() const { return m_header.height(); }
    // Resets the tile grid from the header's size (after the header was changed).
    void updateGridFromHeader();

    // The two locating blocks (filled by OpenVector, written by SaveVector when the
    // header's locatePointCount is 5 or more) and the count as the document takes it.
    GeorefBlocks& georefBlocks() { return m_georef; }
    const GeorefBlocks& georefBlocks() const { return m_georef; }
    int documentLocateCount() const { return m_documentLocateCount; }
    void setDocumentLocateCount(int n) { m_documentLocateCount = n; }

    const std::string& vectorPath() const { return m_path; }
    void setVectorPath(const std::string& p) { m_path = p; }
    std::string indexPath() const;

    // Set by every append and edit; cleared by a successful Save.
    bool modified() const { return m_modified; }
    void setModified(bool m) { m_modified = m; }
    uint16_t autosaveCounter() const { return m_autosaveCounter; }
    void resetAutosaveCounter() { m_autosaveCounter = 0; }

    VecErrorCode error() const { return m_error; }
    // Keeps the first nonzero code (sticky).
    void setError(VecErrorCode e);
    void clearError() { m_error = VecErrorCode::NoError; }
    // True when the last OpenVector found the file read-only (the sheet started empty).
    bool openedReadOnly() const { return m_openedReadOnly; }
    void setOpenedReadOnly(bool r) { m_openedReadOnly = r; }

private:
    // Cleans pts/n (drops a lone pair of equal points, a repeated last point);
    // false when fewer than 2 points remain.
    static bool cleanPointList(const VecPoint* pts, int& n);
    // Writes a line record at the end of the block and registers it; `pts` holds n
    // cleaned points. Returns the code.
    VecErrorCode appendLine(const VecPoint* pts, int n, const AttributeBlock& a, int16_t symbol, uint8_t closedFlag,
                            float width, uint16_t startNode, uint16_t endNode, float labelX, float labelY);
    VecErrorCode appendObject(RecordKind kind, const AttributeBlock& a, uint32_t setting, uint16_t setting2, float x1,
                              float y1, float x2, float y2, const float extra[4], const std::string* text);
    bool beginAppend(size_t size, bool fixedSize);
    void noteTileFailure();
    AttributeBlock defaultAttributes() const;
    void registerPoint(RecordOffset off, float x, float y);
    void registerNewLinePoints(RecordOffset off, int count, bool stopOutside);
    void handleTile(int col, int row, RecordOffset off, uint32_t second, bool add);
    bool inSheet(float x, float y) const;

    StoreEnvironment m_env;
    PointBuffer m_buffer{kPointBufferSize};
    PointBuffer m_work{kWorkArraySize};
    int32_t m_nodeCounter = 1;
    OutputState m_output;
    VectorFileHeader m_header;
    std::string m_path;
    RecordBlock m_records;
    TileIndex m_index;
    VecErrorCode m_error = VecErrorCode::NoError;
    JoinContext m_join;
    uint16_t m_autosaveCounter = 0;
    TrackerWords m_tracker;

    GeorefBlocks m_georef;
    int m_documentLocateCount = 0;
    bool m_modified = false;
    bool m_openedReadOnly = false;
    RecordOffset m_lastAdded = kNoRecord;
    EditHistory m_history;
    std::function<VecErrorCode()> m_saveOverride;
};

}  // namespace kestrik
