/*
 * Holds a sheet's vector records in one growing block and keeps a tile index over them. Each
 * append writes a zeroed record at the block's end, fills it through a record view and then adds
 * it to the index, while edits that change point order remove and re-add the record's tile
 * entries. Lines come from the point buffer or from arrays. Digitized lines can join existing
 * records named by the join state, taking node numbers from a wrapping counter and reversing
 * points or whole chains so that direction runs on. The first error is kept and makes every Add
 * method return at once; saving writes the vector file, then the index.
 */
#include "vector/vector_store.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vector/vector_file.h"
#include "vector/vector_geometry.h"

namespace kestrik {

namespace {

// Node numbers from DrawNode and DrawNodePair stay in 1..kNodeCounterLimit, except that a pair
// started at the limit ends one above it.
constexpr int32_t kNodeCounterLimit = 32'000;
// Coordinates handed to the integer tile walks are clamped to this many pixels so
// that no product or step count can overflow; no sheet comes near it.
constexpr double kWalkLimit = 16'777'216.0;  // 2^24

// Truncates toward zero after clamping to plus or minus kWalkLimit; a NaN fails the first test and
// maps to the lower limit.
int64_t truncWalk(double v) {
    if (!(v > -kWalkLimit)) return -static_cast<int64_t>(kWalkLimit);
    if (!(v < kWalkLimit)) return static_cast<int64_t>(kWalkLimit);
    return static_cast<int64_t>(v);
}

// Gives -1, 0 or 1 by the sign of v; it is used to compare which side of a line each tile corner
// lies on.
int sign(int64_t v) { return (v > 0) - (v < 0); }

}  // namespace

// ---------------------------------------------------------------- lifetime

VectorStore::VectorStore(const StoreEnvironment& env) : m_env(env) {
    // A new store starts with a fresh header for the raster size. The record and index blocks are
    // reserved and an initial amount of record space is committed; any failure leaves MemAlloc
    // recorded while the object still exists.
    m_header = VectorFileHeader::makeNew(env.rasterWidth, env.rasterHeight, env.rasterResolution);
    if (!m_records.reserve() || !m_index.reserve() || !m_records.commit(kInitialRecordCommit)) {
        setError(VecErrorCode::MemAlloc);
        return;
    }
    updateGridFromHeader();
    if (!m_index.buildEmpty()) setError(VecErrorCode::MemAlloc);
    m_history.reset(*this);
}

VectorStore::~VectorStore() = default;

std::unique_ptr<VectorStore> VectorStore::Create(const StoreEnvironment& env, const std::string& vectorPath,
                                                 Operator* op) {
    // The store is returned even when loading fails, and callers read error(). Because setError
    // keeps the first code, an index failure that follows a failed vector open is not reported.
    auto store = std::make_unique<VectorStore>(env);
    store->setVectorPath(vectorPath);
    if (store->error() != VecErrorCode::NoError) return store;
    store->setError(OpenVector(*store, vectorPath, op));
    store->setError(OpenIndex(*store, store->indexPath()));
    store->m_history.reset(*store);
    return store;
}

VecErrorCode VectorStore::Reopen(const std::string& vectorPath, Operator* op) {
    // Per-sheet working state is dropped and the error is cleared before loading, so an error left
    // by the previous sheet cannot block this one.
    m_buffer.zeroAll();
    m_work.zeroAll();
    m_join.clear();
    clearError();
    m_modified = false;
    m_autosaveCounter = 0;
    // The reservation is kept from the previous sheet and redone only when it is absent.
    if (!m_records.reserved() || !m_index.reserved()) {
        if (!m_records.reserve() || !m_index.reserve()) {
            setError(VecErrorCode::MemAlloc);
            return m_error;
        }
    }
    setError(OpenVector(*this, vectorPath, op));
    setError(OpenIndex(*this, indexPath()));
    m_history.reset(*this);
    return m_error;
}

void VectorStore::Clear() {
    // Empties the block and the index but keeps the header, so the grid is rebuilt from the
    // current sheet size. The error is not cleared, and a new failure is recorded only if none is
    // pending.
    m_records.releaseCommitted();
    m_index.releaseCommitted();
    if (!m_records.commit(kInitialRecordCommit)) setError(VecErrorCode::MemAlloc);
    m_records.setUsed(0);
    updateGridFromHeader();
    if (!m_index.buildEmpty()) setError(VecErrorCode::MemAlloc);
}

void VectorStore::updateGridFromHeader() {
    // RebuildIndex and Clear call this first, so the tile counts match the header's current pixel
    // size.
    m_index.setGrid(TileIndex::columnsFor(m_header.width()), TileIndex::rowsFor(m_header.height()));
}

std::string VectorStore::indexPath() const { return replaceExtension3(m_path, "idx"); }

void VectorStore::setError(VecErrorCode e) {
    // Only the first error since the last clear is kept; later codes are dropped, including
    // NoError passed in from calls that succeeded.
    if (m_error == VecErrorCode::NoError) m_error = e;
}

// ---------------------------------------------------------------- appends

bool VectorStore::cleanPointList(const VecPoint* pts, int& n) {
    // Two equal points make no line. Only one trailing duplicate is removed: for points A, B, B
    // the count drops to 2 and the line is kept.
    if (n == 2 && pts[0] == pts[1]) return false;
    if (n >= 2 && pts[n - 1] == pts[n - 2]) --n;
    return n >= 2;
}

bool VectorStore::beginAppend(size_t size, bool fixedSize) {
    // fixedSize is passed to makeRoom as given: points and objects pass true, lines pass false.
    if (!m_records.makeRoom(size, fixedSize)) {
        setError(VecErrorCode::MemAlloc);
        return false;
    }
    return true;
}

void VectorStore::noteTileFailure() { setError(VecErrorCode::MemAlloc); }

AttributeBlock VectorStore::defaultAttributes() const {
    return AttributeBlock::defaults(m_env.currentLayer, m_env.layerColour(m_env.currentLayer));
}

bool VectorStore::inSheet(float x, float y) const {
    // The bounds are inclusive, so a point lying exactly at width or height still counts as
    // inside.
    return x >= 0.0f && y >= 0.0f && x <= static_cast<float>(m_header.width()) &&
           y <= static_cast<float>(m_header.height());
}

VecErrorCode VectorStore::appendLine(const VecPoint* pts, int n, const AttributeBlock& a, int16_t symbol,
                                     uint8_t closedFlag, float width, uint16_t startNode, uint16_t endNode,
                                     float labelX, float labelY) {
    // The point count and capacity fields hold 16 bits, so a line with more than UINT16_MAX points
    // cannot be stored.
    if (n > UINT16_MAX) {
        setError(VecErrorCode::TableOverflow);
        return m_error;
    }
    const size_t size = lineRecordSize(static_cast<size_t>(n));
    if (!beginAppend(size, false)) return m_error;
    const auto off = static_cast<RecordOffset>(m_records.used());
    uint8_t* p = m_records.at(off);
    // Zeroing first leaves every field that is not set below at 0.
    std::memset(p, 0, size);
    p[0] = static_cast<uint8_t>(RecordKind::Line);
    LineRecord line(p);
    line.setAttributes(a);
    line.setSymbolNumber(symbol);
    line.setClosedFlag(closedFlag);
    line.setLineWidth(width);
    line.setStartNode(startNode);
    line.setEndNode(endNode);
    // Capacity and point count are both n, so a fresh record has no spare room.
    storeLE(p + line_field::kCapacity, static_cast<uint16_t>(n));
    line.setPointCount(static_cast<uint16_t>(n));
    line.setLabel(labelX, labelY);
    for (int i = 0; i < n; ++i) line.setPoint(static_cast<size_t>(i), pts[i]);
    // The record becomes part of the block before its tiles are registered. A tile failure there
    // is only recorded in m_error, which is what this method returns.
    m_records.setUsed(m_records.used() + size);
    registerNewLinePoints(off, n, false);
    m_modified = true;
    m_lastAdded = off;
    return m_error;
}

VecErrorCode VectorStore::AddTrackedLine(uint16_t startNode, uint16_t endNode) {
    m_lastAdded = kNoRecord;
    if (m_error != VecErrorCode::NoError) return m_error;
    int n = m_buffer.count();
    VecPoint* pts = m_buffer.data();
    // The tracker walks stored rows (bottom-up); the store counts rows from the top.
    const float flip = static_cast<float>(m_header.height()) - 1.0f;
    // With a header height of 1000, a tracked y of 0 becomes 999 and a y of 999 becomes 0.
    for (int i = 0; i < n; ++i) pts[i].y = flip - pts[i].y;
    // The buffer is emptied whether or not a line is added.
    m_buffer.clear();
    if (!cleanPointList(pts, n)) return m_error;
    return appendLine(pts, n, defaultAttributes(), 0, 0, 0.0f, startNode, endNode, 0.0f, 0.0f);
}

VecErrorCode VectorStore::AddTrackedLineScaled(uint16_t startNode, uint16_t endNode) {
    m_lastAdded = kNoRecord;
    if (m_error != VecErrorCode::NoError) return m_error;
    const int n = m_buffer.count();
    VecPoint* pts = m_buffer.data();
    const float flip = static_cast<float>(m_header.height()) - 1.0f;
    const float s = m_output.scaleFactor;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const VecPoint p{pts[i].x * s, (flip - pts[i].y) * s};
        // Points closer than one unit on both axes to the last kept point are dropped: after (10,
        // 10), the point (10.5, 10.9) is skipped but (11, 10) is kept. Writing back in place works
        // because kept never passes i.
        if (kept > 0 && std::fabs(p.x - pts[kept - 1].x) < 1.0f && std::fabs(p.y - pts[kept - 1].y) < 1.0f) continue;
        pts[kept++] = p;
    }
    m_buffer.clear();
    if (kept < 2 || !cleanPointList(pts, kept)) return m_error;
    return appendLine(pts, kept, defaultAttributes(), 0, 0, 0.0f, startNode, endNode, 0.0f, 0.0f);
}

