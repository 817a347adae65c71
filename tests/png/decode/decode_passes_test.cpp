// Adam7 decoding: which passes read what, the zero previous row of each
// pass, where pass copiers put sub-byte pixels, and that an interlaced image
// decodes to the same storage as the same picture stored sequentially.
#include <gtest/gtest.h>

#include "support/color_formats.h"
#include "support/libpng_compare.h"
#include "support/png_builder.h"
#include "support/png_errors.h"
#include "support/png_io.h"
#include "support/sample_image.h"
#include "support/storage_view.h"

using namespace testsupport;

namespace {

Bytes Interlaced(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, const Bytes& raw) {
    return PngBuilder().Ihdr(width, height, depth, colorType, 1).ImageData(raw).Iend().Build();
}

TEST(Adam7, SamePictureAsSequentialForEveryFormatAndSize) {
    const uint32_t sizes[][2] = {{1, 1}, {2, 2}, {5, 3}, {8, 1}, {1, 8}, {9, 9}, {33, 17}};
    for (const auto& f : AllFormats) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << "type " << int(f.ColorType) << " depth " << int(f.BitDepth) << " size "
                                            << size[0] << "x" << size[1]);
            const SampleImage image = RandomImage(size[0], size[1], f.ColorType, f.BitDepth, size[0] * 31 + size[1]);
            TPNGObject sequential, interlaced;
            ASSERT_EQ(ReadError(sequential, MakePng(image, false)), "none");
            ASSERT_EQ(ReadError(interlaced, MakePng(image, true)), "none");
            EXPECT_EQ(StorageBytes(interlaced.HeaderChunk()), StorageBytes(sequential.HeaderChunk()));
        }
    }
}

TEST(Adam7, EveryFormatAgreesWithLibpng) {
    for (const auto& f : AllFormats) {
        if (f.ColorType == 3) continue;  // with a palette: see PaletteImagesAgreeWithLibpng
        SCOPED_TRACE(testing::Message() << "type " << int(f.ColorType) << " depth " << int(f.BitDepth));
        ExpectDecodesLikeLibpng(MakePng(RandomImage(19, 13, f.ColorType, f.BitDepth, 5), true));
    }
}

// Each pass starts against a zero row, even after a pass with the same or
// a longer scanline left its last row in the buffer.
TEST(Adam7, FirstScanlineOfEachPassSeesAZeroRow) {
    for (uint8_t filter : {2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "filter " << int(filter));
        const SampleImage image = RandomImage(16, 16, 2, 8, filter);
        const Bytes raw = RawImageData(image, true, [filter](int) { return filter; });
        TPNGObject sequential, interlaced;
        ReadPng(sequential, MakePng(image, false));
        ASSERT_EQ(ReadError(interlaced, Interlaced(16, 16, 8, 2, raw)), "none");
        EXPECT_EQ(StorageBytes(interlaced.HeaderChunk()), StorageBytes(sequential.HeaderChunk()));
    }
}

// One pixel: pass 1 holds it all, filter byte and sample; the other passes
// read nothing (a longer stream would be left unread, a shorter one fail).
TEST(Adam7, OnePixelImageIsPassOneAlone) {
    TPNGObject png;
    ASSERT_EQ(ReadError(png, Interlaced(1, 1, 8, 0, {0, 0x9C})), "none");
    EXPECT_EQ(png.HeaderChunk()->ImageRow(0)[0], 0x9C);
    EXPECT_EQ(ReadError(png, Interlaced(1, 1, 8, 0, {0})), "EPNGMissingMultipleIDAT");
}

// Width 8, one row: passes 1, 2, 4 and 6 read one scanline each (1, 1, 2
// and 4 pixels); passes 3, 5 and 7 start below the only row.
TEST(Adam7, EightByOneReadsPassesOneTwoFourSix) {
    const Bytes raw = {0, 10, 0, 14, 0, 12, 16, 0, 11, 13, 15, 17};
    TPNGObject png;
    ASSERT_EQ(ReadError(png, Interlaced(8, 1, 8, 0, raw)), "none");
    const uint8_t* row = png.HeaderChunk()->ImageRow(0);
    EXPECT_EQ(Bytes(row, row + 8), (Bytes{10, 11, 12, 13, 14, 15, 16, 17}));
    Bytes shorter(raw.begin(), raw.end() - 1);
    EXPECT_EQ(ReadError(png, Interlaced(8, 1, 8, 0, shorter)), "EPNGMissingMultipleIDAT");
}

