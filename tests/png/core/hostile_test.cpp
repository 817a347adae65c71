// Small crafted files that try to make the reader loop, over-read, or touch
// memory outside the image storage; each gets a decoded image or an error of
// the component, and whatever the read left can still be drawn, converted
// and read pixel by pixel with the results it allows.
#include <gtest/gtest.h>

#include <string>

#include "png/pngimage.h"
#include "support/bitmaps.h"
#include "support/png_builder.h"
#include "support/png_errors.h"
#include "support/png_io.h"

using namespace testsupport;

namespace {

// Everything a user can reach after a read, each with the result the read
// left allows: drawing changes nothing outside its rectangle, a bitmap copy
// (when there are pixels to copy) has the image's size, pixels outside the
// image read black, a palette index past the palette is the component's
// error, and no GDI object or device context is left behind.
void UseAfterRead(TPNGObject& png) {
    const int objects = GdiLiveObjectCount(), dcs = GdiLiveDCCount();
    {
        auto target = PatternBitmap(8, 8);
        try {
            png.RenderTo(target->Canvas(), Bounds(2, 2, 4, 4));
        } catch (const EPngError&) {  // a pixel past the palette
        }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 2 && y >= 2 && x < 6 && y < 6;
                if (!inside) {
                    EXPECT_EQ(BitmapPixel(*target, x, y), PatternAt(x, y)) << x << "," << y;
                }
            }
    }
    try {
        TBitmap copy;
        copy.Assign(&png);
        EXPECT_EQ(copy.Width(), png.PixelWidth());
        EXPECT_EQ(copy.Height(), png.PixelHeight());
    } catch (const EConvertError&) {  // no pixels to copy
    } catch (const EPngError&) {      // a pixel past the palette
    }
    for (int y = -1; y <= png.PixelHeight(); ++y)
        for (int x = -1; x <= png.PixelWidth(); ++x) {
            const bool outside = x < 0 || y < 0 || x == png.PixelWidth() || y == png.PixelHeight();
            try {
                const TColor color = png.PixelColor(x, y);
                if (outside) {
                    EXPECT_EQ(color, 0) << x << "," << y;
                }
            } catch (const EPngError&) {
                EXPECT_FALSE(outside) << x << "," << y;
            }
        }
    EXPECT_EQ(GdiLiveObjectCount(), objects);
    EXPECT_EQ(GdiLiveDCCount(), dcs);
}

TEST(HostileFiles, EndlessEmptyImageDataChunksEndWithAnError) {
    // The image needs data; twenty thousand empty IDAT chunks deliver none.
    PngBuilder builder;
    builder.Ihdr(4, 4, 8, 0);
    for (int i = 0; i < 20000; ++i) builder.Chunk("IDAT", {});
    TPNGObject withEnd;
    Bytes bytes = PngBuilder(builder).Iend().Build();
    EXPECT_THROW(ReadPng(withEnd, bytes), EPNGMissingMultipleIDAT);
    TPNGObject cutOff;  // and where the file just stops after them
    EXPECT_THROW(ReadPng(cutOff, builder.Build()), EPNGMissingMultipleIDAT);
}

TEST(HostileFiles, DataBeyondWhatTheImageNeedsIsNotRead) {
    // One 2×2 grey image, then a second IDAT chunk with far more data and a
    // damaged CRC: decoding ends with the first chunk, the rest is skipped.
    Bytes image = FilterNoneRows({{10, 20}, {30, 40}});
    Bytes excess = Compress(Bytes(1 << 20, 0));
    Bytes bytes = PngBuilder()
                      .Ihdr(2, 2, 8, 0)
                      .ImageData(image)
                      .Chunk("IDAT", excess, Crc::Wrong)
                      .Iend()
                      .Build();
    TPNGObject png;
    ReadPng(png, bytes);
    EXPECT_EQ(png.HeaderChunk()->ImageRow(1)[1], 40);

    // A single chunk whose stream holds far more than the image: decoded, no error.
    Bytes longRows = image;
    longRows.resize(image.size() + 100000, 0);
    TPNGObject big;
    ReadPng(big, PngBuilder().Ihdr(2, 2, 8, 0).ImageData(longRows).Iend().Build());
    EXPECT_EQ(big.HeaderChunk()->ImageRow(0)[0], 10);
}

TEST(HostileFiles, PaletteIndexBeyondThePalette) {
    Bytes bytes = PngBuilder()
                      .Ihdr(2, 1, 8, 3)
                      .Chunk("PLTE", {255, 0, 0})
                      .ImageData(FilterNoneRows({{0, 200}}))
                      .Iend()
                      .Build();
    TPNGObject png;
    ReadPng(png, bytes);
    EXPECT_EQ(png.PixelColor(0, 0), clRed);
    EXPECT_THROW(png.PixelColor(1, 0), EPngError);
    UseAfterRead(png);
}

TEST(HostileFiles, TransparencyWithoutPaletteAndPaletteInAGreyImage) {
    TPNGObject noPalette;
    ReadPng(noPalette, PngBuilder()
                           .Ihdr(2, 1, 8, 3)
                           .Chunk("tRNS", {0, 128})
                           .ImageData(FilterNoneRows({{0, 1}}))
                           .Iend()
                           .Build());
    EXPECT_EQ(noPalette.TransparencyKind(), tkPerPixel);
    UseAfterRead(noPalette);

    TPNGObject grey;
    ReadPng(grey, PngBuilder()
                      .Ihdr(2, 1, 8, 0)
                      .Chunk("PLTE", {1, 2, 3, 4, 5, 6})
                      .ImageData(FilterNoneRows({{0, 255}}))
                      .Iend()
                      .Build());
    EXPECT_EQ(grey.PixelColor(1, 0), clWhite);  // the grey ramp wins
    UseAfterRead(grey);
}

// An image of width or height 0 reads (the standard forbids it, but the
// image data is then empty) and shows nothing; writing it is refused before
// the first byte, since no valid header can be written for it.
TEST(HostileFiles, EmptyWidthOrHeight) {
    const struct {
        uint32_t width, height;
        Bytes data;
    } cases[] = {{0, 3, {0, 0, 0}}, {3, 0, {}}, {0, 0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        TPNGObject png;
        ReadPng(png, PngBuilder().Ihdr(c.width, c.height, 8, 6).ImageData(c.data).Iend().Build());
        EXPECT_EQ(png.PixelWidth(), int(c.width));
        EXPECT_EQ(png.PixelHeight(), int(c.height));
        UseAfterRead(png);
        TMemoryStream out;
        EXPECT_EQ(ErrorKindOf([&] { png.WriteToStream(&out); }), "EPNGHeaderNotPresent");
        EXPECT_EQ(out.Size(), 0);
    }
}

TEST(HostileFiles, HeaderThatFailedLeavesNoStorageToTouch) {
    TPNGObject png;
    Bytes bytes = PngBuilder().Chunk("IHDR", IhdrBody(4, 4, 8, 6, 0, 0, 7)).Iend().Build();
    EXPECT_THROW(ReadPng(png, bytes), EPNGUnknownInterlace);
    ASSERT_TRUE(png.HasHeader());
    EXPECT_FALSE(png.HeaderChunk()->HasStorage());
    EXPECT_EQ(png.PixelColor(0, 0), 0);
    UseAfterRead(png);
    EXPECT_THROW(TBitmap().Assign(&png), EConvertError);
}

}  // namespace
