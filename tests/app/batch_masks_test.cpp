// Masks of every transparent image against libpng's expansion of the image
// to RGBA, and the output formats and levels.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <map>

#include "support/files.h"
#include "support/png_suite.h"
#include "support/small_pngs.h"
#include "support/png_builder.h"
#include "app/batch.h"
#include "app/image_mask.h"
#include "app/maskextract.h"
#include "batch_fixture.h"

using batchtest::BatchTest;
using testsupport::Bytes;

namespace {

// An image of one row of samples (bit depth and colour type as given), with
// the chunks in extra placed before the image data and after in after.
Bytes OneRowPng(int bitDepth, int colorType, const std::vector<uint16_t>& samples, int channels,
                const std::vector<std::pair<std::string, Bytes>>& before,
                const std::vector<std::pair<std::string, Bytes>>& after = {}) {
    testsupport::PngBuilder builder;
    // The width is the number of samples over the channels: nine samples with three channels make
    // three pixels. A palette index counts as one channel.
    builder.Ihdr(uint32_t(samples.size() / size_t(channels)), 1, uint8_t(bitDepth), uint8_t(colorType));
    for (const auto& [type, data] : before) builder.Chunk(type, data);
    // Samples below 8 bits share bytes, so five samples of 2 bits fill 10 bits and take two bytes.
    builder.ImageData(testsupport::FilterNoneRows({testsupport::PackRow(samples, bitDepth)}));
    for (const auto& [type, data] : after) builder.Chunk(type, data);
    return builder.Iend().Build();
}

// Big-endian pairs, the form of grey and RGB keys in a tRNS chunk: two bytes per sample at every
// bit depth, so even a 1-bit grey key is {0, 1}.
Bytes Be16s(const std::vector<uint16_t>& values) {
    Bytes out;
    for (uint16_t v : values) testsupport::AppendBe16(out, v);
    return out;
}

const Bytes kPalette4 = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};  // four entries

}  // namespace

// One run handles the whole suite, opaque images included. Its status is not checked here; each
// image is judged by its mask file or by its line in the error text.
TEST_F(BatchTest, EverySuiteImageGivesLibpngsAlphaOrIsReportedOpaque) {
    const std::vector<std::string> names = testsupport::ValidSuiteFiles();
    // Without this check a missing suite folder would give an empty list and the loop below would
    // have nothing to compare.
    ASSERT_GE(names.size(), 100u) << "PngSuite files under " << testsupport::SuitePath("");
    std::vector<std::string> arguments = {"--format", "png", "-o", Dir.Path()};
    for (const std::string& name : names) arguments.push_back(testsupport::SuitePath(name));
    Run(arguments);
    const std::string errors = Err.str();

    int transparent = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = testsupport::SuitePath(name);
        const Bytes file = testsupport::ReadBytes(path);
        const testsupport::LibpngImage image = testsupport::ReadWithLibpng(file, testsupport::LibpngRows::Rgba8);
        ASSERT_TRUE(image.Ok) << image.Error;
        // Drops the four characters of ".png" from the name; the -o folder receives the mask.
        const std::string mask = Dir.File(name.substr(0, name.size() - 4) + ".mask.png");
        // Bit 4 of the colour type marks an alpha channel, as in types 4 and 6. An image with
        // neither that bit nor a valid transparency chunk is opaque: it must be reported with its
        // colour type and leave no mask.
        if (!image.HasTransparencyChunk() && (image.ColorType & 4) == 0) {
            EXPECT_NE(std::string::npos, errors.find(path + ": " + Format(SOpaqueImage, image.ColorType) + "\n"));
            EXPECT_FALSE(testsupport::FileExists(mask));
            continue;
        }
        ++transparent;
        EXPECT_EQ(batchtest::LibpngAlpha(file), PngMaskLevels(mask));
    }
    // Guards against a reader that takes nearly every image for opaque, which would skip the
    // comparison above.
    EXPECT_GE(transparent, 25);
}

