/*
 * Tests the 52-byte settings block kept in kestrik.ini and the directories it is looked up in.
 * toBytes and fromBytes give a fixed little-endian layout: eight 16-bit fields, eight 32-bit
 * fields, then one float. SettingsFromFileBytes adds the load-time corrections. SaveSettings
 * writes the file, and LoadSettings searches a ConfigPaths, whose directories FromEnvironment
 * derives from an injectable variable lookup.
 */
#include "base/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/config_paths.h"
#include "common/temp_dir.h"

namespace kestrik {
namespace {

using testing::readFileBytes;
using testing::TempDir;
using testing::writeFileBytes;

// Gives the image as a string, so that failures print comparable bytes and substr can slice out
// fields.
std::string bytesOf(const Settings& s) {
    auto b = s.toBytes();
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

TEST(SettingsTest, DefaultBlockIsTheStoredImage) {
    // 0,0,1,20,16,0,15,0 as i16; then i32 0,0,0,0,0,0,245,1; then f32 1.0.
    const unsigned char expected[52] = {
        0,    0,    0,    0,   1, 0, 20, 0, 16,  0, 0, 0, 15, 0, 0, 0,  // 16-bit fields
        0,    0,    0,    0,   0, 0, 0,  0, 0,   0, 0, 0, 0,  0, 0, 0,  // snaps, scale, save
        0,    0,    0,    0,   0, 0, 0,  0, 245, 0, 0, 0, 1,  0, 0, 0,  // autosave, pen, background, black
        0x00, 0x00, 0x80, 0x3F};                                        // 1.0f
    // A default-constructed Settings must give these bytes exactly, 52 of them.
    EXPECT_EQ(bytesOf(Settings{}), std::string(reinterpret_cast<const char*>(expected), 52));
}

// Each case sets one field and checks the bytes at its offset. It then copies the default bytes
// back over that span, and a full match proves no other byte changed. Offsets 0..14 step by 2,
// 16..44 step by 4, and the float sits at 48.
TEST(SettingsTest, EveryFieldSitsAtItsOffset) {
    struct Case {
        const char* field;
        void (*set)(Settings&);
        std::size_t offset;
        std::string bytes;
    };
    const Case cases[] = {
        {"regionMode", [](Settings& s) { s.regionMode = 2; }, 0, std::string("\x02\x00", 2)},
        {"mapType", [](Settings& s) { s.mapType = 3; }, 2, std::string("\x03\x00", 2)},
        {"crossingTreatment", [](Settings& s) { s.crossingTreatment = 4; }, 4, std::string("\x04\x00", 2)},
        {"maxGap", [](Settings& s) { s.maxGap = 0x1234; }, 6, "\x34\x12"},
        {"maxShortLine", [](Settings& s) { s.maxShortLine = 300; }, 8, std::string("\x2C\x01", 2)},
        {"charSize", [](Settings& s) { s.charSize = 9; }, 10, std::string("\x09\x00", 2)},
        {"spurLength", [](Settings& s) { s.spurLength = 39; }, 12, std::string("\x27\x00", 2)},
        {"unassigned14", [](Settings& s) { s.unassigned14 = -1; }, 14, "\xFF\xFF"},
        {"snapHorizontalVertical", [](Settings& s) { s.snapHorizontalVertical = 1; }, 16, std::string("\x01\0\0\0", 4)},
        {"snapRightAngles", [](Settings& s) { s.snapRightAngles = 1; }, 20, std::string("\x01\0\0\0", 4)},
        {"mapScale", [](Settings& s) { s.mapScale = 7; }, 24, std::string("\x07\0\0\0", 4)},
        {"saveConfiguration", [](Settings& s) { s.saveConfiguration = 1; }, 28, std::string("\x01\0\0\0", 4)},
        {"autosaveEdits", [](Settings& s) { s.autosaveEdits = 0x01020304; }, 32, "\x04\x03\x02\x01"},
        {"penSnapsToEnds", [](Settings& s) { s.penSnapsToEnds = 1; }, 36, std::string("\x01\0\0\0", 4)},
        {"backgroundValue", [](Settings& s) { s.backgroundValue = 200; }, 40, std::string("\xC8\0\0\0", 4)},
        {"blackBackground", [](Settings& s) { s.blackBackground = 0; }, 44, std::string("\0\0\0\0", 4)},
        {"curvatureFactor", [](Settings& s) { s.curvatureFactor = 1.25f; }, 48, std::string("\0\0\xA0\x3F", 4)},
    };
    for (const auto& c : cases) {
        Settings s;
        c.set(s);
        std::string img = bytesOf(s);
        std::string base = bytesOf(Settings{});
        EXPECT_EQ(img.substr(c.offset, c.bytes.size()), c.bytes) << c.field;
        // Nothing else moved.
        img.replace(c.offset, c.bytes.size(), base.substr(c.offset, c.bytes.size()));
        EXPECT_EQ(img, base) << c.field;
        // And it reads back.
        auto raw = s.toBytes();
        EXPECT_EQ(Settings::fromBytes(raw), s) << c.field;
    }
}

TEST(SettingsTest, LoadRulesCorrectCrossingAndBackground) {
    // maxGap is set to 33 so each case also shows whether the file was read at all (33) or
    // discarded in favour of defaults (20).
    auto withFields = [](int16_t crossing, int32_t background) {
        Settings s;
        s.crossingTreatment = crossing;
        s.backgroundValue = background;
        s.maxGap = 33;
        return bytesOf(s);
    };
    struct Case {
        const char* name;
        std::string file;
        int16_t crossing;
        int32_t background;
        int16_t maxGap;
    };
    const Case cases[] = {
        {"empty file gives defaults", "", 1, 245, 20},
        {"51 bytes give defaults", withFields(2, 200).substr(0, 51), 1, 245, 20},
        {"negative crossing reads as 1", withFields(-1, 200), 1, 200, 33},
        {"most negative crossing reads as 1", withFields(-32768, 200), 1, 200, 33},
        {"crossing 0 stays", withFields(0, 200), 0, 200, 33},
        {"background 100 reads as 245", withFields(2, 100), 2, 245, 33},
        {"background 149 reads as 245", withFields(2, 149), 2, 245, 33},
        {"negative background reads as 245", withFields(2, -5), 2, 245, 33},
        {"background 150 stays", withFields(2, 150), 2, 150, 33},
        {"bytes after the block are ignored", withFields(2, 180) + "trailing", 2, 180, 33},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFromFileBytes(c.file);
        EXPECT_EQ(s.crossingTreatment, c.crossing) << c.name;
        EXPECT_EQ(s.backgroundValue, c.background) << c.name;
        EXPECT_EQ(s.maxGap, c.maxGap) << c.name;
    }
}

TEST(SettingsTest, SaveCreatesTheDirectoryAndLoadsBack) {
    TempDir tmp;
    const auto dir = tmp.path() / "a" / "kestrik";
    Settings s;
    s.mapScale = 4;
    s.maxGap = 12;
    s.curvatureFactor = 0.9f;
    s.blackBackground = 0;
    // Both levels of the directory path are missing before the save and are created by it.
    ASSERT_TRUE(SaveSettings(s, dir));
    // The file holds exactly the toBytes image, with nothing added around it.
    EXPECT_EQ(readFileBytes((dir / "kestrik.ini").string()), bytesOf(s));
    EXPECT_EQ(LoadSettings(ConfigPaths::InDirectory(dir)), s);
    // Only the settings file is left: the temporary was renamed away.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1);
}

TEST(SettingsTest, FailedSaveKeepsThePreviousFile) {
    TempDir tmp;
    const auto dir = tmp.path();
    Settings old;
    old.maxGap = 5;
    ASSERT_TRUE(SaveSettings(old, dir));
    // A settings "directory" that is a regular file cannot take the file.
    writeFileBytes(tmp.file("plainfile"), "x");
    Settings changed;
    changed.maxGap = 99;
    // A path through a regular file and an empty path both make the save fail, and the earlier
    // file with maxGap 5 still loads.
    EXPECT_FALSE(SaveSettings(changed, dir / "plainfile"));
    EXPECT_FALSE(SaveSettings(changed, std::filesystem::path()));
    EXPECT_EQ(LoadSettings(ConfigPaths::InDirectory(dir)).maxGap, 5);
}

TEST(SettingsTest, SettingsDirectoryShadowsTheDataDirectory) {
    TempDir home, data;
    Settings shipped;
    shipped.maxGap = 7;
    ASSERT_TRUE(SaveSettings(shipped, data.path()));
    ConfigPaths paths = ConfigPaths::InDirectory(home.path());
    paths.dataDirs.push_back(data.path());
    // With no file in the settings directory, the copy in a data directory is used.
    EXPECT_EQ(LoadSettings(paths).maxGap, 7);

    Settings own;
    own.maxGap = 9;
    ASSERT_TRUE(SaveSettings(own, home.path()));
    // Once the settings directory has its own file, that file is read before any data directory.
    EXPECT_EQ(LoadSettings(paths).maxGap, 9);
}

TEST(ConfigPathsTest, SettingsDirectoryFollowsTheEnvironment) {
    struct Case {
        const char* name;
        const char* kestrikHome;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"KESTRIK_HOME wins", "/srv/k", "/x/cfg", "/home/op", "/srv/k"},
        {"XDG_CONFIG_HOME next", nullptr, "/x/cfg", "/home/op", "/x/cfg/kestrik"},
        {"relative XDG is ignored", nullptr, "cfg", "/home/op", "/home/op/.config/kestrik"},
        {"empty XDG is ignored", nullptr, "", "/home/op", "/home/op/.config/kestrik"},
        {"HOME last", nullptr, nullptr, "/home/op", "/home/op/.config/kestrik"},
        {"nothing known", nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        // The lookup is injected, so the test never touches the real environment.
        auto env = [&](const char* name) -> const char* {
            std::string n = name;
            if (n == "KESTRIK_HOME") return c.kestrikHome;
            if (n == "XDG_CONFIG_HOME") return c.xdg;
            if (n == "HOME") return c.home;
            return nullptr;
        };
        // KESTRIK_HOME is used exactly as given. XDG_CONFIG_HOME is used only when it is non-empty
        // and absolute, with "kestrik" appended. HOME gives .config/kestrik below it. With none of
        // them set, the result is an empty path.
        EXPECT_EQ(ConfigPaths::FromEnvironment(env).settingsDir, std::filesystem::path(c.expected)) << c.name;
    }
}

TEST(ConfigPathsTest, DataDirectoryVariableReplacesTheBuiltInOnes) {
    auto env = [](const char* name) -> const char* {
        return std::string(name) == "KESTRIK_DATA_DIR" ? "/opt/kestrik-data" : nullptr;
    };
    ConfigPaths p = ConfigPaths::FromEnvironment(env);
    ASSERT_EQ(p.dataDirs.size(), 1u);
    // When set, KESTRIK_DATA_DIR is the only data directory. Without it there are two built-in
    // ones.
    EXPECT_EQ(p.dataDirs[0], std::filesystem::path("/opt/kestrik-data"));
    ConfigPaths builtIn = ConfigPaths::FromEnvironment([](const char*) -> const char* { return nullptr; });
    EXPECT_EQ(builtIn.dataDirs.size(), 2u);
}

TEST(ConfigPathsTest, FindSkipsDirectoriesAndMissingFiles) {
    TempDir a, b;
    std::filesystem::create_directory(a.path() / "Symbol.lib");  // a directory, not a file
    writeFileBytes(b.file("Symbol.lib"), "x");
    ConfigPaths p = ConfigPaths::InDirectory(a.path());
    p.dataDirs.push_back(b.path());
    // The settings directory is searched first, but its Symbol.lib is a directory, so the regular
    // file in the data directory wins.
    ASSERT_TRUE(p.find("Symbol.lib"));
    EXPECT_EQ(*p.find("Symbol.lib"), b.path() / "Symbol.lib");
    // A name found in no directory yields an empty result.
    EXPECT_FALSE(p.find("User.line"));
}

}  // namespace
}  // namespace kestrik
