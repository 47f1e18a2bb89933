// The tools of the second tool bar driven like the view drives them: a script of
// mouse messages and keys in, the live records of the store out. One table per tool.
#include "view/shape_tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "common/scripted_operator.h"
#include "vector/object_record.h"
#include "view/object_tools.h"
#include "view/pixel_canvas.h"
#include "view/view_input.h"
#include "view_fixtures.h"

namespace kestrik {
namespace {

using testing::ScriptedOperator;

// Sheet and client size in pixels; the view is 1:1, so script coordinates are sheet coordinates.
constexpr int kW = 600, kH = 400;

// Test fixture: one store, view, black pixel canvas and scripted operator shared by a ToolSet and
// a ViewInput, as in the real view. New lines go to layer 2 in 0x00FF00 and new points to layer 5.
// Every invalidate repaints the canvas at once.
struct Workstation {
    std::unique_ptr<VectorStore> store = testing::MakeStore(kW, kH);
    Viewport view;
    PixelCanvas canvas{kW, kH, 0x000000};
    ScriptedOperator op;
    ToolContext ctx;
    std::unique_ptr<ToolSet> tools;
    std::unique_ptr<ViewInput> input;
    SheetPainter painter;
    DisplayOptions display;

    Workstation() {
        view.setSheetSize(kW, kH, true);
        view.setClientSize(kW, kH);
        ctx.store = store.get();
        ctx.view = &view;
        ctx.canvas = &canvas;
        ctx.op = &op;
        ctx.display = &display;
        // The first argument is the layer seen in the records, e.g. "L2" for new lines and "P5"
        // for snapped points.
        ctx.attributes.line = AttributeBlock::defaults(2, 0x00FF00);
        ctx.attributes.point = AttributeBlock::defaults(5, 0x0000FF);
        // Tools call invalidate after changing the store; repainting at once keeps the canvas
        // pixels current for the tests.
        ctx.invalidate = [this] { paint(); };
        tools = std::make_unique<ToolSet>(ctx);
        input = std::make_unique<ViewInput>(ctx, *tools);
        ctx.syncView();
        paint();
    }
    // Redraws the records without the raster, then draws the current tool's rubber band over them.
    // A repaint therefore keeps a band under construction visible.
    void paint() {
        display.showRaster = false;
        painter.paint(canvas, view, store.get(), nullptr, display);
        if (tools && tools->current()) tools->current()->drawRubberBand(canvas);
    }
    // Runs a script of space-separated events: Lx,y / lx,y left down / up, Rx,y /
    // rx,y right down / up, Mx,y move, Kdel / Ki keys.
    void run(const std::string& script) {
        std::istringstream in(script);
        std::string ev;
        while (in >> ev) {
            if (ev == "Kdel") {
                input->key(scan::kDelete, 0, 0);
                continue;
            }
            if (ev == "Ki") {
                input->key(scan::kI, 0, 0);
                continue;
            }
            int x = 0, y = 0;
            // The coordinates follow the one-letter event code. A malformed event stops the rest
            // of the script, because ASSERT returns from run.
            ASSERT_EQ(std::sscanf(ev.c_str() + 1, "%d,%d", &x, &y), 2) << ev;
            switch (ev[0]) {
                case 'L':
                    input->leftDown(x, y);
                    break;
                case 'l':
                    input->leftUp(x, y);
                    break;
                case 'R':
                    input->rightDown(x, y);
                    break;
                case 'r':
                    input->rightUp(x, y);
                    break;
                case 'M':
                    input->mouseMove(x, y);
                    break;
                default:
                    FAIL() << ev;
            }
        }
    }
};

// Rounds to the nearest integer, e.g. 149.6 becomes "150". Records then compare as plain text
// without noise in the fractions.
std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.0f", v);
    return b;
}

// The live records, one per line: "L layer x,y x,y ...", "P layer x,y angle",
// "T layer 'text' x1,y1 x2,y2 h", "C layer cx,cy r", "A layer cx,cy r sx,sy ex,ey".
std::string Records(const VectorStore& s) {
    // Walks every record in store order and skips dead ones, so deleted or replaced records don't
    // appear.
    std::string out;
    for (auto off = s.firstRecord(); off; off = s.nextRecord(*off)) {
        const RecordKind k = *s.kindAt(*off);
        if (k == RecordKind::Line) {
            const auto l = s.lineAt(*off);
            if (!l->live()) continue;
            out += "L" + std::to_string(l->layer());
            // Only the usable points are listed, so spare capacity in the record is not shown.
            for (size_t i = 0; i < l->usablePointCount(); ++i)
                out += " " + Num(l->point(i).x) + "," + Num(l->point(i).y);
        } else if (k == RecordKind::Point) {
            const auto p = s.pointAt(*off);
            if (!p->live()) continue;
            out += "P" + std::to_string(p->layer()) + " " + Num(p->x()) + "," + Num(p->y()) + " " +
                   std::to_string(p->angle());
        } else {
            const auto o = s.objectAt(*off);
            if (!o->live()) continue;
            const std::string c = Num(o->x1()) + "," + Num(o->y1());
            if (k == RecordKind::Text) {
                int32_t h = 0;
                // The text height is read from the first four bytes of the font block; its
                // absolute value is printed.
                std::memcpy(&h, o->font().data(), 4);
                out += "T" + std::to_string(o->layer()) + " '" + o->text() + "' " + c + " " + Num(o->x2()) + "," +
                       Num(o->y2()) + " " + std::to_string(std::abs(h));
            } else if (k == RecordKind::Circle) {
                out += "C" + std::to_string(o->layer()) + " " + c + " " + Num(o->radius());
            } else {
                // Anything that is not a line, point, text or circle prints as an arc: centre,
                // radius, then extra(0),extra(1) as the start and extra(2),extra(3) as the end.
                out += "A" + std::to_string(o->layer()) + " " + c + " " + Num(o->radius()) + " " + Num(o->extra(0)) +
                       "," + Num(o->extra(1)) + " " + Num(o->extra(2)) + "," + Num(o->extra(3));
            }
        }
        out += "\n";
    }
    return out;
}

// One scripted run: the events, the answers the operator gives to prompts (nullopt is a cancel),
// and the expected records.
struct Case {
    const char* name;
    std::string script;
    std::vector<std::optional<std::string>> answers;  // prompt answers, in order
    std::string want;
};

// Runs each case on a fresh workstation prepared by `setup`, with tool `id` chosen.
template <typename Setup>
void RunTable(int id, const std::vector<Case>& cases, Setup setup) {
    // Each case gets a fresh Workstation, so no state carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workstation w;
        setup(w);
        ASSERT_TRUE(w.tools->choose(id));
        for (const auto& a : c.answers) w.op.promptAnswers.push_back(a);
        w.run(c.script);
        EXPECT_EQ(Records(*w.store), c.want);
        // Leftover answers mean the tool asked fewer questions than the case expects.
        EXPECT_TRUE(w.op.promptAnswers.empty()) << "a prompt was not asked for";
    }
}

