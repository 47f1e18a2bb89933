/*
 * Moves locating data between a LocatingPointTable or SheetLocation and the open VectorStore. The
 * header bytes hold the count, corners and coefficients; with more than four points, two
 * fixed-size blocks also hold the table's pixel and map points. Control points are ordinary point
 * records whose descriptor carries their number, and the sheet frame is a set of lines on
 * kSheetFrameLayer that clearing removes as a whole. The write paths keep the header, the
 * document's locate count and the modified flag in step.
 */
#include "georef/store_locating.h"

#include "base/message_text.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace kestrik {

SheetLocation sheetLocationOf(const VectorStore& store) { return readSheetLocation(store.header().bytes().data()); }

void storeSheetLocation(VectorStore& store, const SheetLocation& location, const LocatingPointTable& table) {
    writeSheetLocation(location, store.header().bytes().data());
    // Four or fewer points are the frame corners kept in the header itself, so blocks are written
    // only above four; the table writes both blocks into one buffer, pixel block first, and each
    // half goes to its own block.
    if (location.locatePointCount > 4) {
        uint8_t blocks[2 * LocatingPointTable::kSavedBlockBytes];
        table.writeSavedBlocks(blocks);
        GeorefBlocks& g = store.georefBlocks();
        std::memcpy(g.pixelPoints.data(), blocks, kGeorefBlockSize);
        std::memcpy(g.mapPoints.data(), blocks + kGeorefBlockSize, kGeorefBlockSize);
    }
    // The document count and the modified flag are updated on every store, so the new location is
    // saved with the file.
    store.setDocumentLocateCount(location.locatePointCount);
    store.setModified(true);
}

void loadTableFromStore(const VectorStore& store, LocatingPointTable& table) {
    const SheetLocation location = sheetLocationOf(store);
    // Mirrors storeSheetLocation: the blocks are read only when the header count says they were
    // written; otherwise nullptr makes the table take its points from the header.
    if (location.locatePointCount > 4) {
        uint8_t blocks[2 * LocatingPointTable::kSavedBlockBytes];
        std::memcpy(blocks, store.georefBlocks().pixelPoints.data(), kGeorefBlockSize);
        std::memcpy(blocks + kGeorefBlockSize, store.georefBlocks().mapPoints.data(), kGeorefBlockSize);
        table.loadFromFile(location, blocks);
    } else {
        table.loadFromFile(location, nullptr);
    }
}

ControlPointList controlPointsOf(const VectorStore& store) {
    std::vector<std::string> descriptors;
    std::vector<ControlPointRecord> records;
    std::vector<std::array<double, 3>> values;
    // Walks the records in storage order and keeps only live point records.
    for (auto off = store.firstRecord(); off; off = store.nextRecord(*off)) {
        if (store.kindAt(*off) != RecordKind::Point) continue;
        auto p = store.pointAt(*off);
        if (!p || !p->live()) continue;
        const AttributeBlock a = p->attributes();
        descriptors.push_back(a.descriptorText());
        // The third value is the record's first attribute value.
        values.push_back({p->x(), p->y(), static_cast<double>(a.attr[0])});
        // The cap counts every live point read, before collectControlPoints picks out the numbered
        // ones, so unnumbered points also use up slots.
        if (descriptors.size() >= kMaxControlPoints) break;
    }
    for (size_t i = 0; i < descriptors.size(); ++i)
        records.push_back({descriptors[i], values[i][0], values[i][1], values[i][2]});
    return collectControlPoints(records);
}

VecErrorCode addControlPoint(VectorStore& store, int number, double x, double y) {
    const StoreEnvironment& env = store.environment();
    AttributeBlock a = AttributeBlock::defaults(env.currentLayer, env.layerColour(env.currentLayer));
    a.setDescriptor(std::to_string(number));
    // Coordinates are narrowed to f32 as the store keeps them, and the store's error code is
    // returned as it is.
    return store.AddPoint(static_cast<float>(x), static_cast<float>(y), a, 0);
}

