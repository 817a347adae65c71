// GetDIBits and SetDIBits: conversion into the layout a BITMAPINFO asks for,
// with the colour table it fills.
#include <cstring>

#include "gdi_fixture.h"

namespace {

// Reads a small bitmap back through GetDIBits in several layouts and checks the bytes, the colour
// table and the header fields that the call fills in. Most of the tests start from the same 3 x 2
// device bitmap, made by MakeDevice, whose colours are chosen to fall on or near palette entries.
// The two DCs live for the length of one test: the screen DC gives the bitmap its colour format,
// and the memory DC is the one passed to the conversions.
class GetDIBitsTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        screen_ = GetDC(nullptr);
        memoryDc_ = CreateCompatibleDC(nullptr);
    }
    void TearDown() override {
        // Both DCs go before the base class's TearDown, mirroring SetUp, so that they are not
        // counted as left behind.
        DeleteDC(memoryDc_);
        ReleaseDC(nullptr, screen_);
        GdiTest::TearDown();
    }
    // A 3×2 device bitmap: top row red, (250,5,5), white; bottom row black,
    // (0,0,120), (130,130,130).
    SelectedBitmap* MakeDevice() {
        // The caller owns the result; the tests put it into a unique_ptr, which frees the bitmap
        // and its DC before TearDown runs.
        auto* b = new SelectedBitmap(CreateCompatibleBitmap(screen_, 3, 2));
        b->Set(0, 0, RGB(255, 0, 0));
        b->Set(1, 0, RGB(250, 5, 5));
        b->Set(2, 0, RGB(255, 255, 255));
        b->Set(0, 1, RGB(0, 0, 0));
        b->Set(1, 1, RGB(0, 0, 120));
        b->Set(2, 1, RGB(130, 130, 130));
        return b;
    }
    HDC screen_ = nullptr;
    HDC memoryDc_ = nullptr;
};

