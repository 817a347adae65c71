// Block transfers: raster operations, monochrome conversions, clipping and
// stretching.
#include <climits>
#include <cstring>

#include "gdi_fixture.h"

namespace {

class Transfers : public GdiTest {};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

TEST_F(Transfers, RasterOperationsCombineSourceAndDestination) {
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF expected;
    };
    // The expected values follow channel by channel. In red, SRCAND gives 0xF0 & 0xCC = 0xC0 and
    // SRCINVERT gives 0xF0 ^ 0xCC = 0x3C. SRCERASE is the source and the inverted destination:
    // 0xF0 & 0x33 = 0x30.
    const COLORREF s = RGB(0xF0, 0x0F, 0x55), d = RGB(0xCC, 0x3C, 0x0F);
    for (const Case c : {Case{"SRCCOPY", SRCCOPY, s}, Case{"SRCAND", SRCAND, RGB(0xC0, 0x0C, 0x05)},
                         Case{"SRCPAINT", SRCPAINT, RGB(0xFC, 0x3F, 0x5F)},
                         Case{"SRCINVERT", SRCINVERT, RGB(0x3C, 0x33, 0x5A)},
                         Case{"NOTSRCCOPY", NOTSRCCOPY, RGB(0x0F, 0xF0, 0xAA)},
                         Case{"SRCERASE", 0x00440328, RGB(0x30, 0x03, 0x50)}}) {
        for (int bits : {24, 32}) {
            SCOPED_TRACE(testing::Message() << c.name << " into " << bits << " bits");
            TestDib src(2, 1, 24), dst(2, 1, bits);
            src.Fill(s, 2, 1);
            dst.Fill(d, 2, 1);
            // Only the right pixel is written; the left one keeps d and shows any write outside
            // the rectangle.
            ASSERT_TRUE(BitBlt(dst.dc(), 1, 0, 1, 1, src.dc(), 0, 0, c.rop));
            EXPECT_EQ(dst.Get(1, 0), c.expected);
            EXPECT_EQ(dst.Get(0, 0), d) << "outside the rectangle";
        }
    }
}

