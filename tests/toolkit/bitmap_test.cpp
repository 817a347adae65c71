// TBitmap: size, pixel formats, rows, handle, copying and drawing.
#include <cstring>

#include "bitmap_fixture.h"
#include "fake_graphic.h"

namespace {

// These tests take TBitmap through its life: growing from empty, changing size and format, handing
// image handles in and out, copying, and being drawn. Most of them paint a small pattern, do one
// operation and compare the pixels read back through the canvas. Where the storage itself matters
// they also look at ScanLine memory or ask GDI about the handle. The canvas belongs to the bitmap
// and stays the same object while the image behind it is replaced, which several tests rely on.
class Bitmap : public GdiLeakCheck {};

const std::vector<TColor> kTwo = {clBlack, clWhite};
// Exactly as many colours as a 4-bit table has entries, some of them not in the standard palette.
const std::vector<TColor> kSixteen = {clBlack, clMaroon, clGreen, clNavy, clGray,  clSilver, clRed,  clLime,
                                      clBlue,  clYellow, clAqua,  clWhite, 0x123456, 0x654321, 0x0A0B0C, 0x8090A0};
// Colours that 5-5-5 pixels hold exactly: channels whose low 3 bits repeat the top ones.
const std::vector<TColor> kFiveBit = {clBlack, clWhite, 0x840084, 0x00FF84, 0x421084};

// Asks GDI about the handle, so the depth is that of the real image and not the format the bitmap
// reports.
int BitsPerPixelOf(HBITMAP handle) {
    BITMAP bm{};
    GetObjectA(handle, sizeof bm, &bm);
    return bm.bmBitsPixel;
}

TEST_F(Bitmap, NewBitmapIsAnEmptyDeviceBitmapThatGrowsWhite) {
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.PixelFormat(), pfDevice);
    EXPECT_EQ(bitmap.Handle(), nullptr);
    // One size is still zero here, so the width is remembered but there is no image until
    // SetHeight.
    bitmap.SetWidth(5);
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_TRUE(bitmap.Empty());
    bitmap.SetHeight(3);
    EXPECT_FALSE(bitmap.Empty());
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(BitsPerPixelOf(bitmap.Handle()), 32);
    EXPECT_EQ(PixelsOf(bitmap), std::vector<TColor>(15, clWhite));
    EXPECT_EQ(bitmap.Canvas()->ClipRect(), Rect(0, 0, 5, 3));

    for (TPixelFormat format : {pfDevice, pf24bit}) {
        bitmap.SetPixelFormat(format);
        // Ten thousand million pixels cannot be allocated. The new image must be made before the
        // old one is given up, or the checks below would find the old one gone. Both kinds of
        // storage are tried.
        EXPECT_THROW(bitmap.SetSize(100000, 100000), EOutOfResources);
        EXPECT_EQ(bitmap.Width(), 5) << "a failed resize leaves the image";
        EXPECT_EQ(bitmap.Canvas()->Pixel(4, 2), clWhite);
    }
}

TEST_F(Bitmap, ResizingKeepsTheOverlapAndExposesWhite) {
    for (TPixelFormat format : {pfDevice, pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        TBitmap bitmap;
        Paint(bitmap, 2, 2, format, {clBlack});
        TCanvas* canvas = bitmap.Canvas();
        bitmap.SetSize(3, 4);
        EXPECT_EQ(bitmap.PixelFormat(), format);
        EXPECT_EQ(bitmap.Canvas(), canvas) << "the canvas survives resizing";
        EXPECT_EQ(canvas->ClipRect(), Rect(0, 0, 3, 4));
        // The old 2 x 2 black block stays at the top left, with a white column to its right and
        // two white rows below. Cutting the width to 1 then leaves the first column: two black,
        // two white.
        const std::vector<TColor> expected = {clBlack, clBlack, clWhite, clBlack, clBlack, clWhite,
                                              clWhite, clWhite, clWhite, clWhite, clWhite, clWhite};
        EXPECT_EQ(PixelsOf(bitmap), expected);
        bitmap.SetWidth(1);
        EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor>{clBlack, clBlack, clWhite, clWhite}));
    }
}

