// Every valid PngSuite file drawn onto a 24-bit bitmap with a patterned
// background: opaque images show their colours (stretched to the rectangle),
// colour-keyed ones show the background where the key colour is, images
// with alpha are blended at their own size. The colours are those libpng
// decodes, through the file's gamma table; PixelColor reads the same.
#include <gtest/gtest.h>

#include <sstream>

#include "png/pngimage.h"
#include "support/bitmaps.h"
#include "support/libpng_reader.h"
#include "support/png_suite.h"
#include "support/render_oracle.h"

using namespace testsupport;

namespace {

class SuiteDrawing : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        Expected = ReadWithLibpng(ReadSuiteFile(GetParam()), LibpngRows::Rgba8);
        ASSERT_TRUE(Expected.Ok) << Expected.Error;
        ASSERT_NO_THROW(Png.LoadFromFile(SuitePath(GetParam())));
        Width = int(Expected.Width);
        Height = int(Expected.Height);
        ASSERT_EQ(Png.PixelWidth(), Width);
        ASSERT_EQ(Png.PixelHeight(), Height);
        Kind = Png.TransparencyKind();
        Key = RgbOf(ColorToRGB(Png.TransparentColorValue()));
    }

    // What the image puts at its pixel (x, y) over the background colour.
    Rgb ExpectedOver(int x, int y, Rgb background) const {
        const Rgb shown = Displayed(Png, ColorAt(Expected, x, y));
        switch (Kind) {
            case tkColorKey: return shown == Key ? background : shown;
            case tkPerPixel: return Blend(shown, background, AlphaAt(Expected, x, y));
            default: return shown;
        }
    }

    // Compares the whole bitmap with expected(x, y); reports the first misses.
    template <class Expectation>
    void ExpectBitmap(TBitmap& bitmap, Expectation expected) {
        int misses = 0;
        std::ostringstream first;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x) {
                const Rgb want = expected(x, y), got = BitmapPixel(bitmap, x, y);
                if (want != got && misses++ < 5)
                    first << " (" << x << "," << y << "): want " << want << " got " << got;
            }
        EXPECT_EQ(misses, 0) << "kind " << int(Kind) << ";" << first.str();
    }

    TPNGObject Png;
    LibpngImage Expected;       // as 8-bit RGBA
    int Width = 0, Height = 0;  // of Expected
    TTransparencyKind Kind = tkOpaque;
    Rgb Key;
};

TEST_P(SuiteDrawing, AtOwnSizeShowsTheKindsResultAndLeavesTheRestAlone) {
    const int w = Width, h = Height, left = 5, top = 3;
    auto bitmap = PatternBitmap(w + 9, h + 7);
    Png.RenderTo(bitmap->Canvas(), Bounds(left, top, w, h));
    ExpectBitmap(*bitmap, [&](int x, int y) {
        const Rgb background = PatternAt(x, y);
        if (x < left || y < top || x >= left + w || y >= top + h) return background;
        return ExpectedOver(x - left, y - top, background);
    });
}

TEST_P(SuiteDrawing, IntoALargerRectangleIsStretchedUnlessBlended) {
    const int w = Width, h = Height, left = 2, top = 1;
    auto bitmap = PatternBitmap(2 * w + 5, 3 * h + 4);
    Png.RenderTo(bitmap->Canvas(), Bounds(left, top, 2 * w, 3 * h));
    ExpectBitmap(*bitmap, [&](int x, int y) {
        const Rgb background = PatternAt(x, y);
        const int dx = x - left, dy = y - top;
        if (Kind == tkPerPixel) {  // own size at the rectangle's top-left corner
            if (dx < 0 || dy < 0 || dx >= w || dy >= h) return background;
            return ExpectedOver(dx, dy, background);
        }
        if (dx < 0 || dy < 0 || dx >= 2 * w || dy >= 3 * h) return background;
        return ExpectedOver(dx / 2, dy / 3, background);
    });
}

TEST_P(SuiteDrawing, PixelColorReadsTheShownColourOfEveryPixel) {
    int misses = 0;
    std::ostringstream first;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const Rgb want = Displayed(Png, ColorAt(Expected, x, y));
            const Rgb got = RgbOf(Png.PixelColor(x, y));
            if (want != got && misses++ < 5)
                first << " (" << x << "," << y << "): want " << want << " got " << got;
        }
    EXPECT_EQ(misses, 0) << first.str();
}

// Images with transparency are transferred as the opaque path does it.
TEST_P(SuiteDrawing, OpaqueDrawingAgreesWithPixelColor) {
    auto bitmap = PatternBitmap(Width, Height);
    const TChunkIHDR* header = Png.HeaderChunk();
    if (Kind == tkOpaque)
        Png.RenderTo(bitmap->Canvas(), Bounds(0, 0, Width, Height));
    else
        StretchDIBits(bitmap->Canvas()->Handle(), 0, 0, Width, Height, 0, 0, Width, Height, header->ImageBits,
                      header->BitmapInfo(), DIB_RGB_COLORS, SRCCOPY);
    int misses = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            misses += BitmapPixel(*bitmap, x, y) != RgbOf(Png.PixelColor(x, y));
    EXPECT_EQ(misses, 0);
}

INSTANTIATE_TEST_SUITE_P(PngSuite, SuiteDrawing, ::testing::ValuesIn(ValidSuiteFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.substr(0, info.param.size() - 4);
                         });

// The suite's transparent files take the path their tRNS chunk calls for.
TEST(SuiteKinds, TransparentFilesTakeTheirPath) {
    const struct {
        const char* File;
        TTransparencyKind Kind;
    } cases[] = {
        {"basn2c08.png", tkOpaque},   {"basn3p08.png", tkOpaque},   {"tbbn0g04.png", tkColorKey},
        {"tbrn2c08.png", tkColorKey}, {"tbbn3p08.png", tkColorKey}, {"tp1n3p08.png", tkColorKey},
        {"tm3n3p02.png", tkPerPixel}, {"basn4a08.png", tkPerPixel}, {"basn6a16.png", tkPerPixel},
    };
    for (const auto& c : cases) {
        TPNGObject png;
        png.LoadFromFile(SuitePath(c.File));
        EXPECT_EQ(png.TransparencyKind(), c.Kind) << c.File;
        EXPECT_EQ(png.IsTransparent(), c.Kind != tkOpaque) << c.File;
    }
}

}  // namespace