void NoSetup(Workstation&) {}

// Used by several tables: one three-point line from (100,100) to (200,100) to (200,200).
void OneLine(Workstation& w) { testing::AddLine(*w.store, {{100, 100}, {200, 100}, {200, 200}}, 0, 0); }

TEST(ShapeTools, AddSegment) {
    RunTable(kToolAddSegment,
             {
                 {"a drag", "L100,100 M150,120 l200,150", {}, "L2 100,100 200,150\n"},
                 {"a click adds nothing", "L100,100 l100,100", {}, ""},
                 {"two drags, two lines", "L10,10 l50,10 L10,20 l50,20", {}, "L2 10,10 50,10\nL2 10,20 50,20\n"},
             },
             NoSetup);
}

TEST(ShapeTools, Rectangle) {
    RunTable(kToolRectangle,
             {
                 {"a drag", "L100,100 M150,150 l200,150", {}, "L2 100,100 200,100 200,150 100,150 100,100\n"},
                 {"dragged up-left", "L200,150 l100,100", {}, "L2 200,150 100,150 100,100 200,100 200,150\n"},
                 {"no height, nothing", "L100,100 l200,100", {}, ""},
             },
             NoSetup);
}

TEST(ShapeTools, Circle) {
    auto circle = [](Workstation& w) { w.store->AddCircle(400, 300, AttributeBlock::defaults(9, 0xFFFFFF), 40); };
    RunTable(kToolCircle,
             {
                 {"a drag from the centre", "L300,200 M320,200 l330,240", {}, "C9 400,300 40\nC2 300,200 50\n"},
                 {"a click adds nothing", "L300,200 l300,200", {}, "C9 400,300 40\n"},
                 {"right on the outline assigns", "R441,300 r441,300", {}, "C2 400,300 40\n"},
                 {"right far from it does nothing", "R400,300 r400,300", {}, "C9 400,300 40\n"},
             },
             circle);
}