// Every kind of tRNS chunk, and chunks the PNG standard's rules make void.
TEST_F(BatchTest, TransparencyChunksGiveLibpngsAlpha) {
    const Bytes kGamma = {0, 1, 0x86, 0xA0};  // gamma 1.0: maps 254 and 255 alike
    // A grey or RGB key makes the matching pixels fully transparent, and RGB needs all three
    // samples to match: with key 1, 2, 3 the pixel 1, 2, 4 stays opaque. A palette chunk lists
    // alphas by entry and entries past its end are opaque, so {40} gives entry 0 alpha 40 and
    // entry 1 alpha 255. The 16-bit pixels that miss the key differ from it in a high byte, such
    // as 0x0506 against 0x0600, so comparing high bytes alone gives the same answer.
    const struct {
        const char* Name;
        Bytes File;
        bool Opaque = false;
    } cases[] = {
        {"grey1", OneRowPng(1, 0, {0, 1, 1, 0}, 1, {{"tRNS", Be16s({1})}})},
        {"grey2", OneRowPng(2, 0, {0, 1, 2, 3, 2}, 1, {{"tRNS", Be16s({2})}})},
        {"grey4", OneRowPng(4, 0, {0, 5, 15, 5}, 1, {{"tRNS", Be16s({5})}})},
        {"grey8", OneRowPng(8, 0, {0, 128, 255, 128}, 1, {{"tRNS", Be16s({128})}})},
        {"grey8 key beyond the depth", OneRowPng(8, 0, {5, 6}, 1, {{"tRNS", Be16s({0x105})}})},
        {"grey16", OneRowPng(16, 0, {0x1234, 0xFFFF, 0x1234}, 1, {{"tRNS", Be16s({0x1234})}})},
        {"rgb8", OneRowPng(8, 2, {1, 2, 3, 1, 2, 4, 1, 2, 3}, 3, {{"tRNS", Be16s({1, 2, 3})}})},
        {"rgb8 with gamma", OneRowPng(8, 2, {255, 255, 255, 254, 254, 254}, 3,
                                      {{"gAMA", kGamma}, {"tRNS", Be16s({255, 255, 255})}})},
        {"rgb16", OneRowPng(16, 2, {0x0102, 0x0304, 0x0506, 0x0102, 0x0304, 0x0600}, 3,
                            {{"tRNS", Be16s({0x0102, 0x0304, 0x0506})}})},
        {"palette1", OneRowPng(1, 3, {0, 1, 1}, 1, {{"PLTE", kPalette4}, {"tRNS", {40}}})},
        {"palette2", OneRowPng(2, 3, {0, 1, 2, 3, 1}, 1, {{"PLTE", kPalette4}, {"tRNS", {0, 100}}})},
        {"palette4", OneRowPng(4, 3, {3, 2, 1, 0}, 1, {{"PLTE", kPalette4}, {"tRNS", {9, 8, 7}}})},
        {"palette8", OneRowPng(8, 3, {0, 1, 2, 3}, 1, {{"PLTE", kPalette4}, {"tRNS", {0, 255, 128}}})},
        // libpng drops these chunks: the images are opaque.
        {"grey key of 6 bytes", OneRowPng(8, 0, {1, 2}, 1, {{"tRNS", Be16s({1, 2, 3})}}), true},
        {"rgb key of 2 bytes", OneRowPng(8, 2, {1, 2, 3}, 3, {{"tRNS", Be16s({1})}}), true},
        {"palette tRNS longer than the palette",
         OneRowPng(8, 3, {0, 1}, 1, {{"PLTE", kPalette4}, {"tRNS", {0, 0, 0, 0, 0}}}), true},
        {"tRNS after the image data", OneRowPng(8, 0, {1, 2}, 1, {}, {{"tRNS", Be16s({1})}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string input = Write("in.png", c.File);
        const int status = Run({"--format", "png", input});
        const testsupport::LibpngImage image = testsupport::ReadWithLibpng(c.File, testsupport::LibpngRows::Rgba8);
        ASSERT_TRUE(image.Ok) << image.Error;
        // Checks the table itself against libpng, so a case marked wrongly shows up here and not
        // as a puzzling mask.
        EXPECT_EQ(c.Opaque, !image.HasTransparencyChunk());
        if (!image.HasTransparencyChunk()) {
            // An opaque image is a failure of that file, status 1, with exactly one message and
            // nothing else in the error text.
            EXPECT_EQ(1, status);
            EXPECT_EQ(input + ": " + Format(SOpaqueImage, image.ColorType) + "\n", Err.str());
            continue;
        }
        ASSERT_EQ(0, status) << Err.str();
        EXPECT_EQ(batchtest::LibpngAlpha(c.File), PngMaskLevels(Dir.File("in.mask.png")));
    }
}

// The image storage keeps the high byte of 16-bit samples only, so a pixel
// that differs from the key in its low bytes alone counts as the key.
TEST_F(BatchTest, SixteenBitKeysAreComparedByTheirHighBytes) {
    // The key's high byte is 0xAB. 0xAB00 and 0xABCD share it and become 0, though only the second
    // equals the key in full; 0xAC00 differs and stays 255.
    const std::string input =
        Write("in.png", OneRowPng(16, 0, {0xAB00, 0xABCD, 0xAC00}, 1, {{"tRNS", Be16s({0xABCD})}}));
    ASSERT_EQ(0, Run({"--format", "png", input})) << Err.str();
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255}), PngMaskLevels(Dir.File("in.mask.png")));
}

