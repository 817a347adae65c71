// Non-interlaced decoding: what each row copier writes into the bitmap and
// the alpha plane, the grey colour table, gamma, row order, and images
// without pixels.
#include <gtest/gtest.h>

#include "support/libpng_compare.h"
#include "support/png_builder.h"
#include "support/png_errors.h"
#include "support/png_io.h"
#include "support/sample_image.h"
#include "support/storage_view.h"

using namespace testsupport;

namespace {

// Builds small PNG files in memory, decodes them, and compares the stored bitmap rows, alpha plane
// and colour table with bytes worked out by hand or with what libpng decodes. Hand-written
// scanlines go through Png, which expects the filter-type byte already in front of each row.
// Chunks for its last argument come ready framed and land between IHDR and the image data, where
// PNG wants PLTE and gAMA. After a read, the tests reach the result through the header chunk. Each
// test makes its own objects, so their order does not matter.
Bytes Png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, const Bytes& raw,
          const Bytes& before = {}) {
    return PngBuilder().Ihdr(width, height, depth, colorType).Raw(before).ImageData(raw).Iend().Build();
}

// The gAMA chunk holds the gamma times 100000, so 100000 means linear samples and 70000 means 0.7.
Bytes GammaChunk(uint32_t value) { return PngBuilder(false).Chunk("gAMA", GamaBody(value)).Build(); }

// Here y counts from the top of the picture, although the rows lie bottom-up in memory. The count
// may include row padding but must not pass the row stride.
Bytes RowBytes(const TChunkIHDR* h, uint32_t y, size_t count) { return Bytes(h->ImageRow(y), h->ImageRow(y) + count); }

TEST(RowCopiers, WhatEachFormatStores) {
    struct Case {
        const char* what;
        uint8_t colorType, depth;
        uint32_t width;
        Bytes scanline;
        Bytes bitmap;  // the first bytes of the bitmap row
        Bytes alpha;
    };
    // Colour pixels are stored blue first, and 16-bit samples keep their high byte: red 0x1234
    // becomes 0x12 in the third byte. Two-bit samples widen to 4-bit cells. Grey scales them, so
    // 3, 2, 1, 0 give F, A, 5, 0, while palette indices must stay 3, 2, 1, 0 or they would select
    // other entries.
    const Case cases[] = {
        {"RGB 8", 2, 8, 1, {0x10, 0x20, 0x30}, {0x30, 0x20, 0x10}, {}},
        {"RGB 16", 2, 16, 1, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {0x9A, 0x56, 0x12}, {}},
        {"RGBA 8", 6, 8, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 7, 6, 5}, {4, 8}},
        {"RGBA 16 alpha high byte", 6, 16, 2,
         {1, 0, 2, 0, 3, 0, 0xFF, 0x00, 4, 0, 5, 0, 6, 0, 0x00, 0xFF}, {3, 2, 1, 6, 5, 4}, {0xFF, 0x00}},
        {"grey alpha 8", 4, 8, 2, {0x80, 0x40, 0x81, 0x41}, {0x80, 0x81}, {0x40, 0x41}},
        {"grey alpha 16", 4, 16, 1, {0x12, 0x34, 0xAB, 0xCD}, {0x12}, {0xAB}},
        {"grey 16", 0, 16, 3, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {0x12, 0x56, 0x9A}, {}},
        {"grey 1", 0, 1, 12, {0xA5, 0xF0}, {0xA5, 0xF0}, {}},
        {"palette 1", 3, 1, 9, {0x5A, 0x80}, {0x5A, 0x80}, {}},
        {"grey 4", 0, 4, 3, {0x1F, 0xE0}, {0x1F, 0xE0}, {}},
        {"palette 4", 3, 4, 2, {0x3C}, {0x3C}, {}},
        {"grey 8", 0, 8, 3, {0, 128, 255}, {0, 128, 255}, {}},
        {"palette 8", 3, 8, 2, {7, 200}, {7, 200}, {}},
        // samples 3, 2, 1, 0: cells 5 times the sample
        {"grey 2", 0, 2, 4, {0xE4}, {0xFA, 0x50}, {}},
        {"palette 2", 3, 2, 4, {0xE4}, {0x32, 0x10}, {}},
        {"grey 2 over two bytes", 0, 2, 7, {0x1B, 0xE4}, {0x05, 0xAF, 0xFA, 0x50}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes before;
        // All 256 entries exist, so every index in the cases is valid. Their colour is irrelevant
        // because the bitmap holds indices.
        if (c.colorType == 3) before = PngBuilder(false).Chunk("PLTE", Bytes(3 * 256, 9)).Build();
        TPNGObject png;
        ASSERT_EQ(ReadError(png, Png(c.width, 1, c.depth, c.colorType, FilterNoneRows({c.scanline}), before)), "none");
        const TChunkIHDR* h = png.HeaderChunk();
        EXPECT_EQ(RowBytes(h, 0, c.bitmap.size()), c.bitmap);
        // An empty alpha list means the plane is not looked at, not that it is expected to be
        // absent.
        if (!c.alpha.empty()) {
            EXPECT_EQ(Bytes(h->AlphaPlane, h->AlphaPlane + c.alpha.size()), c.alpha);
        }
    }
}

