/*
 * Tests the layer table, a 2560-byte image of 80 records of 32 bytes each, kept in layer.cfg in a
 * configuration directory. Defaults builds a table whose colour depends on the background flag.
 * Records are reached through entry, turned into bytes with toBytes and read back with FromBytes
 * or LayerTableFromFileBytes. SaveLayerTable and LoadLayerTable add the file access around these.
 * isVisible and buttonLabel also answer for layer numbers past the 80 stored records.
 */
#include "base/layer_table.h"

#include <gtest/gtest.h>

#include <string>

#include "base/config_paths.h"
#include "common/temp_dir.h"

namespace kestrik {
namespace {

using testing::readFileBytes;
using testing::TempDir;
using testing::writeFileBytes;

TEST(LayerTableTest, MissingFileGivesVisibleEditableLayersColouredForTheBackground) {
    TempDir tmp;
    // Both background choices are checked: a black background gives white layers (0x00FFFFFF) so
    // they show against it, and any other background gives colour 0.
    for (bool black : {true, false}) {
        LayerTable t = LoadLayerTable(ConfigPaths::InDirectory(tmp.path()), black);
        for (int layer = 0; layer < LayerTable::kLayerCount; ++layer) {
            const LayerEntry* e = t.entry(layer);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->colour, black ? 0x00FFFFFFu : 0u) << layer;
            EXPECT_EQ(e->visible, 1) << layer;
            EXPECT_EQ(e->editable, 1) << layer;
            EXPECT_EQ(e->takesLayerColour, 1) << layer;
            EXPECT_EQ(e->name[0], 0) << layer;
        }
    }
}

TEST(LayerTableTest, RecordLayoutIsByteExact) {
    LayerTable t = LayerTable::Defaults(false);
    LayerEntry* e = t.entry(2);
    e->setNameBytes("roads");
    e->colour = 0x00112233;
    e->takesLayerColour = 0;
    e->visible = 0;
    e->editable = 1;
    e->unassigned31 = 7;
    auto bytes = t.toBytes();
    ASSERT_EQ(bytes.size(), 2560u);
    // Layer 2's record starts at 2 * 32 = 64. Name bytes fill 0..23, the colour takes 24..27 in
    // little-endian order, and the four one-byte flags take 28..31.
    std::string rec(reinterpret_cast<const char*>(bytes.data()) + 64, 32);
    // 0x00112233 is stored as 33 22 11 00. The last four bytes are the flags set above, ending
    // with editable = 1 and unassigned31 = 7.
    std::string expected = std::string("roads") + std::string(19, '\0') + "\x33\x22\x11" + std::string(1, '\0') +
                           std::string("\x00\x00\x01\x07", 4);
    EXPECT_EQ(rec, expected);
    EXPECT_EQ(LayerTable::FromBytes(bytes), t);
}

TEST(LayerTableTest, SaveAndLoadRoundTrip) {
    TempDir tmp;
    LayerTable t = LayerTable::Defaults(true);
    t.entry(0)->setNameBytes("\xB5\xC8\xB8\xDF\xCF\xDF");  // 等高线 in GB 2312
    t.entry(79)->visible = 0;
    ASSERT_TRUE(SaveLayerTable(t, tmp.path() / "cfg"));
    EXPECT_EQ(readFileBytes((tmp.path() / "cfg" / "layer.cfg").string()).size(), 2560u);
    EXPECT_EQ(LoadLayerTable(ConfigPaths::InDirectory(tmp.path() / "cfg"), false), t);
}

TEST(LayerTableTest, ShortFileGivesDefaultsAndLongFileReadsItsStart) {
    TempDir tmp;
    LayerTable t = LayerTable::Defaults(false);
    t.entry(5)->colour = 0x0000FF;
    auto b = t.toBytes();
    std::string image(reinterpret_cast<const char*>(b.data()), b.size());

    // One byte short of a full image, so nothing from the file is used and the result equals the
    // defaults for the flag passed in.
    writeFileBytes(tmp.file("layer.cfg"), image.substr(0, 2559));
    EXPECT_EQ(LoadLayerTable(ConfigPaths::InDirectory(tmp.path()), true), LayerTable::Defaults(true));

    // Bytes past 2560 are ignored. The result matches t, which was built for a white background,
    // even though true is passed, so the colours come from the file rather than the flag.
    writeFileBytes(tmp.file("layer.cfg"), image + "extra bytes");
    EXPECT_EQ(LoadLayerTable(ConfigPaths::InDirectory(tmp.path()), true), t);
}

TEST(LayerTableTest, NameWithoutTerminatorStopsAtTwentyFourBytes) {
    std::string image(2560, '\0');
    image.replace(0, 24, std::string(24, 'A'));
    image[24] = 'B';  // the colour right after must not leak into the name
    LayerTable t = LayerTableFromFileBytes(image, false);
    EXPECT_EQ(t.entry(0)->nameBytes(), std::string(24, 'A'));
}

TEST(LayerTableTest, SetNameKeepsWholeCharactersAndTheTerminator) {
    LayerEntry e;
    // Twelve GB 2312 characters are 24 bytes: only eleven fit before the NUL.
    std::string twelve;
    for (int i = 0; i < 12; ++i) twelve += "\xB5\xC8";
    e.setNameBytes(twelve);
    // The 24-byte field holds at most 23 name bytes. Cutting the 24 bytes at 23 would split the
    // last character, so only 22 are kept.
    EXPECT_EQ(e.nameBytes().size(), 22u);
    EXPECT_EQ(e.name[22], 0);
    e.setNameBytes("a" + twelve);  // 'a' then characters: 1 + 2*11 = 23 bytes
    EXPECT_EQ(e.nameBytes().size(), 23u);
}

TEST(LayerTableTest, LayersWithoutEntriesAreVisibleExceptTheHiddenLayer) {
    LayerTable t = LayerTable::Defaults(true);
    t.entry(3)->visible = 0;
    struct Case {
        int layer;
        bool visible;
        const char* label;
    };
    // Records exist only for layers 0..79, yet 80..254 still count as visible. 255 is always
    // hidden, numbers outside 0..255 are never visible, and every hidden layer gets " *" appended
    // to its label.
    const Case cases[] = {{0, true, "0"},     {3, false, "3 *"},     {79, true, "79"},    {80, true, "80"},
                          {254, true, "254"}, {255, false, "255 *"}, {-1, false, "-1 *"}, {256, false, "256 *"}};
    for (const auto& c : cases) {
        EXPECT_EQ(t.isVisible(c.layer), c.visible) << c.layer;
        EXPECT_EQ(t.buttonLabel(c.layer), c.label) << c.layer;
    }
    EXPECT_EQ(t.entry(80), nullptr);
    EXPECT_EQ(t.entry(-1), nullptr);
}

}  // namespace
}  // namespace kestrik
