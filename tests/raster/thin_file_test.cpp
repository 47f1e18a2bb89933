/*
 * Checks the thin file: its name beside the raster, the bytes written, and the reader's size
 * checks. A thin file is a bitmap: a 14-byte file header, then the 40-byte info header and 8-byte
 * palette copied from the raster's header, then the stored rows, starting 62 bytes in.
 * readThinFile and decodeThinFile accept only exactly that header plus the rows, and writing must
 * leave either the whole file or nothing at the target path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "raster/synthetic_sheet.h"
#include "raster/thin_file.h"

namespace kestrik {
namespace {

using testing::TempDir;

uint32_t u32At(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    // Little-endian: bytes 3E 00 00 00 at an offset read as 62.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
    return v;
}

SyntheticSheet smallSheet() {
    SyntheticSheetOptions o;
    // 203 = 25 * 8 + 3, so 26 bytes hold the pixels and the row is padded to 28, a multiple of 4.
    o.width = 203;  // 28 bytes per row: padding bits on every row
    o.height = 77;
    o.kind = SheetKind::Parcel;
    o.seed = 3;
    return generateSyntheticSheet(o);
}

TEST(ThinFilePath, ReplacesTheLastThreeCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"sheet.tif", "sheet.thn"},   {"maps/h50.bmp", "maps/h50.thn"}, {"sheet.tiff", "sheet.tthn"},
        {"sheet.TIF", "sheet.thn"},   {"ab", "thn"},                    {"", "thn"},
        {"dir.v2/x.jpeg", "dir.v2/x.jthn"},
    };
    // Only the last three characters are swapped, whatever the extension: "sheet.tiff" keeps
    // "sheet.t" and becomes "sheet.tthn", and a name of three characters or fewer becomes plain
    // "thn".
    for (const auto& [raster, thin] : cases) EXPECT_EQ(thinFilePath(raster), thin) << raster;
}

TEST(ThinFile, WritesABitmapHeaderAndReadsBackTheRows) {
    TempDir dir;
    SyntheticSheet sheet = smallSheet();
    BitmapHeaderBytes header = oneBitBitmapHeader(sheet.width, sheet.height);
    header.info[24] = 0x13;  // a resolution field: must be copied, not rebuilt
    const std::string path = dir.file("sheet.thn");
    ASSERT_TRUE(writeThinFile(path, sheet.plane(), header).ok());

    const std::string bytes = testing::readFileBytes(path);
    ASSERT_EQ(bytes.size(), 62 + sheet.bits.size());
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // The file size field is the 14-byte file header, 40 info bytes, 8 palette bytes and the rows.
    EXPECT_EQ(u32At(bytes, 2), 40 + 8 + sheet.bits.size() + 14);
    EXPECT_EQ(u32At(bytes, 6), 0u);
    EXPECT_EQ(u32At(bytes, 10), 62u);
    EXPECT_EQ(std::memcmp(bytes.data() + 14, header.info.data(), 40), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 54, header.palette.data(), 8), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 62, sheet.bits.data(), sheet.bits.size()), 0);
    // No ".part" file may remain beside a finished write.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // Filled with 0x55 and ten bytes longer than the rows, so the last byte shows the reader wrote
    // nothing past them.
    std::vector<uint8_t> back(sheet.bits.size() + 10, 0x55);
    const BitPlane dest{back.data(), sheet.width, sheet.height, BitPlane::strideFor(sheet.width)};
    ASSERT_TRUE(readThinFile(path, dest).ok());
    EXPECT_TRUE(std::equal(sheet.bits.begin(), sheet.bits.end(), back.begin()));
    EXPECT_EQ(back.back(), 0x55);  // nothing written past the rows
}

TEST(ThinFile, ReaderRejectsFilesThatDoNotFitTheRaster) {
    TempDir dir;
    SyntheticSheet sheet = smallSheet();
    const std::string good = dir.file("good.thn");
    ASSERT_TRUE(writeThinFile(good, sheet.plane(), oneBitBitmapHeader(sheet.width, sheet.height)).ok());
    const std::string bytes = testing::readFileBytes(good);

    // Under 62 bytes is Truncated; a whole header followed by anything but exactly the 77 rows of
    // 28 bytes is SizeMismatch, whether a row short, a byte short, or 10 bytes long.
    struct Case {
        const char* name;
        std::string content;
        ThinFileStatus status;
    } cases[] = {
        {"empty", "", ThinFileStatus::Truncated},
        {"header_only_part", bytes.substr(0, 40), ThinFileStatus::Truncated},
        {"header_without_rows", bytes.substr(0, 62), ThinFileStatus::SizeMismatch},
        {"one_row_short", bytes.substr(0, bytes.size() - 28), ThinFileStatus::SizeMismatch},
        {"one_byte_short", bytes.substr(0, bytes.size() - 1), ThinFileStatus::SizeMismatch},
        {"trailing_bytes", bytes + std::string(10, '\0'), ThinFileStatus::SizeMismatch},
    };
    std::vector<uint8_t> buffer(sheet.bits.size() + 10);
    const BitPlane dest{buffer.data(), sheet.width, sheet.height, BitPlane::strideFor(sheet.width)};
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".thn");
        testing::writeFileBytes(path, c.content);
        const ThinFileResult r = readThinFile(path, dest);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.detail;
        // Each failure must come with a detail text.
        EXPECT_FALSE(r.detail.empty()) << c.name;
        const std::span<const uint8_t> memory(reinterpret_cast<const uint8_t*>(c.content.data()), c.content.size());
        // Decoding the same bytes from memory must give the same status as reading them from disk.
        EXPECT_EQ(decodeThinFile(memory, dest).status, c.status) << c.name;
    }
    // A path that does not exist gives CannotOpen.
    EXPECT_EQ(readThinFile(dir.file("missing.thn"), dest).status, ThinFileStatus::CannotOpen);
}

TEST(ThinFile, FailedWriteIsReportedAndLeavesNoFile) {
    TempDir dir;
    SyntheticSheet sheet = smallSheet();
    const std::string path = dir.file("sub/sheet.thn");  // directory does not exist
    const ThinFileResult r = writeThinFile(path, sheet.plane(), oneBitBitmapHeader(sheet.width, sheet.height));
    EXPECT_EQ(r.status, ThinFileStatus::WriteError);
    // The failed write leaves nothing at the target path.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace kestrik
