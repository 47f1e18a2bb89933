/*
 * Runs the full vectorization through RunVectorization and AutoVectorize on a sheet with two thick
 * crossing diagonals and a thick ring. The tests check the stored lines, that the raster comes
 * back unchanged, region and map type handling, saving the thinned raster, and the settings
 * dialog. SheetRun ties together a raster, a store of its size and a document whose raster path
 * lies in a temporary directory. AutoVectorize reads its settings from ScriptedOperator form
 * answers queued in order, and a nullopt answer acts as a cancelled dialog.
 */
#include "vectorize/vectorization_driver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/scripted_operator.h"
#include "common/temp_dir.h"
#include "vectorize_fixtures.h"

namespace kestrik::testing {
namespace {

// Two thick strokes crossing like an "X" and a thick ring, on a binary sheet.
AsciiRaster sheet(int32_t w = 160, int32_t h = 120) {
    AsciiRaster r(w, h);
    BitPlane p = r.plane();
    // Each diagonal is three pixels wide (x offsets -1 to 1) for t from 20 to 100; the falling one
    // runs through (t, t) and the rising one through (t, 120 - t), so they cross at (60, 60).
    for (int t = 20; t <= 100; ++t)
        for (int k = -1; k <= 1; ++k) {
            p.setInk(t + k, t, true);        // falling diagonal
            p.setInk(t + k, 120 - t, true);  // rising diagonal
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The ring spans radius 12 to 14.5 around (130, 60), that is x 115.5 to 144.5 and y
            // 45.5 to 74.5, clear of the diagonals.
            const double d = std::hypot(x - 130.0, y - 60.0);
            if (d >= 12.0 && d <= 14.5) p.setInk(x, y, true);
        }
    return r;
}

struct SheetRun {
    TempDir dir;  // the thin file of a run that saves it goes here
    AsciiRaster raster = sheet();
    std::unique_ptr<VectorStore> store;
    VectorizeDocument doc;
    SheetRun() {
        store = storeFor(raster.plane().width, raster.plane().height);
        doc.raster = raster.plane();
        doc.store = store.get();
        doc.rasterPath = (dir.path() / "sheet.bmp").string();
        doc.settings.spurLength = 15;
    }
};

TEST(VectorizationDriver, RasterIsByteIdenticalAfterARun) {
    // Both the whole-sheet region and the selection region must leave the raster bytes as they
    // were and release the thinning buffer.
    for (int16_t region : {0, 2}) {
        SheetRun run;
        run.doc.settings.regionMode = region;
        run.doc.hasSelection = region == 2;
        run.doc.settings.selection = {10, 10, 110, 110};
        const std::vector<uint8_t> before = run.raster.bytes();
        RunVectorization(run.doc, false, nullptr);
        EXPECT_EQ(run.raster.bytes(), before) << "region " << region;
        EXPECT_FALSE(liveLines(*run.store).empty());
        EXPECT_TRUE(run.doc.thinBuffer.empty());
    }
}

TEST(VectorizationDriver, CrossingIsJoinedThroughAndTheRingClosed) {
    SheetRun run;
    RunVectorization(run.doc, false, nullptr);
    const auto lines = liveLines(*run.store);
    int closed = 0;
    bool falling = false, rising = false;
    auto near = [](VecPoint p, float x, float y) { return std::fabs(p.x - x) <= 2 && std::fabs(p.y - y) <= 2; };
    for (const auto& l : lines) {
        const VecPoint a = l.points.front(), b = l.points.back();
        // A closed line repeats its first point; the more-than-three-points check is expected to
        // let only the ring through.
        if (a == b && l.points.size() > 3) ++closed;
        // The pieces of each diagonal were two-point lines: the inertial join absorbs
        // one into the other, so each diagonal is one line through the crossing.
        falling = falling || (near(a, 20, 20) && near(b, 100, 100)) || (near(b, 20, 20) && near(a, 100, 100));
        rising = rising || (near(a, 20, 100) && near(b, 100, 20)) || (near(b, 20, 100) && near(a, 100, 20));
    }
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(falling);
    EXPECT_TRUE(rising);
    // The ring plus one line per diagonal.
    EXPECT_EQ(lines.size(), 3u);
}

TEST(VectorizationDriver, BreakingCrossingsLeavesOnlyFreeEnds) {
    SheetRun run;
    // Crossing treatment 0 must leave node 0 at both ends of each line.
    run.doc.settings.crossingTreatment = 0;
    RunVectorization(run.doc, false, nullptr);
    const auto lines = liveLines(*run.store);
    int crossingPieces = 0;
    for (const auto& l : lines) {
        EXPECT_EQ(l.startNode, 0);
        EXPECT_EQ(l.endNode, 0);
        // The ring starts right of x 115, so a first point left of 110 belongs to a diagonal,
        // which the crossing breaks into four arms.
        if (l.points.front().x < 110) ++crossingPieces;
    }
    EXPECT_EQ(crossingPieces, 4);
}

TEST(VectorizationDriver, KeepingExistingVectorsDoublesEveryLine) {
    SheetRun run;
    ScriptedOperator op;
    // Each AutoVectorize call takes the next queued answer; region mode 1 keeps what the store
    // already holds, so a second run doubles the line count.
    op.formAnswers.push_back(std::vector<std::pair<std::string, std::string>>{{"regionMode", "1"}});
    op.formAnswers.push_back(std::vector<std::pair<std::string, std::string>>{{"regionMode", "1"}});
    ASSERT_TRUE(AutoVectorize(run.doc, op));
    const size_t once = liveLines(*run.store).size();
    ASSERT_GT(once, 0u);
    ASSERT_TRUE(AutoVectorize(run.doc, op));
    EXPECT_EQ(liveLines(*run.store).size(), 2 * once);
    // Region 0 clears the store first.
    op.formAnswers.push_back(std::vector<std::pair<std::string, std::string>>{{"regionMode", "0"}});
    ASSERT_TRUE(AutoVectorize(run.doc, op));
    EXPECT_EQ(liveLines(*run.store).size(), once);
    // The wait cursor depth must be back at 0 after the runs.
    EXPECT_EQ(op.waitCursorDepth, 0);
}

TEST(VectorizationDriver, LocalModeTracksOnlyInsideTheRectangle) {
    SheetRun run;
    run.doc.settings.regionMode = 2;
    run.doc.hasSelection = true;
    // The ring lies within x 115.5 to 144.5 and the diagonals end near x 101, so a bound of 104
    // excludes the diagonals.
    run.doc.settings.selection = {112, 40, 150, 80};  // the ring only
    RunVectorization(run.doc, false, nullptr);
    const auto lines = liveLines(*run.store);
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines)
        for (const auto& p : l.points) EXPECT_GE(p.x, 104) << p.x;
}

TEST(VectorizationDriver, RefusesWithoutABinaryRaster) {
    ScriptedOperator op;
    VectorizeDocument none;
    // A document without a raster and one with 8 bits per pixel are both refused, each with its
    // own message, before any form is shown.
    EXPECT_FALSE(AutoVectorize(none, op));
    SheetRun run;
    run.doc.bitsPerPixel = 8;
    EXPECT_FALSE(AutoVectorize(run.doc, op));
    EXPECT_EQ(op.messageTexts(), (std::vector<std::string>{"无影像!", "必须是二值影像!"}));
    EXPECT_TRUE(op.formsShown.empty());
}

TEST(VectorizationDriver, CancelledDialogChangesNothing) {
    SheetRun run;
    ScriptedOperator op;
    // The nullopt answer cancels the dialog: AutoVectorize returns false, maxGap stays 7 and
    // nothing is tracked.
    op.formAnswers.push_back(std::nullopt);
    run.doc.settings.maxGap = 7;
    EXPECT_FALSE(AutoVectorize(run.doc, op));
    EXPECT_EQ(run.doc.settings.maxGap, 7);
    EXPECT_TRUE(liveLines(*run.store).empty());
}

TEST(VectorizationDriver, DialogDefaultsAndPresets) {
    const Form fresh = vectorizeSettingsForm(nullptr);
    auto value = [](const Form& f, const char* key) { return f.find(key) ? f.find(key)->value : "?"; };
    EXPECT_EQ(value(fresh, "maxGap"), "16");
    EXPECT_EQ(value(fresh, "maxShortLine"), "10");
    EXPECT_EQ(value(fresh, "crossingTreatment"), "1");
    EXPECT_EQ(value(fresh, "curveChange"), "1");
    EXPECT_EQ(value(fresh, "charSize"), "0");
    EXPECT_EQ(value(fresh, "saveThinned"), "1");

    VectorizeDocument doc;
    doc.settings.maxGap = 30;
    doc.settings.curveChange = 0.9;
    doc.settings.regionMode = 1;
    EXPECT_EQ(value(vectorizeSettingsForm(&doc), "maxGap"), "30");
    EXPECT_EQ(value(vectorizeSettingsForm(&doc), "curveChange"), "1");  // not taken from the document
    // Without a selection the form offers region 0 even though the document holds 1; once a
    // selection exists it offers 2.
    EXPECT_EQ(value(vectorizeSettingsForm(&doc), "regionMode"), "0");
    doc.hasSelection = true;
    EXPECT_EQ(value(vectorizeSettingsForm(&doc), "regionMode"), "2");

    struct Case {
        const char* key;
        const char* value;
        bool ok;
    } cases[] = {{"maxGap", "100", true}, {"maxGap", "101", false}, {"maxGap", "-1", false},
                 {"curveChange", "2.0", true}, {"curveChange", "2.5", false}, {"curveChange", "x", false}};
    // maxGap is accepted at 100 and refused above it or below zero; curveChange is accepted at 2.0
    // and refused at 2.5 or when it is not a number.
    for (const Case& c : cases) {
        Form f = vectorizeSettingsForm(nullptr);
        f.find(c.key)->value = c.value;
        VectorizeSettings s;
        bool save = false;
        std::string error;
        EXPECT_EQ(readVectorizeSettingsForm(f, s, save, error), c.ok) << c.key << "=" << c.value;
    }
}

TEST(VectorizationDriver, SavesTheThinnedRasterWhenAsked) {
    for (bool save : {false, true}) {
        SheetRun run;
        RunVectorization(run.doc, save, nullptr);
        // The thinned raster appears beside the raster path with the .thn extension only when
        // saving is requested.
        EXPECT_EQ(std::filesystem::exists(run.dir.path() / "sheet.thn"), save);
    }
}

TEST(VectorizationDriver, SimulatedCurvesSkipJoiningButStillDeleteCharacters) {
    // A lone 9-pixel stroke: deleted as a short line on curve maps, kept on simulated
    // curve maps, where neither crossings nor short lines are treated.
    auto withStroke = [](SheetRun& run) {
        // Nine pixels on row 100 from x 136 to 144, below the ring's lowest row near 74.5.
        for (int x = 136; x <= 144; ++x) run.raster.plane().setInk(x, 100, true);
    };
    auto hasStroke = [](VectorStore& store) {
        for (const auto& l : liveLines(store))
            if (std::fabs(l.points.front().y - 100) < 1 && l.points.front().x >= 135) return true;
        return false;
    };
    for (int16_t mapType : {0, 2}) {
        SheetRun run;
        withStroke(run);
        run.doc.settings.mapType = mapType;
        RunVectorization(run.doc, false, nullptr);
        EXPECT_EQ(hasStroke(*run.store), mapType == 2) << "mapType " << mapType;
    }
    SheetRun chars;
    withStroke(chars);
    chars.doc.settings.mapType = 2;
    // A character size of 12 removes the nine-pixel stroke even on a simulated curve map.
    chars.doc.settings.charSize = 12;
    RunVectorization(chars.doc, false, nullptr);
    EXPECT_FALSE(hasStroke(*chars.store));
}

}  // namespace
}  // namespace kestrik::testing