std::pair<uint16_t, uint16_t> VectorStore::DrawNodePair() {
    // A counter outside 1..kNodeCounterLimit restarts at 1.
    if (m_nodeCounter < 1 || m_nodeCounter > kNodeCounterLimit) m_nodeCounter = 1;
    const auto s = static_cast<uint16_t>(m_nodeCounter);
    const auto e = static_cast<uint16_t>(m_nodeCounter + 1);
    // From 31999 the pair is 31999, 32000 and the counter wraps to 1; from 32000 the pair is
    // 32000, 32001.
    m_nodeCounter += 2;
    if (m_nodeCounter > kNodeCounterLimit) m_nodeCounter = 1;
    return {s, e};
}

uint16_t VectorStore::DrawNode() {
    if (m_nodeCounter < 1 || m_nodeCounter > kNodeCounterLimit) m_nodeCounter = 1;
    const auto n = static_cast<uint16_t>(m_nodeCounter);
    ++m_nodeCounter;
    if (m_nodeCounter > kNodeCounterLimit) m_nodeCounter = 1;
    return n;
}

VecErrorCode VectorStore::AddDigitizedLine(bool close, uint8_t closedKind, const AttributeBlock& attributes) {
    m_lastAdded = kNoRecord;
    if (m_error != VecErrorCode::NoError) return m_error;
    int n = m_buffer.count();
    VecPoint* pts = m_buffer.data();
    const int cap = static_cast<int>(m_buffer.capacity());
    // A point list too short to make a line is thrown away together with the buffer.
    if (!cleanPointList(pts, n)) {
        m_buffer.clear();
        return m_error;
    }
    if (close) {
        const float d = Distance(pts[0].x, pts[0].y, pts[n - 1].x, pts[n - 1].y);
        // With more than two points, a last point within 3 pixels of the start is moved onto it.
        // Otherwise the start point is appended as a new last point while the buffer has room.
        if (n > 2 && d <= 3.0f) {
            pts[n - 1] = pts[0];
        } else if (n < cap) {
            pts[n++] = pts[0];
        } else {
            pts[n - 1] = pts[0];  // a full buffer closes on its last slot
        }
        // The slot after the last point is read as the label position below. When this method
        // closes the line, that slot is cleared first, so the label becomes 0, 0.
        if (n < cap) pts[n] = VecPoint{};
    }

    const auto [s, e] = DrawNodePair();
    AttributeBlock attr = attributes;
    int16_t symbol = m_env.currentLineSymbol;
    float width = m_env.currentLineWidth;
    // A negative width is multiplied by the current zoom.
    if (width < 0.0f) width *= m_output.zoom;
    bool reversed = false;

    // reversed toggles each time the buffer points are turned round. It decides below which stored
    // end receives which node number.
    auto reversePts = [&] {
        std::reverse(pts, pts + n);
        reversed = !reversed;
    };
    // Takes over attributes and style of a joined record; with the override option
    // the current layer's layer and colour win and are written back.
    auto takeOver = [&](LineRecord joined) {
        attr = joined.attributes();
        symbol = joined.symbolNumber();
        width = joined.lineWidth();
        if (m_env.currentLayerOverridesJoin) {
            attr.layer = m_env.currentLayer;
            attr.colour = m_env.layerColour(m_env.currentLayer);
            joined.setLayer(attr.layer);
            joined.setColour(attr.colour);
        }
    };

    // A join target is used only if its offset still holds a line record; otherwise that side is
    // treated as unjoined.
    auto startJoin = m_join.startRecord != kNoRecord ? lineAt(m_join.startRecord) : std::nullopt;
    auto endJoin = m_join.endRecord != kNoRecord ? lineAt(m_join.endRecord) : std::nullopt;
    if (startJoin) {
        // When the new line's first point meets the joined line's start, the points are reversed
        // so that the new line runs into that start. The node s is then written to whichever end
        // of the joined record is met.
        if (!m_join.startMeetsEnd) reversePts();
        takeOver(*startJoin);
        if (m_join.startMeetsEnd)
            startJoin->setEndNode(s);
        else
            startJoin->setStartNode(s);
    }
    // takeOver runs for the end record after the start record. With both joins, the end record's
    // attributes, symbol and width are therefore the ones kept.
    if (endJoin) {
        takeOver(*endJoin);
        bool endFlag = m_join.endMeetsEnd;
        // Take both joins meeting the ends of their records. The end record's chain is reversed
        // from its start side, so the record now meets the new line with its start, and e goes
        // into its start node.
        if (startJoin && m_join.startMeetsEnd == endFlag) {
            // Both ends meet the same kind of end: turn the chain behind the end
            // record round so that directions run on through the new line.
            ReverseChain(m_join.endRecord, !endFlag);
            endFlag = !endFlag;
        } else if (!startJoin && endFlag) {
            reversePts();
        }
        if (endFlag)
            endJoin->setEndNode(e);
        else
            endJoin->setStartNode(e);
    }

    float labelX = 0.0f, labelY = 0.0f;
    uint8_t closedFlag = 0;
    // A closed flag is set only when the points really close. The label comes from the slot after
    // the last point when the buffer has such a slot.
    if (closedKind != 0 && pts[0] == pts[n - 1]) {
        if (n < cap) {
            labelX = pts[n].x;
            labelY = pts[n].y;
        }
        closedFlag = closedKind;
    }
    uint16_t startNode, endNode;
    // The node s always goes on the end that touches the start join, and e on the end that touches
    // the end join; reversing the points swaps which stored end that is.
    if (!reversed) {
        startNode = startJoin ? s : 0;
        endNode = endJoin ? e : 0;
    } else {
        startNode = endJoin ? e : 0;
        endNode = startJoin ? s : 0;
    }
    const VecErrorCode r = appendLine(pts, n, attr, symbol, closedFlag, width, startNode, endNode, labelX, labelY);
    m_buffer.clear();
    return r;
}

