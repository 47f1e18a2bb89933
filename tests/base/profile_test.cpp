/*
 * Tests the INI-style profile that remembers the last opened file and a recent-files list, each in
 * its own section. The pure text functions SetProfileValue and FindProfileValue edit and read a
 * profile held in a string. The file-level calls LoadLastOpenedFile, SaveLastOpenedFile,
 * AddRecentFile and LoadRecentFiles work on profile.ini in a given directory.
 */
#include "base/profile.h"

#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"

namespace kestrik {
namespace {

using testing::readFileBytes;
using testing::TempDir;
using testing::writeFileBytes;

TEST(ProfileTest, LastOpenedFileDefaultsToNull) {
    TempDir tmp;
    // An absent file, an empty directory path and a key found only under another section all give
    // the literal text "null".
    EXPECT_EQ(LoadLastOpenedFile(tmp.path()), "null");
    EXPECT_EQ(LoadLastOpenedFile(std::filesystem::path()), "null");
    writeFileBytes(tmp.file("profile.ini"), "[Other]\nAllKestrikCode=/wrong/section\n");
    EXPECT_EQ(LoadLastOpenedFile(tmp.path()), "null");
}

TEST(ProfileTest, SavedPathReadsBackExactly) {
    TempDir tmp;
    const std::string paths[] = {
        "/home/op/sheets/h-50-1.tif",
        "/data/地形图/图 1.tif",     // UTF-8 and a blank
        "  leading and trailing  ",  // blanks at both ends survive
        "\"quoted\"",                // so do enclosing quotes
        "a=b;c",                     // separators inside the value
        std::string(400, 'x'),       // long paths are kept whole
    };
    for (const auto& p : paths) {
        // The first save goes into a subdirectory that does not exist yet. Each later save
        // replaces the previous value.
        ASSERT_TRUE(SaveLastOpenedFile(tmp.path() / "cfg", p)) << p;
        EXPECT_EQ(LoadLastOpenedFile(tmp.path() / "cfg"), p);
    }
}

TEST(ProfileTest, RecentFilesKeepFourNewestFirstWithoutRepeats) {
    TempDir tmp;
    EXPECT_TRUE(LoadRecentFiles(tmp.path()).empty());
    ASSERT_TRUE(SaveLastOpenedFile(tmp.path(), "/s/last.tif"));
    for (const char* f : {"/s/a.tif", "/s/b.tif", "/s/c.tif", "/s/a.tif", "/s/d.tif", "/s/e.vec"})
        ASSERT_TRUE(AddRecentFile(tmp.path(), f)) << f;
    // Trace: a; b a; c b a; a c b (the repeat moves to the front); d a c b; e d a c, with b
    // dropping off as the fifth entry.
    EXPECT_EQ(LoadRecentFiles(tmp.path()), (std::vector<std::string>{"/s/e.vec", "/s/d.tif", "/s/a.tif", "/s/c.tif"}));
    // A path containing a line break is refused and the list stays as it was.
    EXPECT_FALSE(AddRecentFile(tmp.path(), "/s/x\n[OldName]"));
    EXPECT_EQ(LoadRecentFiles(tmp.path()).front(), "/s/e.vec");
    EXPECT_EQ(LoadLastOpenedFile(tmp.path()), "/s/last.tif");  // the other section is untouched
}

TEST(ProfileTest, PathWithLineBreakIsRefusedAndNothingChanges) {
    TempDir tmp;
    ASSERT_TRUE(SaveLastOpenedFile(tmp.path(), "/a.tif"));
    EXPECT_FALSE(SaveLastOpenedFile(tmp.path(), "/b.tif\n[OldName]\nAllKestrikCode=/evil"));
    // A bare carriage return is refused just like a line feed, so a stored value can never span
    // lines.
    EXPECT_FALSE(SaveLastOpenedFile(tmp.path(), "/b.tif\r"));
    EXPECT_EQ(LoadLastOpenedFile(tmp.path()), "/a.tif");
}

TEST(ProfileTest, WritingKeepsEverythingElse) {
    const std::string before =
        "; operator notes\n"
        "[Window]\n"
        "Maximized=1\n"
        "\n"
        "[oldname]\n"
        "  allkestrikcode = /old.tif\n"
        "Other=keep\n"
        "[Tail]\n"
        "X=1\n";
    // Section and key are matched without regard to case, and blanks before the key are ignored.
    // Only the matched line is rewritten, using the key's spelling as passed, while the header,
    // comments, blank lines and other sections keep their bytes.
    const std::string after = SetProfileValue(before, "OldName", "AllKestrikCode", "/new.tif");
    EXPECT_EQ(after,
              "; operator notes\n"
              "[Window]\n"
              "Maximized=1\n"
              "\n"
              "[oldname]\n"
              "AllKestrikCode=/new.tif\n"
              "Other=keep\n"
              "[Tail]\n"
              "X=1\n");
}

TEST(ProfileTest, MissingKeyOrSectionIsAdded) {
    EXPECT_EQ(SetProfileValue("", "OldName", "AllKestrikCode", "/a"), "[OldName]\nAllKestrikCode=/a\n");
    // A missing key goes after the section's last entry, before the blank line that ends it.
    EXPECT_EQ(SetProfileValue("[OldName]\nK=1\n\n[B]\nY=2\n", "OldName", "AllKestrikCode", "/a"),
              "[OldName]\nK=1\nAllKestrikCode=/a\n\n[B]\nY=2\n");
    // A missing section is appended at the end, after a newline is supplied to text that lacks
    // one.
    EXPECT_EQ(SetProfileValue("[B]\nY=2", "OldName", "AllKestrikCode", "/a"),
              "[B]\nY=2\n[OldName]\nAllKestrikCode=/a\n");
}

TEST(ProfileTest, ReaderToleratesCrLfCommentsAndJunk) {
    const std::string text =
        "junk line\r\n[OldName]\r\n;AllKestrikCode=/comment\r\n=novalue\r\nAllKestrikCode=/c.tif\r\n";
    // Carriage returns, lines before any header, ';' comments and an entry with an empty key are
    // all skipped, and the lookup ignores case.
    auto v = FindProfileValue(text, "OLDNAME", "allkestrikcode");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, "/c.tif");
    // A header without its closing bracket opens no section.
    EXPECT_FALSE(FindProfileValue("[OldName", "OldName", "AllKestrikCode"));
}

}  // namespace
}  // namespace kestrik
