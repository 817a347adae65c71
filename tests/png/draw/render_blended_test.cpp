// Blended drawing of images with alpha: the integer blend, the grey and
// indexed sources, the image's own size, and what happens when a palette
// entry is missing.
#include <gtest/gtest.h>

#include "png/pngimage.h"
#include "support/bitmaps.h"
#include "support/gdi_balance.h"
#include "support/png_builder.h"
#include "support/png_io.h"
#include "support/small_pngs.h"

using namespace testsupport;

namespace {

// Draws small PNGs with partial transparency onto prepared bitmaps and compares the resulting
// pixels with values worked out by hand or by the Blend helper. Each test builds a file in memory,
// loads it into a TPNGObject, draws it with RenderTo or Canvas()->Draw and reads the bitmap back
// with BitmapPixel. A flat background keeps the arithmetic easy to follow, while a patterned one,
// known through PatternAt, exposes pixels touched outside the image. The shared fixture also
// checks that GDI objects made while drawing are released.
class Blending : public GdiBalanceTest {};

// A channel becomes (image * alpha + background * (255 - alpha) + 255) >> 8. Adding 255 before the
// shift makes both ends exact: at alpha 255 the value 99 gives 99 * 255 + 255 = 99 * 256, which
// shifts back to 99, where 98 would come out without it. At alpha 0 the background survives in the
// same way.
TEST_F(Blending, UsesTheIntegerFormulaExactAtBothEndsOfAlpha) {
    TPNGObject png;
    ReadPng(png, RgbaPng({{{200, 100, 0, 128}, {9, 99, 199, 255}, {9, 99, 199, 0}, {255, 255, 255, 1}}}));
    auto bitmap = SolidBitmap(4, 1, {0, 50, 255});
    png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 4, 1));
    // (200*128 + 0*127 + 255) >> 8 = 100; (100*128 + 50*127 + 255) >> 8 = 75;
    // (0*128 + 255*127 + 255) >> 8 = 127.
    EXPECT_EQ(BitmapPixel(*bitmap, 0, 0), (Rgb{100, 75, 127}));
    EXPECT_EQ(BitmapPixel(*bitmap, 1, 0), (Rgb{9, 99, 199}));  // alpha 255: the image
    EXPECT_EQ(BitmapPixel(*bitmap, 2, 0), (Rgb{0, 50, 255}));  // alpha 0: the background
    // (255 + 0*254 + 255) >> 8 = 1; (255 + 50*254 + 255) >> 8 = 51; (255 + 255*254 + 255) >> 8 = 255.
    EXPECT_EQ(BitmapPixel(*bitmap, 3, 0), (Rgb{1, 51, 255}));
}

TEST_F(Blending, IsDrawnAtTheImagesOwnSizeWhateverTheRectangle) {
    TPNGObject png;
    ReadPng(png, RgbaPng({{{1, 2, 3, 255}, {4, 5, 6, 255}}}));
    // Both rectangles start at (1, 1), one narrower than the 2 x 1 image and one larger, so only
    // the corner may matter: the image is neither clipped to 1 x 1 nor stretched to 5 x 4.
    for (const TRect& rect : {Bounds(1, 1, 1, 1), Bounds(1, 1, 5, 4)}) {
        // A new bitmap for each rectangle keeps pixels left by the first drawing from passing for
        // the second.
        auto bitmap = PatternBitmap(7, 5);
        png.RenderTo(bitmap->Canvas(), rect);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                Rgb want = PatternAt(x, y);
                if (y == 1 && x == 1) want = {1, 2, 3};
                if (y == 1 && x == 2) want = {4, 5, 6};
                ASSERT_EQ(BitmapPixel(*bitmap, x, y), want) << x << "," << y;
            }
    }
}

TEST_F(Blending, CanvasDrawPutsTheImageAtThePoint) {
    TPNGObject png;
    // The second pixel is stored as black with alpha 0, so black at (3, 1) would mean that its
    // alpha was ignored.
    ReadPng(png, RgbaPng({{{10, 20, 30, 255}, {0, 0, 0, 0}}}));
    auto bitmap = PatternBitmap(5, 3);
    bitmap->Canvas()->Draw(2, 1, &png);
    EXPECT_EQ(BitmapPixel(*bitmap, 2, 1), (Rgb{10, 20, 30}));
    EXPECT_EQ(BitmapPixel(*bitmap, 3, 1), PatternAt(3, 1));
    EXPECT_EQ(BitmapPixel(*bitmap, 1, 1), PatternAt(1, 1));
}