VecErrorCode VectorStore::AddLineFromArray(const VecPoint* points, int first, int last, uint16_t endNode,
                                           const AttributeBlock& attributes, const LineStyle& style) {
    m_lastAdded = kNoRecord;
    if (m_error != VecErrorCode::NoError) return m_error;
    // Points first..last-1 are used, so first 3 and last 7 give 4 points. The new line gets start
    // node 0 and the endNode passed in.
    if (!points || first < 0 || last <= first) return m_error;
    int n = last - first;
    if (!cleanPointList(points + first, n)) return m_error;
    return appendLine(points + first, n, attributes, style.symbolNumber, style.closedFlag, style.lineWidth, 0, endNode,
                      0.0f, 0.0f);
}

// startIndex is in-out: on success it is set to -1, and on any early return or failure it keeps
// its value.
VecErrorCode VectorStore::AddPlainLine(const VecPoint* points, int& startIndex, int end) {
    m_lastAdded = kNoRecord;
    if (m_error != VecErrorCode::NoError) return m_error;
    if (!points || startIndex < 0 || startIndex > end - 1) return m_error;
    int n = end - startIndex;
    if (!cleanPointList(points + startIndex, n)) return m_error;
    // Plain lines take layer 0 and colour 0xFFFFFF through the default attribute block, not the
    // current layer.
    const VecErrorCode r =
        appendLine(points + startIndex, n, AttributeBlock::defaults(0, 0xFFFFFF), 0, 0, 0.0f, 0, 0, 0.0f, 0.0f);
    if (r == VecErrorCode::NoError) startIndex = -1;
    return r;
}

