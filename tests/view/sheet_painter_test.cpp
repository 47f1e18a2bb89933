#include "view/sheet_painter.h"

#include <gtest/gtest.h>

#include "raster/raster_image.h"
#include "view/pixel_canvas.h"
#include "view/raster_display.h"
#include "view_fixtures.h"

namespace kestrik {
namespace {

using testing::AddLine;
using testing::AddPointAt;
using testing::MakeStore;
using testing::RecordingCanvas;

Viewport ViewOf(int sw, int sh, int cw, int ch, float s, int ox, int oy) {
    Viewport v;
    v.setSheetSize(sw, sh, true);
    v.setClientSize(cw, ch);
    v.setScale(s);
    v.setOrigin(ox, oy);
    return v;
}

// Known vectors land on the expected pixels, over the raster, at 1:1 and reduced.
TEST(SheetPainter, VectorsLandOnTheirPixelsOverTheRaster) {
    auto store = MakeStore(1600, 1000);
    AddLine(*store, {{100, 50}, {300, 50}}, 0, 0, 0x0000FF);    // red, horizontal
    AddLine(*store, {{700, 100}, {700, 500}}, 0, 0, 0x00FF00);  // green, crosses into tile column 1
    RasterImage img;
    ASSERT_TRUE(img.create(1600, 1000, 1));
    img.bitPlane().setInk(400, 20, true);
    RasterDisplay raster;
    raster.setRaster(&img);
    DisplayOptions o;
    o.backgroundBlack = false;  // the file's own colours: black ink on white
    SheetPainter painter;

    Viewport v = ViewOf(1600, 1000, 800, 600, 1.0f, 0, 0);
    PixelCanvas c(800, 600, 0x808080);
    painter.paint(c, v, store.get(), &raster, o);
    EXPECT_EQ(c.pixel(200, 50), 0x0000FFu);
    EXPECT_EQ(c.pixel(100, 50), 0x0000FFu);
    EXPECT_EQ(c.pixel(700, 300), 0x00FF00u);
    EXPECT_EQ(c.pixel(400, 20), 0x000000u);  // raster ink
    EXPECT_EQ(c.pixel(200, 60), 0xFFFFFFu);  // raster background
    EXPECT_EQ(c.pixel(200, 49), 0xFFFFFFu);

    // Reduced by 4 from origin (400, 0): line 2 at client x 75.
    Viewport r = ViewOf(1600, 1000, 300, 250, 4.0f, 400, 0);
    PixelCanvas d(300, 250, 0x808080);
    painter.paint(d, r, store.get(), &raster, o);
    EXPECT_EQ(d.pixel(75, 50), 0x00FF00u);
    EXPECT_EQ(d.pixel(0, 5), 0x000000u);  // the ink pixel at (400, 20) kept by the reduction

    // Under the black-background setting the sheet shows blue ink on black; the
    // raster's own colour table is not touched.
    o.backgroundBlack = true;
    painter.paint(c, v, store.get(), &raster, o);
    EXPECT_EQ(c.pixel(400, 20), 0xFE0000u);
    EXPECT_EQ(c.pixel(200, 60), 0x000000u);
    EXPECT_EQ(c.pixel(200, 50), 0x0000FFu);
    EXPECT_EQ(img.palette()[0].b, 0);
}

// The highlight list's code turns its points yellow; printing over a 1-bit sheet turns
// white records black (white lines would vanish on paper), and only then.
TEST(SheetPainter, HighlightedCodeAndPaperColours) {
    auto store = MakeStore(1000, 800);
    for (auto [x, code] : {std::pair{100.0f, 7101}, std::pair{200.0f, 3}}) {
        AttributeBlock a = AttributeBlock::defaults(1, 0x0000FF);
        a.code = code;
        store->AddPoint(x, 100, a, 0);
    }
    AddLine(*store, {{100, 300}, {400, 300}}, 0, 0, 0xFFFFFF);
    RasterImage img;
    ASSERT_TRUE(img.create(1000, 800, 1));
    RasterDisplay raster;
    raster.setRaster(&img);
    SheetPainter painter;
    const Viewport v = ViewOf(1000, 800, 500, 400, 1.0f, 0, 0);
    struct Case {
        std::optional<int32_t> highlight;
        bool printing, withRaster;
        uint32_t point7101, point3, whiteLine;
    } cases[] = {
        {std::nullopt, false, true, 0x0000FF, 0x0000FF, 0xFFFFFF},
        {7101, false, true, 0x00FFFF, 0x0000FF, 0xFFFFFF},
        {3, true, true, 0x0000FF, 0x00FFFF, 0x000000},
        {std::nullopt, true, false, 0x0000FF, 0x0000FF, 0xFFFFFF},  // no 1-bit sheet under it
    };
    for (const Case& c : cases) {
        DisplayOptions o;
        o.highlightCode = c.highlight;
        o.printing = c.printing;
        o.backgroundBlack = false;
        RecordingCanvas rec;
        painter.paint(rec, v, store.get(), c.withRaster ? &raster : nullptr, o);
        std::vector<uint32_t> markers, lines;
        for (const auto& op : rec.ops) {
            if (op.what == "marker") markers.push_back(op.pen.colour);
            if (op.what == "polyline" || op.what == "line") lines.push_back(op.pen.colour);
        }
        ASSERT_EQ(markers.size(), 2u);
        EXPECT_EQ(markers[0], c.point7101);
        EXPECT_EQ(markers[1], c.point3);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.whiteLine);
    }
}

TEST(SheetPainter, PenStyleWidthAndColourFilter) {
    auto store = MakeStore(1000, 1000);
    const RecordOffset dotted = AddLine(*store, {{10, 10}, {200, 10}}, 0, 0, 0x000000, -2);
    store->lineAt(dotted)->setLineWidth(-4);
    AddLine(*store, {{10, 30}, {200, 30}}, 0, 0, 0x0000FF);  // red: in the filter table
    AddLine(*store, {{10, 50}, {200, 50}}, 0, 0, 0x123456);  // not in the table
    AddPointAt(*store, 500, 500, 0x0000FF);
    Viewport v = ViewOf(1000, 1000, 400, 300, 1.0f, 0, 0);
    DisplayOptions o;
    SheetPainter painter;
    RecordingCanvas c;
    painter.paint(c, v, store.get(), nullptr, o);
    ASSERT_EQ(c.count("polyline"), 3);
    EXPECT_EQ(c.ops[1].pen.style, PenStyle::Dot);  // after the background fill
    EXPECT_EQ(c.ops[1].pen.width, 1);

    o.symbolized = true;  // widths in symbolized display: -lineWidth / s pixels
    RecordingCanvas s;
    painter.paint(s, v, store.get(), nullptr, o);
    EXPECT_EQ(s.ops[1].pen.width, 4);

    // Red switched off in the colour filter (entry 5): the red line and point vanish.
    store->environment().colourMask = static_cast<uint16_t>(0xFFFF & ~(1u << 5));
    o.symbolized = false;
    RecordingCanvas f;
    painter.paint(f, v, store.get(), nullptr, o);
    EXPECT_EQ(f.count("polyline"), 2);
    EXPECT_EQ(f.count("marker"), 0);
    bool sawForeign = false;
    for (const auto& op : f.ops) sawForeign |= op.what == "polyline" && op.pen.colour == 0x123456u;
    EXPECT_TRUE(sawForeign);
}

TEST(SheetPainter, ClosedLineWithLabelIsFilledAndMarked) {
    auto store = MakeStore(1000, 1000);
    const RecordOffset ring = AddLine(*store, {{100, 100}, {200, 100}, {200, 200}, {100, 100}}, 0, 0, 0x00FF00);
    store->lineAt(ring)->setLabel(170, 130);
    store->lineAt(ring)->setClosedFlag(2);
    AddLine(*store, {{300, 300}, {400, 300}}, 0, 0);
    store->lineAt(store->lastAdded())->setStartNode(0);
    Viewport v = ViewOf(1000, 1000, 500, 500, 1.0f, 0, 0);
    DisplayOptions o;
    o.elevationMode = 1;
    SheetPainter painter;
    RecordingCanvas c;
    painter.paint(c, v, store.get(), nullptr, o);
    int fills = 0, labelMarks = 0, endMarks = 0;
    for (const auto& op : c.ops) {
        if (op.what == "polygon" && op.fill == FillForClosedKind(2)) ++fills;
        if (op.what == "marker" && op.pen.width == 10 && op.pen.colour == 0x0000FFu) ++labelMarks;
        if (op.what == "marker" && op.pen.width == 3 && op.pen.colour == 0x00FFFFu) ++endMarks;
    }
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(labelMarks, 1);
    EXPECT_EQ(endMarks, 2);  // the open line's two free ends; the ring has none
}

}  // namespace
}  // namespace kestrik