TEST(ShapeTools, Arc) {
    auto arc = [](Workstation& w) {
        w.store->AddArc(100, 300, AttributeBlock::defaults(9, 0xFFFFFF), 50, 150, 300, 100, 250);
    };
    RunTable(kToolArc,
             {
                 {"centre, start, end",
                  "L300,200 M350,200 l350,200 M300,150 L300,150 l300,150",
                  {},
                  "A9 100,300 50 150,300 100,250\nA2 300,200 50 350,200 300,150\n"},
                 {"the end is put on the circle",
                  "L300,200 l340,200 M300,100 L300,100 l300,100",
                  {},
                  "A9 100,300 50 150,300 100,250\nA2 300,200 40 340,200 300,160\n"},
                 {"right drops the arc under construction",
                  "L300,200 l350,200 R300,150 r300,150 L10,10 l10,10",
                  {},
                  "A9 100,300 50 150,300 100,250\n"},
                 // The arc runs from east to north; (65,265) is on it, (65,335) is not.
                 {"right on the arc assigns", "R135,265 r135,265", {}, "A2 100,300 50 150,300 100,250\n"},
                 {"right on the missing part does nothing", "R65,335 r65,335", {}, "A9 100,300 50 150,300 100,250\n"},
             },
             arc);
}

TEST(ShapeTools, TextInputWithAngleAndHeight) {
    RunTable(
        kToolTextInput,
        {
            {"a click places a horizontal text", "L200,200 l200,200", {"AB"}, "T2 'AB' 200,200 200,200 20\n"},
            {"a drag sets its direction", "L200,200 M220,200 l250,200", {"AB"}, "T2 'AB' 200,200 250,200 20\n"},
            {"a cancelled text adds nothing", "L200,200 l200,200", {std::nullopt}, ""},
            {"blanks add nothing", "L200,200 l200,200", {"   "}, ""},
            {"a right drag sets the height",
             "R300,300 M300,310 r300,320 L10,10 l10,10",
             {"X"},
             "T2 'X' 10,10 10,10 20\n"},
            {"a right click asks for it", "R300,300 r300,300 L10,10 l10,10", {"15", "X"}, "T2 'X' 10,10 10,10 15\n"},
            {"a bad height is refused", "R300,300 r300,300 L10,10 l10,10", {"tall", "X"}, "T2 'X' 10,10 10,10 20\n"},
        },
        NoSetup);
}

TEST(ShapeTools, FirstTextGetsAReadableHeightAndTheLineColour) {
    Workstation w;
    ASSERT_TRUE(w.tools->choose(kToolTextInput));
    w.op.promptAnswers = {std::string("A")};
    w.run("L100,100 l100,100");
    const auto t = w.store->objectAt(w.store->lastAdded());
    ASSERT_TRUE(t);
    // The store has no text colour of its own yet, so the line colour is used; black text would
    // not show on the black canvas.
    EXPECT_EQ(t->colour(), 0x00FF00u);  // not black on the black view
    EXPECT_EQ(CurrentTextHeight(*w.store), kDefaultTextHeight);
    // Settings made by the operator are kept.
    w.store->environment().textColour = 0x123456;
    w.op.promptAnswers = {std::string("B")};
    w.run("L200,100 l200,100");
    EXPECT_EQ(w.store->objectAt(w.store->lastAdded())->colour(), 0x123456u);
}

