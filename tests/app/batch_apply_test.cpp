// The way back: an image's colours with a mask's grey as alpha.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/png_suite.h"
#include "support/small_pngs.h"
#include "support/png_builder.h"
#include "app/apply_mask.h"
#include "batch_fixture.h"

using batchtest::BatchTest;
using testsupport::Bytes;

namespace {

// libpng's 8-bit RGBA reading of the file, after checking that the file is
// an 8-bit RGBA image when rgbaFile is set.
std::vector<uint8_t> LibpngRgba8(const Bytes& file, bool rgbaFile = false) {
    // Rows come back as four bytes per pixel whatever the file's own colour type and depth, which
    // lets images of different kinds be compared directly.
    const testsupport::LibpngImage image = testsupport::ReadWithLibpng(file, testsupport::LibpngRows::Rgba8);
    EXPECT_TRUE(image.Ok) << image.Error;
    if (rgbaFile) {
        EXPECT_EQ(6, image.ColorType);
        EXPECT_EQ(8, image.BitDepth);
    }
    return image.Pixels;
}

std::string Suite(const char* name) { return testsupport::SuitePath(name); }

}  // namespace

// Extract, then apply: the pixels libpng reads from the original come back,
// for 8-bit RGBA images exactly the file's pixels; 16-bit samples by their
// high byte, transparency chunks as the alpha they stand for. The colours
// are the file's, also under a gAMA chunk, which the result keeps.
TEST_F(BatchTest, ExtractThenApplyGivesBackThePixels) {
    // The chunk's value is 0x000186A0 = 100000, a gamma of 1.0 in the chunk's units of 1/100000.
    const Bytes gamma = {0, 1, 0x86, 0xA0};
    const std::vector<std::pair<const char*, Bytes>> images = {
        {"rgba8", testsupport::RgbaPng({{{1, 2, 3, 0}, {200, 100, 50, 255}}, {{7, 8, 9, 128}, {255, 254, 253, 1}}})},
        {"rgba8 with gamma", testsupport::PngBuilder()
                                 .Ihdr(2, 1, 8, 6)
                                 .Chunk("gAMA", gamma)
                                 .ImageData(testsupport::FilterNoneRows({{254, 254, 255, 7, 255, 1, 128, 0}}))
                                 .Iend()
                                 .Build()},
        {"rgba16", testsupport::ReadBytes(Suite("basn6a16.png"))},
        {"rgba8 interlaced", testsupport::ReadBytes(Suite("basi6a08.png"))},
        {"grey with alpha", testsupport::ReadBytes(Suite("basn4a08.png"))},
        {"palette with tRNS", testsupport::ReadBytes(Suite("tbbn3p08.png"))},
        {"grey with tRNS", testsupport::ReadBytes(Suite("tbbn0g04.png"))},
        {"rgb16 with tRNS", testsupport::ReadBytes(Suite("tbbn2c16.png"))},
    };
    for (const auto& [name, file] : images) {
        for (const char* format : {"bmp", "png"}) {
            SCOPED_TRACE(std::string(name) + ", " + format + " mask");
            // Each round overwrites the same in.png, and the mask's name follows from it:
            // in.mask.bmp or in.mask.png in the same folder.
            const std::string input = Write("in.png", file);
            ASSERT_EQ(0, Run({"--format", format, input})) << Err.str();
            const std::string mask = Dir.File(std::string("in.mask.") + format);
            ASSERT_EQ(0, Run({"--apply", mask, input, "-o", Dir.File("out.png")})) << Err.str();
            const Bytes result = testsupport::ReadBytes(Dir.File("out.png"));
            // Only the result must itself be 8-bit RGBA. The source may be grey, palette or
            // 16-bit, so its own type goes unchecked and just its converted pixels count.
            EXPECT_EQ(LibpngRgba8(file), LibpngRgba8(result, true));
            // ChunkData gives empty data when there is no such chunk, so for the images without
            // gamma this also fails if the result gains a chunk that holds data.
            EXPECT_EQ(batchtest::ChunkData(file, "gAMA"), batchtest::ChunkData(result, "gAMA"));
        }
    }
}

