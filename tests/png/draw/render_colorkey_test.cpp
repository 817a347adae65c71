// Colour-keyed drawing: the key colour's pixels show the background, all
// others the image, scaled to the rectangle; the image itself is untouched.
#include <gtest/gtest.h>

#include <cstdlib>

#include "png/pngimage.h"
#include "support/bitmaps.h"
#include "support/gdi_balance.h"
#include "support/png_builder.h"
#include "support/png_io.h"

using namespace testsupport;

namespace {

class ColorKeyed : public GdiBalanceTest {};

// A 3 x 2 RGB image whose key colour (7, 8, 9) sits at (1, 0) and (2, 1).
Bytes KeyedRgbPng() {
    return PngBuilder()
        .Ihdr(3, 2, 8, 2)
        .Chunk("tRNS", {0, 7, 0, 8, 0, 9})
        .ImageData(FilterNoneRows({{10, 20, 30, 7, 8, 9, 40, 50, 60}, {70, 80, 90, 100, 110, 120, 7, 8, 9}}))
        .Iend()
        .Build();
}

TEST_F(ColorKeyed, KeyPixelsShowTheBackgroundEvenWhenStretched) {
    const Rgb image[2][3] = {{{10, 20, 30}, {7, 8, 9}, {40, 50, 60}}, {{70, 80, 90}, {100, 110, 120}, {7, 8, 9}}};
    TPNGObject png;
    ReadPng(png, KeyedRgbPng());
    ASSERT_EQ(png.TransparencyKind(), tkColorKey);
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        auto bitmap = PatternBitmap(3 * scale + 3, 2 * scale + 2);
        png.RenderTo(bitmap->Canvas(), Bounds(1, 2, 3 * scale, 2 * scale));
        for (int y = 0; y < bitmap->Height(); ++y)
            for (int x = 0; x < bitmap->Width(); ++x) {
                const int ix = (x - 1) / scale, iy = (y - 2) / scale;
                Rgb want = PatternAt(x, y);
                if (x >= 1 && y >= 2 && ix < 3 && iy < 2 && image[iy][ix] != Rgb{7, 8, 9}) want = image[iy][ix];
                ASSERT_EQ(BitmapPixel(*bitmap, x, y), want) << x << "," << y;
            }
    }
}

TEST_F(ColorKeyed, DrawingLeavesTheImageStorageAsItWas) {
    TPNGObject png;
    ReadPng(png, KeyedRgbPng());
    const TChunkIHDR* header = png.HeaderChunk();
    const Bytes before(header->ImageBits, header->ImageBits + header->RowStride * 2);
    auto bitmap = PatternBitmap(6, 4);
    png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 6, 4));
    EXPECT_EQ(Bytes(header->ImageBits, header->ImageBits + header->RowStride * 2), before);
}

// The key is a colour, not an index: a second palette entry of the same
// colour as the transparent entry shows the background as well.
TEST_F(ColorKeyed, IndexedImagesAreKeyedByTheTransparentEntrysColour) {
    TPNGObject png;
    ReadPng(png, PngBuilder()
                     .Ihdr(4, 1, 4, 3)
                     .Chunk("PLTE", PaletteBody({{50, 60, 70}, {1, 2, 3}, {50, 60, 70}}))
                     .Chunk("tRNS", {0})
                     .ImageData(FilterNoneRows({PackRow({0, 1, 2, 1}, 4)}))
                     .Iend()
                     .Build());
    ASSERT_EQ(png.TransparencyKind(), tkColorKey);
    auto bitmap = PatternBitmap(4, 1);
    png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 4, 1));
    EXPECT_EQ(BitmapPixel(*bitmap, 0, 0), PatternAt(0, 0));
    EXPECT_EQ(BitmapPixel(*bitmap, 1, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(BitmapPixel(*bitmap, 2, 0), PatternAt(2, 0));
    EXPECT_EQ(BitmapPixel(*bitmap, 3, 0), (Rgb{1, 2, 3}));
}

// A grey key is compared as displayed: the gamma-corrected grey of the key
// sample.
TEST_F(ColorKeyed, GreyKeyMatchesTheDisplayedGrey) {
    TPNGObject png;
    ReadPng(png, PngBuilder()
                     .Ihdr(3, 1, 8, 0)
                     .Chunk("gAMA", GamaBody(100000))
                     .Chunk("tRNS", {0, 128})
                     .ImageData(FilterNoneRows({{128, 100, 128}}))
                     .Iend()
                     .Build());
    auto bitmap = PatternBitmap(3, 1);
    png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 3, 1));
    const uint8_t shown100 = png.GammaLut[100];
    ASSERT_NE(shown100, png.GammaLut[128]);
    EXPECT_EQ(BitmapPixel(*bitmap, 0, 0), PatternAt(0, 0));
    EXPECT_EQ(BitmapPixel(*bitmap, 1, 0), (Rgb{shown100, shown100, shown100}));
    EXPECT_EQ(BitmapPixel(*bitmap, 2, 0), PatternAt(2, 0));
}

