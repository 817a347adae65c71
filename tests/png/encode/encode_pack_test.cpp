// Row and pass packing: for every colour type and bit depth, with and
// without a gAMA chunk, the samples a write puts into its rows, plain and
// Adam7, derived from the samples of the file the image was read from.
#include <gtest/gtest.h>

#include "png/pngimage.h"
#include "support/adam7.h"
#include "support/chunk_parser.h"
#include "support/color_formats.h"
#include "support/libpng_reader.h"
#include "support/png_builder.h"
#include "support/png_io.h"
#include "support/sample_image.h"
#include "support/scanlines.h"
#include "support/storage_view.h"

using namespace testsupport;

namespace {

// gamma 1.0, so that the gamma tables are far from the identity
const uint32_t LinearGamma = 100000;

struct TestImage {
    uint32_t Width, Height;
    int ColorType, BitDepth;
    std::vector<std::vector<uint16_t>> Samples;  // per row: x * channels + c
    Bytes Palette;
    Bytes File;
};

TestImage MakeImage(int colorType, int bitDepth, uint32_t width, uint32_t height, bool withGamma) {
    TestImage image{width, height, colorType, bitDepth, {}, {}, {}};
    const int channels = Channels(colorType);
    const uint32_t maxSample = bitDepth == 16 ? 0xFFFF : (1u << bitDepth) - 1;
    Bytes raw;
    for (uint32_t y = 0; y < height; ++y) {
        const Bytes noise = NoiseBytes(size_t(width) * channels * 2, y * 31 + uint32_t(colorType * 17 + bitDepth));
        std::vector<uint16_t> row;
        for (size_t i = 0; i < size_t(width) * channels; ++i)
            row.push_back(uint16_t((noise[2 * i] << 8 | noise[2 * i + 1]) % (maxSample + 1)));
        image.Samples.push_back(row);
        raw.push_back(0);
        const Bytes packed = PackRow(row, bitDepth);
        raw.insert(raw.end(), packed.begin(), packed.end());
    }
    PngBuilder builder;
    builder.Ihdr(width, height, uint8_t(bitDepth), uint8_t(colorType));
    if (withGamma) builder.Chunk("gAMA", GamaBody(LinearGamma));
    if (colorType == 3) {
        image.Palette = NoiseBytes(size_t(3) << bitDepth, 77);
        builder.Chunk("PLTE", image.Palette);
    }
    image.File = builder.ImageData(raw).Iend().Build();
    return image;
}

// The samples the component writes for image row y, by the rules of
// packing: 16-bit samples as their high byte followed by 0, colour samples
// of RGB images through GammaLut when read and InverseGammaLut when written,
// grey, alpha and palette samples as read, 2-bit images as their stored
// 4-bit pixels.
std::vector<uint16_t> ExpectedSamples(const TestImage& image, const TPNGObject& png, uint32_t y) {
    const int channels = Channels(image.ColorType);
    const TChunkIHDR* header = png.HeaderChunk();
    std::vector<uint16_t> out;
    for (uint32_t x = 0; x < image.Width; ++x)
        for (int c = 0; c < channels; ++c) {
            const uint16_t s = image.Samples[y][x * channels + c];
            const bool colour = (image.ColorType == 2 || image.ColorType == 6) && c < 3;
            const uint8_t high = uint8_t(image.BitDepth == 16 ? s >> 8 : s);
            const uint8_t mapped = colour ? png.InverseGammaLut[png.GammaLut[high]] : high;
            if (image.BitDepth == 16) out.push_back(uint16_t(mapped << 8));
            else if (image.BitDepth == 8) out.push_back(mapped);
            else if (image.BitDepth == 2 && image.ColorType == 0)
                out.push_back((header->ImageRow(y)[x / 2] >> (x % 2 ? 0 : 4)) & 15);
            else out.push_back(s);
        }
    return out;
}

TEST(Packing, EveryFormatPlainAndAdam7WithAndWithoutGamma) {
    for (const ColorFormat& format : AllFormats)
        for (bool withGamma : {false, true}) {
            SCOPED_TRACE("colour type " + std::to_string(format.ColorType) + ", bit depth " +
                         std::to_string(format.BitDepth) + (withGamma ? ", with gAMA" : ""));
            const TestImage image = MakeImage(format.ColorType, format.BitDepth, 13, 9, withGamma);
            auto png = LoadPng(image.File);
            png->EncodeFilters = pfNone;
            const int writtenDepth = format.BitDepth == 2 ? 4 : format.BitDepth;
            std::vector<std::vector<uint16_t>> expected;
            bool mapped = false;
            for (uint32_t y = 0; y < image.Height; ++y) {
                expected.push_back(ExpectedSamples(image, *png, y));
                mapped = mapped || expected.back() != image.Samples[y];
            }
            // RGB samples with a gAMA chunk do not survive unchanged.
            if (withGamma && (format.ColorType == 2 || format.ColorType == 6)) {
                EXPECT_TRUE(mapped);
            }

            for (uint8_t interlace : {0, 1}) {
                SCOPED_TRACE(interlace ? "Adam7" : "plain");
                png->InterlaceOnWrite = interlace;
                const std::vector<ChunkRecord> chunks = ParseChunks(WritePng(*png));
                ASSERT_GE(chunks.size(), 3u);
                EXPECT_EQ(chunks[0].Data,
                          IhdrBody(13, 9, uint8_t(writtenDepth), format.ColorType, 0, 0, interlace));
                Bytes raw;
                std::vector<Scanline> lines;
                ASSERT_TRUE(InflateImageData(chunks, raw));
                ASSERT_TRUE(SplitScanlines(raw, 13, 9, format.ColorType, writtenDepth, interlace == 1, lines));
                size_t line = 0;
                const int channels = Channels(format.ColorType);
                for (int pass = 0; pass < (interlace ? 7 : 1); ++pass) {
                    const Pass p = interlace ? Adam7[pass] : WholeImage;
                    for (uint32_t y = p.Row; y < image.Height; y += p.RowStep) {
                        std::vector<uint16_t> samples;
                        for (uint32_t x = p.Column; x < image.Width; x += p.ColumnStep)
                            for (int c = 0; c < channels; ++c) samples.push_back(expected[y][x * channels + c]);
                        ASSERT_LT(line, lines.size());
                        EXPECT_EQ(lines[line].Data, PackRow(samples, writtenDepth))
                            << "pass " << pass << ", row " << y;
                        ++line;
                    }
                }
                EXPECT_EQ(line, lines.size());
                if (format.ColorType == 3) {
                    Bytes palette;
                    for (uint8_t v : image.Palette) palette.push_back(png->InverseGammaLut[png->GammaLut[v]]);
                    EXPECT_EQ(chunks[withGamma ? 2 : 1].Data, palette);
                }
            }
        }
}

// An image read with a gAMA chunk and written again reads back as the same
// stored image, plain and Adam7, and a second write gives the same bytes.
TEST(Packing, ImagesWithGammaSurviveRepeatedRoundTrips) {
    for (const ColorFormat& format :
         {ColorFormat{2, 8}, ColorFormat{2, 16}, ColorFormat{6, 8}, ColorFormat{6, 16}, ColorFormat{3, 8}})
        for (uint8_t interlace : {0, 1}) {
            SCOPED_TRACE("colour type " + std::to_string(format.ColorType) + ", bit depth " +
                         std::to_string(format.BitDepth) + (interlace ? ", Adam7" : ""));
            auto first = LoadPng(MakeImage(format.ColorType, format.BitDepth, 13, 9, true).File);
            first->InterlaceOnWrite = interlace;
            const Bytes written = WritePng(*first);
            auto second = LoadPng(written);
            EXPECT_TRUE(SameStoredImage(*first, *second));
            EXPECT_EQ(WritePng(*second), written);
        }
}

// Adam7 passes without columns or rows carry nothing: an image one pixel
// wide has rows in the standard's passes 1, 3, 5 and 7 only; a 1 x 1 image
// has one row, in pass 1.
TEST(Packing, Adam7LeavesOutEmptyPasses) {
    for (uint32_t height : {1u, 9u}) {
        SCOPED_TRACE("height " + std::to_string(height));
        const TestImage image = MakeImage(0, 8, 1, height, false);
        auto png = LoadPng(image.File);
        png->InterlaceOnWrite = 1;
        Bytes raw;
        std::vector<Scanline> lines;
        ASSERT_TRUE(InflateImageData(ParseChunks(WritePng(*png)), raw));
        ASSERT_TRUE(SplitScanlines(raw, 1, height, 0, 8, true, lines));
        std::vector<int> passes;
        for (const Scanline& line : lines)
            if (passes.empty() || passes.back() != line.Pass) passes.push_back(line.Pass);
        EXPECT_EQ(passes, (height == 1 ? std::vector<int>{0} : std::vector<int>{0, 2, 4, 6}));
        if (height == 1) {
            EXPECT_EQ(lines.size(), 1u);
        }
    }
}

// Narrow and odd widths around the blocks of four pixels that fast packers
// take: what libpng reads back is what was read in.
TEST(Packing, EveryWidthOfColourRowsReadsBackWithLibpng) {
    for (int colorType : {2, 6})
        for (uint32_t width = 1; width <= 11; ++width) {
            SCOPED_TRACE("colour type " + std::to_string(colorType) + ", width " + std::to_string(width));
            const TestImage image = MakeImage(colorType, 8, width, 3, false);
            auto png = LoadPng(image.File);
            const LibpngImage back = ReadWithLibpng(WritePng(*png));
            ASSERT_TRUE(back.Ok) << back.Error;
            for (uint32_t y = 0; y < 3; ++y) ASSERT_EQ(back.RowSamples(y), image.Samples[y]) << "row " << y;
        }
}

}  // namespace