// The mean is rounded to the nearest level: (30 + 60 + 91) / 3 = 60.33 gives 60, and (255 + 255 +
// 254) / 3 = 254.67 gives 255. Inverting turns 60 into 255 - 60 = 195. A threshold of 61 sends 60
// to 0 and keeps 255 at 255.
TEST_F(BatchTest, ApplyTakesTheGreyOfAnyMaskThroughTheLevels) {
    const std::string image = Write("image.png", testsupport::RgbPng(3, 1, 10, 20, 30));
    // A coloured mask counts by the mean of red, green and blue.
    const std::string mask = Write("mask.png", testsupport::PngBuilder()
                                                   .Ihdr(3, 1, 8, 2)
                                                   .ImageData(testsupport::FilterNoneRows({{0, 0, 0, 30, 60, 91, 255, 255, 254}}))
                                                   .Iend()
                                                   .Build());
    const struct {
        std::vector<std::string> Options;
        std::vector<uint8_t> Alpha;
    } cases[] = {
        {{}, {0, 60, 255}},
        {{"--invert"}, {255, 195, 0}},
        {{"--threshold", "61"}, {0, 0, 255}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.Options;
        // The level options come first and the mask is the first of the two paths, the image the
        // second.
        arguments.insert(arguments.end(), {"--apply", mask, image, "-o", Dir.File("out.png")});
        SCOPED_TRACE(::testing::PrintToString(arguments));
        ASSERT_EQ(0, Run(arguments)) << Err.str();
        const std::vector<uint8_t> rgba = LibpngRgba8(testsupport::ReadBytes(Dir.File("out.png")), true);
        std::vector<uint8_t> expected;
        // The image's one colour must come through unchanged at each alpha, also where alpha is 0
        // and the colour can't be seen.
        for (uint8_t a : c.Alpha) expected.insert(expected.end(), {10, 20, 30, a});
        EXPECT_EQ(expected, rgba);
    }
}

// A mask or image that can't be used ends with status 1 and a message that opens with the path of
// the file at fault. Wrong usage ends with status 2 and a message that opens with the program's
// name.
TEST_F(BatchTest, ApplyReportsMasksItCannotUse) {
    const std::string image = Write("image.png", testsupport::RgbPng(2, 2, 1, 2, 3));
    const std::string small = Write("small.png", testsupport::RgbPng(2, 1, 1, 2, 3));
    const std::string text = Dir.File("text.bmp");
    testsupport::WriteFile(text, "not a picture");
    const std::string out = Dir.File("out.png");
    EXPECT_EQ(1, Run({"--apply", small, image, "-o", out}));
    // The mask's size comes before the image's: 2 by 1 against 2 by 2. Run empties Err first, so
    // each comparison sees the messages of one run only.
    EXPECT_EQ(small + ": " + Format(SMaskSizeDiffers, 2, 1, 2, 2) + "\n", Err.str());
    EXPECT_EQ(1, Run({"--apply", text, image, "-o", out}));
    EXPECT_EQ(text + ": " + SMaskNotAPicture + "\n", Err.str());
    EXPECT_EQ(1, Run({"--apply", image, Dir.File("missing.png"), "-o", out}));
    // Only the start of the message is compared, so whatever follows it, such as the system's
    // reason, may vary.
    EXPECT_EQ(0u, Err.str().find(Dir.File("missing.png") + ": Cannot open file")) << Err.str();
    // One check serves all three runs, since each named the same output: a failed run must not
    // leave a file behind.
    EXPECT_FALSE(testsupport::FileExists(out));

    // In turn: a single path where a mask and an image are needed, no output named, and two
    // options that are refused together with --apply, -r and --format.
    const std::vector<std::string> wrong[] = {
        {"--apply", image, "-o", out},
        {"--apply", image, image},
        {"--apply", "-r", image, image, "-o", out},
        {"--apply", "--format", "png", image, image, "-o", out},
    };
    for (const auto& arguments : wrong) {
        EXPECT_EQ(2, Run(arguments)) << ::testing::PrintToString(arguments);
        EXPECT_EQ(0u, Err.str().find("alphamask-batch: ")) << Err.str();
    }
}
