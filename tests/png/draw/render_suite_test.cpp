// Every valid PngSuite file drawn onto a 24-bit bitmap with a patterned
// background: opaque images show their colours (stretched to the rectangle),
// colour-keyed ones show the background where a pixel shows the key colour,
// images with alpha are blended at their own size. What each pixel shows
// comes from libpng's reading of the file (its expansion of the tRNS chunk
// gives the key's pixels) through the gamma table of the file's gAMA value;
// PixelColor reads the same colours.
#include <gtest/gtest.h>

#include <sstream>

#include "png/pngimage.h"
#include "support/bitmaps.h"
#include "support/png_suite.h"
#include "support/shown_image.h"

using namespace testsupport;

namespace {

class SuiteDrawing : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        Shown = ShowImage(ReadSuiteFile(GetParam()));
        ASSERT_TRUE(Shown.Ok) << Shown.Error;
        ASSERT_NO_THROW(Png.LoadFromFile(SuitePath(GetParam())));
        Width = int(Shown.Width);
        Height = int(Shown.Height);
        ASSERT_EQ(Png.PixelWidth(), Width);
        ASSERT_EQ(Png.PixelHeight(), Height);
        ASSERT_EQ(Png.TransparencyKind(), Shown.Kind);
    }

    // What the image puts at its pixel (x, y) over the background colour.
    Rgb ExpectedOver(int x, int y, Rgb background) const {
        switch (Shown.Kind) {
            case tkColorKey: return Shown.ShowsKey(x, y) ? background : Shown.ColorAt(x, y);
            case tkPerPixel: return Blend(Shown.ColorAt(x, y), background, Shown.AlphaAt(x, y));
            default: return Shown.ColorAt(x, y);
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
        EXPECT_EQ(misses, 0) << "kind " << int(Shown.Kind) << ";" << first.str();
    }

    TPNGObject Png;
    ShownImage Shown;
    int Width = 0, Height = 0;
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
        if (Shown.Kind == tkPerPixel) {  // own size at the rectangle's top-left corner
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
            const Rgb want = Shown.ColorAt(x, y);
            const Rgb got = RgbOf(Png.PixelColor(x, y));
            if (want != got && misses++ < 5)
                first << " (" << x << "," << y << "): want " << want << " got " << got;
        }
    EXPECT_EQ(misses, 0) << first.str();
}

// Drawn through the canvas, every pixel shows the colour PixelColor reads:
// as it is, over the background at its alpha, or not at all where it shows
// the key.
TEST_P(SuiteDrawing, CanvasDrawingAgreesWithPixelColor) {
    auto bitmap = PatternBitmap(Width + 2, Height + 1);
    bitmap->Canvas()->Draw(1, 1, &Png);
    ExpectBitmap(*bitmap, [&](int x, int y) {
        const Rgb background = PatternAt(x, y);
        const int px = x - 1, py = y - 1;
        if (px < 0 || py < 0 || px >= Width || py >= Height) return background;
        const Rgb color = RgbOf(Png.PixelColor(px, py));
        switch (Shown.Kind) {
            case tkColorKey: return Shown.ShowsKey(px, py) ? background : color;
            case tkPerPixel: return Blend(color, background, Shown.AlphaAt(px, py));
            default: return color;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(PngSuite, SuiteDrawing, ::testing::ValuesIn(ValidSuiteFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.substr(0, info.param.size() - 4);
                         });

// The key of the suite's key-colour files agrees with libpng's expansion of
// their tRNS chunk: every pixel libpng makes fully transparent shows the
// key.
TEST(SuiteKeys, PixelsLibpngMakesTransparentShowTheKey) {
    int keyed = 0;
    for (const std::string& name : ValidSuiteFiles()) {
        const ShownImage shown = ShowImage(ReadSuiteFile(name));
        ASSERT_TRUE(shown.Ok) << name;
        if (shown.Kind != tkColorKey) continue;
        ++keyed;
        int transparent = 0;
        for (uint32_t y = 0; y < shown.Height; ++y)
            for (uint32_t x = 0; x < shown.Width; ++x) {
                if (shown.AlphaAt(x, y) != 0) continue;
                ++transparent;
                EXPECT_TRUE(shown.ShowsKey(x, y)) << name << " " << x << "," << y;
            }
        EXPECT_GT(transparent, 0) << name << ": the key colour appears nowhere";
    }
    EXPECT_EQ(keyed, 10);
}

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
