/*
 * Exercises Viewport zoom stepping, origin clamping, the whole-sheet toggle and coordinate
 * conversion. Each test builds a fresh view through MakeView, drives it only through its public
 * calls and checks the resulting scale and origin, so no state carries between tests. The expected
 * values follow from the sheet size, the client size and whether the raster is 1-bit, as the
 * worked numbers below show.
 */
#include "view/viewport.h"

#include <gtest/gtest.h>

#include "vector/vector_store.h"

namespace kestrik {
namespace {

// The fit scale depends on both sizes, so a view built here is only ready once setClientSize has
// run after setSheetSize.
Viewport MakeView(int sw, int sh, int cw, int ch, bool binary = false) {
    Viewport v;
    v.setSheetSize(sw, sh, binary);
    v.setClientSize(cw, ch);
    return v;
}

TEST(Viewport, ZoomInCentresTheCursorPointAndStopsAtTheFloor) {
    Viewport v = MakeView(10000, 8000, 800, 600);
    // Starting at scale 1, the client's 800×600 pixels cover 400×300 sheet units at 0.5, so the
    // origin sits half of that (200, 150) up and left of the cursor point.
    ASSERT_TRUE(v.zoomIn(400, 300));  // sheet point (400, 300) becomes the centre at s = 0.5
    EXPECT_FLOAT_EQ(v.scale(), 0.5f);
    EXPECT_EQ(v.originX(), 400 - 200);
    EXPECT_EQ(v.originY(), 300 - 150);
    int steps = 0;
    while (v.zoomIn(400, 300)) ++steps;
    // Each call halves the scale until kMinScale; the call that would go below it returns false.
    EXPECT_EQ(steps, 3);  // 0.25, 0.125, 0.0625
    EXPECT_FLOAT_EQ(v.scale(), Viewport::kMinScale);
    const int ox = v.originX(), oy = v.originY();
    // A refused zoom leaves the origin alone even when the cursor point differs.
    EXPECT_FALSE(v.zoomIn(10, 10));
    EXPECT_EQ(v.originX(), ox);
    EXPECT_EQ(v.originY(), oy);
}

TEST(Viewport, ZoomOutStopsPastTwiceTheFitScale) {
    Viewport v = MakeView(8000, 4000, 1000, 1000);  // fit = trunc(max(8, 4)) = 8
    EXPECT_EQ(v.fitScale(), 8);
    int steps = 0;
    while (v.zoomOut(500, 500)) ++steps;
    EXPECT_EQ(steps, 5);  // 2, 4, 8, 16 (allowed while 16 <= s), then 32 > 16 stops
    // The loop ends with the scale at 32, above twice the fit scale, because the last doubling was
    // still allowed.
    EXPECT_FLOAT_EQ(v.scale(), 32.0f);
    EXPECT_FALSE(v.zoomOut(0, 0));
}

TEST(Viewport, OriginIsClampedToTheSheet) {
    Viewport v = MakeView(1000, 800, 400, 400);
    v.setScale(0.5f);
    // At 0.25 the 400-pixel client covers 100 units, so centring on (0, 0) would put the origin at
    // -50 on each axis.
    v.zoomIn(0, 0);  // near the top-left corner: origin would be negative
    EXPECT_EQ(v.originX(), 0);
    EXPECT_EQ(v.originY(), 0);
    Viewport w = MakeView(1000, 800, 400, 400);
    w.setOrigin(5000, 5000);
    // The origin is clamped to the last sheet coordinate, one less than each sheet dimension.
    EXPECT_EQ(w.originX(), 999);
    EXPECT_EQ(w.originY(), 799);
}

TEST(Viewport, OneToOneFromAnyScaleEndsAtOne) {
    for (float s : {0.0625f, 0.5f, 1.0f, 4.0f, 22.0f}) {
        Viewport v = MakeView(14000, 10000, 800, 600);
        v.setScale(s);
        // oneToOne must reach 1 whether the view starts magnified (below 1) or reduced (above 1).
        v.oneToOne(300, 200);
        EXPECT_FLOAT_EQ(v.scale(), 1.0f) << "from " << s;
    }
    Viewport small = MakeView(100, 100, 800, 600);  // fit scale 0 refuses the zoom-out step
    small.setScale(4.0f);
    small.oneToOne(10, 10);
    EXPECT_FLOAT_EQ(small.scale(), 1.0f);
}

TEST(Viewport, HomeTwiceRestoresScaleAndOrigin) {
    Viewport v = MakeView(14000, 10000, 700, 500);
    v.setScale(0.25f);
    v.setOrigin(1234, 567);
    // The first toggle stores the current scale and origin, then shows the sheet from origin 0;
    // the second toggle restores them.
    v.toggleWholeSheet();
    EXPECT_TRUE(v.wholeSheet());
    // 14000/700 and 10000/500 both give 20.
    EXPECT_FLOAT_EQ(v.scale(), 15.0f);  // 20 capped at 15 for a raster that is not 1-bit
    EXPECT_EQ(v.originX(), 0);
    v.toggleWholeSheet();
    EXPECT_FLOAT_EQ(v.scale(), 0.25f);
    EXPECT_EQ(v.originX(), 1234);
    EXPECT_EQ(v.originY(), 567);
}

TEST(Viewport, WholeSheetCapsByRasterDepth) {
    struct Case {
        int sw, sh;
        bool binary;
        float want;
    } cases[] = {{10000, 5000, true, 20.0f},
                 {30000, 10000, true, 22.0f},
                 {30000, 10000, false, 15.0f},
                 {2000, 1000, false, 4.0f}};
    for (const Case& c : cases) {
        // With a 500-pixel client: 10000/500 = 20 stays under the 1-bit cap, 30000/500 = 60 is
        // capped at 22 or 15, and 2000/500 = 4 is left as is.
        Viewport v = MakeView(c.sw, c.sh, 500, 500, c.binary);
        v.toggleWholeSheet();
        EXPECT_FLOAT_EQ(v.scale(), c.want) << c.sw << "x" << c.sh << " binary " << c.binary;
    }
}

TEST(Viewport, ClientAndSheetConversionsAgree) {
    Viewport v = MakeView(10000, 8000, 800, 600);
    v.setScale(4.0f);
    v.setOrigin(1000, 2000);
    // At scale 4 each client pixel spans 4 sheet units: 1000 + 10 × 4 = 1040, and clientX maps it
    // back to 10.
    EXPECT_DOUBLE_EQ(v.sheetX(10), 1040);
    EXPECT_DOUBLE_EQ(v.clientX(1040), 10);
    v.setScale(0.5f);  // magnified: half a pixel back
    // 10 pixels at 0.5 give 5 units, then 0.5 is subtracted: 2004.5.
    EXPECT_DOUBLE_EQ(v.sheetY(10), 2000 + 5 - 0.5);
    OutputState out;
    // syncTo copies the scale into zoom and the origin into the display origin fields.
    v.syncTo(out);
    EXPECT_FLOAT_EQ(out.zoom, 0.5f);
    EXPECT_EQ(out.displayOriginX, 1000);
}

}  // namespace
}  // namespace kestrik