// Grey with alpha is shown through the gamma-corrected grey ramp, as every
// grey image is (with gAMA 1.0 the grey 128 shows as 186).
TEST_F(Blending, GreyWithAlphaShowsItsColourTableEntry) {
    TPNGObject png;
    ReadPng(png, PngBuilder()
                     .Ihdr(3, 1, 8, 4)
                     .Chunk("gAMA", GamaBody(100000))
                     .ImageData(FilterNoneRows({{128, 255, 128, 0, 255, 128}}))
                     .Iend()
                     .Build());
    // The expected greys below rest on this entry, so a wrong gamma table stops the test here
    // instead of looking like a blending error.
    ASSERT_EQ(png.GammaLut[128], 186);
    auto bitmap = SolidBitmap(3, 1, {0, 100, 200});
    png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 3, 1));
    EXPECT_EQ(BitmapPixel(*bitmap, 0, 0), (Rgb{186, 186, 186}));
    EXPECT_EQ(BitmapPixel(*bitmap, 1, 0), (Rgb{0, 100, 200}));
    // White stays 255 in the ramp; at alpha 128 over {0, 100, 200} the integer formula gives {128,
    // 178, 227}.
    EXPECT_EQ(BitmapPixel(*bitmap, 2, 0), Blend({255, 255, 255}, {0, 100, 200}, 128));
}

// A palette with per-entry alpha; the tRNS chunk is shorter than the palette.
Bytes IndexedPng(uint32_t width, uint8_t bitDepth, const std::vector<std::vector<uint16_t>>& rows,
                 const Bytes& trns, const Bytes& rowPadding = {}) {
    std::vector<Bytes> packed;
    for (const auto& row : rows) {
        Bytes bytes = PackRow(row, bitDepth);
        // Padding is applied backwards from the row's end: rowPadding[0] goes into the last byte,
        // rowPadding[1] into the one before. The caller must choose bits that no pixel uses, since
        // the OR would otherwise change an index.
        for (size_t i = 0; i < rowPadding.size() && i < bytes.size(); ++i) bytes[bytes.size() - 1 - i] |= rowPadding[i];
        packed.push_back(bytes);
    }
    return PngBuilder()
        .Ihdr(width, uint32_t(rows.size()), bitDepth, 3)
        .Chunk("PLTE", PaletteBody({{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {90, 90, 90}}))
        .Chunk("tRNS", trns)
        .ImageData(FilterNoneRows(packed))
        .Iend()
        .Build();
}

TEST_F(Blending, IndexedEntriesPastTheTransparencyChunkAreOpaque) {
    TPNGObject png;
    ReadPng(png, IndexedPng(4, 8, {{0, 1, 2, 3}}, {128, 0}));
    // The alpha of 128 is what selects blending; a lone clear entry among opaque ones would make
    // the image colour-keyed.
    ASSERT_EQ(png.TransparencyKind(), tkPerPixel);
    auto bitmap = PatternBitmap(4, 1);
    png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 4, 1));
    EXPECT_EQ(BitmapPixel(*bitmap, 0, 0), Blend({255, 0, 0}, PatternAt(0, 0), 128));
    EXPECT_EQ(BitmapPixel(*bitmap, 1, 0), PatternAt(1, 0));
    EXPECT_EQ(BitmapPixel(*bitmap, 2, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(BitmapPixel(*bitmap, 3, 0), (Rgb{90, 90, 90}));
}

// Three 1-bit pixels per row whose padding bits are set: each row blends
// exactly its three pixels, once, and nothing beyond them.
TEST_F(Blending, NarrowOneBitRowsBlendOnlyTheirOwnPixels) {
    TPNGObject png;
    // Three 1-bit pixels fill the top three bits of a byte and 0x1F sets the other five: the first
    // row packs to 0x40 and becomes 0x5F. Reading on past the third pixel would find index 1 and
    // put blue into columns 3 to 5 of the wider bitmap.
    ReadPng(png, IndexedPng(3, 1, {{0, 1, 0}, {1, 1, 0}, {0, 0, 1}}, {100, 200}, {0x1F}));
    auto bitmap = PatternBitmap(6, 4);
    png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 3, 3));
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    const int index[3][3] = {{0, 1, 0}, {1, 1, 0}, {0, 0, 1}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            Rgb want = PatternAt(x, y);
            if (x < 3 && y < 3)
                want = index[y][x] ? Blend(blue, want, 200) : Blend(red, want, 100);
            EXPECT_EQ(BitmapPixel(*bitmap, x, y), want) << x << "," << y;
        }
}

