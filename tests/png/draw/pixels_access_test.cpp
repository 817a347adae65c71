// Row pointers and pixel reads: orientation, bounds, images without header
// or storage, and the colour each stored format reads as.
#include <gtest/gtest.h>

#include "png/pngimage.h"
#include "support/bitmaps.h"
#include "support/png_builder.h"
#include "support/png_io.h"

using namespace testsupport;

namespace {

// Each channel keeps only the low eight bits, so (299, 299) gives {43, 43, 0} and (17, 5) gives
// {17, 5, 20}. Adjacent columns differ in red and adjacent rows in green, which exposes a shifted
// or flipped read.
Rgb GradientAt(int x, int y) { return {uint8_t(x), uint8_t(y), uint8_t(x ^ y)}; }

// A 300 x 300 RGB image whose pixel (x, y) is GradientAt(x, y).
Bytes GradientPng() {
    // At 300 pixels a side, coordinates go beyond 255, so an implementation that kept them in one
    // byte would be caught at the borders.
    std::vector<Bytes> rows;
    for (int y = 0; y < 300; ++y) {
        Bytes row;
        for (int x = 0; x < 300; ++x) {
            const Rgb c = GradientAt(x, y);
            row.insert(row.end(), {c.R, c.G, c.B});
        }
        rows.push_back(row);
    }
    return PngBuilder().Ihdr(300, 300, 8, 2).ImageData(FilterNoneRows(rows)).Iend().Build();
}

TEST(PixelColor, ReadsInsideTheImageAndBlackOutside) {
    TPNGObject png;
    ReadPng(png, GradientPng());
    EXPECT_EQ(RgbOf(png.PixelColor(299, 299)), GradientAt(299, 299));
    EXPECT_EQ(RgbOf(png.PixelColor(0, 299)), GradientAt(0, 299));
    EXPECT_EQ(RgbOf(png.PixelColor(17, 5)), GradientAt(17, 5));
    // The pairs lie just past each edge and past the far corner. The last has an x so large that
    // its byte offset, 3 * 2^30, no longer fits a signed 32-bit integer, so the bounds check has
    // to come before any address arithmetic.
    for (auto [x, y] : {std::pair{300, 0}, {-1, 0}, {0, 300}, {0, -1}, {300, 300}, {1 << 30, 1}})
        EXPECT_EQ(png.PixelColor(x, y), 0) << x << "," << y;
}

TEST(PixelColor, WritesOutsideTheImageChangeNothing) {
    TPNGObject png;
    ReadPng(png, GradientPng());
    const TChunkIHDR* header = png.HeaderChunk();
    // Copies whole strides rather than just the pixels, so a stray write into another row or into
    // row padding would also show.
    const Bytes before(header->ImageBits, header->ImageBits + size_t(header->RowStride) * 300);
    // White occurs nowhere in the gradient, since red and green of 255 give a blue of 0. A white
    // pixel written over any other pixel would therefore change the storage.
    for (auto [x, y] : {std::pair{300, 0}, {-1, 0}, {0, 300}, {0, -1}, {-1, -1}})
        png.SetPixelColor(x, y, clWhite);
    EXPECT_EQ(Bytes(header->ImageBits, header->ImageBits + size_t(header->RowStride) * 300), before);
}

TEST(PixelRows, ColourRowsAreBottomUpAndAlphaRowsTopDown) {
    Bytes row0{1, 2, 3, 4, 5, 6, 7, 8}, row1{9, 10, 11, 12, 13, 14, 15, 16}, row2(8, 200);
    TPNGObject png;
    ReadPng(png, PngBuilder().Ihdr(2, 3, 8, 6).ImageData(FilterNoneRows({row0, row1, row2})).Iend().Build());
    const TChunkIHDR* header = png.HeaderChunk();
    // With three rows, row 2 sits at the start of the storage and row 0 two strides further on.
    // Code that walks down the picture must step backwards through memory.
    EXPECT_EQ(png.PixelRow(2), header->ImageBits);
    EXPECT_EQ(png.PixelRow(0), header->ImageBits + 2 * header->RowStride);
    EXPECT_GT(png.PixelRow(0), png.PixelRow(1));
    // Pixel 1 of row 1 as blue, green, red.
    EXPECT_EQ(png.PixelRow(1)[3], 15);
    EXPECT_EQ(png.PixelRow(1)[4], 14);
    EXPECT_EQ(png.PixelRow(1)[5], 13);

    EXPECT_EQ(png.AlphaRow(0), header->AlphaPlane);
    // The alpha plane has one byte per pixel and no padding here, so the second row starts at the
    // width, 2. The plane begins 4, 8, 12, 16, taken from every fourth byte of the image data.
    EXPECT_EQ(png.AlphaRow(1), header->AlphaPlane + 2);
    EXPECT_EQ(png.AlphaRow(0)[1], 8);
    EXPECT_EQ(png.AlphaRow(1)[0], 12);
}

TEST(PixelRows, NoAlphaRowWithoutAnAlphaChannel) {
    // Transparency from a tRNS chunk does not create an alpha plane: the cases are a colour key
    // for RGB, one for grey, a palette alpha, and RGB with no tRNS, where the empty list leaves
    // the chunk out.
    const struct {
        uint8_t ColorType;
        Bytes Trns;
    } cases[] = {{2, {0, 1, 0, 2, 0, 3}}, {0, {0, 9}}, {3, {0}}, {2, {}}};
    for (const auto& c : cases) {
        PngBuilder builder;
        builder.Ihdr(1, 1, 8, c.ColorType);
        // PNG requires the palette before tRNS and before the image data, so the order of these
        // builder calls matters.
        if (c.ColorType == 3) builder.Chunk("PLTE", PaletteBody({{1, 2, 3}}));
        if (!c.Trns.empty()) builder.Chunk("tRNS", c.Trns);
        builder.ImageData(FilterNoneRows({Bytes(c.ColorType == 2 ? 3 : 1, 0)})).Iend();
        TPNGObject png;
        ReadPng(png, builder.Build());
        EXPECT_EQ(png.AlphaRow(0), nullptr) << "colour type " << int(c.ColorType);
        EXPECT_NE(png.PixelRow(0), nullptr);
    }
}

// Row access needs a header and raises without one, while pixel access treats each coordinate as
// outside: reads give 0 and writes do nothing.
TEST(PixelAccess, WithoutHeaderRowsRaiseAndPixelsAreOutside) {
    TPNGObject png;
    EXPECT_THROW(png.PixelRow(0), EPNGHeaderNotPresent);
    EXPECT_THROW(png.AlphaRow(0), EPNGHeaderNotPresent);
    EXPECT_EQ(png.PixelColor(0, 0), 0);
    EXPECT_NO_THROW(png.SetPixelColor(0, 0, clRed));
}

// After a failed header read the header has no storage: every coordinate
// is outside and the row accessors give null.
TEST(PixelAccess, WithoutStorageNothingIsTouched) {
    TPNGObject png;
    // The unknown interlace method 7 stops the read after the header is in place, which is why
    // HasHeader holds below although there are no pixels.
    EXPECT_THROW(ReadPng(png, PngBuilder().Chunk("IHDR", IhdrBody(4, 4, 8, 6, 0, 0, 7)).Iend().Build()),
                 EPNGUnknownInterlace);
    ASSERT_TRUE(png.HasHeader());
    EXPECT_EQ(png.PixelColor(0, 0), 0);
    EXPECT_NO_THROW(png.SetPixelColor(1, 1, clRed));
    EXPECT_EQ(png.PixelRow(0), nullptr);
    EXPECT_EQ(png.AlphaRow(0), nullptr);
    // These helpers are called directly, not through PixelColor or SetPixelColor, so they must
    // cope with absent storage themselves.
    EXPECT_EQ(ReadPackedPixel(&png, 0, 0), 0);
    EXPECT_EQ(ReadRgbPixel(&png, 0, 0), 0);
    EXPECT_NO_THROW(WriteRgbPixel(&png, 0, 0, clRed));
    EXPECT_NO_THROW(WritePackedPixel(&png, 0, 0, clRed));
}

TEST(PixelColor, GreyPixelsReadAsTheirColourTableEntry) {
    // Samples are widened to eight bits: times 255 at depth 1, 85 at depth 2 and 17 at depth 4. At
    // depth 16 only the high byte counts, so 0x40FF gives 64, where rounding would give 65.
    const struct {
        uint8_t BitDepth;
        std::vector<uint16_t> Samples;
        std::vector<int> Levels;  // the grey of each sample before gamma
    } cases[] = {
        {1, {0, 1, 1, 0}, {0, 255, 255, 0}},
        {2, {0, 1, 2, 3}, {0, 85, 170, 255}},
        {4, {0, 5, 10, 15}, {0, 85, 170, 255}},
        {8, {0, 64, 128, 255}, {0, 64, 128, 255}},
        {16, {0x00FF, 0x40FF, 0x8000, 0xFFFF}, {0, 64, 128, 255}},
    };
    // Zero means no gAMA chunk; 100000 is how PNG stores a gamma of 1.0.
    for (uint32_t gamma : {0u, 100000u}) {
        for (const auto& c : cases) {
            PngBuilder builder;
            builder.Ihdr(4, 1, c.BitDepth, 0);
            if (gamma) builder.Chunk("gAMA", GamaBody(gamma));
            builder.ImageData(FilterNoneRows({PackRow(c.Samples, c.BitDepth)})).Iend();
            TPNGObject png;
            ReadPng(png, builder.Build());
            for (int x = 0; x < 4; ++x) {
                // Looking the level up in the image's own table lets one expectation serve both
                // gamma settings.
                const uint8_t g = png.GammaLut[c.Levels[x]];
                EXPECT_EQ(RgbOf(png.PixelColor(x, 0)), (Rgb{g, g, g}))
                    << "bit depth " << int(c.BitDepth) << " gamma " << gamma << " x " << x;
            }
        }
    }
}

// The colour table already holds the gamma-corrected palette: an indexed
// pixel reads as its entry, corrected once, agreeing with what is drawn.
TEST(PixelColor, IndexedPixelsReadAsTheirCorrectedPaletteEntry) {
    TPNGObject png;
    ReadPng(png, PngBuilder()
                     .Ihdr(2, 1, 8, 3)
                     .Chunk("gAMA", GamaBody(100000))
                     .Chunk("PLTE", PaletteBody({{128, 64, 0}, {1, 2, 255}}))
                     .ImageData(FilterNoneRows({{1, 0}}))
                     .Iend()
                     .Build());
    const uint8_t* lut = png.GammaLut;
    // Pins the table to a real correction. With an identity table, a missing or repeated
    // correction would go unnoticed; here a second pass would turn 186 into lut[186].
    ASSERT_EQ(lut[128], 186);
    EXPECT_EQ(RgbOf(png.PixelColor(1, 0)), (Rgb{186, lut[64], 0}));
    EXPECT_EQ(RgbOf(png.PixelColor(0, 0)), (Rgb{lut[1], lut[2], 255}));
    auto bitmap = PatternBitmap(2, 1);
    // Drawing the image checks that reading a pixel and rendering it agree on the colour.
    png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 2, 1));
    EXPECT_EQ(BitmapPixel(*bitmap, 1, 0), RgbOf(png.PixelColor(1, 0)));
}