// A threshold turns alphas at or above it to 255 and the rest to 0: at 128, alpha 127 gives 0 and
// 128 gives 255. So 0 makes every pixel 255, and 255 keeps only full alpha. Inverting alone gives
// 255 minus the alpha, 127 becoming 128; with a threshold it gives the exact opposite of the
// threshold's result. The alphas are picked to sit on both sides of these limits.
TEST_F(BatchTest, ThresholdAndInvertSetTheLevels) {
    const std::string input =
        Write("in.png", testsupport::RgbaPng({{{9, 9, 9, 0}, {9, 9, 9, 1}, {9, 9, 9, 127}, {9, 9, 9, 128}, {9, 9, 9, 254},
                                           {9, 9, 9, 255}}}));
    const struct {
        std::vector<std::string> Options;
        std::vector<uint8_t> Levels;
    } cases[] = {
        {{}, {0, 1, 127, 128, 254, 255}},
        {{"--threshold", "128"}, {0, 0, 0, 255, 255, 255}},
        {{"--threshold=1"}, {0, 255, 255, 255, 255, 255}},
        {{"--threshold", "0"}, {255, 255, 255, 255, 255, 255}},
        {{"--threshold", "255"}, {0, 0, 0, 0, 0, 255}},
        {{"--invert"}, {255, 254, 128, 127, 1, 0}},
        {{"--threshold", "128", "--invert"}, {255, 255, 255, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The levels must not depend on the format, so both files are held against the same list,
        // each through its own reader.
        for (const char* format : {"bmp", "png"}) {
            std::vector<std::string> arguments = c.Options;
            arguments.insert(arguments.end(), {"--format", format, input});
            SCOPED_TRACE(::testing::PrintToString(arguments));
            ASSERT_EQ(0, Run(arguments)) << Err.str();
            EXPECT_EQ(c.Levels, format == std::string("png") ? PngMaskLevels(Dir.File("in.mask.png"))
                                                             : MaskAlpha(Dir.File("in.mask.bmp")));
        }
    }
}

// A large image with a width that needs row padding, in both formats: every
// level from libpng, the BMP file byte for byte as the window saves it, the
// PNG file a fraction of its size.
TEST_F(BatchTest, LargeImagesGiveWholeMasksInBothFormats) {
    // A row of 1001 pixels at 3 bytes each is 3003 bytes, which BMP pads to 3004; a reader or
    // writer that ignored the padding would shift each row after the first.
    const int width = 1001, height = 701;
    std::vector<testsupport::Bytes> rows;
    for (int y = 0; y < height; ++y) {
        testsupport::Bytes row;
        // The alpha changes slowly across and down and wraps at 256: the last pixel has 1000 / 4 +
        // 700 / 3 = 250 + 233 = 483, stored as 227. The sums cover each level from 0 to 255.
        for (int x = 0; x < width; ++x) row.insert(row.end(), {uint8_t(x), uint8_t(y), 7, uint8_t(x / 4 + y / 3)});
        rows.push_back(row);
    }
    const Bytes file = testsupport::PngBuilder().Ihdr(width, height, 8, 6).ImageData(testsupport::FilterNoneRows(rows)).Iend().Build();
    const std::string input = Write("big.png", file);
    // With no format named the mask is a BMP, so the two runs write different files and both
    // remain for the comparisons.
    ASSERT_EQ(0, Run({input})) << Err.str();
    ASSERT_EQ(0, Run({"--format", "png", input})) << Err.str();
    const std::vector<uint8_t> expected = batchtest::LibpngAlpha(file);
    EXPECT_EQ(expected, MaskAlpha(Dir.File("big.mask.bmp")));
    EXPECT_EQ(expected, PngMaskLevels(Dir.File("big.mask.png")));

    // Makes the same mask by the window's route, which loads the whole image and extracts into
    // bitmaps, to hold the batch command's file against it.
    TPNGObject png;
    png.LoadFromFile(input);
    TBitmap work, windowMask;
    ASSERT_TRUE(ExtractAlphaMask(&png, &work, &windowMask));
    windowMask.SaveToFile(Dir.File("window.bmp"));
    const Bytes bmp = testsupport::ReadBytes(Dir.File("big.mask.bmp"));
    EXPECT_TRUE(bmp == testsupport::ReadBytes(Dir.File("window.bmp")));
    // The BMP is about 2.1 million bytes, 701 rows of 3004, so the PNG has to stay under roughly
    // 210,000.
    EXPECT_LT(testsupport::ReadBytes(Dir.File("big.mask.png")).size() * 10, bmp.size());
}

// With --alpha-only a palette image is refused even though its tRNS chunk makes an entry
// transparent; the message carries its colour type, 3. The refusal sets the status to 1 but
// doesn't end the run: the RGBA image after it still gets its mask, and without a message.
TEST_F(BatchTest, AlphaOnlyKeepsTheWindowsRule) {
    const std::string palette =
        Write("palette.png", OneRowPng(8, 3, {0, 1}, 1, {{"PLTE", kPalette4}, {"tRNS", {0}}}));
    const std::string rgba = Write("rgba.png", testsupport::RgbaPng({{{1, 2, 3, 4}}}));
    EXPECT_EQ(1, Run({"--alpha-only", palette, rgba}));
    EXPECT_EQ(palette + ": " + Format(SNoAlphaChannel, 3) + "\n", Err.str());
    EXPECT_EQ((std::vector<uint8_t>{4}), MaskAlpha(Dir.File("rgba.mask.bmp")));
    // The same file without the option gives a mask: the chunk's single byte sets entry 0 to alpha
    // 0, and entry 1, which it doesn't list, is 255.
    EXPECT_EQ(0, Run({palette}));
    EXPECT_EQ((std::vector<uint8_t>{0, 255}), MaskAlpha(Dir.File("palette.mask.bmp")));
}