TEST_F(Blending, TwoBitIndicesUseTheirPaletteEntries) {
    TPNGObject png;
    // Five 2-bit indices take two bytes, 0xE4 and 0xC0, so the last pixel tests the step into the
    // next byte.
    ReadPng(png, IndexedPng(5, 2, {{3, 2, 1, 0, 3}}, {10, 20, 30, 40}));
    auto bitmap = PatternBitmap(5, 1);
    png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 5, 1));
    const Rgb colors[4] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {90, 90, 90}};
    const uint8_t alpha[4] = {10, 20, 30, 40};
    const int index[5] = {3, 2, 1, 0, 3};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(BitmapPixel(*bitmap, x, 0), Blend(colors[index[x]], PatternAt(x, 0), alpha[index[x]])) << x;
}

// Without a palette there is no colour to look up: every pixel is black
// with the alpha of its tRNS entry.
TEST_F(Blending, IndexedImageWithoutPaletteBlendsBlack) {
    TPNGObject png;
    ReadPng(png, IndexedPng(3, 8, {{0, 1, 3}}, {64, 192}));
    TChunk* palette = png.ChunkList->FindByClass(&TChunkPLTE::ClassInfo);
    ASSERT_NE(palette, nullptr);
    // The chunk leaves the list before it is deleted, so the list never holds a dangling pointer;
    // after removal, deleting it is up to the caller.
    png.ChunkList->RemoveItem(palette);
    delete palette;

    auto bitmap = PatternBitmap(3, 1);
    EXPECT_NO_THROW(png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 3, 1)));
    EXPECT_EQ(BitmapPixel(*bitmap, 0, 0), Blend({0, 0, 0}, PatternAt(0, 0), 64));
    EXPECT_EQ(BitmapPixel(*bitmap, 1, 0), Blend({0, 0, 0}, PatternAt(1, 0), 192));
    // Index 3 lies past the two tRNS bytes and so counts as opaque, which leaves plain black.
    EXPECT_EQ(BitmapPixel(*bitmap, 2, 0), (Rgb{0, 0, 0}));
}

// An index past the palette raises; the destination stays as it was and
// every temporary GDI object is released (checked by the fixture).
TEST_F(Blending, AnIndexPastThePaletteRaisesAndLeavesTheDestination) {
    Bytes palette2 = PaletteBody({{1, 1, 1}, {2, 2, 2}});
    TPNGObject png;
    // Index 2 in the second row is the only one outside the two-entry palette. Valid pixels come
    // before it whether rows are taken from the top or the bottom, so drawing straight onto the
    // destination would leave traces there.
    ReadPng(png, PngBuilder()
                     .Ihdr(4, 2, 8, 3)
                     .Chunk("PLTE", palette2)
                     .Chunk("tRNS", {50, 60})
                     .ImageData(FilterNoneRows({{0, 1, 0, 1}, {1, 0, 2, 0}}))
                     .Iend()
                     .Build());
    auto bitmap = PatternBitmap(4, 2);
    EXPECT_THROW(png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 4, 2)), EPngError);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(BitmapPixel(*bitmap, x, y), PatternAt(x, y)) << x << "," << y;
}

TEST_F(Blending, RgbWithAlphaSixteenBitsUsesTheHighBytes) {
    Bytes row;
    // The low bytes differ from the high ones, so using the wrong half of a sample changes the
    // result; the high bytes blend to {109, 76, 68}.
    for (uint16_t s : {0x12FF, 0x3400, 0x5677, 0x80FF}) AppendBe16(row, s);
    TPNGObject png;
    ReadPng(png, PngBuilder().Ihdr(1, 1, 16, 6).ImageData(FilterNoneRows({row})).Iend().Build());
    auto bitmap = SolidBitmap(1, 1, {200, 100, 50});
    png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 1, 1));
    EXPECT_EQ(BitmapPixel(*bitmap, 0, 0), Blend({0x12, 0x34, 0x56}, {200, 100, 50}, 0x80));
}

}  // namespace
