// Conversion between PNG images and bitmaps: the copy protocol in both
// directions, the image rebuilt from a GDI bitmap, and the deep copy.
#include <cstring>

#include "png/pngimage.h"
#include "support/bitmaps.h"
#include "support/gdi_balance.h"
#include "support/libpng_reader.h"
#include "support/png_builder.h"
#include "support/png_io.h"
#include "support/render_oracle.h"
#include "support/small_pngs.h"

using namespace testsupport;

namespace {

// Builds small PNG files in memory, reads them into a TPNGObject, converts them to a bitmap, back
// from one or into another TPNGObject, and compares the result pixel by pixel with known colours
// or with what the other side reports. Images are read through ReadPng and bitmaps painted through
// PaintedBitmap, so a test names only the format, key or chunks it cares about. The fixture adds
// nothing to GdiBalanceTest. Besides colours, the tests check what must not survive a conversion:
// an old transparent flag, gamma tables, a palette handle, extra chunks or shared pixel memory.
class Conversion : public GdiBalanceTest {};

// 3 x 2 RGB with alpha: distinct colours, alpha 0 in the top-right pixel.
Bytes ThreeByTwoRgbaPng() {
    // The six colours all differ, so a swapped row, column or channel changes some comparison. The
    // alphas cover both ends of the range, 0 and 255, as well as 1 and 128.
    return RgbaPng({{{10, 20, 30, 255}, {40, 50, 60, 128}, {70, 80, 90, 0}},
                    {{100, 110, 120, 255}, {130, 140, 150, 1}, {160, 170, 180, 255}}});
}

// Every pixel of two images reads the same.
void ExpectSamePixels(TPNGObject& a, TPNGObject& b) {
    // The sizes are compared first because the loops run over the size of `a` alone. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.PixelWidth(), b.PixelWidth());
    ASSERT_EQ(a.PixelHeight(), b.PixelHeight());
    for (int y = 0; y < a.PixelHeight(); ++y)
        for (int x = 0; x < a.PixelWidth(); ++x)
            ASSERT_EQ(RgbOf(a.PixelColor(x, y)), RgbOf(b.PixelColor(x, y))) << x << "," << y;
}

// True only if both tables map each of the 256 values to itself. It tells an object with untouched
// gamma from one whose gAMA chunk has changed the tables.
bool GammaIsIdentity(const TPNGObject& png) {
    for (int i = 0; i < 256; ++i)
        if (png.GammaLut[i] != i || png.InverseGammaLut[i] != i) return false;
    return true;
}

// ---------------------------------------------------------------- PNG to bitmap

TEST_F(Conversion, RgbWithAlphaBecomesAnOpaque24BitBitmapOfTheStoredColours) {
    TPNGObject png;
    ReadPng(png, ThreeByTwoRgbaPng());
    TBitmap bitmap;
    bitmap.Assign(&png);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_FALSE(bitmap.GetTransparent());
    ASSERT_EQ(bitmap.Width(), 3);
    ASSERT_EQ(bitmap.Height(), 2);
    // Unblended, top row first; alpha plays no part.
    const Rgb want[2][3] = {{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, {{100, 110, 120}, {130, 140, 150}, {160, 170, 180}}};
    // The pixel at (2, 0) has alpha 0 and must still read 70, 80, 90; blending it with any
    // background would lose that colour.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(BitmapPixel(bitmap, x, y), want[y][x]) << x << "," << y;
}

// The key is given as the file's sample, 128, but the bitmap holds gamma-corrected colours: 255 *
// (128 / 255)^(1 / 2.2) is about 186.4, stored as 186. The bitmap's transparent colour has to be
// the corrected value too, or it would match no pixel.
TEST_F(Conversion, GreyWithKeyBecomesATransparent8BitBitmap) {
    TPNGObject png;
    ReadPng(png, PngBuilder()
                     .Ihdr(2, 1, 8, 0)
                     .Chunk("gAMA", GamaBody(100000))
                     .Chunk("tRNS", {0, 128})
                     .ImageData(FilterNoneRows({{128, 0}}))
                     .Iend()
                     .Build());
    TBitmap bitmap;
    png.CopyToBitmap(&bitmap);
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
    EXPECT_TRUE(bitmap.GetTransparent());
    EXPECT_EQ(bitmap.TransparentColor(), ColorOf({186, 186, 186}));
    EXPECT_EQ(RgbOf(bitmap.Canvas()->Pixel(0, 0)), (Rgb{186, 186, 186}));
    EXPECT_EQ(RgbOf(bitmap.Canvas()->Pixel(1, 0)), (Rgb{0, 0, 0}));

    // The same bitmap given an image with alpha is no longer transparent.
    TPNGObject rgba;
    // The bitmap is reused on purpose: it still carries the transparent flag and the 8-bit format
    // of the grey image, and the second conversion has to replace both.
    ReadPng(rgba, ThreeByTwoRgbaPng());
    bitmap.Assign(&rgba);
    EXPECT_FALSE(bitmap.GetTransparent());
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
}

TEST_F(Conversion, IndexedImagesKeepTheirBitCountAndColours) {
    const std::vector<Rgb> palette = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {50, 60, 70}};
    // A 2-bit image is expected as pf4bit, the next larger format in the table; its indices 0 to 3
    // fit there unchanged.
    const struct {
        uint8_t BitDepth;
        TPixelFormat Format;
    } cases[] = {{1, pf1bit}, {2, pf4bit}, {4, pf4bit}, {8, pf8bit}};
    for (const auto& c : cases) {
        SCOPED_TRACE("bit depth " + std::to_string(c.BitDepth));
        // The highest index used in the rows: 3 does not fit in a 1-bit sample, so that depth uses
        // 1. With five pixels a row ends inside a byte at depths 1, 2 and 4 (5, 10 and 20 bits),
        // which exercises the padding.
        const uint16_t top = c.BitDepth == 1 ? 1 : 3;
        TPNGObject png;
        ReadPng(png, PngBuilder()
                         .Ihdr(5, 2, c.BitDepth, 3)
                         .Chunk("PLTE", PaletteBody(palette))
                         .ImageData(FilterNoneRows({PackRow({0, 1, top, 0, 1}, c.BitDepth),
                                                             PackRow({top, top, 0, 1, 0}, c.BitDepth)}))
                         .Iend()
                         .Build());
        TBitmap bitmap;
        png.CopyToBitmap(&bitmap);
        EXPECT_EQ(bitmap.PixelFormat(), c.Format);
        EXPECT_FALSE(bitmap.GetTransparent());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(RgbOf(bitmap.Canvas()->Pixel(x, y)), RgbOf(png.PixelColor(x, y))) << x << "," << y;
    }
}

// A 1-bit image of 16400 x 16400 pixels needs 33 MB of storage, but as a
// device bitmap (32 bits per pixel) more than GDI's 1 GiB: it converts into
// a bitmap of its own format, and draws, colour-keyed, with its own pixels.
TEST_F(Conversion, ALargeOneBitImageConvertsAndDrawsInItsOwnFormat) {
    // At 32 bits per pixel this is 16400 * 16400 * 4 = 1,075,840,000 bytes, just over the
    // 1,073,741,824 of 1 GiB. A smaller side such as 16384 would only reach the limit, not pass
    // it.
    const uint32_t side = 16400;
    // Row y: pixel x is 1 where (x + y) % 3 == 0, the rest 0 (the key).
    std::vector<Bytes> rows(side);
    // Each row is packed as soon as it is made, so it keeps 2,050 bytes instead of the 32,800 its
    // samples take. The pattern shifts by one pixel per row, so a row or column that is off by one
    // shows.
    for (uint32_t y = 0; y < side; ++y) {
        std::vector<uint16_t> samples(side);
        for (uint32_t x = 0; x < side; ++x) samples[x] = (x + y) % 3 == 0;
        rows[y] = PackRow(samples, 1);
    }
    TPNGObject png;
    // The two bytes of tRNS are the grey key 0, so black pixels are the transparent ones. Level 1
    // keeps the compression of some 33 MB quick.
    ReadPng(png, PngBuilder().Ihdr(side, side, 1, 0).Chunk("tRNS", {0, 0}).ImageData(FilterNoneRows(rows), {}, 1).Iend().Build());
    // Frees the packed rows before the bitmap takes its own memory.
    rows.clear();
    ASSERT_EQ(png.TransparencyKind(), tkColorKey);

    TBitmap bitmap;
    bitmap.Assign(&png);
    ASSERT_EQ(bitmap.Width(), int(side));
    ASSERT_EQ(bitmap.Height(), int(side));
    EXPECT_EQ(bitmap.PixelFormat(), pf1bit);
    HDC dc = bitmap.Canvas()->Handle();
    // Reading all 269 million pixels would take far too long, so a few are sampled: the first and
    // last columns, and rows at the top, in the middle and at the very bottom.
    for (int y : {0, 1, 2, 8191, 16399})
        for (int x : {0, 1, 2, 3, 16397, 16398, 16399})
            ASSERT_EQ(GetPixel(dc, x, y), (x + y) % 3 == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;

    auto canvas = PatternBitmap(50, 50);
    // The target rectangle has the image's full size, so pixels map one to one and the canvas
    // clips all but the top left 50 x 50. Where the sample is 0, the key, the pattern beneath must
    // remain.
    png.RenderTo(canvas->Canvas(), Bounds(0, 0, int(side), int(side)));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(BitmapPixel(*canvas, x, y), ((x + y) % 3 == 0 ? Rgb{255, 255, 255} : PatternAt(x, y))) << x << "," << y;
}

TEST_F(Conversion, NoBitmapWithoutPixelsOrForOtherTargets) {
    TBitmap bitmap;
    TPNGObject empty;
    EXPECT_THROW(empty.CopyToBitmap(&bitmap), EConvertError);

    TPNGObject failed;  // a header whose read failed: no storage
    // The width of 70000 makes the read throw, yet the header chunk stays in the object. HasHeader
    // alone therefore does not show that there are pixels to convert.
    EXPECT_THROW(ReadPng(failed, PngBuilder().Chunk("IHDR", IhdrBody(70000, 1, 8, 2)).Iend().Build()),
                 EPNGSizeExceeds);
    ASSERT_TRUE(failed.HasHeader());
    EXPECT_THROW(failed.CopyToBitmap(&bitmap), EConvertError);
    EXPECT_THROW(bitmap.Assign(&failed), EConvertError);

    TPNGObject png;
    ReadPng(png, ThreeByTwoRgbaPng());
    // A canvas is neither a bitmap nor a PNG image, so it is refused as a destination and as a
    // source.
    TCanvas canvas;
    EXPECT_THROW(png.CopyToBitmap(&canvas), EConvertError);
    EXPECT_THROW(png.CopyFrom(&canvas), EConvertError);
}

// ---------------------------------------------------------------- bitmap to PNG

// A bitmap of the format whose pixels are set through its canvas.
std::unique_ptr<TBitmap> PaintedBitmap(TPixelFormat format, int width, int height) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    // Pixel (1, 1) takes colour (1 + 2) % 6 = 3, blue. For pf1bit the index is (x + 2y) % 2, which
    // is x % 2: black and white columns. Formats with fewer colours may store a near colour
    // instead, so tests compare with what the canvas reads back, not with this list.
    const TColor colors[] = {clBlack, clWhite, clRed, clBlue, clLime, clYellow};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->Canvas()->SetPixel(x, y, colors[(x + 2 * y) % (format == pf1bit ? 2 : 6)]);
    return bitmap;
}

TEST_F(Conversion, BitmapsBecomeRgbOrIndexedImagesOfTheirPixels) {
    const struct {
        TPixelFormat Format;
        uint8_t ColorType;
        uint8_t BitDepth;
        // For indexed formats this is the full table, 2 to the power of the bit depth, however few
        // colours the pixels use.
        int Entries;  // palette entries, 0 for none
    } cases[] = {{pf32bit, 2, 8, 0}, {pf24bit, 2, 8, 0}, {pf16bit, 2, 8, 0},
                 {pf8bit, 3, 8, 256}, {pf4bit, 3, 4, 16},  {pf1bit, 3, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("pixel format " + std::to_string(int(c.Format)));
        // A width of 7 makes rows that need padding: 21 bytes of pixels in a 24-bit bitmap row,
        // which GDI rounds up to 24, and 7 bits in a 1-bit row.
        auto bitmap = PaintedBitmap(c.Format, 7, 3);
        TPNGObject png;
        png.Assign(bitmap.get());
        const TChunkIHDR* header = png.HeaderChunk();
        EXPECT_EQ(header->Width, 7u);
        EXPECT_EQ(header->Height, 3u);
        EXPECT_EQ(header->ColorType, c.ColorType);
        EXPECT_EQ(header->BitDepth, c.BitDepth);
        auto* palette = FindChunk<TChunkPLTE>(png);
        EXPECT_EQ(palette ? palette->EntryCount : 0, c.Entries);
        EXPECT_FALSE(png.IsTransparent());
        const std::vector<Rgb> pixels = CanvasPixels(*bitmap);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(RgbOf(png.PixelColor(x, y)), pixels[size_t(y) * 7 + x]) << x << "," << y;
    }
}

// A 4 x 2 painted bitmap of the format, transparent in the key colour, imported.
void ImportTransparent(TPNGObject& png, TPixelFormat format, TColor key) {
    // At 4 x 2 the rows are black, white, red, blue and red, blue, lime, yellow, so either key
    // used by the tests, red or blue, occurs twice.
    auto bitmap = PaintedBitmap(format, 4, 2);
    bitmap->SetTransparentColor(key);
    bitmap->SetTransparent(true);
    png.Assign(bitmap.get());
}

TEST_F(Conversion, ATransparent24BitBitmapGivesAnRgbKey) {
    TPNGObject png;
    ImportTransparent(png, pf24bit, clRed);
    EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "tRNS", "IDAT", "IEND"}));
    auto* trns = FindChunk<TChunktRNS>(png);
    ASSERT_NE(trns, nullptr);
    EXPECT_EQ(trns->PayloadSize, 6u);
    // An RGB key is three 16-bit samples, high byte first: red 255 is 0, 255, then two zero bytes
    // each for green and blue.
    EXPECT_EQ(Bytes(trns->EntryAlpha, trns->EntryAlpha + 6), (Bytes{0, 255, 0, 0, 0, 0}));
    EXPECT_EQ(png.TransparencyKind(), tkColorKey);
    EXPECT_EQ(png.TransparentColorValue(), clRed);
}