TEST_F(Transfers, PatBltAndPatternOperations) {
    TestDib dst(3, 3, 32);
    dst.Fill(RGB(1, 2, 3), 3, 3);
    EXPECT_TRUE(PatBlt(dst.dc(), 0, 0, 2, 1, WHITENESS));
    // The 5 x 5 rectangle at (1,1) reaches past the 3 x 3 bitmap and must be cut to its last two
    // rows and columns.
    EXPECT_TRUE(PatBlt(dst.dc(), 1, 1, 5, 5, BLACKNESS));
    EXPECT_EQ(dst.Get(0, 0), kWhite);
    EXPECT_EQ(dst.Get(2, 0), RGB(1, 2, 3));
    EXPECT_EQ(dst.Get(0, 1), RGB(1, 2, 3));
    EXPECT_EQ(dst.Get(2, 2), kBlack);
    EXPECT_FALSE(PatBlt(dst.dc(), 0, 0, 1, 1, 0x00F00021)) << "PATCOPY needs a brush";
    EXPECT_FALSE(PatBlt(dst.dc(), 0, 0, 1, 1, SRCCOPY)) << "PatBlt has no source";
    EXPECT_FALSE(BitBlt(dst.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

// Colour to monochrome: the source DC's background colour becomes 1 (white).
TEST_F(Transfers, ColourToMonochromeByTheSourceBackgroundColour) {
    const COLORREF key = RGB(10, 200, 30);
    TestDib src(3, 1, 24);
    src.Set(0, 0, key);
    // One step of blue away from the key: the match must be exact, so this pixel becomes 0.
    src.Set(1, 0, RGB(10, 200, 31));
    src.Set(2, 0, kWhite);
    SelectedBitmap mono(CreateBitmap(3, 1, 1, 1, nullptr));
    SetBkColor(src.dc(), key);
    ASSERT_TRUE(BitBlt(mono.dc(), 0, 0, 3, 1, src.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(mono.Get(0, 0), kWhite);
    EXPECT_EQ(mono.Get(1, 0), kBlack);
    EXPECT_EQ(mono.Get(2, 0), kBlack) << "only the background colour maps to 1";
    // Pixels are packed from the top bit down, so 1, 0, 0 is stored as 0x80.
    EXPECT_EQ(static_cast<const uint8_t*>(GdiBitmapMemory(mono.bitmap()))[0], 0x80);

    // Through a colour table: an 8-bit pixel whose entry is the key.
    TestDib indexed(2, 1, 8, {RGB(1, 1, 1), key});
    // Index 1 is the key's entry. The comparison has to use the colour looked up in the table, not
    // the index. The background colour is set again below because it belongs to each DC, and this
    // is a new source.
    indexed.bits()[0] = 1;
    SetBkColor(indexed.dc(), key);
    ASSERT_TRUE(BitBlt(mono.dc(), 0, 0, 2, 1, indexed.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(mono.Get(0, 0), kWhite);
    EXPECT_EQ(mono.Get(1, 0), kBlack);
}

// Monochrome to colour: 1 becomes the destination's background colour, 0 its
// text colour; monochrome to monochrome copies bits.
TEST_F(Transfers, MonochromeToColourByTheDestinationColours) {
    // The second byte only fills the row: CreateBitmap takes rows padded to 16 bits, so four
    // pixels need two bytes.
    const uint8_t pattern[2] = {0xA0, 0x00};  // 1, 0, 1, 0
    SelectedBitmap mono(CreateBitmap(4, 1, 1, 1, pattern));
    TestDib dst(4, 1, 24);
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 1, mono.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(dst.Get(0, 0), kWhite) << "defaults of a fresh DC";
    EXPECT_EQ(dst.Get(1, 0), kBlack);

    // Both DCs get colours that differ from each other and from the defaults, so taking them from
    // the wrong DC would show in the result.
    SetBkColor(dst.dc(), RGB(0, 0, 200));
    SetTextColor(dst.dc(), RGB(50, 0, 0));
    SetBkColor(mono.dc(), RGB(9, 9, 9));     // the source's colours play no part
    SetTextColor(mono.dc(), RGB(8, 8, 8));
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 1, mono.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(dst.Get(0, 0), RGB(0, 0, 200));
    EXPECT_EQ(dst.Get(1, 0), RGB(50, 0, 0));
    EXPECT_EQ(dst.Get(2, 0), RGB(0, 0, 200));

    // SRCAND with the mask keeps the destination where the mask is 1 (white).
    dst.Fill(RGB(7, 77, 177), 4, 1);
    // The mask is turned into colours before the raster operation, so these two must be set for it
    // to act as a mask: 1 becomes all ones, which AND leaves alone, and 0 becomes all zeros, which
    // clears. With the colours set above, the kept pixels would have been reduced to some of their
    // blue bits.
    SetBkColor(dst.dc(), kWhite);
    SetTextColor(dst.dc(), kBlack);
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 1, mono.dc(), 0, 0, SRCAND));
    EXPECT_EQ(dst.Get(0, 0), RGB(7, 77, 177));
    EXPECT_EQ(dst.Get(1, 0), kBlack);

    SelectedBitmap inverse(CreateBitmap(4, 1, 1, 1, nullptr));
    // Both sides are monochrome, so the bits themselves are inverted: 1, 0, 1, 0 becomes 0, 1, 0,
    // 1.
    ASSERT_TRUE(BitBlt(inverse.dc(), 0, 0, 4, 1, mono.dc(), 0, 0, NOTSRCCOPY));
    EXPECT_EQ(inverse.Get(0, 0), kBlack);
    EXPECT_EQ(inverse.Get(1, 0), kWhite);
    EXPECT_EQ(inverse.Get(3, 0), kWhite);
}

// A 3×3 source blitted at (-1,-1) and (2,2) into a 4×4 destination: only the
// overlapping pixels change. The surfaces have no row padding, so a stray
// write shows up as a changed pixel or, past the memory, under ASan.
TEST_F(Transfers, ClippingAtAllFourEdges) {
    TestDib src(3, 3, 32);
    // Red encodes the column and green the row, so a pixel taken from the wrong place is told
    // apart from the right one.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) src.Set(x, y, RGB(10 * x + 1, 10 * y + 1, 99));
    const COLORREF background = RGB(200, 200, 200);
    struct Case {
        int x, y;
    };
    // At -1 the destination's pixels 0 and 1 receive source pixels 1 and 2; at 2 its pixels 2 and
    // 3 receive source pixels 0 and 1. The mixed pairs clip one axis at each end.
    for (const Case c : {Case{-1, -1}, Case{2, 2}, Case{-1, 2}, Case{2, -1}}) {
        // A negative height stores the rows top-down. The coordinates given to the calls stay the
        // same, so both layouts must show the same picture while clipping meets opposite ends of
        // the memory.
        for (int height : {4, -4}) {
            SCOPED_TRACE(testing::Message() << "at (" << c.x << "," << c.y << "), height " << height);
            TestDib dst(4, height, 32);
            dst.Fill(background, 4, 4);
            ASSERT_TRUE(BitBlt(dst.dc(), c.x, c.y, 3, 3, src.dc(), 0, 0, SRCCOPY));
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    // Maps the destination pixel back to the source: for a blit at x = -1,
                    // destination column 0 comes from source column 1, whose red is 11.
                    const int sx = x - c.x, sy = y - c.y;
                    const bool inside = sx >= 0 && sx < 3 && sy >= 0 && sy < 3;
                    EXPECT_EQ(dst.Get(x, y), inside ? RGB(10 * sx + 1, 10 * sy + 1, 99) : background)
                        << "pixel " << x << "," << y;
                }
        }
    }
}

TEST_F(Transfers, SourceRectanglesOutsideTheSourceAndHugeCoordinatesAreClipped) {
    TestDib src(3, 3, 8, {RGB(1, 1, 1), RGB(2, 2, 2)});
    // Sets every index, row padding included, to 1, so each source pixel reads as RGB(2, 2, 2).
    std::memset(src.bits(), 1, size_t(Stride(3, 8)) * 3);
    const COLORREF background = RGB(200, 0, 0);
    TestDib dst(4, 4, 24);
    dst.Fill(background, 4, 4);
    // Source (2,2)-(5,5) reaches past the source: only its pixel (2,2) exists.
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 3, 3, src.dc(), 2, 2, SRCCOPY));
    EXPECT_EQ(dst.Get(0, 0), RGB(2, 2, 2));
    EXPECT_EQ(dst.Get(1, 0), background);
    EXPECT_EQ(dst.Get(0, 1), background);

    dst.Fill(background, 4, 4);
    // The right and bottom edges come to INT_MIN + 1 + INT_MAX = 0, just short of the first pixel.
    // A rectangle that misses the bitmap still counts as success.
    EXPECT_TRUE(BitBlt(dst.dc(), INT_MIN + 1, INT_MIN + 1, INT_MAX, INT_MAX, src.dc(), 0, 0, SRCCOPY));
    // The source rectangle sticks out by a pixel on all four sides (-1 to 4 over a 3 x 3 bitmap),
    // while the destination is far wider than its own.
    EXPECT_TRUE(StretchBlt(dst.dc(), -1000000, -5, INT_MAX, 9, src.dc(), -1, -1, 5, 5, SRCCOPY));
    // The source's right edge would be INT_MAX + 1, which an int cannot hold, so edges need wider
    // arithmetic.
    EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 4, src.dc(), INT_MAX - 1, 0, 2, 2, SRCCOPY));
    EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 0, 4, src.dc(), 0, 0, SRCCOPY));
    EXPECT_TRUE(FillSolidRect(dst.dc(), -10, -10, INT_MAX, 1, background));
    // Single pixels are not clipped silently: x = 4 is one past the last column, and the call
    // reports CLR_INVALID.
    EXPECT_EQ(SetPixel(dst.dc(), 4, 0, background), CLR_INVALID);
    EXPECT_EQ(GetPixel(dst.dc(), -1, 0), CLR_INVALID);
}