VecErrorCode VectorStore::AddPoint(float x, float y, const AttributeBlock& attributes, uint16_t angle) {
    m_lastAdded = kNoRecord;
    if (m_error != VecErrorCode::NoError) return m_error;
    // A point outside the sheet is skipped without an error, and m_lastAdded stays kNoRecord.
    if (!inSheet(x, y)) return VecErrorCode::NoError;
    if (!beginAppend(kPointRecordSize, true)) return m_error;
    const auto off = static_cast<RecordOffset>(m_records.used());
    uint8_t* p = m_records.at(off);
    std::memset(p, 0, kPointRecordSize);
    p[0] = static_cast<uint8_t>(RecordKind::Point);
    PointRecord rec(p);
    rec.setAttributes(attributes);
    rec.setSymbolNumber(m_env.currentPointSymbol);
    p[77] = 1;
    rec.setAngle(angle);
    rec.setPosition(x, y);
    m_records.setUsed(m_records.used() + kPointRecordSize);
    registerPoint(off, x, y);
    m_modified = true;
    m_lastAdded = off;
    return m_error;
}

VecErrorCode VectorStore::appendObject(RecordKind kind, const AttributeBlock& a, uint32_t setting, uint16_t setting2,
                                       float x1, float y1, float x2, float y2, const float extra[4],
                                       const std::string* text) {
    if (!beginAppend(kObjectRecordSize, true)) return m_error;
    const auto off = static_cast<RecordOffset>(m_records.used());
    uint8_t* p = m_records.at(off);
    std::memset(p, 0, kObjectRecordSize);
    p[0] = static_cast<uint8_t>(kind);
    ObjectRecord rec(p);
    rec.setAttributes(a);
    if (text) rec.setText(*text);
    rec.setTextSettings(setting, setting2);
    rec.setGeometry(x1, y1, x2, y2);
    for (size_t i = 0; i < 4; ++i) rec.setExtra(i, extra[i]);
    rec.setFont(m_env.textStyle.font);
    m_records.setUsed(m_records.used() + kObjectRecordSize);
    // Texts, circles and arcs are not placed by position: each goes into slot 0, with its kind as
    // the second word.
    if (!m_index.addToSlot(0, static_cast<uint32_t>(off), static_cast<uint32_t>(kind))) noteTileFailure();
    m_modified = true;
    m_lastAdded = off;
    return m_error;
}

VecErrorCode VectorStore::AddText(float x1, float y1, const std::string& text, const AttributeBlock& attributes,
                                  float x2, float y2) {
    m_lastAdded = kNoRecord;
    if (m_error != VecErrorCode::NoError) return m_error;
    // Trailing spaces, tabs and line breaks are cut from a copy. Text that is empty after that
    // adds nothing and returns the current error.
    std::string t = text;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n')) t.pop_back();
    if (t.empty()) return m_error;
    AttributeBlock a = attributes;
    // The caller's colour is replaced by the environment's text colour.
    a.colour = m_env.textColour;
    const float extra[4] = {0, 0, 0, 0};
    return appendObject(RecordKind::Text, a, m_env.textStyle.setting, m_env.textStyle.setting2, x1, y1, x2, y2, extra,
                        &t);
}

VecErrorCode VectorStore::AddCircle(float cx, float cy, const AttributeBlock& attributes, float radius) {
    m_lastAdded = kNoRecord;
    if (m_error != VecErrorCode::NoError) return m_error;
    // The first two extra values hold centre plus radius on both axes, so centre (100, 50) with
    // radius 10 gives (110, 60). The geometry fields hold the centre and the radius.
    const float extra[4] = {cx + radius, cy + radius, 0, 0};
    return appendObject(RecordKind::Circle, attributes, m_env.textStyle.setting, 0, cx, cy, radius, 0.0f, extra,
                        nullptr);
}

VecErrorCode VectorStore::AddArc(float cx, float cy, const AttributeBlock& attributes, float radius, float x1, float y1,
                                 float x2, float y2) {
    m_lastAdded = kNoRecord;
    if (m_error != VecErrorCode::NoError) return m_error;
    // The extra values hold x1, y1, x2, y2 as given, and the geometry fields hold the centre and
    // the radius.
    const float extra[4] = {x1, y1, x2, y2};
    return appendObject(RecordKind::Arc, attributes, m_env.textStyle.setting, 0, cx, cy, radius, 0.0f, extra, nullptr);
}

// ---------------------------------------------------------------- tile index

void VectorStore::TileAdd(int column, int row, RecordOffset record, uint32_t second) {
    // A failed add records MemAlloc; removal returns nothing and records no error.
    if (!m_index.add(column, row, static_cast<uint32_t>(record), second)) noteTileFailure();
}

void VectorStore::TileRemove(int column, int row, RecordOffset record, uint32_t second) {
    m_index.remove(column, row, static_cast<uint32_t>(record), second);
}

void VectorStore::handleTile(int col, int row, RecordOffset off, uint32_t second, bool add) {
    if (add)
        TileAdd(col, row, off, second);
    else
        TileRemove(col, row, off, second);
}

