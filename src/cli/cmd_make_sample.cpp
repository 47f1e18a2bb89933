// kestrik-cli make-sample OUT.vec: writes a small vector file and its index through
// the store: open and closed lines (two of them joined at a node), point symbols,
// a text, a circle and an arc, on a 2000 x 1500 pixel sheet.
#include <cstdio>
#include <string>
#include <vector>

#include "base/text_encoding.h"
#include "cli/cli_command.h"
#include "vector/vector_file.h"
#include "vector/vector_store.h"

namespace kestrik::cli {

namespace {

void bufferLine(VectorStore& store, std::initializer_list<VecPoint> pts) {
    store.pointBuffer().clear();
    for (const VecPoint& p : pts) store.pointBuffer().push(p);
}

int runMakeSample(const std::vector<std::string>& args) {
    Args a(args);
    const auto pos = a.positionals();
    if (pos.size() != 1 || pos[0].size() < 4) {
        std::fprintf(stderr, "usage: kestrik-cli make-sample OUT.vec\n");
        return 2;
    }
    const std::string& out = pos[0];
    StoreEnvironment env;
    env.rasterWidth = 2000;
    env.rasterHeight = 1500;
    env.rasterResolution = 300;
    env.currentLayer = 1;
    env.layers[1].colour = 0x0000FF;  // red
    env.layers[2].colour = 0x00FF00;  // green
    env.textColour = 0x000000;
    VectorStore store(env);
    if (store.error() != VecErrorCode::NoError) {
        std::fprintf(stderr, "kestrik-cli make-sample: %s\n", std::string(vecErrorText(store.error())).c_str());
        return 1;
    }
    store.setVectorPath(out);

    const AttributeBlock red = AttributeBlock::defaults(1, 0x0000FF);
    AttributeBlock contour = AttributeBlock::defaults(2, 0x00FF00);
    contour.code = 7101;
    contour.elevation = 125.0;
    contour.setDescriptor("contour");

    // A road across several tiles.
    bufferLine(store, {{100, 100}, {700, 150}, {1300, 420}, {1900, 900}});
    store.AddDigitizedLine(false, 0, red);
    const RecordOffset road = store.lastAdded();
    // A second road continuing from the first one's end: joined at a node.
    store.joinContext() = JoinContext{road, true, kNoRecord, false};
    bufferLine(store, {{1900, 900}, {1700, 1300}, {1200, 1450}});
    store.AddDigitizedLine(false, 0, red);
    store.joinContext().clear();
    // A closed contour with its label point in the slot after the last point.
    bufferLine(store, {{300, 600}, {600, 500}, {800, 800}, {500, 1000}, {300, 600}});
    store.pointBuffer()[5] = VecPoint{520, 740};
    store.AddDigitizedLine(false, 1, contour);
    // Point symbols, a text, a circle and an arc.
    store.environment().currentPointSymbol = 3;
    store.AddPoint(1000, 700, red, 450);
    store.AddPoint(1500, 1200, contour, 0);
    store.AddText(150, 60, utf8ToGb2312("样例 sample"), red, 450, 60);
    store.AddCircle(1600, 300, red, 80);
    store.AddArc(400, 1300, contour, 120, 520, 1300, 400, 1180);
    if (store.error() != VecErrorCode::NoError) {
        std::fprintf(stderr, "kestrik-cli make-sample: %s\n", std::string(vecErrorText(store.error())).c_str());
        return 1;
    }
    VecErrorCode r = SaveVector(store, out);
    if (r == VecErrorCode::NoError) r = SaveIndex(store, store.indexPath());
    if (r != VecErrorCode::NoError) {
        std::fprintf(stderr, "kestrik-cli make-sample: cannot write %s: %s\n", out.c_str(),
                     std::string(vecErrorText(r)).c_str());
        return 1;
    }
    std::printf("wrote %s and %s\n", out.c_str(), store.indexPath().c_str());
    return 0;
}

}  // namespace

KESTRIK_CLI_COMMAND("make-sample", "make-sample OUT.vec",
                    "write a small sample vector file and its index (lines, points, text, circle, arc)", runMakeSample);

}  // namespace kestrik::cli