// Every format converts to every other and back without losing colours that
// the smaller one can hold; indexed targets get the image's own colours.
TEST_F(Bitmap, PixelFormatConversionsRoundTrip) {
    struct Case {
        TPixelFormat format;
        int bits;
        const std::vector<TColor>* colours;
    };
    for (const Case c : {Case{pf1bit, 1, &kTwo}, Case{pf4bit, 4, &kSixteen}, Case{pf8bit, 8, &kSixteen},
                         Case{pf15bit, 16, &kFiveBit}, Case{pf24bit, 24, &kSixteen}, Case{pf32bit, 32, &kSixteen},
                         Case{pfDevice, 32, &kSixteen}}) {
        for (TPixelFormat start : {pfDevice, pf24bit, pf8bit}) {
            // An 8-bit start quantises to its standard palette, which 5 bits cannot hold.
            if (c.format == pf15bit && start == pf8bit) continue;
            SCOPED_TRACE(testing::Message() << "format " << c.format << " from " << start);
            TBitmap bitmap;
            // Here x + y runs from 0 to 8, so at most nine of the colours appear and a 4-bit table
            // can hold them all.
            Paint(bitmap, 7, 3, start, *c.colours);
            // The reference is read back instead of built from the list, because an 8-bit start
            // may already have replaced a colour by its nearest palette entry while painting.
            const std::vector<TColor> before = PixelsOf(bitmap);
            bitmap.SetPixelFormat(c.format);
            EXPECT_EQ(bitmap.PixelFormat(), c.format);
            // 5-5-5 pixels are stored in 16 bits, which is why the pf15bit case expects 16.
            EXPECT_EQ(BitsPerPixelOf(bitmap.Handle()), c.bits);
            EXPECT_EQ(PixelsOf(bitmap), before);
            bitmap.SetPixelFormat(start);
            EXPECT_EQ(PixelsOf(bitmap), before);
        }
    }
}

TEST_F(Bitmap, ConversionKeepsAColourTableThatFitsAndQuantisesManyColours) {
    // A 4-bit image with its own table keeps table and indices at 8 bits.
    TBitmap bitmap;
    Paint(bitmap, 4, 1, pf24bit, {0x010203, 0x040506, 0x070809});
    bitmap.SetPixelFormat(pf4bit);
    // The two bytes are copied out before the conversion, since the row pointer belongs to the
    // 4-bit image that it replaces.
    const uint8_t indices4[2] = {static_cast<uint8_t*>(bitmap.ScanLine(0))[0],
                                 static_cast<uint8_t*>(bitmap.ScanLine(0))[1]};
    bitmap.SetPixelFormat(pf8bit);
    const auto* row = static_cast<uint8_t*>(bitmap.ScanLine(0));
    // In 4-bit rows the high half of a byte is the left pixel: byte 0 holds pixels 0 and 1, byte 1
    // holds pixels 2 and 3. Equal numbers after the conversion mean that the table was kept, not
    // built again.
    EXPECT_EQ(row[0], indices4[0] >> 4);
    EXPECT_EQ(row[1], indices4[0] & 15);
    EXPECT_EQ(row[3], indices4[1] & 15);

    // More colours than entries: the nearest colours of a standard palette.
    TBitmap many;
    many.SetSize(20, 20);
    // This gives 400 different colours. The last one, (228, 228, 7), is closest to yellow among
    // the sixteen, and the (250, 2, 3) set below is closest to red.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) many.Canvas()->SetPixel(x, y, TColor(RGB(x * 12, y * 12, 7)));
    many.Canvas()->SetPixel(0, 0, TColor(RGB(250, 2, 3)));
    many.SetPixelFormat(pf4bit);
    EXPECT_EQ(many.Canvas()->Pixel(0, 0), clRed);
    EXPECT_EQ(many.Canvas()->Pixel(19, 19), clYellow);
    // pfCustom names no concrete pixel layout, so there is nothing to convert to.
    EXPECT_THROW(many.SetPixelFormat(pfCustom), EInvalidGraphic);
}