// A point has one entry, in the tile that contains it, with second word 0.
void VectorStore::registerPoint(RecordOffset off, float x, float y) { TileAdd(tileColumnOf(x), tileRowOf(y), off, 0); }

// Registers a line already in the block over all of its usable points, without stopping at the
// sheet edge.
void VectorStore::RegisterNewLine(RecordOffset line) {
    auto rec = lineAt(line);
    if (rec) registerNewLinePoints(line, rec->usablePointCount(), false);
}

// Adds a line's tile entries for its first count points. The second word is the index of the
// segment that reaches the tile, and 0 for the first tile. With stopOutside, registration ends at
// the first point outside the sheet, so only the part before it is indexed.
void VectorStore::registerNewLinePoints(RecordOffset off, int count, bool stopOutside) {
    const ConstLineRecord line(m_records.at(off));
    if (count < 1) return;
    VecPoint prev = line.point(0);
    if (stopOutside && !inSheet(prev.x, prev.y)) return;
    int c0 = tileColumnOf(prev.x), r0 = tileRowOf(prev.y);
    TileAdd(c0, r0, off, 0);
    // Tiles outside the grid are never stored; the walk is limited to one ring of
    // tiles around it so that a far-away point cannot make it run for ages.
    const int colLo = -1, colHi = static_cast<int>(m_index.tileColumns());
    const int rowLo = -1, rowHi = static_cast<int>(m_index.tileRows());
    // Pixel span of the current tile: most points stay in it, and the test saves
    // the two divisions per point (a third of the rebuild time).
    int xLo, xHi, yLo, yHi;
    tileSpan(c0, kTileWidth, xLo, xHi);
    tileSpan(r0, kTileHeight, yLo, yHi);
    for (int i = 1; i < count; ++i) {
        const VecPoint p = line.point(static_cast<size_t>(i));
        if (stopOutside && !inSheet(p.x, p.y)) break;
        const int xi = truncToPixel(p.x), yi = truncToPixel(p.y);
        // A point in the same tile as the previous one only moves prev on. The segment start used
        // at the next crossing is therefore the last point inside this tile.
        if (xi >= xLo && xi <= xHi && yi >= yLo && yi <= yHi) {
            prev = p;
            continue;
        }
        const int c1 = xi / kTileWidth, r1 = yi / kTileHeight;
        tileSpan(c1, kTileWidth, xLo, xHi);
        tileSpan(r1, kTileHeight, yLo, yHi);
        // Only tiles in the box spanned by the two end tiles are tested. The start tile is already
        // registered and the end tile always gets an entry; any other tile is taken when the
        // corner signs show the line through the two points crossing it.
        if (c1 != c0 || r1 != r0) {
            const auto second = static_cast<uint32_t>(i - 1);
            const int64_t x0 = truncWalk(prev.x), y0 = truncWalk(prev.y);
            const int64_t dx = truncWalk(p.x) - x0, dy = truncWalk(p.y) - y0;
            // L is the cross product of prev->p with prev->(X, Y). Its sign says which side of the
            // line a pixel lies on, and 0 means on the line.
            auto L = [&](int64_t X, int64_t Y) { return dy * (X - x0) - dx * (Y - y0); };
            // Going from tile (0, 0) to tile (2, 1), tiles (1, 0), (2, 0), (0, 1) and (1, 1) are
            // tested, and (2, 1) is added outright.
            const int rA = std::max(std::min(r0, r1), rowLo), rB = std::min(std::max(r0, r1), rowHi);
            const int cA = std::max(std::min(c0, c1), colLo), cB = std::min(std::max(c0, c1), colHi);
            for (int row = rA; row <= rB; ++row) {
                for (int col = cA; col <= cB; ++col) {
                    if (col == c0 && row == r0) continue;
                    if (col == c1 && row == r1) {
                        TileAdd(col, row, off, second);
                        continue;
                    }
                    const int64_t X = int64_t{col} * kTileWidth, Y = int64_t{row} * kTileHeight;
                    const int64_t lp = L(X, Y), lq = L(X, Y + kTileHeight - 1);
                    bool take;
                    // Corners are taken in the order (X, Y), (X, Y+h-1), (X+w-1, Y), (X+w-1,
                    // Y+h-1), using the tile's last pixel. A tile is taken as soon as one corner
                    // lies on the opposite side from (X, Y).
                    if (lp == 0 || lq == 0) {
                        take = true;
                    } else if (sign(lp) != sign(lq)) {
                        take = true;
                    } else {
                        const int64_t lr = L(X + kTileWidth - 1, Y);
                        if (lr == 0) {
                            take = false;
                        } else if (sign(lr) != sign(lp)) {
                            take = true;
                        } else {
                            const int64_t ls = L(X + kTileWidth - 1, Y + kTileHeight - 1);
                            take = !(ls == 0 || sign(ls) == sign(lp));
                        }
                    }
                    if (take) TileAdd(col, row, off, second);
                }
            }
        }
        c0 = c1;
        r0 = r1;
        prev = p;
    }
}