TEST_F(GetDIBitsTest, TrueColourRowsInBothOrientations) {
    std::unique_ptr<SelectedBitmap> device(MakeDevice());
    FullBitmapInfo up = MakeInfo(3, 2, 24);
    uint8_t bits[2 * 12];
    // The fill value makes bytes that were never written stand out. A row has 9 pixel bytes and 3
    // of padding, and only the 9 are compared.
    std::memset(bits, 0xEE, sizeof bits);
    ASSERT_EQ(GetDIBits(memoryDc_, device->bitmap(), 0, 2, bits, up.Info(), DIB_RGB_COLORS), 2);
    // Bottom-up: the bottom row first, blue, green, red per pixel.
    const uint8_t expectedBottom[9] = {0, 0, 0, 120, 0, 0, 130, 130, 130};
    const uint8_t expectedTop[9] = {0, 0, 255, 5, 5, 250, 255, 255, 255};
    EXPECT_EQ(std::memcmp(bits, expectedBottom, 9), 0);
    EXPECT_EQ(std::memcmp(bits + 12, expectedTop, 9), 0);
    EXPECT_EQ(up.header.biSizeImage, 24u);

    FullBitmapInfo down = MakeInfo(3, -2, 32);
    uint32_t pixels[6] = {};
    ASSERT_EQ(GetDIBits(memoryDc_, device->bitmap(), 0, 2, pixels, down.Info(), DIB_RGB_COLORS), 2);
    // Blue is the lowest byte of the 32-bit value, so red reads as 0xFF0000. The mask drops the
    // unused top byte. Element 4 is row 1, pixel 1, whose blue of 120 is 0x78.
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[4] & 0xFFFFFF, 0x000078u);

    // One scan line from line 1: for a bottom-up DIB that is the top row.
    uint8_t line[12] = {};
    ASSERT_EQ(GetDIBits(memoryDc_, device->bitmap(), 1, 1, line, up.Info(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(std::memcmp(line, expectedTop, 9), 0);
    EXPECT_EQ(GetDIBits(memoryDc_, device->bitmap(), 2, 1, line, up.Info(), DIB_RGB_COLORS), 0);
}

TEST_F(GetDIBitsTest, IndexedRequestsGetAStandardPaletteAndNearestIndices) {
    std::unique_ptr<SelectedBitmap> device(MakeDevice());
    FullBitmapInfo info = MakeInfo(3, -2, 8);
    uint8_t bits[8] = {};
    ASSERT_EQ(GetDIBits(memoryDc_, device->bitmap(), 0, 2, bits, info.Info(), DIB_RGB_COLORS), 2);
    // Looks the index up in the table the call returned, so the test checks the resulting colour
    // without fixing the order of the 256 entries.
    auto colourOf = [&](int index) {
        const RGBQUAD q = info.colors[index];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    EXPECT_EQ(colourOf(bits[0]), RGB(255, 0, 0));
    EXPECT_EQ(colourOf(bits[1]), RGB(255, 0, 0)) << "(250,5,5) has no entry of its own";
    EXPECT_EQ(colourOf(bits[2]), RGB(255, 255, 255));
    // Byte 3 is padding, so the bottom row starts at index 4. Its blue of 120 and grey of 130 both
    // land on entries with 128.
    EXPECT_EQ(colourOf(bits[4]), RGB(0, 0, 0));
    EXPECT_EQ(colourOf(bits[5]), RGB(0, 0, 128));
    EXPECT_EQ(colourOf(bits[6]), RGB(128, 128, 128));

    FullBitmapInfo vga = MakeInfo(3, 2, 4);
    uint8_t nibbles[8] = {};
    ASSERT_EQ(GetDIBits(memoryDc_, device->bitmap(), 0, 2, nibbles, vga.Info(), DIB_RGB_COLORS), 2);
    const RGBQUAD& navy = vga.colors[nibbles[0] & 15];  // bottom row, second pixel: the low nibble
    EXPECT_EQ(RGB(navy.rgbRed, navy.rgbGreen, navy.rgbBlue), RGB(0, 0, 128));
    EXPECT_EQ(vga.colors[15].rgbRed, 255);
    EXPECT_EQ(vga.colors[9].rgbRed, 255) << "the VGA colours in their Windows order";
    EXPECT_EQ(vga.colors[9].rgbBlue, 0);

    FullBitmapInfo mono = MakeInfo(3, 2, 1);
    uint8_t bitsOf1[8] = {};
    ASSERT_EQ(GetDIBits(memoryDc_, device->bitmap(), 0, 2, bitsOf1, mono.Info(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(mono.colors[0].rgbRed, 0);
    EXPECT_EQ(mono.colors[1].rgbRed, 255);
    // 0x20 has only the third bit from the left set, so only the third pixel is white. Grey 130 is
    // 125 away from white and 130 from black in each channel; red differs from black in one
    // channel but from white in two.
    EXPECT_EQ(bitsOf1[0], 0x20) << "bottom row: black, dark blue, grey (nearer white)";
    EXPECT_EQ(bitsOf1[4], 0x20) << "top row: red, red (both nearer black), white";
}

TEST_F(GetDIBitsTest, DibSectionOfTheSameBitCountGivesItsOwnTableAndIndices) {
    std::vector<COLORREF> greys;
    // The ramp runs backwards, entry i being the grey 255 - i, so entry 200 is 55. A table of
    // ascending greys in its place would fail the check below.
    for (int i = 0; i < 256; ++i) greys.push_back(RGB(255 - i, 255 - i, 255 - i));
    TestDib dib(4, 2, 8, greys);
    const uint8_t indices[8] = {7, 200, 0, 255, 1, 2, 3, 4};
    std::memcpy(dib.bits(), indices, 8);
    FullBitmapInfo info = MakeInfo(4, 2, 8);
    uint8_t bits[8] = {};
    ASSERT_EQ(GetDIBits(memoryDc_, dib.bitmap(), 0, 2, bits, info.Info(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(std::memcmp(bits, indices, 8), 0);
    EXPECT_EQ(info.colors[200].rgbGreen, 55);

    // Another bit count: the standard palette, pixels mapped by colour.
    TestDib small(2, 1, 4, {RGB(255, 255, 255), RGB(0, 0, 0)});
    // The left pixel is the high nibble, index 0, which this table makes white; the low nibble,
    // index 1, is black.
    small.bits()[0] = 0x01;  // white, black
    FullBitmapInfo to8 = MakeInfo(2, 1, 8);
    uint8_t out[4] = {};
    ASSERT_EQ(GetDIBits(memoryDc_, small.bitmap(), 0, 1, out, to8.Info(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(to8.colors[out[0]].rgbRed, 255);
    EXPECT_EQ(to8.colors[out[1]].rgbRed, 0);
    EXPECT_EQ(to8.colors[out[1]].rgbGreen, 0);
}

TEST_F(GetDIBitsTest, QueryFormatAndSetDIBits) {
    std::unique_ptr<SelectedBitmap> device(MakeDevice());
    // Only biSize is set. With a bit count of 0 and no pixel buffer, the call fills in the header
    // to describe the bitmap and copies no pixels.
    FullBitmapInfo query{};
    query.header.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_NE(GetDIBits(memoryDc_, device->bitmap(), 0, 2, nullptr, query.Info(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(query.header.biWidth, 3);
    EXPECT_EQ(query.header.biHeight, 2);
    EXPECT_EQ(query.header.biBitCount, 32);

    // SetDIBits writes scan lines through the DIB's table: line 0 of a
    // bottom-up DIB is the bottom row.
    FullBitmapInfo info = MakeInfo(3, 2, 8, {RGB(1, 2, 3), RGB(4, 5, 6)});
    // Three indices and one byte of padding. Index 1 at the left picks the table's second colour,
    // RGB(4, 5, 6), and index 0 beside it the first.
    const uint8_t line[4] = {1, 0, 1, 0};
    ASSERT_EQ(SetDIBits(memoryDc_, device->bitmap(), 0, 1, line, info.Info(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(device->Get(0, 1), RGB(4, 5, 6));
    EXPECT_EQ(device->Get(1, 1), RGB(1, 2, 3));
    EXPECT_EQ(device->Get(0, 0), RGB(255, 0, 0)) << "the top row is untouched";
}

}  // namespace
