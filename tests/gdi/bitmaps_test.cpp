// Device contexts, bitmap creation, GetObjectA and the DIB memory layouts.
#include <climits>
#include <cstring>

#include "gdi_fixture.h"

namespace {

// Checks how device contexts and bitmaps are created, selected, queried and freed, and where
// pixels land in memory for each bit count. The tests pass from handles and their ownership,
// through the sizes and strides that GetObjectA reports, to bytes compared with colours set or
// read through a DC. Bitmaps made by hand must be deselected before they are deleted, while
// TestDib and SelectedBitmap do this in their destructors. The fixture fails a test that leaves
// objects or DCs behind, so each path has to release what it made.
class Bitmaps : public GdiTest {};

TEST_F(Bitmaps, FreshMemoryDcHasWhiteBackgroundBlackTextAndStockMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));

    // A fresh memory DC already has a bitmap selected. The handle is kept because it must be
    // selected again before the test's own bitmap can be deleted.
    HGDIOBJ stock = GetCurrentObject(dc);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(stock, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);

    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
    ReleaseDC(nullptr, screen);
    // SelectObject returns what was selected before, which shows here and two lines on that the
    // handles change places as expected.
    EXPECT_EQ(SelectObject(dc, bitmap), stock);
    EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap must not be freed";
    EXPECT_EQ(SelectObject(dc, stock), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap)) << "a stale handle is refused";
    EXPECT_TRUE(DeleteObject(stock));  // ignored: the stock bitmap lives on
    ASSERT_EQ(GetObjectA(stock, sizeof bm, &bm), int(sizeof bm));
    // Drawing on a fresh DC leaves the shared stock bitmap alone.
    HDC other = CreateCompatibleDC(nullptr);
    const COLORREF stockPixel = GetPixel(other, 0, 0);
    // The fill is chosen as the opposite of the stock pixel's colour, since drawing the same
    // colour would hide a change. The call reports success although nothing is drawn.
    EXPECT_TRUE(PatBlt(dc, 0, 0, 1, 1, stockPixel == 0 ? WHITENESS : BLACKNESS));
    // The complement is cut to 24 bits to stay a plain RGB value: a black pixel, 0, gives
    // 0xFFFFFF. Unlike PatBlt, SetPixel reports that it set nothing.
    EXPECT_EQ(SetPixel(dc, 0, 0, ~stockPixel & 0xFFFFFF), CLR_INVALID);
    EXPECT_EQ(GetPixel(other, 0, 0), stockPixel);
    DeleteDC(other);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

