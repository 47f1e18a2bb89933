// The default symbol set in data/ (written by scripts/make_symbol_data) loads and
// draws.
#include <gtest/gtest.h>

#include <string>

#include "common/scripted_operator.h"
#include "symbols/symbol_attr_types.h"
#include "symbols/symbol_line_library.h"
#include "symbols/symbol_names.h"
#include "symbols/symbol_point_library.h"
#include "symbols/symbol_recording_canvas.h"

namespace kestrik {
namespace {

using testing::SymbolRecordingCanvas;

ConfigPaths shippedData() {
    ConfigPaths p;
    // KESTRIK_SOURCE_DIR points at the source tree, so the data is read as checked in.
    p.dataDirs.push_back(std::filesystem::path(KESTRIK_SOURCE_DIR) / "data");
    return p;
}

TEST(ShippedSymbolsTest, NamesAndPointSymbolsLoadAndDraw) {
    testing::ScriptedOperator op;
    auto names = LoadSymbolNames(shippedData(), op);
    auto points = LoadPointSymbols(shippedData(), op);
    ASSERT_TRUE(names);
    ASSERT_TRUE(points);
    // Loading the shipped files must raise no message at all.
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(names->pointCount, 4);
    EXPECT_EQ(names->lineCount, 4);
    EXPECT_EQ(names->groups.size(), 2u);
    // Triangulation point, spot height, well.
    const std::string expected[] = {"\xC8\xFD\xBD\xC7\xB5\xE3", "\xB8\xDF\xB3\xCC\xB5\xE3", "\xCB\xAE\xBE\xAE"};
    // Point symbols are numbered from 1.
    for (long n = 1; n <= 3; ++n) {
        EXPECT_EQ(names->pointEntry(n)->name, expected[n - 1]);
        SymbolRecordingCanvas c;
        // Each symbol is drawn at anchor (100, 100), the centre of the box checked below.
        EXPECT_TRUE(DrawPointSymbol(c, *names, *points, n, {100, 100}, 0, 0xFFFFFF, 1.0)) << n;
        EXPECT_FALSE(c.calls.empty()) << n;
        for (const auto& call : c.calls)
            for (const auto& p : call.pts) {
                // Every symbol fits in a 4 mm box around its anchor.
                EXPECT_LE(std::abs(p.x - 100), 20.0) << n;
                EXPECT_LE(std::abs(p.y - 100), 20.0) << n;
            }
    }
}

TEST(ShippedSymbolsTest, EveryScaleHasItsLineLibrary) {
    // Scales 0 to 7 all have a library choice, so each one's file must be present in data/.
    for (int32_t scale = 0; scale <= 7; ++scale) {
        testing::ScriptedOperator op;
        auto lib = LoadLineSymbols(shippedData(), scale, op);
        ASSERT_TRUE(lib) << scale;
        EXPECT_TRUE(op.messages.empty());
        ASSERT_EQ(lib->symbols.size(), 4u);
        for (long n = 1; n <= 4; ++n) {
            SymbolRecordingCanvas c;
            // A path with a right-angle corner, so each symbol is drawn across a turn.
            EXPECT_TRUE(DrawLineSymbol(c, *lib, n, {{0, 0}, {200, 0}, {200, 150}}, 0xFFFFFF, 1.0)) << n;
            EXPECT_FALSE(c.calls.empty()) << n;
        }
    }
}

TEST(ShippedSymbolsTest, AttributeTypesLoad) {
    std::string error;
    auto t = LoadAttrTypes(shippedData(), error);
    ASSERT_TRUE(t) << error;
    // The first table holds two types and the second holds one.
    EXPECT_EQ(t->first.size(), 2u);
    EXPECT_EQ(t->second.size(), 1u);
}

}  // namespace
}  // namespace kestrik