TEST(PixelColor, IndexPastThePaletteRaisesAndNoPaletteReadsBlack) {
    TPNGObject png;
    ReadPng(png, PngBuilder()
                     .Ihdr(2, 1, 4, 3)
                     .Chunk("PLTE", PaletteBody({{9, 9, 9}, {5, 6, 7}}))
                     .ImageData(FilterNoneRows({PackRow({1, 2}, 4)}))
                     .Iend()
                     .Build());
    EXPECT_EQ(RgbOf(png.PixelColor(0, 0)), (Rgb{5, 6, 7}));
    // Index 2 fits in four bits but the palette has only entries 0 and 1, so the read raises
    // instead of giving black.
    EXPECT_THROW(png.PixelColor(1, 0), EPngError);

    TChunk* palette = png.ChunkList->FindByClass(&TChunkPLTE::ClassInfo);
    // The chunk is taken off the list before it is deleted, so the list never holds a dangling
    // pointer and does not free it again. With no palette left, even the index that raised above
    // reads as black.
    png.ChunkList->RemoveItem(palette);
    delete palette;
    EXPECT_EQ(png.PixelColor(0, 0), 0);
    EXPECT_EQ(png.PixelColor(1, 0), 0);
}

TEST(PixelColor, GreyWithAlphaReadsItsGreyEntry) {
    TPNGObject png;
    ReadPng(png, PngBuilder()
                     .Ihdr(2, 1, 8, 4)
                     .Chunk("gAMA", GamaBody(100000))
                     .ImageData(FilterNoneRows({{128, 0, 30, 255}}))
                     .Iend()
                     .Build());
    // The row holds grey and alpha in pairs. Pixel 0 has grey 128 and alpha 0, and still reads as
    // the corrected 186: alpha has no influence on the colour returned.
    EXPECT_EQ(RgbOf(png.PixelColor(0, 0)), (Rgb{186, 186, 186}));
    const uint8_t g = png.GammaLut[30];
    EXPECT_EQ(RgbOf(png.PixelColor(1, 0)), (Rgb{g, g, g}));
}

}  // namespace