TEST_F(Bitmap, ScanLineCountsFromTheTop) {
    for (TPixelFormat format : {pf24bit, pf32bit, pfDevice}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        TBitmap bitmap;
        bitmap.SetPixelFormat(format);
        bitmap.SetSize(3, 2);
        bitmap.Canvas()->SetPixel(0, 0, TColor(RGB(10, 20, 30)));
        // Device bitmaps are 32 bits deep here, so their pixels step by 4 bytes like those of
        // pf32bit.
        const int bytes = format == pf24bit ? 3 : 4;
        auto* top = static_cast<uint8_t*>(bitmap.ScanLine(0));
        // Bytes lie in the order blue, green, red, so RGB(10, 20, 30) starts with 30 and has its
        // red at offset 2.
        EXPECT_EQ(top[0], 30);
        EXPECT_EQ(top[2], 10);
        auto* bottom = static_cast<uint8_t*>(bitmap.ScanLine(1));
        EXPECT_EQ(bottom[0], 255);
        bottom[bytes] = 99;  // the blue of pixel (1, 1)
        // The byte written through the pointer shows up on the canvas, so ScanLine gives the live
        // pixels and not a copy. Red and green are still 255 from the white the image started
        // with.
        EXPECT_EQ(bitmap.Canvas()->Pixel(1, 1), TColor(RGB(255, 255, 99)));
        if (format != pfDevice) {
            EXPECT_GT(top, bottom) << "DIB sections are bottom-up in memory";
        }
        EXPECT_THROW(bitmap.ScanLine(2), EInvalidGraphic);
        EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphic);
    }
    TBitmap empty;
    EXPECT_THROW(empty.ScanLine(0), EInvalidGraphic);
}

TEST_F(Bitmap, TakingOverHandles) {
    TBitmap bitmap;
    bitmap.SetSize(4, 4);
    TCanvas* canvas = bitmap.Canvas();
    // The count includes the 4 x 4 image the bitmap holds now; the checks below are relative to
    // it.
    const int objects = GdiLiveObjectCount();

    HDC screen = GetDC(nullptr);
    bitmap.SetHandle(CreateCompatibleBitmap(screen, 2, 3));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GdiLiveObjectCount(), objects) << "the previous image is released";
    EXPECT_EQ(bitmap.PixelFormat(), pfDevice);
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Height(), 3);
    canvas->SetPixel(1, 2, clRed);
    EXPECT_EQ(GetPixel(canvas->Handle(), 1, 2), RGB(255, 0, 0)) << "the canvas draws into the new image";
    EXPECT_FALSE(DeleteObject(bitmap.Handle())) << "the bitmap's own image cannot be freed under it";

    // BITMAPINFO declares room for a single colour, so this struct has the same start but a full
    // table behind the header.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info{};
    // The height of -2 makes the section top-down, the opposite of the sections the bitmap creates
    // for itself, so ScanLine has to follow the direction of a handle it is given.
    info.header = {sizeof(BITMAPINFOHEADER), 3, -2, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    // RGBQUAD is ordered blue, green, red, so index 1 is red.
    info.colors[1] = {0, 0, 255, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    static_cast<uint8_t*>(bits)[1] = 1;  // top-down: pixel (1, 0)
    bitmap.SetHandle(dib);
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
    EXPECT_EQ(static_cast<uint8_t*>(bitmap.ScanLine(0))[1], 1);
    EXPECT_EQ(bitmap.Canvas()->Pixel(1, 0), clRed);

    // The highest bit is the leftmost pixel and a set bit is white: 0x80 gives white, black in the
    // first row, and 0x40 gives black, white in the second.
    const uint8_t pattern[4] = {0x80, 0, 0x40, 0};  // monochrome rows of 2 bytes
    bitmap.SetHandle(CreateBitmap(2, 2, 1, 1, pattern));
    EXPECT_EQ(bitmap.PixelFormat(), pf1bit);
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor>{clWhite, clBlack, clBlack, clWhite}));

    // Ownership goes to the caller, who must delete the handle. The bitmap is left empty, so the
    // count ends one below the start, where its first image was still counted.
    HBITMAP released = bitmap.ReleaseHandle();
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Handle(), nullptr);
    EXPECT_TRUE(DeleteObject(released)) << "the released handle is no longer selected anywhere";
    EXPECT_EQ(GdiLiveObjectCount(), objects - 1);
}