TEST_F(Bitmaps, ScreenDcIsAColourDeviceThatIgnoresDrawing) {
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, 3, 2);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(colour, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidthBytes, 12);
    // A device bitmap does not expose its pixel memory; only a DIB section reports a pointer here.
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_TRUE(FillSolidRect(screen, 0, 0, 10, 10, RGB(1, 2, 3)));
    EXPECT_EQ(GetPixel(screen, 0, 0), CLR_INVALID);
    // The refused selection leaves the bitmap free, so it can be deleted without restoring
    // anything first.
    EXPECT_EQ(SelectObject(screen, colour), nullptr);
    DeleteObject(colour);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST_F(Bitmaps, CompatibleBitmapIsMonochromeWhenTheDcHoldsAMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);  // holds the stock monochrome bitmap
    HBITMAP mono = CreateCompatibleBitmap(dc, 17, 3);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(mono, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // 17 pixels of one bit need 3 bytes, and the next even number is 4.
    EXPECT_EQ(bm.bmWidthBytes, 4) << "monochrome rows are padded to 2 bytes";

    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4);
    HGDIOBJ old = SelectObject(dc, colour);
    // The same DC now yields 32 bits per pixel, because the bitmap selected into it decides the
    // format, not the DC itself.
    HBITMAP second = CreateCompatibleBitmap(dc, 4, 4);
    ASSERT_EQ(GetObjectA(second, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);

    // Zero sizes give the stock 1×1 bitmap, which nobody has to free.
    const int before = GdiLiveObjectCount();
    HBITMAP empty = CreateBitmap(0, 5, 1, 1, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GdiLiveObjectCount(), before);
    DeleteObject(empty);

    // Puts the stock bitmap back first; deleting the colour bitmap while it is selected would be
    // refused and fail the next line.
    SelectObject(dc, old);
    for (HBITMAP b : {mono, colour, second}) EXPECT_TRUE(DeleteObject(b));
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST_F(Bitmaps, DibSectionLayoutsAndGetObject) {
    struct Case {
        int bitCount;
        int width;
        int stride;
    };
    // Rows are padded to a multiple of 4 bytes, and the widths are picked so that most formats
    // need the padding. 33 pixels of 1 bit round up to 64 bits, or 8 bytes; 5 pixels of 24 bits
    // are 120 bits, rounded up to 128, or 16 bytes.
    for (const Case c : {Case{1, 33, 8}, Case{4, 9, 8}, Case{8, 5, 8}, Case{24, 5, 16}, Case{32, 3, 12}}) {
        for (int height : {3, -3}) {
            SCOPED_TRACE(testing::Message() << c.bitCount << " bits, height " << height);
            FullBitmapInfo info = MakeInfo(c.width, height, c.bitCount);
            void* bits = reinterpret_cast<void*>(1);
            HBITMAP dib = CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_NE(dib, nullptr);
            ASSERT_NE(bits, nullptr);
            const auto* bytes = static_cast<const uint8_t*>(bits);
            for (int i = 0; i < c.stride * 3; ++i) ASSERT_EQ(bytes[i], 0) << "pixel memory starts zeroed";

            DIBSECTION ds{};
            ASSERT_EQ(GetObjectA(dib, sizeof ds, &ds), int(sizeof ds));
            EXPECT_EQ(ds.dsBm.bmWidth, c.width);
            // The BITMAP part gives the height without its sign; the orientation survives only in
            // the header's biHeight, checked below.
            EXPECT_EQ(ds.dsBm.bmHeight, 3);
            EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride);
            EXPECT_EQ(ds.dsBm.bmPlanes, 1);
            EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bitCount);
            EXPECT_EQ(ds.dsBm.bmBits, bits);
            EXPECT_EQ(ds.dsBmih.biHeight, height);
            BITMAP bm{};
            EXPECT_EQ(GetObjectA(dib, sizeof bm, &bm), int(sizeof bm));
            EXPECT_EQ(bm.bmBits, bits);
            // A buffer one byte too short for a BITMAP yields 0, not a partly filled structure.
            EXPECT_EQ(GetObjectA(dib, int(sizeof bm) - 1, &bm), 0);
            DeleteObject(dib);
        }
    }
}

// Where a pixel written through the DC lands in memory, per format.
TEST_F(Bitmaps, PixelBytesFollowTheWindowsLayout) {
    const std::vector<COLORREF> table = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 0, 255)};
    {
        TestDib dib(5, 2, 24);  // bottom-up: the top row is the second in memory
        dib.Set(1, 0, RGB(10, 20, 30));
        // A row of 5 pixels takes 16 bytes, so the top row starts at byte 16 and pixel 1 at byte
        // 19.
        const uint8_t* p = dib.bits() + Stride(5, 24) + 3;
        EXPECT_EQ(p[0], 30);  // blue
        EXPECT_EQ(p[1], 20);  // green
        EXPECT_EQ(p[2], 10);  // red
    }
    {
        TestDib dib(5, -2, 32);  // top-down
        dib.Set(1, 0, RGB(10, 20, 30));
        EXPECT_EQ(dib.bits()[4], 30);
        EXPECT_EQ(dib.bits()[6], 10);
    }
    {
        TestDib dib(10, 2, 1, table);
        dib.Set(1, 0, RGB(250, 250, 250));  // nearest entry: white, index 1
        dib.Set(9, 0, RGB(255, 255, 255));
        // Ten pixels fit into one 4-byte row, so the top row starts at byte 4. Pixel 1 is the
        // second-highest bit of the first byte, and pixel 9 the second-highest bit of the next,
        // hence 0x40 twice.
        const uint8_t* top = dib.bits() + 4;
        EXPECT_EQ(top[0], 0x40) << "leftmost pixel in the most significant bit";
        EXPECT_EQ(top[1], 0x40);
    }
    {
        TestDib dib(3, 1, 4, table);
        dib.Set(0, 0, RGB(0, 0, 250));  // index 3
        dib.Set(1, 0, RGB(240, 0, 0));  // index 2
        EXPECT_EQ(dib.bits()[0], 0x32) << "left pixel in the high nibble";
        EXPECT_EQ(dib.Get(1, 0), RGB(255, 0, 0)) << "read through the colour table";
    }
    {
        TestDib dib(2, 2, 8, table);
        // Here the index is written straight to memory and read through the DC, the reverse of the
        // blocks above. Row 0 in memory is y = 1 on the picture.
        dib.bits()[0] = 3;  // bottom-left
        EXPECT_EQ(dib.Get(0, 1), RGB(0, 0, 255));
        dib.bits()[1] = 200;  // past the 4 given entries: black
        EXPECT_EQ(dib.Get(1, 1), RGB(0, 0, 0));
    }
}