void VectorStore::RegisterLine(RecordOffset off, int k, bool add, int count) {
    auto rec = lineAt(off);
    if (!rec) return;
    // count can cap the walk below the usable points. k is clamped at 0, and a start at or past
    // the end does nothing.
    const int n = std::min<int>(count, rec->usablePointCount());
    if (k < 0) k = 0;
    if (k >= n) return;
    auto tileOf = [](VecPoint p) { return std::pair{tileColumnOf(p.x), tileRowOf(p.y)}; };
    auto cur = tileOf(rec->point(static_cast<size_t>(k)));
    // The segment that ends at point k is also entered from its start tile, so re-registering from
    // k keeps an entry for segment k-1.
    if (k > 0) {
        const auto before = tileOf(rec->point(static_cast<size_t>(k - 1)));
        if (before != cur) handleTile(before.first, before.second, off, static_cast<uint32_t>(k - 1), add);
    }
    handleTile(cur.first, cur.second, off, static_cast<uint32_t>(k), add);

    // Pixel tiles of a position in 1/64 pixel (truncation toward zero, as for the
    // coordinates themselves).
    auto tileOfFixed = [](int64_t X, int64_t Y) {
        return std::pair{static_cast<int>(X / 64 / kTileWidth), static_cast<int>(Y / 64 / kTileHeight)};
    };
    for (int i = k; i + 1 < n; ++i) {
        const VecPoint a = rec->point(static_cast<size_t>(i)), b = rec->point(static_cast<size_t>(i + 1));
        // Coordinates are scaled to 1/64 pixel so that steps stay exact in integers; an x of 10.5
        // becomes 672.
        const int64_t X0 = truncWalk(double{a.x} * 64.0), Y0 = truncWalk(double{a.y} * 64.0);
        const int64_t X1 = truncWalk(double{b.x} * 64.0), Y1 = truncWalk(double{b.y} * 64.0);
        const int64_t dx = X1 - X0, dy = Y1 - Y0;
        if (dx == 0 && dy == 0) break;  // a zero-length segment ends the walk
        const auto seg = static_cast<uint32_t>(i);
        const bool xMajor = std::llabs(dx) >= std::llabs(dy);
        const int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
        // steps counts the whole pixels along the dominant axis. The remaining part below one
        // pixel is covered by the end-tile test after the loop.
        const int64_t steps = major / 64;
        // Step the dominant axis one pixel (64 units) at a time; the other axis
        // advances by its share, kept exact with an error term.
        const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -64 : 64;
        const int64_t minorDelta = xMajor ? dy : dx;  // over `major` units of the dominant axis
        int64_t maj = xMajor ? X0 : Y0, mnr = xMajor ? Y0 : X0;
        int64_t err = 0;
        for (int64_t st = 1; st <= steps; ++st) {
            maj += majorStep;
            err += minorDelta * 64;
            // Division truncates toward zero, so a negative minorDelta steps back in the same way.
            // For dx 640 and dy 192, each step adds 12288 to err and the minor axis moves 19 or 20
            // units; after five steps it has moved exactly 96.
            mnr += err / major;
            err %= major;
            const auto t = xMajor ? tileOfFixed(maj, mnr) : tileOfFixed(mnr, maj);
            // An entry is added or removed only when the walk enters a different tile.
            if (t != cur) {
                handleTile(t.first, t.second, off, seg, add);
                cur = t;
            }
        }
        const auto end = tileOf(b);
        if (end != cur) {
            handleTile(end.first, end.second, off, seg, add);
            cur = end;
        }
    }
}

bool VectorStore::RebuildIndex() {
    // The grid is resized from the header first, so a rebuild after the sheet size changes starts
    // from the right tile counts.
    updateGridFromHeader();
    if (!m_index.buildEmpty()) {
        setError(VecErrorCode::MemAlloc);
        return false;
    }
    for (auto off = m_records.first(); off; off = m_records.next(*off)) {
        const uint8_t* p = m_records.at(*off);
        switch (static_cast<RecordKind>(p[0])) {
            case RecordKind::Point: {
                const ConstPointRecord pt(p);
                // Only live points inside the sheet are indexed, and lines stop at their first
                // point outside it.
                if (pt.live() && inSheet(pt.x(), pt.y())) registerPoint(*off, pt.x(), pt.y());
                break;
            }
            case RecordKind::Line: {
                const ConstLineRecord line(p);
                if (line.live()) registerNewLinePoints(*off, line.usablePointCount(), true);
                break;
            }
            case RecordKind::Text:
            case RecordKind::Circle:
            case RecordKind::Arc:
                if (!m_index.addToSlot(0, static_cast<uint32_t>(*off), p[0])) noteTileFailure();
                break;
        }
    }
    // Any recorded MemAlloc makes the result false, even one from before this call; other codes do
    // not.
    return m_error != VecErrorCode::MemAlloc;
}

// ---------------------------------------------------------------- editing

void VectorStore::ReverseLine(RecordOffset off) {
    auto rec = lineAt(off);
    if (!rec) return;
    const int n = rec->usablePointCount();
    // Entries carry segment indices that depend on point order. The old entries are therefore
    // removed before reversing and the new ones added afterwards.
    RegisterLine(off, 0, false, n);
    rec->reversePoints();
    RegisterLine(off, 0, true, n);
    // The node numbers swap along with the ends, so each stays on the same end point.
    const uint16_t s = rec->startNode();
    rec->setStartNode(rec->endNode());
    rec->setEndNode(s);
    m_modified = true;
}

