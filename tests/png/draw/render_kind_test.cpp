// The transparency kind and key colour of an image, and drawing images that
// have nothing to draw.
#include <gtest/gtest.h>

#include "png/pngimage.h"
#include "support/bitmaps.h"
#include "support/gdi_balance.h"
#include "support/png_builder.h"
#include "support/png_io.h"
#include "support/color_formats.h"

using namespace testsupport;

namespace {

// A 2 x 1 image of the colour type with an optional tRNS chunk; indexed
// images get a 4-entry palette.
Bytes TwoPixelPng(uint8_t colorType, const Bytes* trns) {
    PngBuilder builder;
    builder.Ihdr(2, 1, 8, colorType);
    if (colorType == 3) builder.Chunk("PLTE", PaletteBody({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}}));
    if (trns) builder.Chunk("tRNS", *trns);
    // Every data byte is 1, so an RGBA image gets eight of them and an indexed one two, both
    // pointing at palette entry 1, which exists.
    builder.ImageData(FilterNoneRows({Bytes(size_t(2 * Channels(colorType)), 1)}));
    return builder.Iend().Build();
}

TEST(TransparencyKind, FollowsTheColourTypeAndTheTransparencyChunk) {
    const Bytes greyKey{0, 1}, rgbKey{0, 1, 0, 2, 0, 3};
    const Bytes oneClear{0, 255}, clearAndHalf{0, 128, 255}, allOpaque{255, 255}, oneHalf{128};
    // For indexed images a clear entry with the rest opaque means a key, while any partial alpha
    // means blending. A tRNS chunk holding only 255 still counts as per-pixel, and colour types 4
    // and 6 are per-pixel with or without the chunk.
    const struct {
        uint8_t ColorType;
        const Bytes* Trns;
        TTransparencyKind Kind;
    } cases[] = {
        {0, nullptr, tkOpaque},          {0, &greyKey, tkColorKey},
        {2, nullptr, tkOpaque},          {2, &rgbKey, tkColorKey},
        {3, nullptr, tkOpaque},          {3, &oneClear, tkColorKey},
        {3, &clearAndHalf, tkPerPixel},  {3, &allOpaque, tkPerPixel},
        {3, &oneHalf, tkPerPixel},  // partial alpha is blended, not keyed
        {4, nullptr, tkPerPixel},        {4, &greyKey, tkPerPixel},
        {6, nullptr, tkPerPixel},        {6, &rgbKey, tkPerPixel},
    };
    for (const auto& c : cases) {
        TPNGObject png;
        ReadPng(png, TwoPixelPng(c.ColorType, c.Trns));
        SCOPED_TRACE("colour type " + std::to_string(c.ColorType) + (c.Trns ? " with tRNS" : ""));
        EXPECT_EQ(png.TransparencyKind(), c.Kind);
        EXPECT_EQ(png.IsTransparent(), c.Kind != tkOpaque);
    }
}

TEST(TransparencyKind, NeedsAHeader) {
    TPNGObject png;
    EXPECT_THROW(png.TransparencyKind(), EPNGHeaderNotPresent);
    EXPECT_THROW(png.IsTransparent(), EPNGHeaderNotPresent);
    // Unlike the two calls above, this one does not raise without a header. Its 0 is also the
    // answer for an image without a key, so the value alone cannot tell whether a key exists.
    EXPECT_EQ(png.TransparentColorValue(), 0);
}

TEST(TransparentColorValue, IsTheKeyColourOrBlack) {
    TPNGObject plain;
    ReadPng(plain, TwoPixelPng(2, nullptr));
    EXPECT_EQ(plain.TransparentColorValue(), 0);

    // Each key sample is two bytes, high byte first, so 0, 40 is 40. The image's own pixels are
    // all 1: the key is reported even though no pixel has it.
    const Bytes rgbKey{0, 40, 0, 50, 0, 60};
    TPNGObject keyed;
    ReadPng(keyed, TwoPixelPng(2, &rgbKey));
    EXPECT_EQ(keyed.TransparentColorValue(), ColorOf({40, 50, 60}));

    // The position of the 0 selects the palette entry: the second byte is clear, so the key is
    // entry 1, {40, 50, 60}.
    const Bytes secondClear{255, 0};
    TPNGObject indexed;
    ReadPng(indexed, TwoPixelPng(3, &secondClear));
    EXPECT_EQ(indexed.TransparentColorValue(), ColorOf({40, 50, 60}));
}

class DrawingNothing : public GdiBalanceTest {};

TEST_F(DrawingNothing, AnEmptyImageDrawsNothingAndRaisesNothing) {
    auto bitmap = PatternBitmap(6, 5);
    {
        // The inner block destroys the image before the pixels are compared, so the check covers
        // its destructor as well.
        TPNGObject png;
        EXPECT_NO_THROW(png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 6, 5)));
    }
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(BitmapPixel(*bitmap, x, y), PatternAt(x, y));
}

// A header whose read failed keeps no storage: nothing to draw, no error.
TEST_F(DrawingNothing, AHeaderWithoutStorageDrawsNothingAndRaisesNothing) {
    auto bitmap = PatternBitmap(6, 5);
    {
        TPNGObject png;
        // The last IHDR argument is the compression method, and PNG defines only 0, so 1 makes the
        // read fail.
        EXPECT_THROW(ReadPng(png, PngBuilder().Chunk("IHDR", IhdrBody(4, 4, 8, 6, 1)).Iend().Build()),
                     EPNGUnknownCompression);
        // These two checks pin the state under test: unlike in the empty image above, a header is
        // present, but it has no pixel memory behind it.
        ASSERT_TRUE(png.HasHeader());
        ASSERT_FALSE(png.HeaderChunk()->HasStorage());
        EXPECT_NO_THROW(png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 6, 5)));
        // The blending routine is also called directly, so it has to cope with absent storage
        // itself, without relying on RenderTo to stop first.
        EXPECT_NO_THROW(png.RenderBlended(bitmap->Canvas()->Handle(), Bounds(0, 0, 6, 5)));
    }
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(BitmapPixel(*bitmap, x, y), PatternAt(x, y));
}

}  // namespace