TEST_F(Bitmaps, AbsurdOrInvalidDibSectionsFailWithNull) {
    struct Case {
        int width, height, bitCount;
    };
    // The first four cases are too large: 65535 x 65535 at 24 bits has rows of 196608 bytes and
    // needs about 12.9 billion bytes, and the others also exceed a 32-bit size. The rest have a
    // zero side, a negative width, an unknown bit count, or the height INT_MIN, whose positive
    // counterpart does not fit an int.
    for (const Case c : {Case{65535, 65535, 24}, Case{INT_MAX, 1, 32}, Case{1, INT_MAX, 32}, Case{INT_MAX, INT_MAX, 1},
                         Case{0, 5, 24}, Case{5, 0, 24}, Case{-5, 5, 24}, Case{5, 5, 7}, Case{5, INT_MIN, 8}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bitCount);
        FullBitmapInfo info = MakeInfo(c.width, c.height, c.bitCount);
        // Starts as a non-null value so that the check below proves the failed call cleared the
        // pointer.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
    FullBitmapInfo compressed = MakeInfo(4, 4, 8);
    compressed.header.biCompression = 1;  // run-length encoded
    void* bits = nullptr;
    EXPECT_EQ(CreateDIBSection(nullptr, compressed.Info(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 4, 4), nullptr);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 65535, 65535), nullptr);
    ReleaseDC(nullptr, screen);
}

TEST_F(Bitmaps, CreateDIBitmapConvertsThroughTheColourTable) {
    const std::vector<COLORREF> table = {RGB(10, 20, 30), RGB(200, 100, 50)};
    FullBitmapInfo info = MakeInfo(3, 2, 8, table);
    // Each row of three indices is padded to 4 bytes, and the bottom row comes first. The picture
    // therefore has the indices 0, 0, 1 on top and 1, 0, 1 below.
    const uint8_t pixels[8] = {1, 0, 1, 0, /* top row: */ 0, 0, 1, 0};
    HDC screen = GetDC(nullptr);
    // CBM_INIT has the pixels copied into the new bitmap; without it they would be ignored.
    HBITMAP ddb = CreateDIBitmap(screen, &info.header, CBM_INIT, pixels, info.Info(), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(ddb, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, nullptr);
    // From here on the wrapper owns the bitmap and deletes it at the end of the test.
    SelectedBitmap selected(ddb);
    EXPECT_EQ(selected.Get(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(selected.Get(2, 0), RGB(200, 100, 50));
    EXPECT_EQ(selected.Get(0, 1), RGB(200, 100, 50));
    EXPECT_EQ(selected.Get(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(selected.Get(3, 0), CLR_INVALID);
    const auto* memory = static_cast<const uint8_t*>(GdiBitmapMemory(ddb));
    // The top-left pixel is RGB(10, 20, 30), whose blue is 30. If the bottom row came first, this
    // byte would be 50.
    EXPECT_EQ(memory[0], 30) << "device bitmaps are top-down B,G,R,X";
}

}  // namespace