TEST_F(Conversion, ATransparent8BitBitmapClearsTheKeysFirstEntry) {
    TPNGObject png;
    ImportTransparent(png, pf8bit, clBlue);
    EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
    const TChunkIHDR* header = png.HeaderChunk();
    // Finds the lowest entry that is pure blue; the loop condition ends the search at the first
    // match, and -1 means there was none.
    int first = -1;
    for (int i = 0; i < 256 && first < 0; ++i) {
        const RGBQUAD& e = header->DibInfo.bmiColors[i];
        if (e.rgbRed == 0 && e.rgbGreen == 0 && e.rgbBlue == 255) first = i;
    }
    ASSERT_GE(first, 0);
    auto* trns = FindChunk<TChunktRNS>(png);
    ASSERT_NE(trns, nullptr);
    // In an indexed image tRNS holds one alpha per palette entry and may stop early, the rest
    // being opaque. It therefore ends at the key: were the first blue entry 4, the payload would
    // be 5 bytes, four of 255 and then 0.
    EXPECT_EQ(trns->PayloadSize, uint32_t(first + 1));
    EXPECT_EQ(trns->EntryAlpha[first], 0);
    for (int i = 0; i < first; ++i) EXPECT_EQ(trns->EntryAlpha[i], 255);
    EXPECT_EQ(png.TransparencyKind(), tkColorKey);
}

