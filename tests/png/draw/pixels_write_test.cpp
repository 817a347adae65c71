// Pixel writes: RGB stores the colour, packed formats store the nearest
// entry they can hold and touch no other pixel's bits, grey with alpha
// stores the nearest grey; no write changes the alpha plane.
#include <gtest/gtest.h>

#include "png/pngimage.h"
#include "support/png_builder.h"
#include "support/png_io.h"
#include "support/storage_view.h"

using namespace testsupport;

namespace {

Bytes StorageOf(const TPNGObject& png) { return BitmapBytes(png.HeaderChunk()); }
Bytes AlphaOf(const TPNGObject& png) { return AlphaBytes(png.HeaderChunk()); }

TEST(SetPixelColor, RgbStoresTheColourAndKeepsTheAlpha) {
    TPNGObject png;
    ReadPng(png, PngBuilder()
                     .Ihdr(2, 2, 8, 6)
                     .ImageData(FilterNoneRows({{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}))
                     .Iend()
                     .Build());
    const Bytes alpha = AlphaOf(png);
    png.SetPixelColor(1, 0, ColorOf({200, 100, 50}));
    EXPECT_EQ(RgbOf(png.PixelColor(1, 0)), (Rgb{200, 100, 50}));
    EXPECT_EQ(RgbOf(png.PixelColor(0, 0)), (Rgb{1, 2, 3}));
    EXPECT_EQ(RgbOf(png.PixelColor(1, 1)), (Rgb{13, 14, 15}));
    EXPECT_EQ(AlphaOf(png), alpha);
}

TEST(SetPixelColor, RgbStoresWhatASystemColourStandsFor) {
    TPNGObject png;
    ReadPng(png, PngBuilder().Ihdr(1, 1, 8, 2).ImageData(FilterNoneRows({{0, 0, 0}})).Iend().Build());
    png.SetPixelColor(0, 0, clBtnFace);
    EXPECT_EQ(png.PixelColor(0, 0), ColorToRGB(clBtnFace));
    EXPECT_NE(ColorToRGB(clBtnFace), clBtnFace);
}

// An indexed image of the bit depth with the palette; its pixels are given.
Bytes IndexedPng(uint8_t bitDepth, const std::vector<Rgb>& palette, const std::vector<uint16_t>& pixels,
                 uint32_t gamma = 0) {
    PngBuilder builder;
    builder.Ihdr(uint32_t(pixels.size()), 1, bitDepth, 3);
    if (gamma) builder.Chunk("gAMA", GamaBody(gamma));
    builder.Chunk("PLTE", PaletteBody(palette));
    return builder.ImageData(FilterNoneRows({PackRow(pixels, bitDepth)})).Iend().Build();
}

TEST(SetPixelColor, IndexedStoresTheNearestCorrectedPaletteColour) {
    TPNGObject png;
    ReadPng(png, IndexedPng(8, {{0, 0, 0}, {128, 128, 128}, {250, 10, 10}, {255, 255, 255}}, {0, 0, 0}, 100000));
    // Palette colours as the image shows them.
    const uint8_t* lut = png.GammaLut;
    png.SetPixelColor(0, 0, ColorOf({240, 30, 20}));
    EXPECT_EQ(RgbOf(png.PixelColor(0, 0)), (Rgb{lut[250], lut[10], lut[10]}));
    png.SetPixelColor(1, 0, ColorOf({190, 180, 185}));  // nearest to the shown grey 186
    EXPECT_EQ(RgbOf(png.PixelColor(1, 0)), (Rgb{186, 186, 186}));
    png.SetPixelColor(2, 0, clWhite);
    EXPECT_EQ(png.PixelColor(2, 0), clWhite);
}

TEST(SetPixelColor, FourBitPixelOneChangesOnlyTheLowNibble) {
    TPNGObject png;
    ReadPng(png, IndexedPng(4, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {3, 2, 1}));
    const Bytes before = StorageOf(png);
    ASSERT_EQ(before[0], 0x32);
    png.SetPixelColor(1, 0, clRed);
    Bytes after = StorageOf(png);
    EXPECT_EQ(after[0], 0x31);
    after[0] = before[0];
    EXPECT_EQ(after, before);
}

// All 256 GDI palette entries take part, and those past the palette are
// black: black written into a 1-bit image whose two colours are not black
// must still store one of those two, in its own bit only.
TEST(SetPixelColor, NearestEntryBeyondTheBitDepthFallsBackToTheUsableEntries) {
    TPNGObject png;
    ReadPng(png, IndexedPng(1, {{255, 0, 0}, {0, 200, 0}}, {0, 1, 0, 0, 1, 1, 0, 1, 0}));
    const Bytes before = StorageOf(png);
    png.SetPixelColor(2, 0, clBlack);
    EXPECT_EQ(RgbOf(png.PixelColor(2, 0)), (Rgb{0, 200, 0}));  // nearer to black than red
    Bytes after = StorageOf(png);
    EXPECT_EQ(after[0], before[0] | 0x20);
    after[0] = before[0];
    EXPECT_EQ(after, before);
}

// A palette shorter than the bit depth allows: the stored index stays
// inside the palette, so the pixel still reads.
TEST(SetPixelColor, NeverStoresAnIndexPastThePalette) {
    TPNGObject png;
    ReadPng(png, IndexedPng(4, {{255, 0, 0}, {0, 255, 0}, {250, 250, 250}}, {2, 2}));
    png.SetPixelColor(0, 0, ColorOf({5, 0, 0}));
    EXPECT_NO_THROW(png.PixelColor(0, 0));
    EXPECT_EQ(RgbOf(png.PixelColor(0, 0)), (Rgb{255, 0, 0}));
    EXPECT_EQ(RgbOf(png.PixelColor(1, 0)), (Rgb{250, 250, 250}));
}

TEST(SetPixelColor, GreyStoresTheNearestGreyOfItsRamp) {
    TPNGObject png;
    ReadPng(png, PngBuilder()
                     .Ihdr(3, 1, 2, 0)
                     .ImageData(FilterNoneRows({PackRow({0, 0, 3}, 2)}))
                     .Iend()
                     .Build());
    png.SetPixelColor(0, 0, ColorOf({180, 160, 170}));  // nearest of 0, 85, 170, 255
    EXPECT_EQ(RgbOf(png.PixelColor(0, 0)), (Rgb{170, 170, 170}));
    png.SetPixelColor(1, 0, ColorOf({84, 86, 85}));
    EXPECT_EQ(RgbOf(png.PixelColor(1, 0)), (Rgb{85, 85, 85}));
    EXPECT_EQ(RgbOf(png.PixelColor(2, 0)), (Rgb{255, 255, 255}));
}

// Grey with alpha: the stored byte is the ramp entry nearest to
// (r + g + b) / 3 rounded; the alpha stays.
TEST(SetPixelColor, GreyWithAlphaStoresTheNearestGreyAndKeepsTheAlpha) {
    TPNGObject png;
    ReadPng(png, PngBuilder()
                     .Ihdr(3, 1, 8, 4)
                     .ImageData(FilterNoneRows({{1, 11, 2, 22, 3, 33}}))
                     .Iend()
                     .Build());
    const Bytes alpha = AlphaOf(png);
    png.SetPixelColor(0, 0, ColorOf({10, 20, 31}));  // 61 / 3 = 20.3
    png.SetPixelColor(1, 0, ColorOf({10, 20, 32}));  // 62 / 3 = 20.7
    png.SetPixelColor(2, 0, clWhite);
    EXPECT_EQ(StorageOf(png)[0], 20);
    EXPECT_EQ(StorageOf(png)[1], 21);
    EXPECT_EQ(StorageOf(png)[2], 255);
    EXPECT_EQ(AlphaOf(png), alpha);
}

TEST(SetPixelColor, GreyWithAlphaMatchesTheGammaMappedRamp) {
    TPNGObject png;
    ReadPng(png, PngBuilder()
                     .Ihdr(1, 1, 8, 4)
                     .Chunk("gAMA", GamaBody(100000))
                     .ImageData(FilterNoneRows({{0, 77}}))
                     .Iend()
                     .Build());
    png.SetPixelColor(0, 0, ColorOf({186, 186, 186}));
    const uint8_t stored = StorageOf(png)[0];
    EXPECT_EQ(png.GammaLut[stored], 186);
    EXPECT_EQ(RgbOf(png.PixelColor(0, 0)), (Rgb{186, 186, 186}));
    EXPECT_EQ(AlphaOf(png)[0], 77);
}

}  // namespace