void VectorStore::ReverseChain(RecordOffset first, bool atEnd) {
    auto firstRec = lineAt(first);
    if (!firstRec || firstRec->usablePointCount() < 2) return;
    // Point and node are read before the first line is reversed; they name the end that the chain
    // continues from.
    VecPoint p = atEnd ? firstRec->last() : firstRec->first();
    uint16_t node = atEnd ? firstRec->endNode() : firstRec->startNode();
    // Lines of the chain run on head to tail: continuing from a last point, the next
    // line meets it with its first point, and the other way round.
    const bool matchFirst = atEnd;
    // The first line is held at mark 2 during the walk and reset to 0 when the walk ends.
    firstRec->setDeleted(2);
    ReverseLine(first);
    // Each step reverses one line, so a chain can be at most as long as the block
    // has lines; the bound only guards against a damaged index.
    size_t guard = m_records.used() / kLineRecordHeaderSize + 1;
    // The line reversed last now meets the chain end with its own matching end, so
    // it is never taken as the next line.
    RecordOffset previous = first;
    // Node 0 stops the walk. So do a tile outside the index, finding no matching line, or arriving
    // back at the first line.
    while (node != 0 && guard-- > 0) {
        const int64_t s = m_index.slotOf(tileColumnOf(p.x), tileRowOf(p.y));
        if (s < 0 || static_cast<size_t>(s) >= m_index.slotCount()) break;
        const TileSlot sl = m_index.slot(static_cast<size_t>(s));
        RecordOffset found = kNoRecord;
        bool backToStart = false;
        for (size_t i = 0; i < sl.count; ++i) {
            const auto cand = static_cast<RecordOffset>(m_index.entry(static_cast<size_t>(s), i).record);
            if (cand == previous) continue;
            auto line = lineAt(cand);
            if (!line || line->usablePointCount() < 2) continue;
            const uint16_t candNode = matchFirst ? line->startNode() : line->endNode();
            const VecPoint candPt = matchFirst ? line->first() : line->last();
            // A match needs the same node number and exactly the same point at the end that meets
            // the chain.
            if (candNode != node || !(candPt == p)) continue;
            if (cand == first) {  // the chain was a ring
                backToStart = true;
                break;
            }
            if (!line->live()) continue;
            found = cand;
            break;
        }
        if (backToStart || found == kNoRecord) break;
        auto line = lineAt(found);
        // The walk goes on from the found line's other end, read before ReverseLine swaps its
        // ends.
        p = matchFirst ? line->last() : line->first();
        node = matchFirst ? line->endNode() : line->startNode();
        ReverseLine(found);
        previous = found;
    }
    firstRec->setDeleted(0);
}

void VectorStore::ChangeLayer(uint8_t from, uint8_t to, LayerOperation op, bool takeLayerColour) {
    // The moved colour is looked up once for the target layer and written only when
    // takeLayerColour is set.
    const uint32_t newColour = m_env.movedColour(to);
    for (auto off = m_records.first(); off; off = m_records.next(*off)) {
        uint8_t* p = m_records.at(*off);
        // The byte at 61 holds the layer, the same byte IsHidden is given, so only records on
        // layer from are touched.
        if (p[61] != from) continue;
        const auto kind = static_cast<RecordKind>(p[0]);
        // The deletion byte is at 73 for points and lines and at 115 for texts, circles and arcs.
        const size_t delOff = kind == RecordKind::Point || kind == RecordKind::Line ? 73 : 115;
        auto move = [&] {
            p[61] = to;
            if (takeLayerColour) storeLE(p + 65, newColour);
            m_modified = true;
        };
        switch (op) {
            case LayerOperation::Move:
                move();
                break;
            case LayerOperation::Delete:
                // Delete turns only mark 0 into 1 and Restore turns only 1 into 0, so records at
                // marks 2 or 3 are left as they are.
                if (p[delOff] == 0) {
                    p[delOff] = 1;
                    m_modified = true;
                }
                break;
            case LayerOperation::Restore:
                if (p[delOff] == 1) {
                    p[delOff] = 0;
                    m_modified = true;
                }
                break;
            case LayerOperation::MoveFreeOpenLines: {
                if (kind != RecordKind::Line) break;
                const ConstLineRecord line(p);
                if (!line.live() || line.usablePointCount() < 2 || line.first() == line.last()) break;
                const VecPoint a = line.first(), b = line.last();
                // A live open line moves when no other visible line shares its start, or when its
                // end has node 0 and no other line shares it. Lines whose first point equals their
                // last stay.
                if (!EndIsShared(a.x, a.y, *off) || (line.endNode() == 0 && !EndIsShared(b.x, b.y, *off))) move();
                break;
            }
            case LayerOperation::MoveAttributedAreas:
            case LayerOperation::MoveUnattributedAreas: {
                if (kind != RecordKind::Line) break;
                const ConstLineRecord line(p);
                // An area is a live closed shape with a positive label coordinate. The two area
                // operations split areas by whether their attributes are empty.
                const bool area = line.live() && line.isClosedShape() && (line.labelX() > 0 || line.labelY() > 0);
                if (!area) break;
                const bool unattributed = IsUnattributed(line.attributes());
                if (unattributed == (op == LayerOperation::MoveUnattributedAreas)) move();
                break;
            }
            case LayerOperation::MoveUnattributed:
                if (kind != RecordKind::Line && kind != RecordKind::Point) break;
                // Only records with mark 0 at byte 73 move here.
                if (p[73] == 0 && IsUnattributed(AttributeBlock::read(p))) move();
                break;
        }
    }
}

// ---------------------------------------------------------------- queries

bool VectorStore::IsHidden(uint8_t layer, uint32_t colour) const {
    // Only the low 24 bits of the colour are compared. A filter colour found at index i hides the
    // record when bit i of colourMask is clear, e.g. index 2 with mask 0b011.
    const uint32_t c = colour & 0xFFFFFFu;
    for (size_t i = 0; i < kFilterColours.size(); ++i)
        if (kFilterColours[i] == c && !(m_env.colourMask >> i & 1u)) return true;
    if (layer == kHiddenLayer) return true;
    // kHiddenLayer is always hidden. Layers past the layer table are hidden only by the colour
    // filter.
    return layer < kTableLayers && !m_env.layers[layer].visible;
}