TEST_F(Conversion, ImportStartsAfreshWithIdentityGammaAndNoPalette) {
    TPNGObject png;
    ReadPng(png, PngBuilder()
                     .Ihdr(1, 1, 8, 3)
                     .Chunk("gAMA", GamaBody(100000))
                     .Chunk("PLTE", PaletteBody({{1, 2, 3}}))
                     .Chunk("tEXt", {'a', 0, 'b'})
                     .ImageData(FilterNoneRows({{0}}))
                     .Iend()
                     .Build());
    // These two checks make sure there is something to lose: without changed tables and a palette
    // made beforehand, the checks after the import could pass on an object that never had either.
    ASSERT_FALSE(GammaIsIdentity(png));
    ASSERT_NE(png.MakeGdiPalette(), nullptr);
    auto bitmap = PaintedBitmap(pf24bit, 2, 2);
    png.Assign(bitmap.get());
    EXPECT_TRUE(GammaIsIdentity(png));
    EXPECT_EQ(png.PaletteHandle, nullptr);
    EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

// An empty bitmap has no GDI bitmap behind it: it gives an empty RGB image.
TEST_F(Conversion, AnEmptyBitmapGivesAnEmptyImage) {
    TBitmap empty;
    TPNGObject png;
    // The object first holds a 3 x 2 image, so the empty size below must come from the import and
    // not from a fresh object.
    ReadPng(png, ThreeByTwoRgbaPng());
    ASSERT_NO_THROW(png.Assign(&empty));
    EXPECT_EQ(png.PixelWidth(), 0);
    EXPECT_EQ(png.PixelHeight(), 0);
    EXPECT_EQ(png.HeaderChunk()->ColorType, 2);
    EXPECT_FALSE(png.IsTransparent());
    // With no pixels, even (0, 0) lies outside the image: reading it gives 0, and drawing leaves
    // the canvas as it was.
    EXPECT_EQ(png.PixelColor(0, 0), 0);
    auto bitmap = PatternBitmap(2, 2);
    EXPECT_NO_THROW(png.RenderTo(bitmap->Canvas(), Bounds(0, 0, 2, 2)));
    EXPECT_EQ(BitmapPixel(*bitmap, 0, 0), PatternAt(0, 0));
}

TEST_F(Conversion, FillHeaderTakesTheAbsoluteHeight) {
    auto bitmap = PaintedBitmap(pf24bit, 3, 4);
    BITMAP description = {};
    ASSERT_NE(GetObjectA(bitmap->Handle(), int(sizeof(description)), &description), 0);
    // A negative height stands in for a description of a top-down bitmap; the header must still
    // record 4 rows.
    description.bmHeight = -description.bmHeight;
    TPNGObject png;
    // The header is created for this object and put in its chunk list before it is filled, so that
    // png.PixelColor below can read the pixels through it.
    auto* header = static_cast<TChunkIHDR*>(TChunkIHDR::ClassInfo.Create(&png));
    png.ChunkList->Append(header);
    FillHeaderFromBitmap(header, bitmap->Handle(), description);
    EXPECT_EQ(header->Width, 3u);
    EXPECT_EQ(header->Height, 4u);
    EXPECT_EQ(header->ColorType, 2);
    ASSERT_TRUE(header->HasStorage());
    EXPECT_EQ(RgbOf(png.PixelColor(2, 3)), RgbOf(bitmap->Canvas()->Pixel(2, 3)));
}

// The imported image is written from its storage; an independent decoder
// reads the bitmap's pixels back.
TEST_F(Conversion, AnImportedBitmapWritesAsAPngOfItsPixels) {
    // The formats cover the RGB, 8-bit indexed and 1-bit indexed images an import produces. Asking
    // libpng for RGBA rows lets one comparison serve all three.
    for (TPixelFormat format : {pf24bit, pf8bit, pf1bit}) {
        SCOPED_TRACE("pixel format " + std::to_string(int(format)));
        auto bitmap = PaintedBitmap(format, 9, 4);
        TPNGObject png;
        png.Assign(bitmap.get());
        TMemoryStream stream;
        png.SaveToStream(&stream);
        const Bytes written(stream.Memory(), stream.Memory() + stream.Size());
        const LibpngImage decoded = ReadWithLibpng(written, LibpngRows::Rgba8);
        ASSERT_TRUE(decoded.Ok) << decoded.Error;
        const std::vector<Rgb> pixels = CanvasPixels(*bitmap);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x) ASSERT_EQ(ColorAt(decoded, x, y), pixels[size_t(y) * 9 + x]) << x << "," << y;
    }
}