namespace kestrik {
namespace {

// A matched vector file in its own coordinates (X = 2x + 100, Y = 2y + 100 of the
// raster) is drawn where the registration puts it on the raster, including records in
// tiles that the raster's visible rectangle would not reach; the overlay holds only
// while the store holds the matched file.
TEST(SheetPainter, MatchedOverlayDrawsTheMatchedFileOnTheRaster) {
    auto store = testing::MakeStore(2000, 1400);
    store->setVectorPath("matched.vec");
    testing::AddLine(*store, {{300, 300}, {700, 300}}, 0, 0, 0x0000FF);    // raster (100,100)-(300,100)
    testing::AddLine(*store, {{1500, 900}, {1700, 900}}, 0, 0, 0x00FF00);  // tile (2, 2); raster (700,400)-(800,400)
    DisplayOptions o;
    o.matched.on = true;
    o.matched.vectorPath = "matched.vec";
    o.matched.toUserX = {2, 0, 100};
    o.matched.toUserY = {0, 2, 100};
    o.matched.toPixelX = {0.5, 0, -50};
    o.matched.toPixelY = {0, 0.5, -50};
    SheetPainter painter;
    Viewport v;
    v.setSheetSize(1000, 700, true);
    v.setClientSize(900, 600);

    PixelCanvas c(900, 600, 0x808080);
    painter.paint(c, v, store.get(), nullptr, o);
    EXPECT_EQ(c.pixel(200, 100), 0x0000FFu);
    EXPECT_EQ(c.pixel(750, 400), 0x00FF00u);
    EXPECT_NE(c.pixel(500, 300), 0x0000FFu);  // not where the matched coordinates would put it

    // Another file in the store: drawn in its own coordinates again.
    o.matched.vectorPath = "other.vec";
    PixelCanvas d(900, 600, 0x808080);
    painter.paint(d, v, store.get(), nullptr, o);
    EXPECT_EQ(d.pixel(500, 300), 0x0000FFu);
    EXPECT_NE(d.pixel(200, 100), 0x0000FFu);
}

}  // namespace
}  // namespace kestrik