TEST(RowCopiers, TwoBitGreyShowsItsTrueLevels) {
    TPNGObject png;
    ReadPng(png, Png(4, 1, 2, 0, FilterNoneRows({{0x1B}})));  // samples 0, 1, 2, 3
    const TChunkIHDR* h = png.HeaderChunk();
    for (uint32_t x = 0; x < 4; ++x) {
        // Cell and table work together here: sample 2 is stored as cell 10, and entry 10 of the
        // 16-step ramp is 10 * 17 = 170, which is 85 * 2.
        const uint8_t level = uint8_t(85 * x);
        EXPECT_EQ(StoredColor(h, x, 0), (std::array<uint8_t, 3>{level, level, level})) << x;
    }
}

TEST(GrayPalette, RampForEachBitDepth) {
    struct Case {
        uint8_t colorType, depth;
        int entries, step;
    };
    // The ramp follows the stored cell, not the depth in the file: 2-bit grey needs 16 entries
    // because its cells have 4 bits, and 16-bit grey needs 256 because one byte is kept. In each
    // case the last entry reaches 255, as in 15 * 17.
    const Case cases[] = {{0, 1, 2, 255}, {0, 2, 16, 17}, {0, 4, 16, 17}, {0, 8, 256, 1}, {0, 16, 256, 1},
                          {4, 8, 256, 1}, {4, 16, 256, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.colorType) << " depth " << int(c.depth));
        const SampleImage image = RandomImage(2, 2, c.colorType, c.depth, 1);
        TPNGObject png;
        ReadPng(png, MakePng(image, false));
        const RGBQUAD* table = png.HeaderChunk()->DibInfo.bmiColors;
        for (int i = 0; i < 256; ++i) {
            // Entries past the ramp must be 0, so the whole table is checked and not just the part
            // in use.
            const uint8_t level = i < c.entries ? uint8_t(i * c.step) : 0;
            ASSERT_EQ(table[i].rgbRed, level) << i;
            ASSERT_EQ(table[i].rgbGreen, level) << i;
            ASSERT_EQ(table[i].rgbBlue, level) << i;
            ASSERT_EQ(table[i].rgbReserved, 0) << i;
        }
    }
}

TEST(GrayPalette, PaletteImagesKeepTheirPalette) {
    TPNGObject png;
    const Bytes plte = PngBuilder(false).Chunk("PLTE", {10, 20, 30, 40, 50, 60}).Build();
    // The indices run backwards, so the first pixel must come from the second palette entry. A
    // grey ramp left in the table would give 1, 1, 1 instead.
    ReadPng(png, Png(2, 1, 8, 3, FilterNoneRows({{1, 0}}), plte));
    const TChunkIHDR* h = png.HeaderChunk();
    EXPECT_EQ(StoredColor(h, 0, 0), (std::array<uint8_t, 3>{40, 50, 60}));
    EXPECT_EQ(StoredColor(h, 1, 0), (std::array<uint8_t, 3>{10, 20, 30}));
    // Entry 2 is the first one that the two-colour PLTE does not supply.
    EXPECT_EQ(h->DibInfo.bmiColors[2].rgbRed, 0);
}

