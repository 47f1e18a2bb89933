// kestrik-cli generate-sheet --kind colour, convert-8bit, binarize and clean-raster, run
// as a program (ctest passes its path in KESTRIK_CLI; run directly, these are skipped).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "common/temp_dir.h"
#include "raster/raster_codec.h"
#include "raster/sample_list.h"

namespace kestrik {
namespace {

// Builds a shell command from the executable path in KESTRIK_CLI, quoted, followed by the
// arguments, and sends all output to /dev/null. It returns the exit code, or -1 when the process
// did not end through a normal exit, for example when a signal killed it. Every test checks that
// KESTRIK_CLI is set before it calls this, since the path is read from it unchecked.
int runCli(const std::string& args) {
    const std::string cmd = std::string("\"") + std::getenv("KESTRIK_CLI") + "\" " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Wraps a path in double quotes so a temporary path containing spaces reaches the program as one
// argument.
std::string q(const std::string& path) { return "\"" + path + "\""; }

// Chooses the format from the extension without its leading dot, so "s.png" looks up "png".
// Failures are non-fatal EXPECTs, so the test goes on and later checks see an empty image.
RasterImage load(const std::string& path) {
    RasterImage img;
    std::string error;
    ImageFormatCode code;
    EXPECT_TRUE(formatForExtension(std::filesystem::path(path).extension().string().substr(1), code));
    EXPECT_TRUE(loadImage(path, code, img, error)) << error;
    return img;
}

// Ink of `got` on the pixels where `truth` has ink, as a share.
double found(const RasterImage& got, const RasterImage& truth) {
    // n counts the truth's ink pixels (value 0 is ink) and f counts those that are also ink in
    // got. With 100 truth pixels and 90 found the result is 0.9. A truth with no ink gives 0
    // rather than a division by zero.
    int64_t n = 0, f = 0;
    for (int y = 0; y < truth.height(); ++y)
        for (int x = 0; x < truth.width(); ++x)
            if (truth.pixel(x, y) == 0) {
                ++n;
                f += got.pixel(x, y) == 0;
            }
    return n ? static_cast<double>(f) / static_cast<double>(n) : 0;
}

TEST(BinarizeCliTest, ColourSheetGoesToABinarySheetBySamplesAndAutomatically) {
    if (!std::getenv("KESTRIK_CLI")) GTEST_SKIP() << "KESTRIK_CLI not set";
    testing::TempDir dir;
    ASSERT_EQ(runCli("generate-sheet --kind colour --size 400,300 --seed 2 --shade 0.5 " + q(dir.file("s.png"))), 0);
    const RasterImage sheet = load(dir.file("s.png"));
    EXPECT_EQ(sheet.bitsPerPixel(), 24u);
    // The generator is expected to write one truth file per ink next to the sheet, named from the
    // sheet's stem with "-truth-<ink>".
    const RasterImage brown = load(dir.file("s-truth-brown.bmp"));
    ASSERT_EQ(brown.bitsPerPixel(), 1u);

    ASSERT_EQ(runCli("binarize " + q(dir.file("s.png")) + " -o " + q(dir.file("auto.bmp")) + " --auto --window 31"), 0);
    const RasterImage a = load(dir.file("auto.bmp"));
    ASSERT_EQ(a.bitsPerPixel(), 1u);
    // The automatic threshold with a 31-pixel window must mark more than 90% of the brown truth
    // pixels as ink.
    EXPECT_GT(found(a, brown), 0.9);

    // One brown pixel as ink, paper as paper: method 0 keeps the brown ink, not the black.
    int bx = -1, by = -1;
    // Scans inside a 20-pixel margin, so x-1, x+1, y-1 and y+1 are always in range, for a brown
    // pixel whose four neighbours are also brown. The sample then sits inside a stroke rather than
    // on its edge, where the colour is mixed with paper. Both loops stop as soon as bx is set.
    for (int y = 20; y < 280 && bx < 0; ++y)
        for (int x = 20; x < 380 && bx < 0; ++x)
            if (brown.pixel(x, y) == 0 && brown.pixel(x - 1, y) == 0 && brown.pixel(x + 1, y) == 0 &&
                brown.pixel(x, y - 1) == 0 && brown.pixel(x, y + 1) == 0)
                bx = x, by = y;
    ASSERT_GE(bx, 0);
    const std::string ink = std::to_string(bx) + "," + std::to_string(by) + "=ink";
    ASSERT_EQ(runCli("binarize " + q(dir.file("s.png")) + " -o " + q(dir.file("m0.bmp")) + " --sample " + ink +
                     " --sample 5,5=paper --method 0"),
              0);
    const RasterImage m0 = load(dir.file("m0.bmp"));
    // The sampled pixel must itself come out as ink, and less than 20% of the black ink may. This
    // shows that method 0 separates the inks by colour, not by darkness.
    EXPECT_EQ(m0.pixel(bx, by), 0u);
    EXPECT_LT(found(m0, load(dir.file("s-truth-black.bmp"))), 0.2);

    ASSERT_EQ(runCli("convert-8bit " + q(dir.file("s.png")) + " " + q(dir.file("s8.bmp"))), 0);
    EXPECT_EQ(load(dir.file("s8.bmp")).bitsPerPixel(), 8u);
    // Cleaning runs on the 1-bit automatic result. The bad-input cases show that clean-raster
    // refuses a sheet that is not binary.
    ASSERT_EQ(runCli("clean-raster " + q(dir.file("auto.bmp")) + " " + q(dir.file("c.bmp")) + " --spots 4 --holes 3"), 0);
    EXPECT_EQ(load(dir.file("c.bmp")).bitsPerPixel(), 1u);
}

// A 130 x 70 binary parcel sheet is printed in colour with --from. The brown truth must equal the
// source bit for bit, so the print draws exactly the source's ink in brown.
TEST(BinarizeCliTest, AColourPrintOfABinarySheetHasItsSizeAndItsTruth) {
    if (!std::getenv("KESTRIK_CLI")) GTEST_SKIP() << "KESTRIK_CLI not set";
    testing::TempDir dir;
    ASSERT_EQ(runCli("generate-sheet --kind parcel --size 130,70 " + q(dir.file("b.bmp"))), 0);
    ASSERT_EQ(runCli("generate-sheet --kind colour --from " + q(dir.file("b.bmp")) + " " + q(dir.file("p.png"))), 0);
    const RasterImage source = load(dir.file("b.bmp"));
    const RasterImage print = load(dir.file("p.png"));
    const RasterImage truth = load(dir.file("p-truth-brown.bmp"));
    EXPECT_EQ(print.width(), 130);
    EXPECT_EQ(print.height(), 70);
    ASSERT_EQ(truth.width(), 130);
    ASSERT_EQ(truth.height(), 70);
    int differ = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 130; ++x) differ += truth.pixel(x, y) != source.pixel(x, y);
    EXPECT_EQ(differ, 0);
}

TEST(BinarizeCliTest, BadInputsFailWithoutWriting) {
    if (!std::getenv("KESTRIK_CLI")) GTEST_SKIP() << "KESTRIK_CLI not set";
    testing::TempDir dir;
    ASSERT_EQ(runCli("generate-sheet --kind colour --size 60,40 " + q(dir.file("s.bmp"))), 0);
    // The count line says 5 samples, but only one sample line follows, so the file is short.
    testing::writeFileBytes(dir.file("bad.spl"), "5\n1 2 3 0\n");
    const char* cases[] = {
        "binarize S -o OUT",                                      // neither --auto nor samples
        "binarize S -o OUT --auto --sample 1,1=ink",              // both
        "binarize S -o OUT --samples BAD",                        // short sample file
        "binarize S -o OUT --sample 999,1=ink",                   // off the raster
        "binarize S -o OUT --sample 1,1=blue",                    // neither ink nor paper
        "binarize S -o OUT --auto --window 1",                    // window too small
        "binarize S -o OUT --sample 1,1=ink --method 3",          // gray method on colours
        "clean-raster S OUT --spots 3",                           // not binary
        "clean-raster S OUT",                                     // nothing to do
    };
    // c is taken by value so its placeholders can be rewritten in place. " S " carries its spaces
    // so that only the standalone word is replaced, and never a capital S inside another token.
    // Each key is replaced at every place it occurs.
    for (std::string c : cases) {
        for (auto [k, v] : {std::pair<std::string, std::string>{"BAD", q(dir.file("bad.spl"))},
                            {"OUT", q(dir.file("out.bmp"))}, {" S ", " " + q(dir.file("s.bmp")) + " "}})
            for (size_t p; (p = c.find(k)) != std::string::npos;) c.replace(p, k.size(), v);
        // Every case must exit non-zero and leave out.bmp absent. All cases share that one path,
        // so a file left over by an earlier case would also fail every later case.
        EXPECT_NE(runCli(c), 0) << c;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.bmp"))) << c;
    }
}

}  // namespace
}  // namespace kestrik