// The clipboard exchange on its own: the exported bitmap (owned by the
// caller) imports as an opaque RGB image of the drawn pixels.
TEST_F(Conversion, ClipboardDataRoundTripIsOpaqueAndReleasesEverything) {
    TPNGObject png;
    ReadPng(png, ThreeByTwoRgbaPng());
    uint16_t format = 0;
    HANDLE data = nullptr;
    HPALETTE palette = nullptr;
    png.SaveClipboardData(format, data, palette);
    EXPECT_EQ(format, CF_BITMAP);
    ASSERT_NE(data, nullptr);

    TPNGObject back;
    back.LoadClipboardData(format, data, palette);
    // Deleting the bitmap before the pixels are compared also shows that the imported image keeps
    // its own copy of them. The palette may be null and is deleted only if there is one.
    DeleteObject(static_cast<HGDIOBJ>(data));
    if (palette) DeleteObject(palette);

    EXPECT_EQ(back.HeaderChunk()->ColorType, 2);
    EXPECT_FALSE(back.IsTransparent());
    // The expected pixels are the source drawn on white, unlike Assign, which keeps the stored
    // colours: the pixel at (2, 0), with alpha 0, comes back white and not 70, 80, 90.
    auto white = SolidBitmap(3, 2, {255, 255, 255});
    png.RenderTo(white->Canvas(), Bounds(0, 0, 3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(RgbOf(back.PixelColor(x, y)), BitmapPixel(*white, x, y)) << x << "," << y;
}

// ---------------------------------------------------------------- PNG to PNG

TEST_F(Conversion, DeepCopyIsEqualIndependentAndHasIdentityGamma) {
    TPNGObject source;
    ReadPng(source, PngBuilder()
                        .Ihdr(2, 2, 8, 4)
                        .Chunk("gAMA", GamaBody(100000))
                        .Chunk("tEXt", {'k', 0, 'v'})
                        .ImageData(FilterNoneRows({{1, 2, 3, 4}, {5, 6, 7, 8}}))
                        .Iend()
                        .Build());
    // The write settings belong to the object and not to a chunk, so equal chunk lists would not
    // show whether they were copied; each is checked by itself below.
    source.SetMaxIdatBytes(100000);
    source.SetDeflateLevel(3);
    source.SetEncodeFilters(pfPaeth | pfNone);
    source.SetInterlaceOnWrite(1);

    TPNGObject copy;
    source.CopyToBitmap(&copy);  // a PNG destination takes a deep copy
    EXPECT_EQ(ChunkTypes(copy), ChunkTypes(source));
    // The gAMA chunk is copied but the source's changed tables are not; the colours must match all
    // the same.
    EXPECT_TRUE(GammaIsIdentity(copy));
    EXPECT_EQ(copy.MaxIdatBytes, 100000u);
    EXPECT_EQ(copy.DeflateLevel, 3);
    EXPECT_EQ(copy.EncodeFilters, pfPaeth | pfNone);
    EXPECT_EQ(copy.InterlaceOnWrite, 1);
    ExpectSamePixels(source, copy);
    EXPECT_EQ(copy.AlphaRow(1)[1], 8);

    // Writing into the source's rows shows that colour and alpha each have separate memory in the
    // copy.
    source.PixelRow(0)[0] = 99;
    source.AlphaRow(0)[0] = 99;
    EXPECT_NE(copy.PixelRow(0)[0], 99);
    EXPECT_EQ(copy.AlphaRow(0)[0], 2);

    // Clearing the destination before reading the source would destroy the image here, as both are
    // the same object.
    copy.Assign(&copy);  // copying onto itself keeps the image
    EXPECT_EQ(copy.PixelWidth(), 2);
    EXPECT_EQ(copy.AlphaRow(1)[1], 8);
}

}  // namespace