TEST(DecodeGamma, GreyKeepsRawSamplesAndMapsItsColorTable) {
    TPNGObject png;
    ReadPng(png, Png(3, 1, 8, 0, FilterNoneRows({{1, 128, 255}}), GammaChunk(100000)));
    const TChunkIHDR* h = png.HeaderChunk();
    EXPECT_EQ(RowBytes(h, 0, 3), (Bytes{1, 128, 255}));
    // The expected values follow 255 * (s / 255) ^ (1 / 2.2): sample 1 gives about 20.5, rounded
    // to 21, and 128 gives 186.
    EXPECT_EQ(h->DibInfo.bmiColors[1].rgbRed, 21);
    EXPECT_EQ(h->DibInfo.bmiColors[128].rgbGreen, 186);
    EXPECT_EQ(h->DibInfo.bmiColors[255].rgbBlue, 255);
}

TEST(DecodeGamma, ColorSamplesAreMappedAndAlphaIsNot) {
    TPNGObject png;
    ReadPng(png, Png(1, 1, 8, 6, FilterNoneRows({{1, 2, 128, 1}}), GammaChunk(100000)));
    const TChunkIHDR* h = png.HeaderChunk();
    EXPECT_EQ(RowBytes(h, 0, 3), (Bytes{186, 28, 21}));
    // Alpha has the same value as the red sample, which became 21, so a gamma step applied to
    // alpha would show.
    EXPECT_EQ(h->AlphaPlane[0], 1);

    TPNGObject wide;
    // The low bytes of 0xFF show that the sample is cut to its high byte before gamma: 0x01FF must
    // give 21 like an 8-bit 1, whereas mapping the full 16-bit value would give 28.
    ReadPng(wide, Png(1, 1, 16, 2, FilterNoneRows({{1, 0xFF, 2, 0xFF, 128, 0}}), GammaChunk(100000)));
    EXPECT_EQ(RowBytes(wide.HeaderChunk(), 0, 3), (Bytes{186, 28, 21}));
}

