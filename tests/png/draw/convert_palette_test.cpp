// The graphic's palette: made once per image storage from all 256
// colour-table entries, for grey and indexed images only.
#include "png/pngimage.h"
#include "support/color_formats.h"
#include "support/gdi_balance.h"
#include "support/png_builder.h"
#include "support/png_io.h"

using namespace testsupport;

namespace {

class GdiPalette : public GdiBalanceTest {};

// The palette chunk holds three colours and 4-bit pixels can only address 16, yet the GDI palette
// must still have all 256 entries, with black from entry 3 on.
TEST_F(GdiPalette, HoldsAll256ColourTableEntries) {
    TPNGObject png;
    ReadPng(png, PngBuilder()
                     .Ihdr(1, 1, 4, 3)
                     .Chunk("PLTE", PaletteBody({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}))
                     .ImageData(FilterNoneRows({{0}}))
                     .Iend()
                     .Build());
    HPALETTE palette = png.GetPalette();
    ASSERT_NE(palette, nullptr);
    // GetPalette leaves its handle in PaletteHandle, and a later MakeGdiPalette returns that same
    // handle instead of a second palette.
    EXPECT_EQ(png.PaletteHandle, palette);
    EXPECT_EQ(png.MakeGdiPalette(), palette);  // made once
    PALETTEENTRY entries[256] = {};
    // The array starts zeroed, so the black checks below mean something only once GDI reports that
    // it filled all 256 entries.
    ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries), 256u);
    EXPECT_EQ(entries[1].peRed, 4);
    EXPECT_EQ(entries[1].peGreen, 5);
    EXPECT_EQ(entries[1].peBlue, 6);
    EXPECT_EQ(entries[1].peFlags, 0);
    for (int i = 3; i < 256; ++i) EXPECT_EQ(entries[i].peRed | entries[i].peGreen | entries[i].peBlue, 0) << i;
}

TEST_F(GdiPalette, GreyImagesGetTheirRamp) {
    TPNGObject png;
    ReadPng(png, PngBuilder().Ihdr(1, 1, 8, 0).ImageData(FilterNoneRows({{0}})).Iend().Build());
    PALETTEENTRY entries[256] = {};
    // At 8 bits without a gAMA chunk the ramp maps each tested level to itself, so entry 77 is
    // grey 77.
    ASSERT_EQ(GetPaletteEntries(png.MakeGdiPalette(), 0, 256, entries), 256u);
    EXPECT_EQ(entries[77].peRed, 77);
    EXPECT_EQ(entries[77].peBlue, 77);
}

TEST_F(GdiPalette, NoneForTheOtherColourTypesNorWithoutStorage) {
    for (uint8_t colorType : {2, 4, 6}) {
        TPNGObject png;
        ReadPng(png, PngBuilder()
                         .Ihdr(1, 1, 8, colorType)
                         .ImageData(FilterNoneRows({Bytes(size_t(Channels(colorType)), 0)}))
                         .Iend()
                         .Build());
        EXPECT_EQ(png.MakeGdiPalette(), nullptr) << int(colorType);
    }
    // Compression method 1 makes the read throw after the header exists but before it has storage.
    // That state gives null, whereas the object below, with no header at all, raises.
    TPNGObject failed;
    EXPECT_THROW(ReadPng(failed, PngBuilder().Chunk("IHDR", IhdrBody(2, 2, 8, 3, 1)).Iend().Build()),
                 EPNGUnknownCompression);
    EXPECT_EQ(failed.MakeGdiPalette(), nullptr);
    TPNGObject empty;
    EXPECT_THROW(empty.MakeGdiPalette(), EPNGHeaderNotPresent);
}

// A new image storage drops the palette made for the old one.
TEST_F(GdiPalette, IsRebuiltForANewImage) {
    auto onePixelOf = [](Rgb color) {
        return PngBuilder()
            .Ihdr(1, 1, 8, 3)
            .Chunk("PLTE", PaletteBody({color}))
            .ImageData(FilterNoneRows({{0}}))
            .Iend()
            .Build();
    };
    TPNGObject png;
    ReadPng(png, onePixelOf({10, 10, 10}));
    ASSERT_NE(png.MakeGdiPalette(), nullptr);
    ReadPng(png, onePixelOf({90, 90, 90}));
    // Reading the second image clears the handle at once; the new palette is made only on the next
    // request, and entry 0 is then 90 instead of 10.
    EXPECT_EQ(png.PaletteHandle, nullptr);
    PALETTEENTRY entry = {};
    ASSERT_EQ(GetPaletteEntries(png.MakeGdiPalette(), 0, 1, &entry), 1u);
    EXPECT_EQ(entry.peRed, 90);
}

}  // namespace