TEST(ShapeTools, ChosenAngleTurnsClickedTexts) {
    Workstation w;
    ASSERT_TRUE(w.tools->choose(kToolChooseAngle));
    // From (100,100) to (100,50) points up the screen, which counts as 90 degrees.
    w.run("L100,100 M100,80 l100,50");  // straight up: 90 degrees
    ASSERT_TRUE(w.tools->choose(kToolTextInput));
    w.op.promptAnswers = {std::string("20"), std::string("N")};
    w.run("R0,0 r0,0 L200,200 l200,200");
    // The text runs along the chosen 90 degrees: its direction point is 20 above the placement
    // point, at (200,180).
    EXPECT_EQ(Records(*w.store), "T2 'N' 200,200 200,180 20\n");
    // Choosing the angle tool again forgets the angle.
    ASSERT_TRUE(w.tools->choose(kToolChooseAngle));
    ASSERT_TRUE(w.tools->choose(kToolTextInput));
    w.op.promptAnswers = {std::string("E")};
    w.run("L300,200 l300,200");
    EXPECT_EQ(Records(*w.store), "T2 'N' 200,200 200,180 20\nT2 'E' 300,200 300,200 20\n");
}

TEST(ShapeTools, EditText) {
    auto text = [](Workstation& w) { w.store->AddText(200, 200, "AB", AttributeBlock::defaults(2, 0), 260, 200); };
    RunTable(kToolEditText,
             {
                 {"on the text", "L230,205 l230,205", {"CD"}, "T2 'CD' 200,200 260,200 0\n"},
                 {"an empty answer keeps it", "L230,205 l230,205", {""}, "T2 'AB' 200,200 260,200 0\n"},
                 {"far from it nothing is asked", "L230,300 l230,300", {}, "T2 'AB' 200,200 260,200 0\n"},
             },
             text);
}

TEST(ObjectTools, ChooseDirection) {
    RunTable(kToolChooseDirection,
             {
                 {"left only shows it", "L150,101 l150,101", {}, "L1 100,100 200,100 200,200\n"},
                 {"right reverses it", "R150,101 r150,101", {}, "L1 200,200 200,100 100,100\n"},
                 {"twice is the original", "R150,101 r150,101 R150,101 r150,101", {}, "L1 100,100 200,100 200,200\n"},
                 {"right off the line does nothing", "R400,350 r400,350", {}, "L1 100,100 200,100 200,200\n"},
             },
             OneLine);
}

// One record of each kind, far enough apart for each pick in the table to be clear.
void SelectFixture(Workstation& w) {
    OneLine(w);
    w.store->AddCircle(400, 300, AttributeBlock::defaults(9, 0xFFFFFF), 40);
    w.store->AddText(450, 100, "T", AttributeBlock::defaults(2, 0), 480, 100);
    testing::AddPointAt(*w.store, 50, 350);
}

TEST(ObjectTools, SelectDragDeleteCopy) {
    const std::string line = "L1 100,100 200,100 200,200\n", circle = "C9 400,300 40\n",
                      text = "T2 'T' 450,100 480,100 0\n", point = "P1 50,350 0\n";
    RunTable(
        kToolSelect,
        {
            {"drag the circle", "L440,300 M450,310 l460,320", {}, line + "C9 420,320 40\n" + text + point},
            {"drag the line", "L150,101 M150,120 l150,151", {}, "L1 100,150 200,150 200,250\n" + circle + text + point},
            {"drag the point", "L52,352 l62,342", {}, line + circle + text + "P1 60,340 0\n"},
            {"delete the circle", "L440,300 l440,300 Kdel", {}, line + text + point},
            {"delete the line", "L150,101 l150,101 Kdel", {}, circle + text + point},
            {"copy the text", "L460,101 l460,101 Ki", {}, line + circle + text + point + "T2 'T' 460,110 490,110 0\n"},
            {"copy the copy",
             "L460,101 l460,101 Ki Ki",
             {},
             line + circle + text + point + "T2 'T' 460,110 490,110 0\nT2 'T' 470,120 500,120 0\n"},
            {"copy the line",
             "L150,101 l150,101 Ki",
             {},
             line + circle + text + point + "L1 110,110 210,110 210,210\n"},
            {"nothing selected: keys do nothing", "L300,30 l300,30 Ki Kdel", {}, line + circle + text + point},
            {"a drag off the sheet is refused",
             "L52,352 l52,399 L150,101 l150,399",
             {},
             line + circle + text + "P1 50,397 0\n"},
        },
        SelectFixture);
}