bool VectorStore::IsHiddenRecord(RecordOffset off) const {
    // Offsets out of range count as not hidden; the attribute block must lie inside the used
    // block.
    if (off < 0 || static_cast<size_t>(off) + 1 + kAttributeBlockSize > m_records.used()) return false;
    const uint8_t* p = m_records.at(off);
    return IsHidden(p[61], loadLE<uint32_t>(p + 65));
}

bool VectorStore::IsUnattributed(const AttributeBlock& a) {
    // A record counts as unattributed only with code 0, an elevation not below kNoElevation, and a
    // descriptor of nothing but spaces, tabs and line breaks.
    if (a.code != 0 || a.elevation < kNoElevation) return false;
    for (char ch : a.descriptorText())
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') return false;
    return true;
}

bool VectorStore::EndIsShared(float x, float y, RecordOffset self) const {
    // Only the tile slot holding (x, y) is searched. Another line shares the end when it is live
    // and visible and its first or last point is exactly equal; self is skipped.
    const int64_t s = m_index.slotOf(tileColumnOf(x), tileRowOf(y));
    if (s < 0 || static_cast<size_t>(s) >= m_index.slotCount()) return false;
    const TileSlot sl = m_index.slot(static_cast<size_t>(s));
    const VecPoint p{x, y};
    for (size_t i = 0; i < sl.count; ++i) {
        const auto off = static_cast<RecordOffset>(m_index.entry(static_cast<size_t>(s), i).record);
        if (off == self) continue;
        auto line = lineAt(off);
        if (!line || !line->live() || line->usablePointCount() < 1) continue;
        if (IsHidden(line->layer(), line->colour())) continue;
        if (line->first() == p || line->last() == p) return true;
    }
    return false;
}

// ---------------------------------------------------------------- saving

VecErrorCode VectorStore::Save() {
    VecErrorCode r = VecErrorCode::NoError;
    // An override replaces both writes. Without one, the index is written only after the vector
    // file is saved without error.
    if (m_saveOverride) {
        r = m_saveOverride();
    } else {
        r = SaveVector(*this, m_path);
        if (r == VecErrorCode::NoError) r = SaveIndex(*this, indexPath());
    }
    // The autosave count restarts even when saving fails, while m_modified is cleared only on
    // success.
    m_autosaveCounter = 0;
    if (r == VecErrorCode::NoError) m_modified = false;
    return r;
}

VecErrorCode VectorStore::AutosaveTick() {
    // A limit of 0 or less turns autosave off. With autosaveEdits 5, the fifth tick since the last
    // save calls Save.
    if (m_env.autosaveEdits <= 0) return VecErrorCode::NoError;
    ++m_autosaveCounter;
    if (m_autosaveCounter < m_env.autosaveEdits) return VecErrorCode::NoError;
    return Save();
}

// ---------------------------------------------------------------- record views

std::optional<RecordKind> VectorStore::kindAt(RecordOffset off) const {
    // The first byte of a record is read as its kind; offsets outside the used block give none.
    if (off < 0 || static_cast<size_t>(off) >= m_records.used()) return std::nullopt;
    return static_cast<RecordKind>(m_records.at(off)[0]);
}

std::optional<LineRecord> VectorStore::lineAt(RecordOffset off) {
    // A view is handed out only when the kind matches and sizeAt finds a record at the offset.
    if (kindAt(off) != RecordKind::Line || !m_records.sizeAt(off)) return std::nullopt;
    return LineRecord(m_records.at(off));
}
std::optional<ConstLineRecord> VectorStore::lineAt(RecordOffset off) const {
    if (kindAt(off) != RecordKind::Line || !m_records.sizeAt(off)) return std::nullopt;
    return ConstLineRecord(m_records.at(off));
}
std::optional<PointRecord> VectorStore::pointAt(RecordOffset off) {
    if (kindAt(off) != RecordKind::Point || !m_records.sizeAt(off)) return std::nullopt;
    return PointRecord(m_records.at(off));
}
std::optional<ConstPointRecord> VectorStore::pointAt(RecordOffset off) const {
    if (kindAt(off) != RecordKind::Point || !m_records.sizeAt(off)) return std::nullopt;
    return ConstPointRecord(m_records.at(off));
}
std::optional<ObjectRecord> VectorStore::objectAt(RecordOffset off) {
    const auto k = kindAt(off);
    if (!k || (*k != RecordKind::Text && *k != RecordKind::Circle && *k != RecordKind::Arc) || !m_records.sizeAt(off))
        return std::nullopt;
    return ObjectRecord(m_records.at(off));
}
std::optional<ConstObjectRecord> VectorStore::objectAt(RecordOffset off) const {
    const auto k = kindAt(off);
    if (!k || (*k != RecordKind::Text && *k != RecordKind::Circle && *k != RecordKind::Arc) || !m_records.sizeAt(off))
        return std::nullopt;
    return ConstObjectRecord(m_records.at(off));
}

uint8_t VectorStore::deletedOf(RecordOffset off) const {
    // An offset where sizeAt finds no record reads as not deleted.
    const auto size = m_records.sizeAt(off);
    if (!size) return 0;
    const uint8_t* p = m_records.at(off);
    // The mark is at byte 73 when the kind byte is 0 or 1 and at byte 115 otherwise, the same
    // offsets ChangeLayer uses.
    return p[0] <= 1 ? p[73] : p[115];
}

void VectorStore::setDeletedOf(RecordOffset off, uint8_t d) {
    const auto size = m_records.sizeAt(off);
    if (!size) return;
    uint8_t* p = m_records.at(off);
    (p[0] <= 1 ? p[73] : p[115]) = d;
    m_modified = true;
}

}  // namespace kestrik