// The free function works on any DIB: a 1-bit bitmap with a colour table,
// the key being one of its two colours.
TEST_F(ColorKeyed, FreeFunctionDrawsAnyDibLeavingTheKeyOut) {
    struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[2];
    } info = {};
    info.Header = {sizeof(BITMAPINFOHEADER), 8, 2, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    info.Colors[0] = {0, 0, 255, 0};  // red
    info.Colors[1] = {255, 0, 0, 0};  // blue
    // Bottom-up: the first row in memory is the lower row.
    const uint8_t bits[8] = {0x0F, 0, 0, 0, 0xA5, 0, 0, 0};
    auto bitmap = PatternBitmap(10, 3);
    RenderColorKeyed(bitmap->Canvas()->Handle(), bits, reinterpret_cast<const BITMAPINFO*>(&info),
                     RGB(0, 0, 255), Bounds(1, 1, 8, 2));
    const uint8_t rows[2] = {0xA5, 0x0F};  // top row, bottom row
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) {
            Rgb want = PatternAt(x, y);
            if (x >= 1 && x < 9 && y >= 1 && !((rows[y - 1] >> (8 - x)) & 1)) want = {255, 0, 0};
            EXPECT_EQ(BitmapPixel(*bitmap, x, y), want) << x << "," << y;
        }
}

}  // namespace

// The source pixel a stretch shows at destination offset d: the one under
// the centre of the destination pixel (nearest neighbour), mirrored for a
// negative extent.
int SourceUnder(int d, int dstExtent, int srcExtent) {
    const int64_t extent = dstExtent < 0 ? -int64_t(dstExtent) : dstExtent;
    const int64_t offset = (2 * int64_t(d) + 1) * srcExtent / (2 * extent);
    return int(dstExtent < 0 ? srcExtent - 1 - offset : offset);
}

// Drawn into a rectangle much larger than the canvas, partly off it, at
// any scale, mirrored or not: each canvas pixel the rectangle covers shows
// the image pixel under it, or the background where that pixel is the key.
TEST_F(ColorKeyed, OnlyTheVisiblePartIsBuiltWithThePixelsOfTheWholeRectangle) {
    const Rgb image[2][3] = {{{10, 20, 30}, {7, 8, 9}, {40, 50, 60}}, {{70, 80, 90}, {100, 110, 120}, {7, 8, 9}}};
    TPNGObject png;
    ReadPng(png, KeyedRgbPng());
    struct Case {
        int Left, Top, Width, Height;
    };
    const Case cases[] = {
        {-20000, -5000, 40000, 30000},  // far larger than the canvas on every side
        {-7, 3, 20, 5},                 // partly off the left edge, non-integer scales
        {5, -4, 7, 9},
        {30, 20, -25, -17},             // mirrored both ways, partly off the canvas
        {2, 2, -1, 1},
        {0, 0, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Left << "," << c.Top << " " << c.Width << " x " << c.Height);
        auto bitmap = PatternBitmap(23, 19);
        png.RenderTo(bitmap->Canvas(), Bounds(c.Left, c.Top, c.Width, c.Height));
        // The pixels the rectangle covers: from its first coordinate
        // onwards, or backwards for a negative extent.
        const int x0 = c.Width < 0 ? c.Left + c.Width + 1 : c.Left, w = std::abs(c.Width);
        const int y0 = c.Height < 0 ? c.Top + c.Height + 1 : c.Top, h = std::abs(c.Height);
        for (int y = 0; y < bitmap->Height(); ++y)
            for (int x = 0; x < bitmap->Width(); ++x) {
                Rgb want = PatternAt(x, y);
                if (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h) {
                    const Rgb shown = image[SourceUnder(y - y0, c.Height, 2)][SourceUnder(x - x0, c.Width, 3)];
                    if (shown != Rgb{7, 8, 9}) want = shown;
                }
                ASSERT_EQ(BitmapPixel(*bitmap, x, y), want) << x << "," << y;
            }
    }
}