TEST_F(Bitmap, AssignCopiesImageAndTransparency) {
    TBitmap source;
    Paint(source, 3, 2, pf8bit, {clRed, clBlue, 0x102030});
    source.SetTransparentColor(clBlue);
    source.SetTransparent(true);
    TBitmap copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.PixelFormat(), pf8bit);
    EXPECT_EQ(PixelsOf(copy), PixelsOf(source));
    EXPECT_TRUE(copy.GetTransparent());
    EXPECT_EQ(copy.TransparentColor(), clBlue);
    // Changing the source after the copy tells a deep copy from a shared image.
    source.Canvas()->SetPixel(0, 0, clWhite);
    EXPECT_EQ(copy.Canvas()->Pixel(0, 0), clRed) << "a deep copy";

    TBitmap viaAssignTo;
    source.AssignTo(&viaAssignTo);
    EXPECT_EQ(PixelsOf(viaAssignTo), PixelsOf(source));

    // A graphic of a class that cannot be turned into a bitmap raises an error, whereas a null
    // source simply empties the bitmap.
    TFakeGraphic fake;
    EXPECT_THROW(copy.Assign(&fake), EConvertError);
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
}

TEST_F(Bitmap, TransparentColourDefaultsToTheBottomLeftPixel) {
    TBitmap bitmap;
    // With no pixel to take the colour from, the answer is clDefault.
    EXPECT_EQ(bitmap.TransparentColor(), clDefault);
    Paint(bitmap, 2, 2, pf24bit, {clLime, clNavy});
    // Paint made this pixel clNavy, the same as the one at (1, 0). Giving it a colour of its own
    // proves which corner is read, and keeps the default apart from the clNavy set explicitly
    // below.
    bitmap.Canvas()->SetPixel(0, 1, clMaroon);
    EXPECT_EQ(bitmap.TransparentColor(), clMaroon);
    bitmap.SetTransparentColor(clNavy);
    EXPECT_EQ(bitmap.TransparentColor(), clNavy);
}

TEST_F(Bitmap, DrawStretchesAndLeavesOutTheTransparentColour) {
    TBitmap image;
    Paint(image, 2, 1, pf24bit, {clRed, clBlue});
    TBitmap target;
    Paint(target, 4, 2, pf24bit, {clLime});
    // Both source pixels are doubled in each direction, so they cover a 2 x 2 block.
    target.Canvas()->StretchDraw(Rect(0, 0, 4, 2), &image);
    EXPECT_EQ(PixelsOf(target), (std::vector<TColor>{clRed, clRed, clBlue, clBlue, clRed, clRed, clBlue, clBlue}));

    Paint(target, 4, 2, pf24bit, {clLime});
    image.SetTransparentColor(clBlue);
    image.SetTransparent(true);
    // The red pixel lands on (1, 1). The blue one would land on (2, 1), which keeps its lime
    // because blue is the transparent colour.
    target.Canvas()->Draw(1, 1, &image);
    EXPECT_EQ(PixelsOf(target),
              (std::vector<TColor>{clLime, clLime, clLime, clLime, clLime, clRed, clLime, clLime}));
}

TEST_F(Bitmap, PaletteOfIndexedFormats) {
    TBitmap bitmap;
    // TColor keeps red in the lowest byte: 0x0000C8 is a red of 200 and 0x00C800 a green of 200.
    Paint(bitmap, 2, 1, pf24bit, {0x0000C8, 0x00C800});
    bitmap.SetPixelFormat(pf8bit);  // a table of the two colours
    HPALETTE palette = bitmap.GetPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(bitmap.GetPalette(), palette) << "made once, owned by the bitmap";
    PALETTEENTRY entries[2] = {};
    ASSERT_EQ(GetPaletteEntries(palette, 0, 2, entries), 2u);
    // The red is expected at index 1 although it is the first pixel, so entries do not follow the
    // order in which colours appear.
    EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(190, 0, 0)), 1u);
    // Pixels that hold their colour directly need no palette, and the one made earlier must not be
    // handed out any more.
    bitmap.SetPixelFormat(pf24bit);
    EXPECT_EQ(bitmap.GetPalette(), nullptr);
}

TEST_F(Bitmap, RegisteredAsThePictureFormatBmp) {
    // Classes are told apart by the address of their ClassInfo, so the lookup must return this
    // very object.
    EXPECT_EQ(TPicture::FindGraphicClass("bmp"), &TBitmap::ClassInfo);
    EXPECT_EQ(TPicture::GraphicExtension(&TBitmap::ClassInfo), "bmp");
    std::unique_ptr<TGraphic> made(TBitmap::ClassInfo.Create());
    EXPECT_STREQ(made->ClassName(), "TBitmap");
}

}  // namespace