TEST_F(Transfers, StretchingPicksNearestPixelsAndNegativeSizesMirror) {
    TestDib src(2, 2, 24);
    src.Set(0, 0, RGB(1, 0, 0));
    src.Set(1, 0, RGB(2, 0, 0));
    src.Set(0, 1, RGB(3, 0, 0));
    src.Set(1, 1, RGB(4, 0, 0));
    TestDib big(4, 4, 32);
    ASSERT_TRUE(StretchBlt(big.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
    // A COLORREF keeps red in its low byte, so RGB(n, 0, 0) equals the plain number n.
    const COLORREF expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(big.Get(x, y), expected[y][x]) << x << "," << y;

    // Shrinking 4×4 to 2×2 samples the pixel under each destination centre.
    TestDib small(2, 2, 24);
    // The centre of destination pixel 0 lies at 0.5 * 2 = 1 in the source and that of pixel 1 at
    // 1.5 * 2 = 3, so source pixels 1 and 3 are taken on each axis.
    ASSERT_TRUE(StretchBlt(small.dc(), 0, 0, 2, 2, big.dc(), 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(small.Get(0, 0), RGB(1, 0, 0));
    EXPECT_EQ(small.Get(1, 1), RGB(4, 0, 0));

    // With width -2 the rectangle runs leftwards from x = 1, so source column 0 lands at x = 1 and
    // column 1 at x = 0. Rows keep their order.
    ASSERT_TRUE(StretchBlt(small.dc(), 1, 0, -2, 2, src.dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(small.Get(0, 0), RGB(2, 0, 0)) << "mirrored left to right";
    EXPECT_EQ(small.Get(1, 1), RGB(3, 0, 0));
}

TEST_F(Transfers, CopyWithinOneBitmapReadsTheOriginalPixels) {
    TestDib dib(4, 1, 24);
    for (int x = 0; x < 4; ++x) dib.Set(x, 0, RGB(x + 1, 0, 0));
    // Source and destination overlap by two pixels. Copying left to right in place would read
    // pixels already overwritten and spread the first value to all of them; the result must be 1,
    // 1, 2, 3.
    ASSERT_TRUE(BitBlt(dib.dc(), 1, 0, 3, 1, dib.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(dib.Get(1, 0), RGB(1, 0, 0));
    EXPECT_EQ(dib.Get(2, 0), RGB(2, 0, 0));
    EXPECT_EQ(dib.Get(3, 0), RGB(3, 0, 0));
}

TEST_F(Transfers, ColourTableDestinationsGetTheNearestEntry) {
    // Entries 1 and 3 are close on purpose: RGB(251, 1, 0) is at squared distance 17 from entry 1
    // and 2 from entry 3, so it must become 3.
    const std::vector<COLORREF> table = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(250, 0, 0)};
    TestDib src(3, 1, 24);
    src.Set(0, 0, RGB(251, 1, 0));
    src.Set(1, 0, RGB(20, 200, 20));
    src.Set(2, 0, RGB(255, 0, 0));
    TestDib dst(3, 1, 4, table);
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 3, 1, src.dc(), 0, 0, SRCCOPY));
    // The first pixel sits in the high four bits: indices 3 and 2 make 0x32. The third pixel is
    // the high half of the next byte, whose low half belongs to no pixel.
    EXPECT_EQ(dst.bits()[0], 0x32);
    EXPECT_EQ(dst.bits()[1] >> 4, 1);

    // Identical tables keep the indices, even of duplicate entries.
    TestDib dupSrc(2, 1, 8, {RGB(5, 5, 5), RGB(5, 5, 5)});
    TestDib dupDst(2, 1, 8, {RGB(5, 5, 5), RGB(5, 5, 5)});
    // A search for the nearest colour would turn this 1 into 0, the first of the equal entries.
    dupSrc.bits()[0] = 1;
    ASSERT_TRUE(BitBlt(dupDst.dc(), 0, 0, 2, 1, dupSrc.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(dupDst.bits()[0], 1);
}

// StretchDIBits reads the pixels through the table of the BITMAPINFO it is given.
TEST_F(Transfers, StretchDIBitsThroughTheGivenColourTable) {
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    for (int height : {2, -2}) {
        SCOPED_TRACE(testing::Message() << "height " << height);
        // 1 bit, 3×2: stored rows are (1,0,1) then (0,1,1).
        FullBitmapInfo info1 = MakeInfo(3, height, 1, {red, blue});
        // Each row is padded to 4 bytes: 0xA0 starts with the bits 1, 0, 1 and 0x60 with 0, 1, 1.
        const uint8_t rows1[8] = {0xA0, 0, 0, 0, 0x60, 0, 0, 0};
        // 8 bits, 2×2: stored rows are (2,0) then (1,2).
        FullBitmapInfo info8 = MakeInfo(2, height, 8, {red, blue, RGB(0, 128, 0)});
        const uint8_t rows8[8] = {2, 0, 0, 0, 1, 2, 0, 0};
        // With a positive height the first stored row is the bottom one, so stored row 1 appears
        // at the top.
        const int firstRowShown = height > 0 ? 1 : 0;  // the stored row drawn at the top

        TestDib dst(6, 4, 32);
        ASSERT_EQ(StretchDIBits(dst.dc(), 0, 0, 3, 2, 0, 0, 3, 2, rows1, info1.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
        const bool top1[2][3] = {{true, false, true}, {false, true, true}};
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(dst.Get(x, 0), top1[firstRowShown][x] ? blue : red) << x;
            EXPECT_EQ(dst.Get(x, 1), top1[1 - firstRowShown][x] ? blue : red) << x;
        }

        // The result counts source rows, so it stays 2 although four rows are drawn. The picture
        // starts at column 2 and each source pixel covers 2 x 2, hence x / 2 below.
        ASSERT_EQ(StretchDIBits(dst.dc(), 2, 0, 4, 4, 0, 0, 2, 2, rows8, info8.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
        const COLORREF colours[3] = {red, blue, RGB(0, 128, 0)};
        const int stored[2][2] = {{2, 0}, {1, 2}};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const int row = y < 2 ? firstRowShown : 1 - firstRowShown;
                EXPECT_EQ(dst.Get(2 + x, y), colours[stored[row][x / 2]]) << x << "," << y;
            }
    }
    TestDib dst(2, 2, 32);
    // 12 bits per pixel is not a DIB format, so no rows are drawn and 0 comes back.
    FullBitmapInfo bad = MakeInfo(2, 2, 12);
    const uint8_t bits[16] = {};
    EXPECT_EQ(StretchDIBits(dst.dc(), 0, 0, 2, 2, 0, 0, 2, 2, bits, bad.Info(), DIB_RGB_COLORS, SRCCOPY), 0);
}

}  // namespace