TEST(DecodeGamma, EveryFormatAgreesWithLibpngUnderGamma) {
    const uint8_t formats[][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16},
                                  {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (const auto& f : formats) {
        SCOPED_TRACE(testing::Message() << "type " << int(f[0]) << " depth " << int(f[1]));
        // With 13 pixels, the last scanline byte is only partly used at depths 1, 2 and 4.
        const SampleImage image = RandomImage(13, 7, f[0], f[1], 77);
        ExpectDecodesLikeLibpng(MakePng(image, false, {}, GammaChunk(70000)));
    }
}

TEST(RowOrder, FirstRowIsLastInMemoryAndAlphaIsTopDown) {
    TPNGObject png;
    ReadPng(png, Png(1, 3, 8, 4, FilterNoneRows({{10, 11}, {20, 21}, {30, 31}})));
    const TChunkIHDR* h = png.HeaderChunk();
    // The stride is needed to step between bitmap rows because they are padded, while the alpha
    // plane has one byte per pixel and no gaps, so its three rows are adjacent.
    const int stride = h->RowStride;
    EXPECT_EQ(h->ImageBits[0], 30);
    EXPECT_EQ(h->ImageBits[stride], 20);
    EXPECT_EQ(h->ImageBits[2 * stride], 10);
    EXPECT_EQ(Bytes(h->AlphaPlane, h->AlphaPlane + 3), (Bytes{11, 21, 31}));
}

TEST(RowOrder, RgbRowStrideWithPadding) {
    // 5 RGB pixels: 15 bytes of each 16-byte row.
    const SampleImage image = RandomImage(5, 2, 2, 8, 3);
    TPNGObject png;
    ReadPng(png, MakePng(image, false));
    const TChunkIHDR* h = png.HeaderChunk();
    ASSERT_EQ(h->RowStride, 16);
    // Offset 2 is red because pixels are stored blue, green, red.
    EXPECT_EQ(h->ImageBits[16 + 2], image.At(0, 0, 0));  // red of the top-left pixel, second row in memory
    EXPECT_EQ(h->ImageBits[2], image.At(0, 1, 0));
}

TEST(EmptyImages, HeightZeroReadsNoRow) {
    for (uint8_t interlace : {0, 1}) {
        TPNGObject png;
        // The zlib stream is present but inflates to nothing, for both interlace methods.
        const Bytes bytes = PngBuilder().Ihdr(7, 0, 8, 6, interlace).ImageData({}).Iend().Build();
        EXPECT_EQ(ReadError(png, bytes), "none");
        EXPECT_FALSE(png.HeaderChunk()->HasStorage());
    }
}

TEST(EmptyImages, WidthZeroReadsOneFilterByteAPerRow) {
    TPNGObject png;
    // A row without pixels still has its filter-type byte, so height 3 takes three bytes. Types 1
    // and 4 check that undoing a filter copes with an empty row.
    EXPECT_EQ(ReadError(png, PngBuilder().Ihdr(0, 3, 8, 2).ImageData({0, 1, 4}).Iend().Build()), "none");
    EXPECT_FALSE(png.HeaderChunk()->HasStorage());
    // One filter byte short: the image data ends before the image.
    EXPECT_EQ(ReadError(png, PngBuilder().Ihdr(0, 3, 8, 2).ImageData({0, 0}).Iend().Build()),
              "EPNGMissingMultipleIDAT");
    // Adam7 with width 0: every pass is empty and reads nothing.
    EXPECT_EQ(ReadError(png, PngBuilder().Ihdr(0, 3, 8, 2, 1).ImageData({}).Iend().Build()), "none");
}

TEST(Sequential, EveryFormatAgreesWithLibpng) {
    const uint8_t formats[][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8},  {2, 16},
                                  {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (const auto& f : formats) {
        // Widths around the blocks of 4 and 16 pixels that fast copiers take.
        for (uint32_t width : {1u, 3u, 5u, 6u, 7u, 9u, 17u, 21u, 33u, 64u}) {
            SCOPED_TRACE(testing::Message() << "type " << int(f[0]) << " depth " << int(f[1]) << " width " << width);
            const Bytes file = MakePng(RandomImage(width, 5, f[0], f[1], width), false);
            ExpectDecodesLikeLibpng(file);
            // The padding of the bitmap rows stays 0.
            TPNGObject png;
            ReadPng(png, file);
            const TChunkIHDR* h = png.HeaderChunk();
            // The bit count comes from the bitmap, since 2-bit samples are stored in 4 bits: 5
            // such pixels use (20 + 7) / 8 = 3 bytes, though their scanline has 2. Unused bits
            // inside the last used byte are not tested.
            const uint32_t used = (width * h->DibInfo.bmiHeader.biBitCount + 7) / 8;
            for (uint32_t y = 0; y < 5; ++y)
                for (uint32_t i = used; i < uint32_t(h->RowStride); ++i) ASSERT_EQ(h->ImageRow(y)[i], 0) << y << " " << i;
        }
    }
}

TEST(Sequential, PaletteImagesAgreeWithLibpng) {
    Bytes palette;
    // Red equals the index and never equals green, so a wrong index or swapped red and green
    // changes the colour. Blue wraps modulo 256: entry 37 gets 259 - 256 = 3.
    for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    const Bytes plte = PngBuilder(false).Chunk("PLTE", palette).Build();
    for (uint8_t depth : {1, 2, 4, 8})
        for (bool adam7 : {false, true}) {
            SCOPED_TRACE(testing::Message() << "depth " << int(depth) << (adam7 ? " Adam7" : ""));
            // The depth also serves as the random seed. Width 21 leaves a partly filled last byte
            // at depths 1, 2 and 4.
            ExpectDecodesLikeLibpng(MakePng(RandomImage(21, 11, 3, depth, depth), adam7, {}, plte));
        }
}

}  // namespace
