// The format vocabulary: the geometry of scanlines and pixels, and the Adam7
// pass tables.
#include <gtest/gtest.h>

#include "png/core/format.h"
#include "png/pngimage.h"
#include "support/png_builder.h"
#include "support/png_errors.h"

using namespace testsupport;

namespace {

TEST(RowGeometry, ScanlineAndPixelBytes) {
    struct Case {
        uint32_t width;
        uint8_t colorType, depth;
        int32_t scanline, pixel;
    };
    // Rows round up to whole bytes: 9 pixels of 1 bit take 2 bytes, and 9 of 2 bits (18 bits) take
    // 3. Pixels smaller than a byte count as 1.
    const Case cases[] = {
        {3, 0, 16, 6, 2}, {9, 3, 1, 2, 1},  {9, 0, 2, 3, 1},  {5, 0, 4, 3, 1},  {5, 3, 8, 5, 1},
        {5, 2, 8, 15, 3}, {5, 2, 16, 30, 6}, {5, 4, 8, 10, 2}, {5, 4, 16, 20, 4}, {5, 6, 8, 20, 4},
        {5, 6, 16, 40, 8}, {0, 6, 16, 0, 8}, {65535, 6, 16, 524280, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.colorType) << " depth " << int(c.depth) << " width " << c.width);
        TPNGObject png;
        const Bytes file = PngBuilder().Ihdr(c.width, 1, c.depth, c.colorType).Build();
        // The file stops after IHDR, so the read fails. ReadError absorbs that, and the header
        // left behind is all that RowGeometry needs.
        ReadError(png, file);
        int32_t scanline = -1, pixel = -1;
        png.RowGeometry(scanline, pixel);
        EXPECT_EQ(scanline, c.scanline);
        EXPECT_EQ(pixel, c.pixel);
        EXPECT_EQ(ScanlineLength(int32_t(c.width), c.colorType, c.depth), c.scanline);
    }
}

TEST(RowGeometry, WithoutHeaderOrForOtherColorTypes) {
    TPNGObject png;
    int32_t scanline = -1, pixel = -1;
    // Both values start at -1, so the zeros prove that they are written even without a header.
    png.RowGeometry(scanline, pixel);
    EXPECT_EQ(scanline, 0);
    EXPECT_EQ(pixel, 0);
    EXPECT_EQ(ScanlineLength(10, 1, 8), 0);
    EXPECT_EQ(ScanlineLength(10, 5, 8), 0);
}

TEST(PassTables, Adam7) {
    // The standard's pattern: the pass (1 to 7) of each pixel of an 8 x 8 block.
    const char* pattern[8] = {"16462646", "77777777", "56565656", "77777777",
                              "36463646", "77777777", "56565656", "77777777"};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // A pixel in no pass ends as 0 below and one in several as 100, so neither can equal a
            // digit from 1 to 7. Pixel 4,0 matches only p = 1, giving 2.
            int pass = -1;
            for (int p = 0; p < 7; ++p)
                if (y >= PassRowStart[p] && (y - PassRowStart[p]) % PassRowStep[p] == 0 && x >= PassColumnStart[p] &&
                    (x - PassColumnStart[p]) % PassColumnStep[p] == 0)
                    pass = pass < 0 ? p : 99;  // each pixel in exactly one pass
            EXPECT_EQ(pass + 1, pattern[y][x] - '0') << x << "," << y;
        }
    // Both tables are indexed by bit depth. At depth 4 the first sample of 0xA7 is (0xA7 >> 4) &
    // 15 = 10, as the leftmost pixel sits in the high bits.
    EXPECT_EQ(SampleMask[1], 1);
    EXPECT_EQ(SampleMask[4], 15);
    EXPECT_EQ(SampleMask[8], 255);
    EXPECT_EQ(FirstShift[1], 7);
    EXPECT_EQ(FirstShift[4], 4);
    EXPECT_EQ(FirstShift[8], 0);
}

}  // namespace