bool drawSheetFrame(VectorStore& store, const SheetFrameEdges& edges, Operator& op) {
    // Only the south and east edges are required; empty north or west edges are skipped by the
    // size test below.
    if (!edges.hasPixels || edges.pixel[kEdgeSouth].empty() || edges.pixel[kEdgeEast].empty()) {
        op.message("梯形图廓线不对!", MessageIcon::Warning);
        return false;
    }
    const AttributeBlock frame = AttributeBlock::defaults(kSheetFrameLayer, 0x000000FF);  // red, no elevation
    for (const auto& list : edges.pixel) {
        if (list.size() < 2) continue;
        std::vector<VecPoint> pts;
        pts.reserve(list.size());
        for (const GeoPoint& p : list) pts.push_back(VecPoint{static_cast<float>(p.x), static_cast<float>(p.y)});
        store.AddLineFromArray(pts.data(), 0, static_cast<int>(pts.size()), 0, frame, LineStyle{});
    }
    // Success is judged by the store's error state after the last line was added.
    return store.error() == VecErrorCode::NoError;
}

void deleteSheetFrame(VectorStore& store) {
    store.ChangeLayer(kSheetFrameLayer, kSheetFrameLayer, LayerOperation::Delete, false);
}

void clearLocatingPointsOnStore(VectorStore& store, LocatingPointTable& table, LocatingGrid* grid,
                                SheetFrameEdges* edges, Operator& op) {
    // Works on a copy of the header's location. The header, document count and modified flag are
    // rewritten only when clearLocatingPoints actually changed the count, so modes that keep the
    // count leave the document unmodified.
    SheetLocation location = sheetLocationOf(store);
    clearLocatingPoints(table, location, grid, edges, op);
    if (location.locatePointCount != sheetLocationOf(store).locatePointCount) {
        writeSheetLocation(location, store.header().bytes().data());
        store.setDocumentLocateCount(location.locatePointCount);
        store.setModified(true);
    }
    // The drawn frame is deleted in every mode.
    deleteSheetFrame(store);
}

std::optional<ControlPointList> loadMatchedControlPoints(const std::string& path, Operator& op) {
    // The store would start an empty sheet for a missing file; a matched file must exist.
    if (!std::ifstream(path, std::ios::binary)) {
        op.message(MessageText(MessageId::OpenVectorFileError), MessageIcon::Warning);
        return std::nullopt;
    }
    auto matched = VectorStore::Create(StoreEnvironment{}, path, nullptr);
    if (matched->error() != VecErrorCode::NoError) {
        op.message(vecErrorText(matched->error()), MessageIcon::Warning);
        return std::nullopt;
    }
    // Only the control points of the matched file are returned.
    return controlPointsOf(*matched);
}

std::optional<RegistrationReadBack> openMatchedVectorFile(VectorStore& store, const std::string& documentPath,
                                                          Operator& op) {
    FileChoice choice;
    choice.title = std::string(MessageText(MessageId::MatchedVectorFile));
    choice.filter = "(*.VEC)|*.vec||";
    choice.defaultName = "*.vec";
    auto path = op.chooseFile(choice);
    if (!path) return std::nullopt;
    // The report is read before the chosen file is checked or opened, so a missing or damaged
    // report returns with the store untouched.
    auto back = readRegistrationReport(documentPath, op);
    if (!back) return std::nullopt;
    // This existence check also comes before any change to the store, so an unreadable file leaves
    // the store as it was.
    if (!std::ifstream(*path, std::ios::binary)) {
        op.message(MessageText(MessageId::OpenVectorFileError), MessageIcon::Warning);
        return std::nullopt;
    }
    // The index file is found from the store's path, so the path is set first.
    store.setVectorPath(*path);
    store.Reopen(*path, &op);
    return back;
}

}  // namespace kestrik
