/*
 * Builds the shared 1000 × 800, 300 dpi sheet used by the export tests, optionally georeferenced
 * by locateSheet. Its lines test node joining (a road in two pieces stored tail-first, a ring of
 * two pieces), a zero-length stub, an elevated contour, and three lines hidden by layer, layer 255
 * or colour mask. Its points, text, circle and arc feed the point, text and geometry checks.
 * setTextFont must run before AddText, since the text takes the environment's font. addLine sets a
 * line's start node after adding it.
 */
#include "export_sheet.h"

#include <cstring>
#include <vector>

#include "vector/byte_access.h"

namespace kestrik::testing {

void locateSheet(VectorStore& store) {
    VectorFileHeader& h = store.header();
    SheetTransform t;
    // The user transform is X = 500000 + 0.5 x and Y = 3000000 − 0.5 y. The pixel transform is its
    // inverse: x = 2X − 1000000 and y = 6000000 − 2Y.
    t.toUserX = {0, 0.5, 0, 500000};
    t.toUserY = {0, 0, -0.5, 3000000};
    t.toPixelX = {0, 2, 0, -1000000};
    t.toPixelY = {0, 0, -2, 6000000};
    h.setSheetTransform(t);
    h.setLocatePointCount(4);
    const double w = store.sheetWidth(), ht = store.sheetHeight();
    // Slots hold P1, P4, P2, P3 (top-left, bottom-left, top-right, bottom-right).
    h.setCornerValue(0, {500000, 3000000});
    h.setCornerValue(1, {500000, 3000000 - 0.5 * ht});
    h.setCornerValue(2, {500000 + 0.5 * w, 3000000});
    h.setCornerValue(3, {500000 + 0.5 * w, 3000000 - 0.5 * ht});
}

void setTextFont(VectorStore& store, int32_t height, int32_t escapement, const std::string& face) {
    auto& f = store.environment().textStyle.font;
    // The array is zeroed first, so bytes left from an earlier font are cleared and a face of up
    // to 31 bytes stays followed by a zero.
    f.fill(0);
    storeLE<int32_t>(f.data() + 0, height);
    storeLE<int32_t>(f.data() + 8, escapement);
    std::memcpy(f.data() + 28, face.data(), std::min<size_t>(face.size(), 31));
}

RecordOffset addLine(VectorStore& store, std::initializer_list<VecPoint> pts, const AttributeBlock& a,
                     uint16_t startNode, uint16_t endNode) {
    std::vector<VecPoint> v(pts);
    LineStyle style;
    // Only the end node is passed in. The start node is set on the added record afterwards, and is
    // skipped when nothing was added.
    store.AddLineFromArray(v.data(), 0, static_cast<int>(v.size()), endNode, a, style);
    const RecordOffset off = store.lastAdded();
    if (off != kNoRecord) store.lineAt(off)->setStartNode(startNode);
    return off;
}

std::unique_ptr<VectorStore> makeExportSheet(bool located) {
    StoreEnvironment env;
    env.rasterWidth = 1000;
    env.rasterHeight = 800;
    env.rasterResolution = 300;
    env.layers[5].visible = false;
    // Clearing bit 2 of the mask hides lines of colour 0x808080.
    env.colourMask = static_cast<uint16_t>(0xFFFF & ~(1u << 2));  // 0x808080 switched off
    env.textColour = 0x0000FF;
    auto store = std::make_unique<VectorStore>(env);
    if (located) locateSheet(*store);

    AttributeBlock red = AttributeBlock::defaults(1, 0x0000FF);
    red.code = 1101;
    // The road: its second piece is stored first, so the walk meets it before its head.
    addLine(*store, {{500, 200}, {700, 260}}, red, 11, 0);
    addLine(*store, {{100, 100}, {300, 120}, {500, 200}}, red, 0, 11);
    // A ring of two pieces, each continuing the other.
    AttributeBlock green = AttributeBlock::defaults(2, 0x00FF00);
    addLine(*store, {{200, 500}, {300, 450}, {400, 500}}, green, 21, 22);
    addLine(*store, {{400, 500}, {300, 600}, {200, 500}}, green, 22, 21);
    // A zero-length stub: two equal points, no nodes.
    const RecordOffset stub = addLine(*store, {{50, 50}, {60, 60}}, red);
    // The stub is added with two different points, then its second point is set equal to the
    // first.
    store->lineAt(stub)->setPoint(1, {50, 50});
    // A closed contour with an elevation.
    AttributeBlock contour = AttributeBlock::defaults(3, 0x00FFFF);
    contour.code = 7101;
    contour.elevation = 12.5;
    contour.setDescriptor("contour");
    addLine(*store, {{600, 500}, {800, 500}, {800, 700}, {600, 500}}, contour);
    AttributeBlock odd = AttributeBlock::defaults(4, 0x123456);
    addLine(*store, {{900, 50}, {950, 90}}, odd);
    // Lines that must not appear: a hidden layer, layer 255, a filtered-out colour.
    addLine(*store, {{10, 700}, {90, 710}}, AttributeBlock::defaults(5, 0x00FF00));
    addLine(*store, {{10, 720}, {90, 730}}, AttributeBlock::defaults(255, 0x00FF00));
    addLine(*store, {{10, 740}, {90, 750}}, AttributeBlock::defaults(6, 0x808080));
    // Layer 120 is always visible.
    addLine(*store, {{850, 600}, {950, 650}}, AttributeBlock::defaults(120, 0xFF0000));

    // p1 (code 5, elevation 12.5, descriptor 3) and p2 (code 3, no elevation, descriptor 7) are
    // the points selected by the boundary-point and check-point exports.
    AttributeBlock p1 = AttributeBlock::defaults(1, 0x0000FF);
    p1.code = 5;
    p1.elevation = 12.5;
    p1.setDescriptor("3");
    store->AddPoint(150, 300, p1, 0);
    AttributeBlock p2 = AttributeBlock::defaults(2, 0xFFFFFF);
    p2.code = 3;
    p2.setDescriptor("7");
    store->AddPoint(450, 350, p2, 0);

    // Height 20 px and escapement 0 give the DXF text values checked in
    // TextAtEscapementZeroHasAngleZeroAndIsLowered.
    setTextFont(*store, 20, 0, "Arial");
    store->AddText(120, 760, "Kestrik", AttributeBlock::defaults(7, 0xFFFFFF), 260, 760);
    store->AddCircle(700, 100, AttributeBlock::defaults(7, 0x0000FF), 40);
    store->AddArc(300, 300, AttributeBlock::defaults(7, 0x00FF00), 50, 350, 300, 300, 250);
    return store;
}

}  // namespace kestrik::testing
