// The vector eraser's cut: lines lose the stretches over marked screen pixels, keep
// their own style, and release the joins at ends that go.
#include <gtest/gtest.h>

#include "store_fixture.h"
#include "vector/erase_mask.h"

namespace kestrik {
namespace {

using testing::pointsOf;
using testing::smallSheet;

// The mask is 1200 by 1200 pixels in the tests that use this, matching these bounds, so at the
// default zoom mask pixel x is sheet x: marking 200..210 leaves line ends at 199 and 211.
constexpr VisibleSheetRect kVisible{0, 0, 1200, 800};

// The append takes only the end node, so the start node is written onto the record afterwards
// through the offset that lastAdded reports. Every line made here is on layer 3 with symbol 5 and
// width 1.5, so a piece cut from it can be checked for the same style.
RecordOffset styledLine(VectorStore& s, std::vector<VecPoint> pts, uint16_t startNode = 0, uint16_t endNode = 0) {
    LineStyle style;
    style.symbolNumber = 5;
    style.lineWidth = 1.5f;
    s.AddLineFromArray(pts.data(), 0, static_cast<int>(pts.size()), endNode, AttributeBlock::defaults(3, 0x0000FF),
                       style);
    const RecordOffset off = s.lastAdded();
    s.lineAt(off)->setStartNode(startNode);
    return off;
}

// Bounds are inclusive on both axes, so (200, 95, 210, 105) marks 11 by 11 pixels. The mask is
// activated on the first mark because a cut over an inactive mask changes nothing.
void markRect(EraseMask& m, int x0, int y0, int x1, int y1) {
    if (!m.active()) m.activate();
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) m.set(x, y);
}

// Walks every record in store order and keeps the offsets that lineAt resolves to a live line, so
// pieces added by a cut are counted too.
std::vector<RecordOffset> liveLines(const VectorStore& s) {
    std::vector<RecordOffset> v;
    for (auto off = s.firstRecord(); off; off = s.nextRecord(*off))
        if (auto l = s.lineAt(*off); l && l->live()) v.push_back(*off);
    return v;
}

TEST(EraseMask, BitLayoutIsMostSignificantFirstInRowsOfWords) {
    EraseMask m;
    m.resize(70, 3);
    // A row of 70 pixels needs three 32-bit words, since 70 / 32 rounded up is 3.
    EXPECT_EQ(m.wordsPerRow(), 3);
    m.activate();
    m.set(0, 0);
    m.set(33, 2);
    m.set(70, 0);  // outside: ignored
    EXPECT_EQ(m.words()[0], 0x80000000u);
    // Pixel (33, 2) lies in row 2, word 33 / 32 = 1, so at index 2 * 3 + 1 = 7, and at bit 33 - 32
    // = 1 counted from the top, which is 0x40000000.
    EXPECT_EQ(m.words()[2 * 3 + 1], 0x40000000u);
    EXPECT_TRUE(m.test(33, 2));
    EXPECT_FALSE(m.test(70, 0));
    EXPECT_FALSE(m.test(-1, 0));
}

TEST(CutUnderMask, ACutInTheMiddleMakesTwoLinesWithTheirOwnStyle) {
    VectorStore s(smallSheet());
    const RecordOffset before = styledLine(s, {{10, 100}, {100, 100}}, 0, 31);
    const RecordOffset line = styledLine(s, {{100, 100}, {300, 100}, {500, 100}}, 31, 32);
    const RecordOffset after = styledLine(s, {{500, 100}, {600, 100}}, 32, 0);
    s.environment().currentLineSymbol = 99;  // what the current symbol is does not matter
    EraseMask m;
    m.resize(1200, 800);
    markRect(m, 200, 95, 210, 105);
    // The marked run x 200..210 splits the middle line: the original keeps 100..199 and drops its
    // end node, the new piece starts at 211 and takes end node 32. The neighbours keep their joins
    // because the joined points survive.
    const CutResult r = CutLinesUnderMask(s, m, kVisible, 9);
    EXPECT_EQ(r.linesChanged, 1);
    EXPECT_EQ(r.piecesAdded, 1);
    // The cut uses up the mask, leaving it inactive.
    EXPECT_FALSE(m.active());
    EXPECT_EQ(pointsOf(s, line), (std::vector<VecPoint>{{100, 100}, {199, 100}}));
    EXPECT_EQ(s.lineAt(line)->startNode(), 31);
    EXPECT_EQ(s.lineAt(line)->endNode(), 0);
    const RecordOffset piece = s.lastAdded();
    EXPECT_EQ(pointsOf(s, piece), (std::vector<VecPoint>{{211, 100}, {300, 100}, {500, 100}}));
    EXPECT_EQ(s.lineAt(piece)->endNode(), 32);
    EXPECT_EQ(s.lineAt(piece)->symbolNumber(), 5);
    EXPECT_EQ(s.lineAt(piece)->lineWidth(), 1.5f);
    EXPECT_EQ(s.lineAt(piece)->layer(), 3);
    EXPECT_EQ(s.lineAt(before)->endNode(), 31);
    EXPECT_EQ(s.lineAt(after)->startNode(), 32);
}

TEST(CutUnderMask, ErasingAnEndReleasesTheNeighbourJoinedThere) {
    struct Case {
        const char* name;
        int x0, x1;
        bool beforeReleased, afterReleased;
    };
    // A range over x = 100 removes the first point, so the neighbour joined there by node 31 is
    // released to 0; over x = 500 the node 32 join goes; over both, both go.
    const Case cases[] = {
        {"first point", 95, 120, true, false},
        {"last point", 480, 505, false, true},
        {"whole line", 90, 510, true, true},
    };
    for (const Case& k : cases) {
        VectorStore s(smallSheet());
        const RecordOffset before = styledLine(s, {{10, 300}, {100, 100}}, 0, 31);
        const RecordOffset line = styledLine(s, {{100, 100}, {300, 100}, {500, 100}}, 31, 32);
        const RecordOffset after = styledLine(s, {{500, 100}, {600, 300}}, 32, 0);
        EraseMask m;
        m.resize(1200, 800);
        markRect(m, k.x0, 95, k.x1, 105);
        CutLinesUnderMask(s, m, kVisible, 9);
        EXPECT_EQ(s.lineAt(before)->endNode(), k.beforeReleased ? 0 : 31) << k.name;
        EXPECT_EQ(s.lineAt(after)->startNode(), k.afterReleased ? 0 : 32) << k.name;
        (void)line;
    }
}

TEST(CutUnderMask, ReleaseDeletesDegenerateLinesAndAnInactiveMaskCutsNothing) {
    VectorStore s(smallSheet());
    const RecordOffset dot = styledLine(s, {{700, 700}, {700.005f, 700}});
    const RecordOffset line = styledLine(s, {{100, 100}, {500, 100}});
    EraseMask m;
    m.resize(1200, 800);
    // With the mask never activated the cut does nothing at all, not even the clean-up of the
    // degenerate line.
    EXPECT_EQ(CutLinesUnderMask(s, m, kVisible, 9).linesChanged, 0);
    EXPECT_EQ(s.lineAt(dot)->deleted(), 0);
    markRect(m, 300, 300, 305, 305);  // touches no line
    CutLinesUnderMask(s, m, kVisible, 9);
    // Once the mask is active a cut runs even though no line is under it, and the line only 0.005
    // long is marked deleted with code 3 while the ordinary line is untouched.
    EXPECT_EQ(s.lineAt(dot)->deleted(), 3);
    EXPECT_EQ(pointsOf(s, line).size(), 2u);
    EXPECT_EQ(s.lineAt(line)->deleted(), 0);
}

TEST(CutUnderMask, SizeOneSplitsWithoutAGapAndEachPieceIsCutOnce) {
    VectorStore s(smallSheet());
    // The line runs through two tiles, so its new piece is registered in a tile that
    // is walked after the cut.
    const RecordOffset line = styledLine(s, {{100, 100}, {1000, 100}});
    EraseMask m;
    m.resize(1200, 800);
    markRect(m, 298, 98, 302, 102);
    CutLinesUnderMask(s, m, kVisible, 1);
    const auto live = liveLines(s);
    ASSERT_EQ(live.size(), 2u);
    const auto a = pointsOf(s, live[0]), b = pointsOf(s, live[1]);
    EXPECT_EQ(a.front(), (VecPoint{100, 100}));
    EXPECT_EQ(a.back(), b.front());
    EXPECT_EQ(b.back(), (VecPoint{1000, 100}));
    // With size 1 the two pieces share their meeting point, which lies within a pixel of the
    // marked column 300.
    EXPECT_NEAR(a.back().x, 300, 1.0);
    (void)line;
}

TEST(CutUnderMask, SegmentsShorterThanAScreenPixelAreStillLookedAt) {
    VectorStore s(smallSheet());
    // At this zoom screen pixel 50 covers sheet x 400..407, so the whole three-point line, with
    // segments of one or two sheet pixels, falls inside one marked screen pixel.
    s.output().zoom = 8.0f;  // 8 sheet pixels per screen pixel
    const RecordOffset line = styledLine(s, {{400, 400}, {402, 401}, {403, 400}});
    EraseMask m;
    m.resize(200, 100);
    markRect(m, 50, 50, 50, 50);  // sheet 400..407
    CutLinesUnderMask(s, m, {0, 0, 1600, 800}, 9);
    EXPECT_NE(s.lineAt(line)->deleted(), 0);
    EXPECT_TRUE(liveLines(s).empty());
}

TEST(CutUnderMask, HiddenLinesAndLinesOutsideTheVisibleTilesAreLeftAlone) {
    VectorStore s(smallSheet());
    // styledLine puts every line on layer 3, so this line sits on the hidden layer.
    s.environment().layers[3].visible = false;
    const RecordOffset hidden = styledLine(s, {{100, 100}, {500, 100}});
    EraseMask m;
    m.resize(1200, 800);
    markRect(m, 200, 95, 210, 105);
    CutLinesUnderMask(s, m, kVisible, 9);
    EXPECT_EQ(pointsOf(s, hidden).size(), 2u);
    EXPECT_EQ(s.lineAt(hidden)->deleted(), 0);
}

TEST(CutUnderMask, ASegmentReachingFarOffTheSheetEndsTheWalk) {
    VectorStore s(smallSheet());
    // A damaged file: the line's far end lies at 1e30.
    const RecordOffset line = styledLine(s, {{100, 100}, {1.0e30f, 100}});
    EraseMask m;
    m.resize(1200, 800);
    markRect(m, 200, 95, 210, 105);
    // The walk ends (its screen positions are capped) and the line keeps its start.
    CutLinesUnderMask(s, m, kVisible, 9);
    EXPECT_EQ(pointsOf(s, line).front(), (VecPoint{100, 100}));
    EXPECT_FALSE(m.active());
}

TEST(CutUnderMask, UnderTheMatchedOverlayTheMaskIsReadInRasterPixels) {
    VectorStore s(smallSheet());
    // The matched file is drawn at twice its size on the raster.
    const CutOverlay overlay{[](VecPoint p) { return VecPoint{2 * p.x, 2 * p.y}; },
                             [](VecPoint p) { return VecPoint{p.x / 2, p.y / 2}; }};
    const RecordOffset line = styledLine(s, {{100, 50}, {500, 50}});
    EraseMask m;
    m.resize(1200, 800);
    // The kept part ends at raster 395 and the piece restarts at raster 405, the first unmarked
    // pixels on each side; halved back into the file these are 197.5 and 202.5.
    markRect(m, 396, 95, 404, 105);  // raster x 396..404 is the file's x 198..202
    CutLinesUnderMask(s, m, {0, 0, 600, 400}, 9, &overlay);
    const auto kept = pointsOf(s, line);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NEAR(kept.back().x, 197.5, 0.01);
    EXPECT_NEAR(pointsOf(s, s.lastAdded()).front().x, 202.5, 0.01);
}

}  // namespace
}  // namespace kestrik