// Width 5: the pass widths are 1, 1, 2, 1, 3, 2, 5 (seen through the
// scanline lengths of an 8-bit grey image 8 rows high).
TEST(Adam7, PassWidthsOfFiveColumns) {
    const SampleImage image = RandomImage(5, 8, 0, 8, 9);
    const Bytes raw = RawImageData(image, true, [](int) { return 0; });
    // rows per pass for height 8: 1, 1, 1, 2, 2, 4, 4
    const size_t expected = (1 + 1) * 1 + (1 + 1) * 1 + (1 + 2) * 1 + (1 + 1) * 2 + (1 + 3) * 2 + (1 + 2) * 4 + (1 + 5) * 4;
    ASSERT_EQ(raw.size(), expected);
    TPNGObject png;
    ASSERT_EQ(ReadError(png, Interlaced(5, 8, 8, 0, raw)), "none");
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 5; ++x) ASSERT_EQ(StoredIndex(png.HeaderChunk(), x, y), image.At(x, y, 0));
}

// Colour type 3, 1 bit, width 3: pass 1's single byte holds pixel 0 in its
// top bit; the other seven bits are fill and stay out of the image.
TEST(Adam7, FillBitsOfAPassAreIgnored) {
    const Bytes raw = {0, 0xFF, /* pass 4: x = 2 */ 0, 0x00, /* pass 6: x = 1 */ 0, 0x00};
    const Bytes plte = PngBuilder(false).Chunk("PLTE", {0, 0, 0, 255, 255, 255}).Build();
    TPNGObject png;
    ASSERT_EQ(ReadError(png, PngBuilder().Ihdr(3, 1, 1, 3, 1).Raw(plte).ImageData(raw).Iend().Build()), "none");
    EXPECT_EQ(png.HeaderChunk()->ImageRow(0)[0], 0x80);
}

// Grey of 1 and 4 bits, 3 x 2, all passes' bytes 0xFF: pass 7 alone holds
// row 1, every column of it, and the fill bits of its last byte stay out of
// the image too (passes 2, 3 and 5 are empty).
TEST(Adam7, FillBitsOfTheLastPassAreIgnored) {
    struct Case {
        uint8_t depth;
        Bytes raw;  // passes 1, 4, 6, 7
        Bytes row0, row1;
    };
    const Case cases[] = {
        {1, {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF}, {0xE0}, {0xE0}},
        {4, {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0xFF}, {0xFF, 0xF0}, {0xFF, 0xF0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.depth));
        TPNGObject png;
        ASSERT_EQ(ReadError(png, PngBuilder().Ihdr(3, 2, c.depth, 0, 1).ImageData(c.raw).Iend().Build()), "none");
        const uint8_t* row0 = png.HeaderChunk()->ImageRow(0);
        const uint8_t* row1 = png.HeaderChunk()->ImageRow(1);
        EXPECT_EQ(Bytes(row0, row0 + c.row0.size()), c.row0);
        EXPECT_EQ(Bytes(row1, row1 + c.row1.size()), c.row1);
        EXPECT_EQ(row1[c.row1.size()], 0) << "the row's padding";
    }
}

// Grey 2 bits, 8 x 2: pass 7 stores row 1 from 2 source bytes into 4
// bitmap bytes, each cell 5 times its sample.
TEST(Adam7, TwoBitGreyPassSevenRow) {
    SampleImage image{8, 2, 2, 0, {0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 1, 0, 0, 1, 2, 3}};
    TPNGObject png;
    ASSERT_EQ(ReadError(png, MakePng(image, true)), "none");
    const uint8_t* row = png.HeaderChunk()->ImageRow(1);
    EXPECT_EQ(Bytes(row, row + 4), (Bytes{0xFA, 0x50, 0x05, 0xAF}));
    const uint8_t* top = png.HeaderChunk()->ImageRow(0);
    EXPECT_EQ(Bytes(top, top + 4), (Bytes{0, 0, 0, 0}));
}

TEST(Adam7, AlphaPlaneOfInterlacedImages) {
    const SampleImage image = RandomImage(6, 5, 6, 16, 21);
    TPNGObject png;
    ReadPng(png, MakePng(image, true));
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 6; ++x) ASSERT_EQ(StoredAlpha(png.HeaderChunk(), x, y), image.At(x, y, 3) >> 8);
}

}  // namespace