TEST(ObjectTools, SnappingPointAttribute) {
    auto setup = [](Workstation& w) {
        OneLine(w);
        testing::AddPointAt(*w.store, 50, 350);
    };
    RunTable(
        kToolSnapPointAttribute,
        {
            {"left snaps to the nearest vertex",
             "L195,104 l195,104",
             {},
             "L1 100,100 200,100 200,200\nP1 50,350 0\nP5 200,100 0\n"},
            {"left far from a line adds nothing", "L400,300 l400,300", {}, "L1 100,100 200,100 200,200\nP1 50,350 0\n"},
            {"right assigns to the point", "R52,352 r52,352", {}, "L1 100,100 200,100 200,200\nP5 50,350 0\n"},
        },
        setup);
}

TEST(ObjectTools, PointSymbolDirection) {
    // Angles are in tenths of a degree: 450 is 45 degrees.
    auto setup = [](Workstation& w) {
        testing::AddPointAt(*w.store, 100, 100);
        w.store->pointAt(w.store->lastAdded())->setAngle(450);
    };
    RunTable(kToolPointSymbolDirection,
             {
                 {"drag north", "L101,101 M100,80 l100,50", {}, "P1 100,100 900\n"},
                 {"drag south-west", "L100,100 l50,150", {}, "P1 100,100 2250\n"},
                 {"a click keeps it", "L100,100 l101,101", {}, "P1 100,100 450\n"},
                 {"right sets it upright", "R100,100 r100,100", {}, "P1 100,100 0\n"},
                 {"away from the point nothing", "L300,300 l350,300", {}, "P1 100,100 450\n"},
             },
             setup);
}

TEST(ShapeTools, RubberBandsFollowTheMouseAndAreWipedOnRelease) {
    Workstation w;
    ASSERT_TRUE(w.tools->choose(kToolCircle));
    w.run("L300,200 M350,200");
    auto* t = dynamic_cast<RubberBandTool*>(w.tools->current());
    ASSERT_NE(t, nullptr);
    // The circle band is drawn as a 48-point outline.
    EXPECT_EQ(t->band().size(), 48u);
    EXPECT_NE(w.op.status[1].back().find("radius 50"), std::string::npos) << w.op.status[1].back();
    w.run("l330,200");
    EXPECT_TRUE(t->band().empty());
    EXPECT_NE(w.op.status[1].back().find("stored"), std::string::npos);

    ASSERT_TRUE(w.tools->choose(kToolAddSegment));
    const uint32_t before = w.canvas.pixel(150, 100);
    w.run("L100,100 M200,100");
    // The segment band from (100,100) to (200,100) passes over (150,100) and changes that pixel.
    EXPECT_NE(w.canvas.pixel(150, 100), before);
    w.run("M100,200");
    EXPECT_EQ(w.canvas.pixel(150, 100), before);  // the old band is gone
    EXPECT_NE(w.canvas.pixel(100, 150), before);
    // A repaint wipes the canvas; the band is drawn again.
    w.paint();
    EXPECT_NE(w.canvas.pixel(100, 150), before);
    w.run("l100,200");
    // Released, the band gives way to the stored line, painted in the line colour 0x00FF00.
    EXPECT_EQ(w.canvas.pixel(100, 150), 0x00FF00u);  // the stored line in its colour
}

}  // namespace
}  // namespace kestrik
